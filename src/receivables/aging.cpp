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
  // Fresh figures; the list of what is owing keeps its room.
  out.buckets = {};
  out.balance = 0;
  out.oldest_days = 0;
  out.owing.clear();
  struct Charge {
    Day due;
    std::int64_t amount;
  };
  // Kept by each thread from one account to the next, but for the room of
  // an account far larger than most (a walk on the program's own thread
  // would keep it as long as the program runs).
  thread_local std::vector<Charge> charges;
  charges.clear();
  std::int64_t credits = 0;
  // Every date of a month is due on the same day: reckoned once a month.
  Day month_from = 1, month_to = 0, due = 0;
  for (const Line& l : account.lines) {
    if (!every_line && l.date > as_of) continue;
    if (l.date < month_from || l.date >= month_to) {
      month_from = month_start(l.date);
      month_to = next_month_start(l.date);
      due = due_date(l.date, due_day);
    }
    for (std::int64_t amount : {l.billed, -l.paid}) {
      if (amount > 0)
        charges.push_back({due, amount});
      else
        credits -= amount;
    }
    out.balance += l.billed - l.paid;
  }
  auto by_due = [](const Charge& a, const Charge& b) { return a.due < b.due; };
  // Lines in date order (the usual case) are in due order already.
  if (!std::is_sorted(charges.begin(), charges.end(), by_due))
    std::stable_sort(charges.begin(), charges.end(), by_due);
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
  if (charges.capacity() > 8192) std::vector<Charge>().swap(charges);
}

}  // namespace receivables
