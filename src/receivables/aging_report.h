// The aging of receivables: for every customer with a balance, the balance
// split by how long it is past due (receivables/aging.h), sorted by the
// customers' sort order or the most overdue first, and a total, as text
// lines shared by the terminal and the printed pages.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/platform.h"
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

// The rows of a report in the report's order (by the customers' sort
// order, or the oldest debt first), 128 bytes a row. They are held in
// memory up to a budget; past it each part held is sorted and written to a
// work file without a name (in dos::temporary_folder, as sort(1) does), and
// the parts are merged as the rows are read, so that an office of any size
// takes the same memory. Without a platform every row is held.
class AgingRows {
 public:
  static constexpr std::size_t kBudget = 1u << 20;

  AgingRows() : AgingRows(false) {}
  explicit AgingRows(bool by_overdue, dos::Platform* p = nullptr, std::string work_folder = {},
                     std::size_t budget = kBudget);
  AgingRows(AgingRows&&) noexcept;
  AgingRows& operator=(AgingRows&&) noexcept;
  ~AgingRows();

  // An error when the work file could not be made or written.
  dos::Status add(std::int32_t customer, std::string_view name, std::string_view sort_name, const Aging& aging);
  // Once every row is in; the rows are then read from the first.
  void finish();

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The next row in the report's order, once; false after the last, or
  // when the work file could not be read (failure()).
  bool next(AgingRow& row);
  const dos::Status& failure() const { return failure_; }

 private:
  struct Kept {
    std::array<std::int64_t, kBuckets> buckets;
    std::int64_t balance;
    std::int32_t customer;
    std::int32_t oldest_days;
    char name[41];  // the record's slots, NUL after a shorter text
    char sort_name[31];
  };
  static_assert(sizeof(Kept) == 128);
  class Run;

  bool before(const Kept& a, const Kept& b) const;
  dos::Status spill();
  // The row a source of the merge stands at: a run's, or (the last) the held part's.
  const Kept& head(std::size_t source) const;
  // Moves a source on; false when it has no rows left or its read failed.
  bool advance(std::size_t source);

  bool by_overdue_;
  dos::Platform* p_;
  std::string folder_;
  std::size_t budget_rows_;
  std::vector<Kept> held_;
  std::size_t held_at_ = 0;  // the next held row to be read
  std::unique_ptr<dos::File> work_;
  std::int64_t work_size_ = 0;
  std::vector<Run> runs_;
  std::vector<std::size_t> heap_;  // the sources with rows left, the least on top
  std::size_t count_ = 0;
  dos::Status failure_;
};

struct AgingReport {
  Day as_of = 0;
  AgingRows rows;
  std::array<std::int64_t, kBuckets> totals{};
  std::int64_t total_balance = 0;
};

dos::Status aging_report(const Books& books, int due_day, const AgingRequest& request, AgingReport& out,
                         std::vector<std::string>& notes, const ProgressFn& progress = {});
// True when an error of aging_report is its rows' work file's: the books
// are only read, so what was made or written is that file.
bool work_file_error(const dos::Status& s);

// The lines as the terminal and the pages show them.
std::vector<std::string> aging_column_heading();
std::string aging_line(const AgingRow& row);
std::string aging_total_line(const AgingReport& report);
// The title line: "Aging of receivables as of 01/03/27".
std::string aging_title(const AgingReport& report);

// The report as printed pages, a piece at a time, its rows read on the
// way (once); the report must outlive it.
TablePages aging_pages(const billing::HeadingLines& heading, AgingReport& report);

}  // namespace receivables
