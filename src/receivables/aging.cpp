#include "receivables/aging.h"

#include <algorithm>

namespace receivables {

Bucket bucket_of(int days) {
  if (days <= 0) return kCurrent;
  if (days <= 30) return kDays1To30;
  if (days <= 60) return kDays31To60;
  if (days <= 90) return kDays61To90;
  return kDaysOver90;
}

std::int64_t Aging::past_due_over(int days) const {
  std::int64_t sum = 0;
  for (const Owing& o : owing)
    if (o.days > days) sum += o.amount;
  return sum;
}

void age(const Account& account, Day as_of, int due_day, bool every_line, Aging& out) {
  out = Aging{};
  struct Charge {
    Day due;
    std::int64_t amount;
  };
  std::vector<Charge> charges;
  std::int64_t credits = 0;
  for (const Line& l : account.lines) {
    if (!every_line && l.date > as_of) continue;
    const Day due = due_date(l.date, due_day);
    for (std::int64_t amount : {l.billed, -l.paid}) {
      if (amount > 0)
        charges.push_back({due, amount});
      else
        credits -= amount;
    }
    out.balance += l.billed - l.paid;
  }
  std::stable_sort(charges.begin(), charges.end(), [](const Charge& a, const Charge& b) { return a.due < b.due; });
  for (Charge& c : charges) {
    const std::int64_t take = std::min(credits, c.amount);
    c.amount -= take;
    credits -= take;
    if (c.amount == 0) continue;
    const int days = as_of - c.due;
    out.buckets[bucket_of(days)] += c.amount;
    out.owing.push_back({c.amount, days});
    if (days > out.oldest_days) out.oldest_days = days;
  }
  out.buckets[kCurrent] -= credits;
}

}  // namespace receivables
