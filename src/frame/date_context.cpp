/*
 * Turns one local time into the date texts, with years and months that wrap round.
 */
#include "frame/date_context.h"

#include <cstdio>

namespace billing {

namespace {
std::string two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}
}  // namespace

DateContext make_date_context(const std::tm& local) {
  DateContext d;
  // tm_year counts from 1900, so 2025 arrives as 125 and becomes 25.
  int y = local.tm_year;
  while (y > 99) y -= 100;
  int m = local.tm_mon;
  d.current_year2 = two(y);
  // After 99 the year goes round to 00, so history names keep their eight characters.
  d.next_year2 = two((y + 1) % 100);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d", local.tm_year + 1900);
  d.current_year4 = buf;
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m + 1, local.tm_mday, y);
  d.today_text = buf;
  // tm_mon starts at 0: June, 5, gives "07" and December, 11, gives "01".
  d.next_month2 = m + 2 == 13 ? "01" : two(m + 2);
  // The raw value, not a digit: January is a NUL byte in a string of length 1.
  d.current_month_index = std::string(1, static_cast<char>(m));
  d.is_december = d.next_month2 == "01";
  d.history_year = d.current_year2;
  return d;
}

}  // namespace billing
