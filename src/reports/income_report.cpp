// The income report: one page with the payments of this year's history
// ledgers and of the current-month ledgers, and the sales taxes collected.
#include <cstdint>
#include <limits>
#include <string>

#include "customers/customer_file.h"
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

// Sums are kept in 64 bits: a year of a whole office's payments need not fit 32.
struct Sums {
  std::int64_t taxes = 0;
  std::int64_t payments = 0;
};

// Adds the tax lines' charges to the taxes and every other entry's payment
// to the payments; a ledger that cannot be opened adds nothing.
void add_ledger(Ledger&& ledger, Sums& sums) {
  LedgerEntry e;
  while (ledger.next(e).ok()) {
    if (dos::slot_text(e.description).compare(0, 3, "Tax") == 0)
      sums.taxes += e.billed;
    else
      sums.payments += e.paid;
  }
}

struct CustomerSums {
  Sums history, current;
};

// This year's history ledgers and the current-month ledgers of every
// customer, in one walk that ends at the first customer that cannot be read.
void sum_ledgers(App& app, Sums& history, Sums& current) {
  CustomerFile customers = office_customer_file(app);
  if (!open_customers(app, customers).ok()) return;
  const Office& office = app.office;
  const std::string year2 = app.date.current_year2;
  walk_customers<CustomerSums>(
      customers, 0, std::numeric_limits<std::int32_t>::max(), app.reading_threads,
      [&](std::int32_t n) {
        CustomerSums s;
        add_ledger(office.history_ledger(year2, n), s.history);
        add_ledger(office.current_ledger(n), s.current);
        return s;
      },
      [&](std::int32_t, const CustomerRecord&, CustomerSums& s) {
        history.taxes += s.history.taxes;
        history.payments += s.history.payments;
        current.payments += s.current.payments;
        return true;
      });
}

}  // namespace

MenuResult income_report(App& app) {
  if (waits_for_month_end(app, "Nothing was printed.")) return kStayInMenu;
  PrintRun prn(app, "Income report");
  Sums history, current;
  sum_ledgers(app, history, current);

  print_heading(app, prn);
  pad_lines_to(prn, 15);
  const std::string title = double_width("        Income    Report  " + app.date.today_text);
  const std::string formula = double_width("        Income = Payments - Taxes");
  prn.print("  %s\n\r", title.c_str());
  prn.print("%s\n\r\n\n\n", formula.c_str());
  prn.print("          %-25s%-12s\r\n\n", "History Payments", amount_column(history.payments).c_str());
  prn.print("          %-25s%-12s\r\n\n", "Current Payments", amount_column(current.payments).c_str());
  // The history's tax lines alone.
  prn.print("          %-25s%-12s\r\n\n", "Taxes Collected", amount_column(history.taxes).c_str());
  const std::int64_t total = history.payments - history.taxes + current.payments;
  prn.print("          %-25s%-12s\f", "Total Income", amount_column(total).c_str());
  prn.end();
  return kStayInMenu;
}

}  // namespace billing
