// The aging of receivables: for every customer with a balance, the balance
// split by how long it is past due (receivables/aging.h), sorted by the
// customers' sort order or the most overdue first, and a total, as text
// lines shared by the terminal and the printed pages.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "dos/status.h"
#include "receivables/aging.h"
#include "receivables/customers.h"
#include "receivables/printed_pages.h"

namespace receivables {

struct AgingRequest {
  Day as_of = 0;
  bool every_line = true;   // no --as-of: the balance of every line, as the editor shows it today
  bool all = false;         // customers without a balance too
  bool by_overdue = false;  // the oldest debt first
};

struct AgingRow {
  std::int32_t customer = 0;
  std::string name, sort_name;
  std::array<std::int64_t, kBuckets> buckets{};
  std::int64_t balance = 0;
  int oldest_days = 0;
};

// The rows of a report, kept in some sixty bytes and the names' text a
// customer (an office's every customer may have a row) and handed out as
// AgingRows in the report's order.
class AgingRows {
 public:
  void add(std::int32_t customer, std::string_view name, std::string_view sort_name, const Aging& aging);
  // By the customers' sort order, or the oldest debt first.
  void sort(bool by_overdue);

  std::size_t size() const { return kept_.size(); }
  bool empty() const { return kept_.empty(); }
  AgingRow operator[](std::size_t i) const;

  class Iterator {
   public:
    Iterator(const AgingRows& rows, std::size_t i) : rows_(&rows), i_(i) {}
    AgingRow operator*() const { return (*rows_)[i_]; }
    Iterator& operator++() { return ++i_, *this; }
    bool operator!=(const Iterator& other) const { return i_ != other.i_; }

   private:
    const AgingRows* rows_;
    std::size_t i_;
  };
  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, size()); }

 private:
  struct Kept {
    std::array<std::int64_t, kBuckets> buckets;
    std::int64_t balance;
    std::int32_t customer;
    std::int32_t oldest_days;
    std::uint32_t text;  // where its name and then its sort name begin
    std::uint8_t name_size, sort_size;
  };
  std::string_view name_of(const Kept& k) const;
  std::string_view sort_name_of(const Kept& k) const;

  // A deque grows without moving what it holds; the texts in blocks, each
  // row's in one.
  std::deque<Kept> kept_;
  std::vector<std::string> text_;
  std::vector<std::uint32_t> order_;  // empty: the order they were added in
};

struct AgingReport {
  Day as_of = 0;
  AgingRows rows;
  std::array<std::int64_t, kBuckets> totals{};
  std::int64_t total_balance = 0;
};

dos::Status aging_report(const Books& books, int due_day, const AgingRequest& request, AgingReport& out,
                         std::vector<std::string>& notes, const ProgressFn& progress = {});

// The lines as the terminal and the pages show them.
std::vector<std::string> aging_column_heading();
std::string aging_line(const AgingRow& row);
std::string aging_total_line(const AgingReport& report);
// The title line: "Aging of receivables as of 01/03/27".
std::string aging_title(const AgingReport& report);

// The report as printed pages, a piece at a time; the report must outlive it.
TablePages aging_pages(const billing::HeadingLines& heading, const AgingReport& report);

}  // namespace receivables
