// Ledger files: one 62-byte entry per line, a current-month file per
// customer (000123.CUR) and one history file per customer and year
// (95000123.HIS). The files themselves are read and written through the
// ledger store (stores/ledger_store.h) and named by OfficePaths; here is
// what the ledger dialogues and the period end take from their names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "stores/records.h"

namespace billing {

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

}  // namespace billing
