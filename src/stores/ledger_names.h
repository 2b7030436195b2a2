// The one name rule of the ledger files, for every reader of the data
// folder: a month's 000123.CUR (exactly six digits) and a year's
// 95000123.HIS (the year's two digits and six), in any letter case. A name
// of another form (0001234.CUR, 1234.CUR, ABC.CUR, 9500123.HIS, a folder so
// named) is no customer's, for the billing program and the tool alike:
// every scan leaves it alone, and the check reports it.
#pragma once

#include <cstdint>
#include <string>

namespace billing {

// A current-month file name: six digits and ".CUR", in any case.
bool is_current_month_name(const std::string& name);
// A history file name of the year: the two digits, six digits, ".HIS", any case.
bool is_history_name(const std::string& name, const std::string& year2);
// A history file name of any year.
bool is_history_name(const std::string& name);
// Whether a name ends as a ledger's does (.CUR, .HIS, any case), whatever
// stands before: what a scan for ledgers meets.
bool looks_like_ledger_name(const std::string& name);

// The number in a current-month file name (000123.CUR gives 123); -1 when
// the name does not begin with digits, so that a stray file is never taken
// for customer 0.
std::int32_t customer_from_current_name(const std::string& name);
// The number in a history file name of a year (95000123.HIS, "95" gives 123);
// -1 when the name is not one of that year.
std::int32_t customer_from_history_name(const std::string& name, const std::string& year2);

}  // namespace billing
