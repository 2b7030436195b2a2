// Ledger files: one 62-byte entry per line, a current-month file per
// customer (000123.CUR) and one history file per customer and year
// (95000123.HIS), with the last balance of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "stores/records.h"

namespace billing {

struct App;

// data_dir + "%06ld" + ".CUR" (DOS form, as data_dir gives it).
std::string current_ledger_path(const App& app, std::int32_t customer);
// data_dir + year + "%06ld" + ".HIS".
std::string history_ledger_path(const App& app, const std::string& year2, std::int32_t customer);
// A typed year as history names need it: two digits, a single digit with a
// leading 0; empty when it is not a year.
std::string typed_year2(const std::string& typed);

// The number in a current-month file name (000123.CUR gives 123); -1 when
// the name does not begin with digits, so that a stray file is never taken
// for customer 0.
std::int32_t customer_from_current_name(const std::string& name);
// The number in a history file name of a year (95000123.HIS, "95" gives 123);
// -1 when the name is not one of that year.
std::int32_t customer_from_history_name(const std::string& name, const std::string& year2);

// balance_due of the last whole entry, 0 for a missing or empty file;
// false when the file is there and cannot be read: a balance that goes on
// into new entries must not be taken as 0 then.
bool read_last_balance(App& app, const std::string& path, std::int32_t& balance);

}  // namespace billing
