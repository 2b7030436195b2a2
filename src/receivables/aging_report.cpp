#include "receivables/aging_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

namespace {

// A block of the rows' texts.
constexpr std::size_t kTextBlock = 1 << 16;

template <std::size_t N>
std::string_view slot_view(const char (&slot)[N]) {
  return std::string_view(slot, strnlen(slot, N));
}

}  // namespace

void AgingRows::add(std::int32_t customer, std::string_view name, std::string_view sort_name, const Aging& aging) {
  const std::size_t size = name.size() + sort_name.size();
  if (text_.empty() || text_.back().size() + size > kTextBlock) {
    text_.emplace_back();
    text_.back().reserve(kTextBlock);
  }
  std::string& block = text_.back();
  Kept k;
  k.buckets = aging.buckets;
  k.balance = aging.balance;
  k.customer = customer;
  k.oldest_days = aging.oldest_days;
  k.text = static_cast<std::uint32_t>((text_.size() - 1) * kTextBlock + block.size());
  k.name_size = static_cast<std::uint8_t>(name.size());
  k.sort_size = static_cast<std::uint8_t>(sort_name.size());
  block.append(name).append(sort_name);
  kept_.push_back(k);
}

std::string_view AgingRows::name_of(const Kept& k) const {
  return std::string_view(text_[k.text / kTextBlock]).substr(k.text % kTextBlock, k.name_size);
}

std::string_view AgingRows::sort_name_of(const Kept& k) const {
  return std::string_view(text_[k.text / kTextBlock]).substr(k.text % kTextBlock + k.name_size, k.sort_size);
}

AgingRow AgingRows::operator[](std::size_t i) const {
  const Kept& k = kept_[order_.empty() ? i : order_[i]];
  AgingRow row;
  row.customer = k.customer;
  row.name = name_of(k);
  row.sort_name = sort_name_of(k);
  row.buckets = k.buckets;
  row.balance = k.balance;
  row.oldest_days = k.oldest_days;
  return row;
}

void AgingRows::sort(bool by_overdue) {
  order_.resize(kept_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
  auto by_name = [this](const Kept& a, const Kept& b) {
    return sorts_before(sort_name_of(a), a.customer, sort_name_of(b), b.customer);
  };
  if (by_overdue)
    std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t i, std::uint32_t j) {
      const Kept &a = kept_[i], &b = kept_[j];
      if (a.oldest_days != b.oldest_days) return a.oldest_days > b.oldest_days;
      if (a.balance != b.balance) return a.balance > b.balance;
      return by_name(a, b);
    });
  else
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::uint32_t i, std::uint32_t j) { return by_name(kept_[i], kept_[j]); });
}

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
        for (int b = 0; b < kBuckets; ++b) out.totals[b] += aging.buckets[b];
        out.total_balance += aging.balance;
        out.rows.add(n, slot_view(r.name), slot_view(r.sort_name), aging);
        return true;
      },
      notes, progress);
  if (!s.ok()) return s;
  out.rows.sort(request.by_overdue);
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
