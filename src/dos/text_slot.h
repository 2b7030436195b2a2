// Fixed text slots of the on-disk records: NUL-terminated strings in arrays.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace dos {

// The text up to the first NUL (or the whole slot when it has none).
template <std::size_t N>
std::string slot_text(const char (&slot)[N]) {
  std::size_t n = 0;
  while (n < N && slot[n] != '\0') ++n;
  return std::string(slot, n);
}

// Stores text cut to N-1 characters and a terminator; the rest of the slot is zeroed.
template <std::size_t N>
void set_slot(char (&slot)[N], const std::string& text) {
  std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(slot, text.data(), n);
  std::memset(slot + n, 0, N - n);
}

// Removes trailing blanks in place.
template <std::size_t N>
void trim_slot(char (&slot)[N]) {
  std::size_t n = 0;
  while (n < N && slot[n] != '\0') ++n;
  while (n > 0 && slot[n - 1] == ' ') slot[--n] = '\0';
}

}  // namespace dos
