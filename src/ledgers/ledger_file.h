// Ledger files: one 62-byte entry per line, a current-month file per
// customer (000123.CUR) and one history file per customer and year
// (95000123.HIS). The files themselves are read and written through the
// ledger store (stores/ledger_store.h), named through the Office and
// listed by its name rule (stores/ledger_names.h); here is what the ledger
// dialogues take from a typed year.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "stores/records.h"

namespace billing {

// A typed year as history names need it: two digits, a single digit with a
// leading 0; empty when it is not a year.
std::string typed_year2(const std::string& typed);

}  // namespace billing
