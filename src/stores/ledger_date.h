// The date of a ledger entry: MM/DD/YY of a real day. Entries made by the
// program carry today's date in that form; the ledger editor takes a typed
// date only in it, and the data tools read stored dates by the same rule.
#pragma once

#include <string>
#include <string_view>

namespace billing {

struct Day {
  int year = 0, month = 0, day = 0;
};

// The four-digit year of a two-digit one: the one nearest `near_year`
// (in 2026, 27 is 2027 and 95 is 1995). It decides whether 02/29 is a day.
int nearest_year(int two_digits, int near_year);

// The years the two-digit years of the files stand for, whatever the
// clock says (as strptime's %y reads them): 69 to 99 are 1969 to 1999, 00
// to 68 are 2000 to 2068, so that 95 is 1995 in 2047 too. A history file's
// year is read so; a year outside is none the files can hold.
constexpr int kFirstFileYear = 1969, kLastFileYear = 2068;
int file_year(int two_digits);
// The year to give read_day and nearest_year for that reading.
constexpr int kFileYearsMiddle = kFirstFileYear + 50;

// A date as people write it, M/D/YY or MM/DD/YY (a four-digit year too
// when `four_digit_year`), blanks around it left out. False when it is no
// such day.
bool read_day(std::string_view text, int near_year, Day& out, bool four_digit_year = false);

// A typed date made MM/DD/YY: a one-digit month or day gets its leading 0
// ("3/5/27" is "03/05/27"). False, and the text left as it was, when it is
// not a real day in that form.
bool tidy_ledger_date(std::string& text, int near_year);

}  // namespace billing
