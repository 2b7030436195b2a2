// The 80x25 screen as text-mode video memory: cells of a character byte
// (code page 437) and a DOS attribute byte. Every widget draws here; a
// Terminal shows it. Saving the screen beneath a window is a copy of cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace screen {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 0x07;
  bool operator==(const Cell&) const = default;
};

using Cells = std::array<std::array<Cell, kCols>, kRows>;

class Screen {
 public:
  Screen();

  // Draws one cell; the attribute goes through the attribute map.
  void put(int row, int col, unsigned char ch, unsigned char attr);
  // Draws text (bytes) from a position, clipped at the right edge.
  void text(int row, int col, const std::string& s, unsigned char attr);
  void fill(int row, int col, int height, int width, unsigned char ch, unsigned char attr);

  const Cell& at(int row, int col) const { return cells_[row][col]; }
  const Cells& cells() const { return cells_; }
  void restore(const Cells& saved) { cells_ = saved; }

  // What a row shows, as text (for tests and for the console).
  std::string row_text(int row) const;

  void set_attribute_map(unsigned char from, unsigned char to) { map_[from] = to; }
  unsigned char mapped(unsigned char attr) const { return map_[attr]; }

  void set_cursor(int row, int col) { cursor_row_ = row, cursor_col_ = col; }
  void show_cursor(bool on) { cursor_on_ = on; }
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  bool cursor_on() const { return cursor_on_; }

 private:
  Cells cells_;
  std::array<unsigned char, 256> map_;
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_on_ = false;
};

}  // namespace screen
