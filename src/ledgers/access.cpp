// The Accounts menu: current-month and history ledgers.
#include "ledgers/access.h"

#include "customers/customer_file.h"
#include "customers/lookup.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/month_end_gate.h"
#include "frame/screen_frame.h"
#include "ledgers/handlers.h"
#include "ledgers/ledger_editor.h"
#include "ledgers/ledger_file.h"
#include "screen/form.h"
#include "stores/ledger_store.h"

namespace billing {

std::string ask_history_year(App& app) {
  static const char* const kWords[] = {"Please", "enter", "the two", "digit", "year",    "of the",
                                       "account", "files", "you",    "wish",  "to",     "look at"};
  char selected_year[3];
  dos::set_slot(selected_year, app.date.current_year2);
  for (bool refused = false;; refused = true) {
    screen::Form form;
    form.set_border(screen::Border::kDouble);
    form.place(6, 29);
    for (int row = 0; row < 12; ++row) form.label(row, 0, kWords[row]);
    form.text(13, 1, 2, selected_year, "Like 88 for 1988");
    // Esc on the form as first shown takes the preset year; once a text
    // has been refused, Esc is the way out.
    bool escaped = form.run(app.kit) == 0;
    form.hide(app.kit);
    // The file is named by the exact year, never by a pattern.
    std::string year = typed_year2(dos::slot_text(selected_year));
    if (!year.empty()) return year;
    if (refused && escaped) return "";
    app.tell("Please enter the year as two digits, like 88 for 1988.");
  }
}

void edit_current_month(App& app) {
  const CustomerState& c = app.customers;
  Ledger history = app.office.history_ledger(app.date.history_year, c.current_customer);
  std::int32_t opening = 0;
  // Every balance the editor saves follows from the opening one; a history
  // not there opens at 0.
  if (dos::Status s = history.last_balance(opening); !s.ok() && !s.is_not_found()) {
    const std::string name = OfficePaths::history_name(app.date.history_year, c.current_customer);
    app.tell("The history file " + name + " could not be read (" + s.to_string() +
                 "), so the opening balance is not known. The ledger was not opened.",
             40);
    draw_screen_frame(app);
    return;
  }
  edit_ledger(app, app.office.current_ledger(c.current_customer), true, c.current_customer,
              dos::slot_text(c.record.name), dos::slot_text(c.record.street1), opening,
              app.config.record.sales_tax_rate);
  draw_screen_frame(app);
}

void view_history_year(App& app, const std::string& year2) {
  const CustomerState& c = app.customers;
  edit_ledger(app, app.office.history_ledger(year2, c.current_customer), false, c.current_customer,
              dos::slot_text(c.record.name), dos::slot_text(c.record.street1), 0, app.config.record.sales_tax_rate);
  draw_screen_frame(app);
}

namespace {

// Opens the customer file, lets the user choose a customer and reads the
// record; false when any of it fails. The file is closed either way: the
// ledger needs only the record.
bool choose_and_read_customer(App& app) {
  CustomerFile file = office_customer_file(app);
  if (!open_customers(app, file).ok()) return false;
  CustomerState& c = app.customers;
  return choose_customer(app) == 0 && file.read(c.current_customer, c.record).ok();
}

}  // namespace

MenuResult current_ledger_edit(App& app) {
  if (waits_for_month_end(app, "The ledger was not opened.")) return kStayInMenu;
  if (!choose_and_read_customer(app)) return kStayInMenu;
  edit_current_month(app);
  return kStayInMenu;
}

MenuResult history_ledger_view(App& app) {
  if (waits_for_month_end(app, "The ledger was not opened.")) return kStayInMenu;
  std::string year = ask_history_year(app);
  if (year.empty() || !choose_and_read_customer(app)) return kStayInMenu;
  view_history_year(app, year);
  return kStayInMenu;
}

}  // namespace billing
