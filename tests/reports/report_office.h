// What the report tests share: customers, index lines and ledgers laid
// down byte for byte, the sample office of a dozen customers over half a
// year, the printed runs read back from the LPT1 folder, and golden files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "customers/customer_file.h"
#include "ledgers/ledger_file.h"
#include "support/fixture.h"

namespace report_testing {

struct Customer {
  std::string name;
  std::string sort_name;
  std::string active = "Y";
  std::string street1 = "1 Main Street";
  std::string street2;
  std::string city = "Springfield";
  std::string state = "Ohio";
  std::string zip = "45501";
  std::string country;
  std::string maintainer;
  std::string phone;
  std::int32_t monthly_charge = 0;
  std::string start_date;
  std::string stop_date;
};

billing::CustomerRecord customer_record(const Customer& c);
// The index line the index rebuild writes for a record.
std::string index_line(const billing::CustomerRecord& r, std::int32_t number);

// Writes CUSTOMER.DAT and CUSTINDX.DAT as the index rebuild leaves it.
void write_customers(testing_support::Office& o, const std::vector<Customer>& customers);

struct Entry {
  std::string date;
  std::string description;
  std::int32_t billed = 0;
  std::int32_t paid = 0;
  std::string tax = "N";
};

// Entries as the ledger editor writes them: texts padded with blanks, each
// balance following the one before from `opening`.
std::string ledger_bytes(std::int32_t opening, const std::vector<Entry>& entries);
// One entry with its stored balance as given.
std::string padded_entry_bytes(const std::string& date, const std::string& description, std::int32_t billed,
                               std::int32_t paid, std::int32_t balance_due);

// Data file names of the office (95 is the year of the office's clock).
std::string history_file(std::int32_t customer, const std::string& year2 = "95");
std::string current_file(std::int32_t customer);

// An office started up to its menu on 06/20/95.
void start_office(testing_support::Office& o);
// The sample office: a dozen customers, January to May in the history
// files and June in the current-month files.
void lay_down_sample_office(testing_support::Office& o);

// Every capture file of the office's LPT1, oldest first.
std::vector<std::string> printed_runs(testing_support::Office& o);
// The bytes of the only run printed; fails the test when there was not exactly one.
std::string printed(testing_support::Office& o);

// Compares with tests/golden/reports/<name>; BILLING_UPDATE_GOLDEN=1 rewrites it.
void expect_golden(const std::string& name, const std::string& bytes);
// Bytes shown with C escapes, for failure messages.
std::string visible(const std::string& bytes);

// Replaces the office's program by one over `platform` and starts it on 06/20/95.
void start_office_over(testing_support::Office& o, dos::Platform& platform);

// The page heading of the sample configuration, as print_heading prints it.
extern const char* const kSampleHeading;

// True when the text stood on one screen row in any snapshot the terminal
// kept (keep_snapshots) or on the screen as last shown.
bool was_shown(testing_support::Office& o, const std::string& text);

// Enter on row `row` (from 1) of a choice list.
void choose_row(testing_support::Office& o, int row);

}  // namespace report_testing
