// The screen frame (title bar, notice bar, footer bar), the colour set-up
// and the confirmation panels of the yes/no questions.
#pragma once

#include <string>
#include <vector>

namespace billing {

struct App;

extern const std::vector<std::string> confirm_panel_yes;
extern const std::vector<std::string> confirm_panel_no;
extern const std::vector<std::string> confirm_panel_result;

// The fixed notice on row 23.
extern const char* const kFrameNotice;

void set_frame_texts(App& app);
void setup_colours(App& app);
void draw_screen_frame(App& app);

// A yes/no question over a confirm row set, centred, colour 7: the row from
// 1 on Enter, 0 on Esc.
int confirm(App& app, const std::string& question, const std::vector<std::string>& panel, int width);

}  // namespace billing
