// The maintainer report: each maintainer's customers with their monthly
// charge and past due, a page per maintainer and a closing page of totals.
// The customers are written as text rows to insort.dat, sorted whole into
// outsort.dat, and printed from there with breaks on the maintainer name.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "customers/customer_file.h"
#include "dos/collate.h"
#include "dos/commands.h"
#include "dos/drives.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/month_end_gate.h"
#include "reports/handlers.h"
#include "reports/ledger_walk.h"
#include "reports/printer.h"
#include "reports/report_support.h"
#include "stores/ledger_store.h"

namespace billing {

namespace {

const char* const kUnsortedRows = "insort.dat";
const char* const kSortedRows = "outsort.dat";
constexpr std::size_t kRowBlock = 64 * 1024;

// The current month's balance once the month has an entry, even one that
// balances to 0 (the bill paid); before that the history's, when it is owed.
std::int64_t past_due_of(App& app, const CustomerRecord& r, std::int32_t history_balance,
                         std::int32_t current_balance, bool current_entries) {
  std::int64_t due = current_entries ? current_balance : (history_balance > 0 ? history_balance : 0);
  char when = app.config.record.before_or_after[0];
  if (due != 0 && (when == 'B' || when == 'b')) due -= r.monthly_charge;
  return due;
}

// What a customer's row takes from the ledgers: the last balance of both,
// and whether the current month has an entry. A ledger that cannot be read
// is not one at 0: its past due would be wrong on paper.
struct Balances {
  std::int32_t history = 0;
  std::int32_t current = 0;
  std::int64_t current_size = 0;
  dos::Status failed;       // the first ledger that could not be read
  std::string failed_name;  // its name in the data folder
};

Balances read_balances(const Office& office, const std::string& year2, std::int32_t n) {
  Balances b;
  struct {
    Ledger ledger;
    std::string name;
    std::int32_t* balance;
    std::int64_t* size;
  } ledgers[] = {{office.history_ledger(year2, n), OfficePaths::history_name(year2, n), &b.history, nullptr},
                 {office.current_ledger(n), OfficePaths::current_name(n), &b.current, &b.current_size}};
  for (auto& l : ledgers) {
    Ledger& ledger = l.ledger;
    dos::Status s = ledger.last_balance(*l.balance);
    if (s.ok() && l.size) s = ledger.size(*l.size);
    if (!s.ok() && !s.is_not_found()) {
      b.failed = std::move(s);
      b.failed_name = l.name;
      break;
    }
  }
  return b;
}

// Writes one row per customer taken. A failure is told, since nothing is
// to be printed then: a customer file that cannot be opened, or a record
// that cannot be read, would otherwise give a report that looks whole and
// is not.
dos::Status collect_rows(App& app) {
  const auto told = [&app](const std::string& text, dos::Status s) {
    app.tell(dos::with_cause(text, s));
    return s;
  };
  const std::string not_written = "File insort.dat\ncan not be written.\nNothing was printed.";
  auto opened = app.platform.open(app.office.paths().start_file(kUnsortedRows), dos::kWrite | dos::kFresh | dos::kText);
  if (!opened.ok()) return told(not_written, opened.status());
  dos::File& rows = **opened;
  CustomerFile customers = office_customer_file(app);
  if (dos::Status s = open_customers(app, customers); !s.ok())
    return told("The customer file\ncan not be opened.\nNothing was printed.", std::move(s));
  dos::Status written;
  // The rows go to the file in large blocks, not a write each.
  std::string pending;
  auto write_pending = [&] {
    if (!pending.empty()) written = rows.write(pending.data(), pending.size());
    pending.clear();
    return written.ok();
  };
  const Office& office = app.office;
  const std::string year2 = app.date.current_year2;
  dos::Status unreadable;
  std::string unreadable_name;
  // The walk ends at the first number that cannot be read, not at highest_customer.
  WalkEnd end = walk_customers<Balances>(
      customers, 0, std::numeric_limits<std::int32_t>::max(), app.reading_threads,
      [&](std::int32_t n) { return read_balances(office, year2, n); },
      [&](std::int32_t n, const CustomerRecord& r, Balances& b) {
        if (!b.failed.ok()) {
          unreadable = std::move(b.failed);
          unreadable_name = std::move(b.failed_name);
          return false;
        }
        const bool current_entries = b.current_size >= static_cast<std::int64_t>(sizeof(LedgerEntry));
        std::string active = dos::slot_text(r.active);
        if (active != "Y" && active != "y" && b.history <= 0 && b.current <= 0) return true;
        // Control bytes as blanks: they would reach the printer, and a line
        // feed in a name would split its row in two.
        pending += text_printf("%-18s %06ld %-30s%-12s%-12s\n", printable(r.maintainer).c_str(), static_cast<long>(n),
                               printable(r.name).c_str(), amount_column(r.monthly_charge).c_str(),
                               amount_column(past_due_of(app, r, b.history, b.current, current_entries)).c_str());
        return pending.size() < kRowBlock || write_pending();
      });
  if (!unreadable.ok())
    return told("The ledger " + unreadable_name + "\ncould not be read.\nNothing was printed.", std::move(unreadable));
  if (written.ok()) write_pending();
  if (written.ok() && !end.read.ok() && !CustomerFile::ends_walk(end.read))
    return told("Customer " + std::to_string(end.at) + "\ncould not be read.\nNothing was printed.",
                std::move(end.read));
  if (dos::Status closed = rows.close(); written.ok()) written = std::move(closed);
  if (!written.ok()) return told(not_written, std::move(written));
  return {};
}

// The sorted rows, each with its own "\n".
dos::Status read_sorted_rows(App& app, std::vector<std::string>& rows) {
  dos::Result<std::string> read =
      dos::read_whole_file(app.platform, app.office.paths().start_file(kSortedRows), dos::kNoFollow | dos::kText);
  if (!read.ok()) return read.status();
  const std::string& all = *read;
  // Whole rows however long the name: a row ends only at its "\n".
  for (std::size_t start = 0; start < all.size();) {
    std::size_t nl = all.find('\n', start);
    std::size_t end = nl == std::string::npos ? all.size() : nl + 1;
    rows.push_back(all.substr(start, end - start));
    start = end;
  }
  return {};
}

struct RowAmounts {
  std::int64_t billing = 0;
  std::int64_t past_due = 0;
};

// The amounts of a row, read back from its printed columns. The two amount
// columns close the row, each an amount text right-justified in 9 (wider
// when the text is longer) and a three-character mark, " CR" for a credit.
// They are found from the row's end, so a long name, or a "$" in the name,
// cannot be taken for an amount.
RowAmounts row_amounts(const std::string& row) {
  std::string s = row;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  std::size_t pos = s.size();
  auto column = [&](std::int64_t& cents, bool& credit) {
    cents = 0;
    credit = false;
    if (pos < 3) return;
    credit = s.compare(pos - 3, 3, " CR") == 0;
    pos -= 3;
    std::size_t end = pos, start = pos;
    while (start > 0 && s[start - 1] != ' ') --start;
    std::size_t width = 0;
    if (end > start) {
      std::size_t dollar = s.rfind('$', end - 1);
      if (dollar != std::string::npos && dollar >= start) {
        cents = parse_amount(s.substr(dollar, end - dollar));
        width = end - dollar;
      }
    }
    if (width < 9) width = 9;
    pos = end >= width ? end - width : 0;
  };
  std::int64_t due = 0, charge = 0;
  bool due_credit = false, charge_credit = false;
  column(due, due_credit);
  column(charge, charge_credit);
  RowAmounts a;
  a.billing = charge_credit ? -charge : charge;
  if (due > 0 && !due_credit) a.past_due = due;
  return a;
}

void print_page_top(App& app, PrintRun& prn, const std::string& title, const std::string& heading) {
  print_heading(app, prn);
  prn.print("\r\n%s\r\n\n%s\r\n\n", title.c_str(), heading.c_str());
}

void print_group_total(PrintRun& prn, std::int64_t billing, std::int64_t past_due) {
  prn.print("\n%53s   %-12s%-12s\f", "Total Dollars", amount_column(billing).c_str(),
            amount_column(past_due).c_str());
}

void print_rows(App& app, const std::vector<std::string>& rows) {
  const std::string title = "  Maintainer Report for " + app.date.today_text;
  const std::string heading =
      text_printf("%-12s%-42s%-16s%-10s", "Maintainer", "Customer Number and Name", "Monthly Charge", "Past Due");
  std::int64_t group_billing = 0, group_past_due = 0, total_billing = 0, total_past_due = 0;
  PrintRun prn(app, "Maintainer report");
  std::string key;
  bool first = true;
  // A group ends where the first 12 characters of the name change, compared
  // as the sort compares them: names it takes for one (Émile, émile) stand
  // mixed in customer order, and are one group.
  for (const std::string& row : rows) {
    if (first) {
      key = row.substr(0, 15);
      print_page_top(app, prn, title, heading);
      first = false;
    } else if (!dos::collates_alike(std::string_view(row).substr(0, 12), std::string_view(key).substr(0, 12))) {
      print_group_total(prn, group_billing, group_past_due);
      print_page_top(app, prn, title, heading);
      group_billing = group_past_due = 0;
      key = row.substr(0, 15);
    }
    RowAmounts a = row_amounts(row);
    group_billing += a.billing;
    group_past_due += a.past_due;
    total_billing += a.billing;
    total_past_due += a.past_due;
    prn.print("%s\r", row.c_str());
  }
  print_group_total(prn, group_billing, group_past_due);

  print_heading(app, prn);
  prn.print("%s\r\n\n", title.c_str());
  prn.print("******************************************************\n\r");
  prn.print("This represents a total billing of %s dollars,\n\r", amount_column(total_billing).c_str());
  prn.print("and represents a total past due of %s dollars.\n\r", amount_column(total_past_due).c_str());
  prn.print("******************************************************\n\r");
  prn.print("\f");
  prn.end();
}

}  // namespace

MenuResult maintainer_report(App& app) {
  if (waits_for_month_end(app, "Nothing was printed.")) return kStayInMenu;
  app.kit.notice("Wait while Maintainer Records are Read and Sorted");
  if (!collect_rows(app).ok()) return kStayInMenu;  // told
  dos::Status sorted = dos::sort_file(app.office.drives(), kUnsortedRows, kSortedRows, 1);
  std::vector<std::string> rows;
  // A failed sort leaves the last run's rows, which must not be printed.
  if (sorted.ok()) sorted = read_sorted_rows(app, rows);
  app.kit.notice_clear();
  if (!sorted.ok()) {
    app.tell(dos::with_cause("File outsort.dat\ncan not be opened.\nNothing was printed.", sorted));
    return kStayInMenu;
  }
  paper_prompt(app, "When you have finished aligning the paper in the printer");
  print_rows(app, rows);
  return kStayInMenu;
}

}  // namespace billing
