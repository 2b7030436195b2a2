/*
 * Keeps the cells that widgets draw into. text and fill go through put, which clips and maps
 * colours; restore copies cells past both.
 */
#include "screen/screen.h"

namespace screen {

Screen::Screen() {
  // Each attribute maps to itself until set_attribute_map changes it.
  for (int i = 0; i < 256; ++i) map_[i] = static_cast<unsigned char>(i);
}

void Screen::put(int row, int col, unsigned char ch, unsigned char attr) {
  // Cells off the screen are dropped, so callers may draw partly outside it.
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  cells_[row][col] = Cell{ch, map_[attr]};
}

void Screen::text(int row, int col, const std::string& s, unsigned char attr) {
  for (std::size_t i = 0; i < s.size(); ++i) put(row, col + static_cast<int>(i), static_cast<unsigned char>(s[i]), attr);
}

void Screen::fill(int row, int col, int height, int width, unsigned char ch, unsigned char attr) {
  for (int r = row; r < row + height; ++r)
    for (int c = col; c < col + width; ++c) put(r, c, ch, attr);
}

std::string Screen::row_text(int row) const {
  std::string s;
  if (row < 0 || row >= kRows) return s;
  for (const Cell& c : cells_[row]) s.push_back(static_cast<char>(c.ch));
  return s;
}

}  // namespace screen
