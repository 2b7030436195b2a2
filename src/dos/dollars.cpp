/*
 * Turns typed amounts into whole cents with integer arithmetic only, so nothing is rounded.
 * parse_written_dollars strips the dollar sign, settles the minus sign and checks the commas, then
 * hands the rest to parse_dollars, which reads the digits and checks the range. Both write cents
 * only when they return true.
 */
#include "dos/dollars.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace dos {

namespace {

std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

}  // namespace

bool parse_dollars(const std::string& input, std::int64_t& cents) {
  std::string t = trim(input);
  if (t.empty()) {
    cents = 0;
    return true;
  }
  bool negative = false;
  std::size_t i = 0;
  if (t[i] == '-') negative = true, ++i;
  std::int64_t dollars = 0;
  int digits = 0;
  for (; i < t.size() && t[i] != '.'; ++i) {
    // Skipped wherever it stands before the point, so "42,50" reads as 4250 dollars here;
    // parse_written_dollars checks the grouping first.
    if (t[i] == ',') continue;
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    dollars = dollars * 10 + (t[i] - '0');
    // Checked at each digit, so a long run of digits stops before it can overflow 64 bits.
    if (dollars > 100000000000LL) return false;
    ++digits;
  }
  std::int64_t fraction = 0;
  int fraction_digits = 0;
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
      // Zeros past the second digit are accepted: "5.100" is 510 cents, "5.101" fails.
      if (fraction_digits < 2) fraction = fraction * 10 + (t[i] - '0'), ++fraction_digits;
      else if (t[i] != '0') return false;  // a part of a cent is not an amount
    }
  }
  // Refuses "-" and ".", while "5." and ".5" pass.
  if (digits == 0 && fraction_digits == 0) return false;
  // "25.5" gives 5, made 50, so 2550 cents.
  if (fraction_digits == 1) fraction *= 10;
  std::int64_t v = dollars * 100 + fraction;
  if (negative) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min()) return false;
  cents = v;
  return true;
}

bool parse_written_dollars(const std::string& input, std::int64_t& cents) {
  std::string t = trim(input);
  std::string sign;
  if (!t.empty() && t[0] == '-') sign = "-", t = trim(t.substr(1));
  if (!t.empty() && t[0] == '$') {
    t = trim(t.substr(1));
    if (t.empty()) return false;  // a sign is no amount, though an empty text is 0
  }
  if (sign.empty() && !t.empty() && t[0] == '-') sign = "-", t = t.substr(1);
  // Every comma follows a digit and has three digits after it, up to the point or the end.
  const std::size_t point = t.find('.');
  const std::size_t whole = point == std::string::npos ? t.size() : point;
  for (std::size_t at = t.find(','); at != std::string::npos && at < whole; at = t.find(',', at + 1)) {
    const std::size_t next = std::min(t.find(',', at + 1), whole);
    // In "1,234.56" the comma is at 1 and the point at 5, a distance of 4; "42,50" gives 3 and
    // fails.
    if (at == 0 || !std::isdigit(static_cast<unsigned char>(t[at - 1])) || next - at != 4) return false;
  }
  if (t.find(',', whole) != std::string::npos) return false;
  // Refuses a lone minus sign and a second one, as in "--5".
  if (!sign.empty() && (t.empty() || t[0] == '-')) return false;
  return parse_dollars(sign + t, cents);
}

}  // namespace dos
