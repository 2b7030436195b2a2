// Writes benchmark offices in the program's own formats: a start folder
// with billing.ini and MAIN.HLP and its DATA folder of customers and
// ledgers. Everything comes from a seed, so two runs write the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "stores/config_record.h"

namespace bench {

// The year the offices live in: history files 95nnnnnn.HIS, dates MM/DD/95.
constexpr int kYear = 1995;
constexpr const char* kYear2 = "95";
constexpr const char* kNextYear2 = "96";
// The month the current-month ledgers belong to (June) and the day the
// batch operations run on; year-end runs on the same day of December.
constexpr int kCurrentMonth = 6;
constexpr int kRunDay = 14;
constexpr int kHistoryEntries = 36;
constexpr int kCurrentEntries = 3;
constexpr int kMaintainers = 20;

// The configuration every office carries: data in C:\DATA\, printer LPT1.
billing::ConfigRecord office_config();

struct OfficeStats {
  long customers = 0;
  long active = 0;
  long ledger_files = 0;
  std::int64_t bytes = 0;
};

// N customers, each with a 36-entry history of the year and a 3-entry
// current month. False with a reason when a file could not be written.
bool write_customer_office(const std::string& folder, long customers, std::uint64_t seed,
                           const std::string& help_file, OfficeStats& stats, std::string& error);

// One customer, number 0, whose history and current-month ledgers each
// hold `entries` entries (customer 0 is the one an empty lookup chooses).
bool write_ledger_office(const std::string& folder, long entries, std::uint64_t seed, const std::string& help_file,
                         OfficeStats& stats, std::string& error);

}  // namespace bench
