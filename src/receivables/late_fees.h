// Late fees: once a month, a "Late fee" entry in the current month's
// ledger of each customer who owes anything more than the settings' days
// past due (as the aging reckons it, today), the fee made from the amount
// past due (receivables/settings.h).
//
// Exactly once a month: a customer whose current month already holds an
// entry beginning "Late fee", or whose history holds one dated this month
// (an end of month update ran after it this month), is passed over. The
// fee is appended after the ledger's last whole entry, as the bill run
// posts its charge, so a run stopped anywhere (a kill, a full disk) leaves
// each ledger with the fee or without it, a torn entry being no entry that
// the next append writes over; the next run posts only what is missing.
// Every ledger written is synced once at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dos/status.h"
#include "receivables/customers.h"
#include "receivables/settings.h"

namespace receivables {

struct LateFee {
  std::int32_t customer = 0;
  std::string name;  // code page 437
  std::int64_t past_due = 0;  // owed more than after_days past due
  int oldest_days = 0;
  std::int64_t fee = 0;
};

struct LateFeeRun {
  int posted = 0;           // fees posted (or, dry, to post)
  std::int64_t total = 0;
  int already = 0;          // customers over the limit charged this month already
  std::vector<std::string> notes;
  // Where a run stopped: the customer whose ledger could not be written.
  std::int32_t stopped_at = -1;
};

// The entry's description: "Late fee on 123.45 past due".
std::string late_fee_description(std::int64_t past_due);
bool is_late_fee(const std::string& description);

// Posts (or with `dry_run` only tells) the fees; `each` hears of every one.
dos::Status post_late_fees(const Books& books, int due_day, const LateFees& settings, bool dry_run,
                           const std::function<void(const LateFee&)>& each, LateFeeRun& run,
                           const ProgressFn& progress = {});

}  // namespace receivables
