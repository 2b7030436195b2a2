// The income report: one page with the payments of this year's history
// ledgers and of the current-month ledgers, and the sales taxes collected.
#include <cstdint>
#include <string>

#include "customers/customer_file.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/month_end_gate.h"
#include "reports/handlers.h"
#include "reports/printer.h"
#include "reports/report_support.h"
#include "stores/ledger_store.h"

namespace billing {

namespace {

enum class LedgerKind { kHistory, kCurrent };

// Adds the tax lines' charges to `taxes` and every other entry's payment to
// `payments`, over one kind of ledger of every customer. Sums are kept in
// 64 bits: a year of a whole office's payments need not fit 32.
void sum_ledgers(App& app, std::int64_t& taxes, std::int64_t& payments, LedgerKind kind) {
  CustomerFile customers = office_customer_file(app);
  if (!open_customers(app, customers).ok()) return;
  CustomerRecord record;
  // The walk ends at the first customer that cannot be read.
  for (std::int32_t n = 0; customers.read(n, record).ok(); ++n) {
    Ledger ledger =
        kind == LedgerKind::kHistory ? app.office.history_ledger(app.date.current_year2, n) : app.office.current_ledger(n);
    LedgerEntry e;
    while (ledger.next(e).ok()) {
      if (dos::slot_text(e.description).compare(0, 3, "Tax") == 0)
        taxes += e.billed;
      else
        payments += e.paid;
    }
  }
}

}  // namespace

MenuResult income_report(App& app) {
  if (waits_for_month_end(app, "Nothing was printed.")) return kStayInMenu;
  PrintRun prn(app, "Income report");
  std::int64_t payments = 0, taxes = 0;
  sum_ledgers(app, taxes, payments, LedgerKind::kHistory);
  const std::int64_t history_taxes = taxes;

  print_heading(app, prn);
  pad_lines_to(prn, 15);
  const std::string title = double_width("        Income    Report  " + app.date.today_text);
  const std::string formula = double_width("        Income = Payments - Taxes");
  prn.print("  %s\n\r", title.c_str());
  prn.print("%s\n\r\n\n\n", formula.c_str());
  prn.print("          %-25s%-12s\r\n\n", "History Payments", amount_column(payments).c_str());
  std::int64_t total = payments - taxes;

  payments = taxes = 0;
  sum_ledgers(app, taxes, payments, LedgerKind::kCurrent);
  prn.print("          %-25s%-12s\r\n\n", "Current Payments", amount_column(payments).c_str());
  total += payments;
  prn.print("          %-25s%-12s\r\n\n", "Taxes Collected", amount_column(history_taxes).c_str());
  prn.print("          %-25s%-12s\f", "Total Income", amount_column(total).c_str());
  prn.end();
  return kStayInMenu;
}

}  // namespace billing
