#include "receivables/aging_report.h"

#include <algorithm>
#include <cstdio>

#include "dos/text_slot.h"

namespace receivables {

namespace {

constexpr int kAmountWidth = 11;

std::string amounts(const std::array<std::int64_t, kBuckets>& b, std::int64_t balance) {
  std::string t;
  for (std::int64_t a : b) t += dollars_column(a, kAmountWidth);
  return t + dollars_column(balance, kAmountWidth, false);
}

}  // namespace

dos::Status aging_report(const Books& books, int due_day, const AgingRequest& request, AgingReport& out,
                         std::vector<std::string>& notes, const ProgressFn& progress) {
  out = AgingReport{};
  out.as_of = request.as_of;
  Aging aging;
  dos::Status s = each_account(
      books, books.history_year - 1, books.history_year,
      [&](std::int32_t n, const billing::CustomerRecord& r, const Account& account) {
        age(account, request.as_of, due_day, request.every_line, aging);
        if (aging.balance == 0 && !request.all) return true;
        AgingRow row;
        row.customer = n;
        row.name = dos::slot_text(r.name);
        row.sort_name = dos::slot_text(r.sort_name);
        row.buckets = aging.buckets;
        row.balance = aging.balance;
        row.oldest_days = aging.oldest_days;
        for (int b = 0; b < kBuckets; ++b) out.totals[b] += aging.buckets[b];
        out.total_balance += aging.balance;
        out.rows.push_back(std::move(row));
        return true;
      },
      notes, progress);
  if (!s.ok()) return s;
  auto by_name = [](const AgingRow& a, const AgingRow& b) {
    return sorts_before(a.sort_name, a.customer, b.sort_name, b.customer);
  };
  if (request.by_overdue)
    std::stable_sort(out.rows.begin(), out.rows.end(), [&](const AgingRow& a, const AgingRow& b) {
      if (a.oldest_days != b.oldest_days) return a.oldest_days > b.oldest_days;
      if (a.balance != b.balance) return a.balance > b.balance;
      return by_name(a, b);
    });
  else
    std::stable_sort(out.rows.begin(), out.rows.end(), by_name);
  return dos::Status();
}

std::vector<std::string> aging_column_heading() {
  char b[160];
  std::snprintf(b, sizeof b, "%6s %-20s%11s%11s%11s%11s%11s%11s", "Number", "Name", "Current", "1-30", "31-60",
                "61-90", "Over 90", "Balance");
  return {b};
}

std::string aging_line(const AgingRow& row) {
  char b[16];
  std::snprintf(b, sizeof b, "%6ld ", static_cast<long>(row.customer));
  return b + fitted(row.name, 20) + amounts(row.buckets, row.balance);
}

std::string aging_total_line(const AgingReport& report) {
  return "       " + fitted("Total", 20) + amounts(report.totals, report.total_balance);
}

std::string aging_title(const AgingReport& report) { return "Aging of receivables as of " + ledger_date(report.as_of); }

TablePages aging_pages(const billing::HeadingLines& heading, const AgingReport& report) {
  return TablePages(heading, aging_title(report), aging_column_heading(), report.rows.size(),
                    [&report](std::size_t i) { return aging_line(report.rows[i]); }, aging_total_line(report));
}

}  // namespace receivables
