// How old a customer's debt is. Every charge is due on its bill's due date
// (the due day of the month after the month of the charge's own date);
// its days past due are the as-of date minus that date, and 0 or less is
// Current. Payments and credits pay the oldest charges first, whatever
// their own dates, so what is left owing is the newest charges. Negative
// charges count as credits and negative payments (refunds) as charges of
// their day. A credit left over after every charge is paid stands in
// Current as a negative amount: the buckets always add up to the balance.
#pragma once

#include <array>
#include <cstdint>

#include "receivables/account.h"
#include "receivables/dates.h"

namespace receivables {

enum Bucket { kCurrent, kDays1To30, kDays31To60, kDays61To90, kDaysOver90, kBuckets };
// The bucket of an amount this many days past due.
Bucket bucket_of(int days_past_due);

struct Aging {
  std::array<std::int64_t, kBuckets> buckets{};
  std::int64_t balance = 0;
  // Days past due of the oldest charge still owing; 0 when none is past due.
  int oldest_days = 0;
  // What is owing more than this many days past due.
  std::int64_t past_due_over(int days) const;

  // The charges still owing: their amount and days past due.
  struct Owing {
    std::int64_t amount;
    int days;
  };
  std::vector<Owing> owing;
};

// The account as of `as_of`: `every_line` counts every line of it (the
// balance the ledger editor shows today, a line dated later included),
// else only the lines dated on or before `as_of`.
void age(const Account& account, Day as_of, int due_day, bool every_line, Aging& out);

}  // namespace receivables
