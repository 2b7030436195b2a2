// Dates as the receivables reckon with them: a day is a count of days
// (1970-01-01 is day 0), so that days past due are a subtraction. Ledger
// dates are free text as typed (MM/DD/YY normally); the due date of a
// charge is the bill's: the configured due day of the month after the
// month of the charge.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "stores/config_record.h"

namespace receivables {

using Day = std::int32_t;

Day day_of(int year, int month, int day);
void civil(Day d, int& year, int& month, int& day);
int days_in_month(int year, int month);
// The first day of the month `d` falls in, and of the month after.
Day month_start(Day d);
Day next_month_start(Day d);

// A ledger's date (MM/DD/YY, M/D/YY, blanks around it) or a typed one
// (MM/DD/YYYY too), by the stores' rule (stores/ledger_date.h): a two-digit
// year in the century that puts it nearest `year_near`. False when it is
// no day of the calendar.
bool read_date(std::string_view text, int year_near, Day& out, bool four_digit_year = true);

// due_day of billing.ini as a day number 1 to 31; 0 when it holds none.
int due_day_of(const billing::ConfigRecord& config);
// The day a charge of `charged` is due: `due_day` of the month after (its
// last day when the month is shorter); the first of that month when there
// is no due day.
Day due_date(Day charged, int due_day);

std::string iso_date(Day d);     // 1995-04-15
std::string ledger_date(Day d);  // 04/15/95
std::string two_digits(int year);

}  // namespace receivables
