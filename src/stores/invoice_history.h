// Whether an office has billed, as its ledgers tell. A bill run numbers
// every bill from INVOCNUM.DAT and posts the month's charge into the
// current month files, which the month end carries on into the year's
// history; so a charge of a bill run in any ledger means invoice numbers
// were given, and a counter missing then must not start again at 10001:
// it would give numbers already sent to customers a second time.
#pragma once

#include <cstdint>
#include <string>

#include "dos/status.h"
#include "stores/records.h"

namespace billing {

class Office;

// "January " .. "December " and "January " again, so that the month after
// December needs no special case.
extern const char* const kMonthNames[13];

// What a bill run calls the charge it posts for a month (an index into
// kMonthNames): the service message, " for " and the month's name, padded
// with blanks or cut to 35 characters.
std::string charge_text(const std::string& service_message, int month);

// Whether an entry reads as a charge a bill run posted: something billed,
// nothing paid, described as a run describes its charge for some month,
// with the service message as it stands now or (for one changed since)
// any text before " for " and the month's name.
bool is_bill_run_charge(const LedgerEntry& e, const std::string& service_message);

// The first ledger of the office, by the name rule's order, that holds a
// charge of a bill run.
struct BilledBefore {
  bool billed = false;
  std::string ledger;  // its path
  std::int64_t offset = 0;
};
// Every ledger of the office read until one holds a charge. An error when
// the data folder cannot be listed or a ledger cannot be read: whether the
// office has billed cannot be told then.
dos::Status find_bill_run_charge(const Office& office, BilledBefore& out);

}  // namespace billing
