// Numbers as a PDF writes them: fixed-point, no exponent, no trailing
// zeros; the same text for the same number on every machine and locale.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace pdf {

inline void append_integer(std::string& out, std::uint64_t n) {
  char digits[24];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);
  while (k) out.push_back(digits[--k]);
}

// `value` rounded to `decimals` places (at most 6).
inline void append_number(std::string& out, double value, int decimals) {
  static constexpr std::int64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  const std::int64_t scale = kScale[decimals];
  std::int64_t n = std::llround(value * static_cast<double>(scale));
  if (n < 0) {
    out.push_back('-');
    n = -n;
  }
  append_integer(out, static_cast<std::uint64_t>(n / scale));
  std::int64_t fraction = n % scale;
  if (fraction == 0) return;
  out.push_back('.');
  for (std::int64_t d = scale / 10; fraction; d /= 10) {
    out.push_back(static_cast<char>('0' + fraction / d));
    fraction %= d;
  }
}

}  // namespace pdf
