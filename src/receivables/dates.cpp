/*
 * Turns calendar dates into day counts and back, and builds the other date work on that pair.
 * Month starts and due dates split a day into year, month and day, change the parts and count them
 * again. The one state kept between calls is the month last read, held per thread.
 */
#include "receivables/dates.h"

#include <cstdio>

#include "dos/text_slot.h"
#include "stores/ledger_date.h"

namespace receivables {

// Howard Hinnant's days-from-civil, proleptic Gregorian.
Day day_of(int y, int m, int d) {
  // January and February count as the last months of the year before, so that a leap day ends its
  // year and shifts no later month. 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe
  // 135080; 584388 + 135080 - 719468 is 0.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil(Day z, int& year, int& month, int& day) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  // mp counts from March as 0, so 10 and 11 are January and February, which belong to the next
  // calendar year.
  month = mp < 10 ? mp + 3 : mp - 9;
  year = yoe + era * 400 + (month <= 2);
}

int days_in_month(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

Day month_start(Day d) {
  int y, m, day;
  civil(d, y, m, day);
  return day_of(y, m, 1);
}

Day next_month_start(Day d) {
  int y, m, day;
  civil(d, y, m, day);
  return m == 12 ? day_of(y + 1, 1, 1) : day_of(y, m + 1, 1);
}

bool read_date(std::string_view text, int year_near, Day& out, bool four_digit_year) {
  billing::Day d;
  if (!billing::read_day(text, year_near, d, four_digit_year)) return false;
  // Most dates read one after another fall in one month: its first day is
  // reckoned once.
  thread_local int year = 0, month = 0;
  // Month 0 is no calendar month, so a thread's first date always fills these in.
  thread_local Day first = 0;
  if (d.year != year || d.month != month) {
    year = d.year;
    month = d.month;
    first = day_of(year, month, 1);
  }
  out = first + d.day - 1;
  return true;
}

int due_day_of(const billing::ConfigRecord& config) {
  std::string t = dos::slot_text(config.due_day);
  std::size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return 0;
  std::size_t b = t.find_last_not_of(' ');
  t = t.substr(a, b - a + 1);
  // One or two digits and nothing else, so stoi below can neither throw nor overflow.
  if (t.empty() || t.size() > 2 || t.find_first_not_of("0123456789") != std::string::npos) return 0;
  int day = std::stoi(t);
  return day >= 1 && day <= 31 ? day : 0;
}

Day due_date(Day charged, int due_day) {
  Day next = next_month_start(charged);
  if (due_day <= 0) return next;
  int y, m, d;
  civil(next, y, m, d);
  int last = days_in_month(y, m);
  // A charge of 1995-01-10 with due day 31 is due 1995-02-28.
  return day_of(y, m, due_day < last ? due_day : last);
}

std::string iso_date(Day day) {
  int y, m, d;
  civil(day, y, m, d);
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
  return b;
}

namespace {

// Two digits of 0 to 99 at `at`.
void put_two(std::string& s, std::size_t at, int v) {
  s[at] = static_cast<char>('0' + v / 10);
  s[at + 1] = static_cast<char>('0' + v % 10);
}

}  // namespace

std::string ledger_date(Day day) {
  int y, m, d;
  civil(day, y, m, d);
  std::string b = "00/00/00";
  put_two(b, 0, m);
  put_two(b, 3, d);
  // A negative year leaves a negative remainder; adding 100 keeps put_two within 0 to 99, so year
  // -1 prints 99.
  put_two(b, 6, ((y % 100) + 100) % 100);
  return b;
}

std::string two_digits(int year) {
  std::string b = "00";
  put_two(b, 0, ((year % 100) + 100) % 100);
  return b;
}

}  // namespace receivables
