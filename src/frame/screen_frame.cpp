#include "frame/screen_frame.h"

#include "dos/text_slot.h"
#include "frame/app.h"

namespace billing {

// The lines of each panel are padded to 36 characters, so that they stay aligned with one another.
const std::vector<std::string> confirm_panel_yes = {
    "***PRESS ONE OF THE FOLOWING KEYS***",
    "   Enter/Return key to answer YES!  ",
    "     Esc(ape) key to answer NO!     ",
};
// Enter stands for NO here, so the same key means the opposite of what it does in
// confirm_panel_yes.
const std::vector<std::string> confirm_panel_no = {
    "***PRESS ONE OF THE FOLOWING KEYS***",
    "   Enter/Return key to answer NO!   ",
    "     Esc(ape) key to answer YES!    ",
};
const std::vector<std::string> confirm_panel_result = {
    "***PRESS ONE OF THE FOLOWING KEYS***",
    "  Enter/Return key if it Suceeded!  ",
    "     Esc(ape) key if it Failed!     ",
};

const char* const kFrameNotice = "Arrow keys move, Enter chooses, Esc goes back, F1 gives help";

// Only stores the texts; the screen shows them at the next draw_screen_frame.
void set_frame_texts(App& app) {
  const ConfigRecord& r = app.config.record;
  app.config.title_line = dos::slot_text(r.service_message) + " Billing Program " + dos::slot_text(r.version_text);
  app.config.footer_line = dos::slot_text(r.business_name);
}

void setup_colours(App& app) {
  screen::Kit& k = app.kit;
  if (k.video_mode() == 7) {
    for (const screen::ColourEntry& e : screen::kColours) k.attribute_map(e.colour, e.mono);
    for (const screen::MonoOnly& e : screen::kMonochromeOnly) k.attribute_map(e.colour, e.mono);
  } else {
    // Grey on black and black on grey change places, so that the windows
    // and forms drawn grey on black show black on grey.
    const unsigned char grey = screen::colour(screen::Colour::kWindow);
    const unsigned char reverse = screen::colour(screen::Colour::kCurrentField);
    k.attribute_map(reverse, grey);
    k.attribute_map(grey, reverse);
  }
}

screen::HelpLook help_look() {
  using screen::Colour;
  return {screen::colour(Colour::kHelpText), screen::colour(Colour::kHelpLink), screen::colour(Colour::kHelpCurrent),
          screen::colour(Colour::kHelpFrame)};
}

namespace {
// The text is centred by its own length; the period that follows it is
// left out of the count.
void bar(screen::Kit& k, int row, const std::string& text, const std::string& after = "") {
  int cols = k.screen_cols();
  // The whole row is filled first, so no older text shows beside the new one.
  k.screen().fill(row, 0, 1, cols, ' ', screen::colour(screen::Colour::kBar));
  // On 80 columns a text of 11 characters starts at 40 - 5 = 35. One of 82 would start at -1 and
  // is put at column 0 instead.
  int start = cols / 2 - static_cast<int>(text.size()) / 2;
  k.screen().text(row, start < 0 ? 0 : start, text + after, screen::colour(screen::Colour::kBar));
}
}  // namespace

void draw_screen_frame(App& app) {
  screen::Kit& k = app.kit;
  // The colours first, so that everything drawn after is mapped.
  setup_colours(app);
  k.clear_screen(screen::colour(screen::Colour::kScreen));
  bar(k, 0, app.config.title_line, ".");
  bar(k, kFrameNoticeRow, kFrameNotice, ".");
  bar(k, 24, app.config.footer_line);
  k.screen().show_cursor(false);
}

// The kit's answer is passed on unchanged, so its meaning depends on the panel the caller chose.
int confirm(App& app, const std::string& question, const std::vector<std::string>& panel, int width) {
  return app.kit.choice_list(question, panel, screen::kCentred, screen::kCentred, screen::kFitText, width,
                             screen::colour(screen::Colour::kWindow), screen::Border::kBox);
}

}  // namespace billing
