// Texts a test writes as UTF-8 (José, Peña), turned into the code page 437
// bytes the program stores when a user types them.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dos/cp437.h"

namespace testing_support {

inline std::string cp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t u = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) u = (u << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    int b = dos::unicode_to_cp437(u);
    if (b < 0) throw std::invalid_argument("not in code page 437");
    out.push_back(static_cast<char>(b));
  }
  return out;
}

}  // namespace testing_support
