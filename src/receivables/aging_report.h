// The aging of receivables: for every customer with a balance, the balance
// split by how long it is past due (receivables/aging.h), sorted by the
// customers' sort order or the most overdue first, and a total, as text
// lines shared by the terminal and the printed pages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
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

struct AgingReport {
  Day as_of = 0;
  std::vector<AgingRow> rows;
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
