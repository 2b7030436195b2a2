/*
 * Turns typed years and the leading digits of ledger file names into checked values, an empty
 * string or -1 meaning refusal. Both name readers share one digit scan and one range check.
 */
#include "ledgers/ledger_file.h"

#include <cctype>
#include <limits>

namespace billing {

std::string typed_year2(const std::string& typed) {
  std::size_t a = typed.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  std::string t = typed.substr(a, typed.find_last_not_of(' ') - a + 1);
  if (t.size() > 2) return "";
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return "";
  return t.size() == 1 ? "0" + t : t;
}

namespace {

// The value of the leading digits (no sign, no blanks); -1 when there are
// none or too many to be a customer number.
long long leading_digits(const std::string& s) {
  long long v = 0;
  std::size_t n = 0;
  for (; n < s.size() && std::isdigit(static_cast<unsigned char>(s[n])); ++n) {
    v = v * 10 + (s[n] - '0');
    // Tested after each digit, so v stays small enough for the next multiplication by ten however
    // long the name is.
    if (v > 99999999999LL) return -1;
  }
  return n == 0 ? -1 : v;
}

std::int32_t as_customer(long long v) {
  return v < 0 || v > std::numeric_limits<std::int32_t>::max() ? -1 : static_cast<std::int32_t>(v);
}

}  // namespace

std::int32_t customer_from_current_name(const std::string& name) { return as_customer(leading_digits(name)); }

std::int32_t customer_from_history_name(const std::string& name, const std::string& year2) {
  long long whole = leading_digits(name);
  // For "95" the base is 95000000, so 95000123 leaves 123; a lower year's name goes negative and
  // becomes -1.
  long long base = leading_digits(year2 + "000000");
  if (whole < 0 || base < 0) return -1;
  return as_customer(whole - base);
}

}  // namespace billing
