// The screen frame (title bar, notice bar, footer bar), the colour set-up
// and the confirmation panels of the yes/no questions.
#pragma once

#include <string>
#include <vector>

#include "screen/help.h"

namespace billing {

struct App;

extern const std::vector<std::string> confirm_panel_yes;
extern const std::vector<std::string> confirm_panel_no;
extern const std::vector<std::string> confirm_panel_result;

// The fixed notice, on the row that is the status line of a form without
// a prompt line of its own.
extern const char* const kFrameNotice;
constexpr int kFrameNoticeRow = 23;

void set_frame_texts(App& app);
// The attribute map over the colours of the roles (screen/colours.h): on a
// monochrome display they become grey, white and reverse; on colour, grey
// on black and black on grey change places.
void setup_colours(App& app);
// The help screens of both programs in their colour roles.
screen::HelpLook help_look();
void draw_screen_frame(App& app);

// A yes/no question over a confirm row set, centred, in the window colour: the row from
// 1 on Enter, 0 on Esc.
int confirm(App& app, const std::string& question, const std::vector<std::string>& panel, int width);

}  // namespace billing
