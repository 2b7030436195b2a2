// The names of the ledger files as the data folder holds them: a month's
// 000123.CUR and a year's 95000123.HIS, in any case. A scan of the folder
// takes only such names as a customer's; anything else is left alone.
#pragma once

#include <string>

namespace billing {

// A current-month file name: six digits and ".CUR", in any case.
bool is_current_month_name(const std::string& name);
// A history file name of the year: the two digits, six digits, ".HIS", any case.
bool is_history_name(const std::string& name, const std::string& year2);

}  // namespace billing
