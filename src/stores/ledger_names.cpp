/*
 * Tells ledger file names by their length, digits and extension, and takes customer numbers out of
 * them. The name tests and the number readers are separate: the readers look only at leading
 * digits, so a caller that needs the exact form tests the name first.
 */
#include "stores/ledger_names.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "dos/drives.h"

namespace billing {

namespace {

bool all_digits(const std::string& s, std::size_t count) {
  return std::all_of(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(count),
                     [](char c) { return c >= '0' && c <= '9'; });
}

bool ends_with(const std::string& name, const char* extension) {
  // The size test keeps the subtraction from wrapping on a name shorter than an extension.
  return name.size() >= 4 && dos::equal_ignoring_case(name.substr(name.size() - 4), extension);
}

// The value of the leading digits (no sign, no blanks); -1 when there are
// none or too many to be a customer number.
long long leading_digits(const std::string& s) {
  long long v = 0;
  std::size_t n = 0;
  for (; n < s.size() && std::isdigit(static_cast<unsigned char>(s[n])); ++n) {
    v = v * 10 + (s[n] - '0');
    // Stopping past eleven digits keeps v well within long long, however long the run of digits.
    if (v > 99999999999LL) return -1;
  }
  return n == 0 ? -1 : v;
}

std::int32_t as_customer(long long v) {
  // A number too large for 32 bits becomes -1 rather than being cut to some other customer's.
  return v < 0 || v > std::numeric_limits<std::int32_t>::max() ? -1 : static_cast<std::int32_t>(v);
}

}  // namespace

bool is_current_month_name(const std::string& name) {
  // The length is tested first because all_digits does not check that the name has six characters.
  return name.size() == 10 && ends_with(name, ".CUR") && all_digits(name, 6);
}

bool is_history_name(const std::string& name) { return name.size() == 12 && ends_with(name, ".HIS") && all_digits(name, 8); }

bool is_history_name(const std::string& name, const std::string& year2) {
  return year2.size() == 2 && is_history_name(name) && name.compare(0, 2, year2) == 0;
}

bool looks_like_ledger_name(const std::string& name) { return ends_with(name, ".CUR") || ends_with(name, ".HIS"); }

std::int32_t customer_from_current_name(const std::string& name) { return as_customer(leading_digits(name)); }

std::int32_t customer_from_history_name(const std::string& name, const std::string& year2) {
  long long whole = leading_digits(name);
  // For year "95" the base is 95000000, so 95000123.HIS gives 95000123 - 95000000 = 123.
  long long base = leading_digits(year2 + "000000");
  if (whole < 0 || base < 0) return -1;
  return as_customer(whole - base);
}

}  // namespace billing
