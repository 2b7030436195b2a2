// The accounting report (also "Print history accounts"): for each selected
// customer, this year's history ledger under a heading with the customer's
// name and address, a section of numbered pages per customer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "customers/customer_file.h"
#include "customers/lookup.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/month_end_gate.h"
#include "frame/selection_panels.h"
#include "reports/handlers.h"
#include "reports/ledger_walk.h"
#include "reports/printer.h"
#include "reports/report_support.h"
#include "stores/ledger_store.h"

namespace billing {

namespace {

const char* const kDivider =
    "\n\r<=============================================================================>\r\n";

bool has_street2(const CustomerRecord& r) {
  std::string s = dos::slot_text(r.street2);
  return !s.empty() && s.compare(0, 6, "      ") != 0;
}

void print_title_and_street(App& app, PrintRun& prn, const std::string& title, const CustomerRecord& r) {
  prn.print("  %s     %s\r\n", title.c_str(), app.date.today_text.c_str());
  prn.print("  %s\r\n", printable(r.name).c_str());
  prn.print("  %s\r\n", printable(r.street1).c_str());
}

void print_first_page_top(App& app, PrintRun& prn, const std::string& title, const CustomerRecord& r,
                          std::int32_t number) {
  print_heading(app, prn);
  pad_lines_to(prn, 9);
  print_title_and_street(app, prn, title, r);
  if (has_street2(r)) {
    prn.print("  %s\r\n", printable(r.street2).c_str());
    prn.print_line_count += 1;
  }
  prn.print("  %s %s  %s       CUSTOMER NUMBER: %4ld\r\n", printable(r.city).c_str(),
            printable(r.state).c_str(), printable(r.zip).c_str(), static_cast<long>(number));
  std::string country = dos::slot_text(r.country);
  if (!country.empty()) {
    prn.print("  %s\r", printable(country).c_str());
    prn.print_line_count += 1;
  }
  prn.print_line_count += 4;
  pad_lines_to(prn, 15);
  prn.write(kDivider, std::strlen(kDivider));
  prn.print("\n%-9s%-37s%-12s%-11s%11s\r\n", "DATE", "DESCRIPTION", "CHARGES", "CREDITS", "BALANCE DUE");
  prn.print_line_count += 3;
}

// A continuation page repeats the address but not the column heading.
void break_page(App& app, PrintRun& prn, const std::string& title, const CustomerRecord& r, std::int32_t number) {
  prn.print("\n\nPAGE %d\n\r\f", prn.print_page_number);
  print_heading(app, prn);
  pad_lines_to(prn, 9);
  print_title_and_street(app, prn, title, r);
  prn.print_line_count += 3;
  if (has_street2(r)) prn.print("  %s\r\n", printable(r.street2).c_str());
  prn.print("  %s %s  %s CUSTOMER NUMBER: %4ld\r\n", printable(r.city).c_str(),
            printable(r.state).c_str(), printable(r.zip).c_str(), static_cast<long>(number));
  prn.print_line_count += 3;
  std::string country = dos::slot_text(r.country);
  if (!country.empty()) {
    prn.print("  %s", printable(country).c_str());
    prn.print_line_count += 1;
  }
  pad_lines_to(prn, 19);
  prn.write(kDivider, std::strlen(kDivider));
  prn.print_line_count += 1;
  prn.print_page_number += 1;
}

// Text of a slot up to its NUL (control bytes as blanks), padded with
// blanks to `width` after it, never cut: as printf's %-Ns.
template <std::size_t N>
std::size_t put_left(char* out, const char (&slot)[N], std::size_t most, std::size_t width) {
  std::size_t n = strnlen(slot, std::min(N, most));
  std::memcpy(out, slot, n);
  blank_control_bytes(out, n);
  for (; n < width; ++n) out[n] = ' ';
  return n;
}

// "%-9s%-35s%12s%12s%12s\r\n" of the date, the description cut to 33 and
// the three amount columns (each 12 wide or wider already). Put together here rather than through
// PrintRun::print: these lines are nearly all of the report, and formatting
// them was most of its time.
void print_entry(PrintRun& prn, const LedgerEntry& e) {
  char line[9 + 35 + 3 * kAmountColumnRoom + 2];
  std::size_t n = put_left(line, e.date, sizeof e.date, 9);
  n += put_left(line + n, e.description, 33, 35);
  n += put_amount_column(line + n, e.billed);
  n += put_amount_column(line + n, e.paid);
  n += put_amount_column(line + n, e.balance_due);
  line[n++] = '\r';
  line[n++] = '\n';
  prn.write(line, n);
  prn.print_line_count += 1;
}

// A customer's history as a reading thread takes it: the first entries,
// at most kEntriesAhead (a longer ledger is read on as it is printed, so
// that memory stays that of a few customers whatever their ledgers hold).
constexpr std::size_t kEntriesAhead = 1024;

struct History {
  bool opened = false;
  std::vector<LedgerEntry> entries;
  bool more = false;  // there may be entries past them
};

History read_history(const Office& office, const std::string& year2, std::int32_t number) {
  History h;
  Ledger history = office.history_ledger(year2, number);
  if (!history.open(Ledger::Mode::kRead).ok()) return h;
  h.opened = true;
  LedgerEntry e;
  while (h.entries.size() < kEntriesAhead && history.next(e).ok()) h.entries.push_back(e);
  h.more = h.entries.size() == kEntriesAhead;
  return h;
}

void print_section(App& app, PrintRun& prn, const std::string& title, const CustomerRecord& r, std::int32_t number,
                   const History& h) {
  prn.print_page_number = 1;
  print_first_page_top(app, prn, title, r, number);
  if (!h.opened) {
    prn.print("\n\r\n \x0e There are no history account\n\r \x0e files for this customer.\n\r");
  } else {
    auto print = [&](const LedgerEntry& e) {
      if (prn.print_line_count > 53) break_page(app, prn, title, r, number);
      print_entry(prn, e);
    };
    for (const LedgerEntry& e : h.entries) print(e);
    if (h.more) {
      Ledger rest = app.office.history_ledger(app.date.current_year2, number);
      std::vector<LedgerEntry> none;
      if (rest.entries_from(static_cast<std::int64_t>(h.entries.size()), 0, none).ok())
        for (LedgerEntry e; rest.next(e).ok();) print(e);
    }
  }
  pad_lines_to(prn, 58);
  prn.print("    PAGE %d\n\r\f", prn.print_page_number);
}

}  // namespace

MenuResult accounting_report(App& app) {
  if (waits_for_month_end(app, "Nothing was printed.")) return kStayInMenu;
  select_customer_range(app);
  if (app.selection_code == "N") return kStayInMenu;
  std::int32_t first = 0;
  if (app.selection_code == "S" || app.selection_code == "O") {
    if (choose_customer(app) == -1) return kStayInMenu;
    first = app.customers.current_customer;
  }
  paper_prompt(app, "When you have finished aligning the paper in the printer");
  CustomerFile customers = office_customer_file(app);
  if (!open_customers(app, customers).ok()) return kStayInMenu;
  PrintRun prn(app, "Accounting report");

  const std::string title = double_width("  ACCOUNT RECORDS FOR:");
  const std::int32_t last = app.selection_code == "O" ? first : customers.highest();
  const Office& office = app.office;
  const std::string year2 = app.date.current_year2;
  // The report ends at the first customer that cannot be read.
  walk_customers<History>(
      customers, first, last, app.reading_threads,
      [&](std::int32_t n) { return read_history(office, year2, n); },
      [&](std::int32_t n, const CustomerRecord& r, History& h) {
        print_section(app, prn, title, r, n, h);
        return true;
      });

  customers.close();
  prn.end();
  return kStayInMenu;
}

}  // namespace billing
