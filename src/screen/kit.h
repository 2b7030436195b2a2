// The text-window kit: windows with borders, message boxes, notices,
// choice lists, the menu tree (menu.h) and forms (form.h), all drawing into
// one Screen and reading keys from one Terminal.
//
// Positions are a window's outer top-left corner; kCentred centres it.
// Widths are the width of the text inside the border. Colours are DOS
// attribute bytes, given by role (colours.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "screen/colours.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/terminal.h"

namespace screen {

// A row or column that centres the window on the screen.
constexpr int kCentred = -1;
// A height that makes a text box as tall as its text (a choice list: as
// tall as its rows, up to ten).
constexpr int kFitText = 0;
// The width of the notices that tell something and wait for a key.
constexpr int kNoticeWidth = 25;

enum class Border {
  kNone,
  kBox,         // single line box, no prompt line
  kBoxPrompt,   // single line box with a prompt line at the bottom
  kDouble,      // double line (notices)
  kSingle       // plain single line box without title or prompt line
};

// A drawn window: where it stands and what it covered.
struct Window {
  int row = 0, col = 0;        // outer top-left
  int height = 0, width = 0;   // outer size
  Cells beneath{};
  bool shown = false;
};

class Kit {
 public:
  explicit Kit(Terminal& terminal);

  Screen& screen() { return screen_; }
  Terminal& terminal() { return terminal_; }

  // Shows the screen and waits for a key.
  int read_key();
  void beep() { terminal_.beep(); }
  void clear_screen(unsigned char attr);
  void attribute_map(unsigned char from, unsigned char to) { screen_.set_attribute_map(from, to); }
  int screen_rows() const { return kRows; }
  int screen_cols() const { return kCols; }
  // 7 on a monochrome display, 3 on colour.
  int video_mode() const { return terminal_.monochrome() ? 7 : 3; }
  // Plain text outside the screen.
  void console(const std::string& text) { terminal_.console(text); }

  // Opens a window with an interior of height x width: saves what it covers
  // and draws the border (with the title in the top border).
  Window open_window(int row, int col, int height, int width, unsigned char colour, Border border,
                     const std::string& title = "");
  void close_window(Window& w);
  // Blanks the characters of a row from column `from` up to `to` (not
  // included), keeping their colours.
  void blank_text(int row, int from, int to);
  // The interior's top-left and the prompt line of a window.
  static int interior_row(const Window& w, Border border);
  static int interior_col(const Window& w, Border border);
  static int prompt_row(const Window& w) { return w.row + w.height - 2; }

  // Text boxes never run off the screen: lines wrap within the box (a word
  // wider than it is broken), and a text taller than the screen is cut, its
  // last row saying "...and N more lines".
  //
  // Text wrapped to width (<= 0: 20) and "Press ESC" below; waits for Esc.
  void message_box(const std::string& text, int row, int col, int height, int width, unsigned char colour,
                   Border border = Border::kDouble);
  // Centred, as tall as its text, in the window colour.
  void message_box(const std::string& text, int width) {
    message_box(text, kCentred, kCentred, kFitText, width, colour(Colour::kWindow));
  }
  // Like message_box without the wait: stays up until the next notice or notice_clear.
  void notice(const std::string& text, int row, int col, int height, int width, unsigned char colour,
              Border border = Border::kDouble);
  // Centred, as tall as its text, in the window colour.
  void notice(const std::string& text, int width = kNoticeWidth) {
    notice(text, kCentred, kCentred, kFitText, width, colour(Colour::kWindow));
  }
  void notice_clear();
  // A centred notice, waits for any key, removed again.
  void notice_wait(const std::string& text, int width = kNoticeWidth);

  // The row from 1 on Enter, 0 on Esc or when there are no rows.
  // height <= 0 shows at most 10 rows; longer lists scroll.
  int choice_list(const std::string& title, const std::vector<std::string>& rows, int row, int col, int height,
                  int width, unsigned char colour, Border border = Border::kBox);

  // "Number out of range" with a beep, until a key.
  void out_of_range();

  // The target of F1 in menus: (chapter, paragraph).
  std::function<void(int, int)> help;

  // Words of a text broken into lines of at most width characters; "\n"
  // ends a line (a final one adds no empty line).
  static std::vector<std::string> wrap(const std::string& text, int width);

 private:
  // The width text is wrapped to: <= 0 is 20, and never wider than the screen.
  static int text_width(int width, Border border);
  // A box of wrapped text with `last` (when not empty) as its last row.
  Window text_box(const std::string& text, const std::string& last, int row, int col, int height, int width,
                  unsigned char colour, Border border);

  Terminal& terminal_;
  Screen screen_;
  Window notice_window_;
};

}  // namespace screen
