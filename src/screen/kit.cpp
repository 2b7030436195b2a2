/*
 * Draws windows into one in-memory screen and runs the dialogs built on them. Drawing only changes
 * cells; the terminal shows them when read_key or notice presents the screen. open_window copies
 * the whole screen before it draws and close_window puts that copy back, so windows must be closed
 * in the reverse order of opening, and whatever was drawn since a window opened goes with it.
 * Message boxes and notices pass their text through wrap, fit_rows and text_box, while choice_list
 * lays out its own rows.
 */
#include "screen/kit.h"

#include <algorithm>
#include <cctype>

namespace screen {

namespace {

struct BoxChars {
  unsigned char tl, tr, bl, br, h, v, lt, rt;
};
constexpr BoxChars kSingleChars{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xC3, 0xB4};
constexpr BoxChars kDoubleChars{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xCC, 0xB9};

int border_rows(Border b) {
  switch (b) {
    case Border::kNone: return 0;
    case Border::kBoxPrompt: return 4;  // top, separator, prompt, bottom
    default: return 2;
  }
}
int border_cols(Border b) { return b == Border::kNone ? 0 : 2; }

// Lines that fit `room` rows: a longer text is cut, its last row saying
// how much was left out (code page 437 has no ellipsis, hence "...").
std::vector<std::string> fit_rows(std::vector<std::string> lines, int room, int width) {
  room = std::max(room, 1);
  if (static_cast<int>(lines.size()) <= room) return lines;
  // One row is given up for the message: 30 lines with room for 22 keep 21 and end with "...and 9
  // more lines".
  std::size_t kept = static_cast<std::size_t>(room - 1);
  std::string more = "...and " + std::to_string(lines.size() - kept) + " more lines";
  lines.resize(kept);
  lines.push_back(more.substr(0, static_cast<std::size_t>(width)));
  return lines;
}

// A negative position centres: size 10 in 25 rows gives (25 - 10) / 2 = 7. A window that would
// cross the far edge is moved back to touch it, so position 20 becomes 15; the last step keeps the
// result from going below 0.
int place(int pos, int size, int limit) {
  if (pos < 0) pos = (limit - size) / 2;
  if (pos + size > limit) pos = limit - size;
  return std::max(pos, 0);
}

}  // namespace

Kit::Kit(Terminal& terminal) : terminal_(terminal) {}

int Kit::read_key() {
  terminal_.present(screen_);
  return terminal_.read_key();
}

void Kit::clear_screen(unsigned char attr) { screen_.fill(0, 0, kRows, kCols, ' ', attr); }

Window Kit::open_window(int row, int col, int height, int width, unsigned char colour, Border border,
                        const std::string& title) {
  Window w;
  w.height = std::min(height + border_rows(border), kRows);
  w.width = std::min(width + border_cols(border), kCols);
  w.row = place(row, w.height, kRows);
  w.col = place(col, w.width, kCols);
  // Must be copied before the fill below, or closing would bring back the window's own cells.
  w.beneath = screen_.cells();
  w.shown = true;
  screen_.fill(w.row, w.col, w.height, w.width, ' ', colour);
  if (border == Border::kNone) return w;
  const BoxChars& b = border == Border::kDouble ? kDoubleChars : kSingleChars;
  int bottom = w.row + w.height - 1, right = w.col + w.width - 1;
  for (int c = w.col + 1; c < right; ++c) {
    screen_.put(w.row, c, b.h, colour);
    screen_.put(bottom, c, b.h, colour);
  }
  for (int r = w.row + 1; r < bottom; ++r) {
    screen_.put(r, w.col, b.v, colour);
    screen_.put(r, right, b.v, colour);
  }
  screen_.put(w.row, w.col, b.tl, colour);
  screen_.put(w.row, right, b.tr, colour);
  screen_.put(bottom, w.col, b.bl, colour);
  screen_.put(bottom, right, b.br, colour);
  if (border == Border::kBoxPrompt) {
    // The prompt line lies between this separator and the bottom border, where prompt_row finds
    // it: a window of height 12 at row 2 has its bottom at 13, the separator at 11 and the prompt
    // at 12.
    int sep = bottom - 2;
    screen_.put(sep, w.col, b.lt, colour);
    screen_.put(sep, right, b.rt, colour);
    for (int c = w.col + 1; c < right; ++c) screen_.put(sep, c, b.h, colour);
  }
  if (!title.empty() && border != Border::kSingle) {
    std::string t = title.substr(0, static_cast<std::size_t>(std::max(0, w.width - 4)));
    int start = w.col + (w.width - static_cast<int>(t.size())) / 2;
    screen_.text(w.row, start, t, colour);
  }
  return w;
}

void Kit::close_window(Window& w) {
  // Closing a second time does nothing; notice_clear and the menu loop count on this.
  if (!w.shown) return;
  screen_.restore(w.beneath);
  w.shown = false;
}

void Kit::blank_text(int row, int from, int to) {
  if (row < 0 || row >= kRows) return;
  // Through a copy: drawing would send the colours through the map again.
  Cells cells = screen_.cells();
  for (int c = std::max(from, 0); c < std::min(to, kCols); ++c) cells[row][c].ch = ' ';
  screen_.restore(cells);
}

int Kit::interior_row(const Window& w, Border border) { return w.row + (border == Border::kNone ? 0 : 1); }
int Kit::interior_col(const Window& w, Border border) { return w.col + (border == Border::kNone ? 0 : 1); }

std::vector<std::string> Kit::wrap(const std::string& text, int width) {
  if (width <= 0) width = 20;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // Break a paragraph at blanks; a word longer than the width is cut.
    while (static_cast<int>(para.size()) > width) {
      // The search starts at index width, so a word that ends exactly at the width still fits: "ab
      // cd ef" at width 5 finds the blank at 5, gives "ab cd" and leaves "ef". The blank itself is
      // dropped.
      std::size_t cut = para.rfind(' ', static_cast<std::size_t>(width));
      // Breaking at a blank in column 0 would only give an empty line, so it counts as no break.
      if (cut == std::string::npos || cut == 0) {
        lines.push_back(para.substr(0, static_cast<std::size_t>(width)));
        para.erase(0, static_cast<std::size_t>(width));
      } else {
        lines.push_back(para.substr(0, cut));
        para.erase(0, cut + 1);
      }
    }
    lines.push_back(para);
    // A final line end ends the last line; it does not start another.
    if (nl == std::string::npos || nl + 1 == text.size()) break;
    start = nl + 1;
  }
  return lines;
}

// Keeps the wrapping width equal to the window's interior: with a border 80 - 2 = 78 is the most,
// so open_window does not narrow the box after the text was wrapped.
int Kit::text_width(int width, Border border) {
  if (width <= 0) width = 20;
  return std::min(width, kCols - border_cols(border));
}

Window Kit::text_box(const std::string& text, const std::string& last, int row, int col, int height, int width,
                     unsigned char colour, Border border) {
  std::vector<std::string> lines = wrap(text, width);
  // Rows for the text itself: a double border and a last line leave 25 - 2 - 1 = 22. The last line
  // is added after the cut, so a long text cannot push it off the screen.
  int room = kRows - border_rows(border) - (last.empty() ? 0 : 1);
  lines = fit_rows(std::move(lines), room, width);
  if (!last.empty()) lines.push_back(last);
  int h = std::max(height, static_cast<int>(lines.size()));
  Window w = open_window(row, col, h, width, colour, border);
  for (std::size_t i = 0; i < lines.size(); ++i)
    screen_.text(interior_row(w, border) + static_cast<int>(i), interior_col(w, border), lines[i], colour);
  screen_.show_cursor(false);
  return w;
}

void Kit::message_box(const std::string& text, int row, int col, int height, int width, unsigned char colour,
                      Border border) {
  Window w = text_box(text, "Press ESC", row, col, height, text_width(width, border), colour, border);
  while (read_key() != kEsc) {
  }
  close_window(w);
}

void Kit::notice(const std::string& text, int row, int col, int height, int width, unsigned char colour,
                 Border border) {
  // The old notice goes first, or the new window would save it as background and the screen saved
  // beneath the old one would be lost. With an empty text this is all that happens.
  notice_clear();
  if (text.empty()) return;
  notice_window_ = text_box(text, "", row, col, height, text_width(width, border), colour, border);
  terminal_.present(screen_);
}

void Kit::notice_clear() { close_window(notice_window_); }

void Kit::notice_wait(const std::string& text, int width) {
  notice(text, width);
  read_key();
  notice_clear();
}

void Kit::out_of_range() {
  beep();
  notice_wait("Number out of range", 20);
}

int Kit::choice_list(const std::string& title, const std::vector<std::string>& rows, int row, int col, int height,
                     int width, unsigned char colour, Border border) {
  if (rows.empty()) return 0;
  width = text_width(width, border);
  // The title leaves room for at least one row of the list.
  int room = kRows - border_rows(border);
  std::vector<std::string> title_lines =
      title.empty() ? std::vector<std::string>{} : fit_rows(wrap(title, width), room - 1, width);
  int n = static_cast<int>(rows.size());
  int visible = height > 0 ? std::min(height, n) : std::min(10, n);
  int title_h = static_cast<int>(title_lines.size());
  // The title was held to room - 1 rows, so at least one is left here: a 5-line title in a room of
  // 23 leaves 18.
  visible = std::min(visible, room - title_h);
  Window w = open_window(row, col, title_h + visible, width, colour, border);
  int top_row = interior_row(w, border), left = interior_col(w, border);
  for (int i = 0; i < title_h; ++i) screen_.text(top_row + i, left, title_lines[static_cast<std::size_t>(i)], colour);
  // Swaps foreground and background: 0x17 becomes 0x71.
  unsigned char highlight = static_cast<unsigned char>(((colour & 0x0F) << 4) | ((colour >> 4) & 0x0F));
  int current = 0, first = 0, result = 0;
  screen_.show_cursor(false);
  for (;;) {
    // Scrolls just far enough to keep the current row in view: with 10 visible, moving to index 10
    // makes first 1. As current stays below n, first + visible never passes n and the row index
    // below is valid.
    if (current < first) first = current;
    if (current >= first + visible) first = current - visible + 1;
    for (int i = 0; i < visible; ++i) {
      int r = first + i;
      std::string text = rows[static_cast<std::size_t>(r)];
      text.resize(static_cast<std::size_t>(width), ' ');
      screen_.text(top_row + title_h + i, left, text, r == current ? highlight : colour);
    }
    int key = read_key();
    if (key == kEsc) {
      result = 0;
      break;
    }
    if (key == kEnter) {
      result = current + 1;
      break;
    }
    if (key == kUp) current = (current + n - 1) % n;
    else if (key == kDown) current = (current + 1) % n;
    else if (key == kHome) current = 0;
    else if (key == kEnd) current = n - 1;
    else if (key == kPgUp) current = std::max(0, current - visible);
    else if (key == kPgDn) current = std::min(n - 1, current + visible);
    else if (unsigned char c = key_char(key)) {
      // A letter moves to the next row that begins with it.
      for (int step = 1; step <= n; ++step) {
        // The search starts after the current row and reaches that row last, so pressing a letter
        // again steps through the rows that share it.
        int r = (current + step) % n;
        const std::string& text = rows[static_cast<std::size_t>(r)];
        std::size_t p = text.find_first_not_of(' ');
        if (p != std::string::npos && std::toupper(static_cast<unsigned char>(text[p])) == std::toupper(c)) {
          current = r;
          break;
        }
      }
    }
  }
  close_window(w);
  return result;
}

}  // namespace screen
