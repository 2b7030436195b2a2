/*
 * Turns written dates into real calendar days and back into MM/DD/YY. Two-digit years get their
 * century from a reference year the caller passes, and this happens before the day is checked,
 * because February's length depends on it.
 */
#include "stores/ledger_date.h"

#include <cstdio>

namespace billing {

namespace {

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The value of one to `most` digits; -1 for anything else.
int number(std::string_view s, std::size_t most) {
  // The length limit also keeps the sum far from overflow.
  if (s.empty() || s.size() > most) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

int nearest_year(int two_digits, int near_year) {
  int y = near_year - near_year % 100 + two_digits;
  // The result lies from 50 years before near_year to 49 after: for 2026, 75 gives 2075 but 76
  // gives 1976.
  if (y - near_year >= 50) y -= 100;
  else if (near_year - y > 50) y += 100;
  return y;
}

// Around 2019, 68 is 49 years ahead and stays 2068, while 69 would be 50 ahead and becomes 1969.
int file_year(int two_digits) { return nearest_year(two_digits, kFileYearsMiddle); }

bool read_day(std::string_view t, int near_year, Day& out, bool four_digit_year) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  int m, d, y;
  auto digit = [&t](std::size_t i) { return t[i] >= '0' && t[i] <= '9'; };
  if (t.size() == 8 && t[2] == '/' && t[5] == '/' && digit(0) && digit(1) && digit(3) && digit(4) && digit(6) &&
      digit(7)) {
    // MM/DD/YY, as the program writes every date: read at a glance.
    m = (t[0] - '0') * 10 + (t[1] - '0');
    d = (t[3] - '0') * 10 + (t[4] - '0');
    y = nearest_year((t[6] - '0') * 10 + (t[7] - '0'), near_year);
  } else {
    std::size_t a = t.find('/');
    std::size_t b = a == std::string_view::npos ? a : t.find('/', a + 1);
    // Exactly two slashes are required.
    if (b == std::string_view::npos || t.find('/', b + 1) != std::string_view::npos) return false;
    std::string_view ys = t.substr(b + 1);
    m = number(t.substr(0, a), 2), d = number(t.substr(a + 1, b - a - 1), 2), y = number(ys, 4);
    // An empty part came back as -1, so "3//27" fails here.
    if (m < 0 || d < 0 || y < 0 || (ys.size() != 2 && !(four_digit_year && ys.size() == 4))) return false;
    if (ys.size() == 2) y = nearest_year(y, near_year);
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked first, since it indexes the table. 02/29/28 read near 2026 passes,
  // 02/29/27 does not.
  if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && leap(y) ? 1 : 0)) return false;
  out = {y, m, d};
  return true;
}

bool tidy_ledger_date(std::string& text, int near_year) {
  Day day;
  // `day` holds plain numbers and no view of `text`, which can therefore be overwritten below.
  if (!read_day(text, near_year, day)) return false;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", day.month, day.day, day.year % 100);
  text = buf;
  return true;
}

}  // namespace billing
