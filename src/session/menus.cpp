// The menu tree of the billing program, kept as data.
#include "session/menus.h"

#include "customers/handlers.h"
#include "dos/exit_codes.h"
#include "frame/app.h"
#include "frame/config.h"
#include "frame/screen_frame.h"
#include "ledgers/handlers.h"
#include "periodend/handlers.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "screen/menu.h"

namespace billing {

namespace {

using Handler = MenuResult (*)(App&);

// Before any handler touches the data: the data folder at its name is still
// the one the program holds (moved away and copied back, it is another,
// and the lock is taken on it anew). When another program holds the copy
// by then, this one ends without writing there.
bool data_folder_still_held(App& app) {
  // Only a busy answer stops the work. Success and every other failure both count as still held,
  // so the handler then runs.
  if (!app.office.lock_in_place().is_busy()) return true;
  app.tell("The data folder was moved\nwhile this program ran,\nand another program now\nworks on the one at its\nname. This program ends.");
  // The caller turns the false below into kEndProgram without calling the handler, so the menus
  // unwind and nothing else runs on the data.
  app.end_program(dos::kExitDataInUse);
  return false;
}

// A row with submenu -1 and a null handler, as each Quit row is, becomes an entry with neither,
// and choosing it ends its menu.
struct EntryRow {
  const char* label;
  const char* help;
  // It counts positions in menu_rows(), so the rows use the enum's names rather than bare numbers.
  int submenu;  // index into the menu list, -1 for none
  Handler handler;
};

// A key a menu answers without a row of its own.
struct KeyRow {
  int key;
  EntryRow entry;
};

struct MenuRows {
  const char* title;
  // Goes to the help with the entry's number. It is not the menu's position: the receivables menu
  // is the seventh row but has chapter 14.
  int chapter;
  std::vector<EntryRow> entries;
  std::vector<KeyRow> keys = {};
};

// The order must match the rows in menu_rows(): kAccounts is 2 and so picks the third row. A menu
// put into one list must go to the same place in the other, or entries open the wrong sub-menu.
enum { kMain, kCustomer, kAccounts, kPrint, kMonthEnd, kSpecial, kReceivables };

// The table is built on the first call and then kept, so the reference stays good for the whole
// run.
const std::vector<MenuRows>& menu_rows() {
  static const std::vector<MenuRows> rows = {
      {"MAIN MENU (PF1 HELP).",
       1,
       {{" Customer Activities", "Customer update/display.", kCustomer, nullptr},
        {" Accounting Programs", "Accounts display/update.", kAccounts, nullptr},
        {" Printing", "Print bills/labels/reports.", kPrint, nullptr},
        {" Month end programs", "End of Month functions.", kMonthEnd, nullptr},
        {" Special Program Menu", "Customize/Index Bld.", kSpecial, nullptr},
        {" Install program updates", "New programs replace old.", -1, install_updates},
        {" View Files", "View or Print documentation.", -1, view_files},
        {" Quit", "Leave the program.", -1, nullptr}}},
      {"CUSTOMER MENU (PF1 HELP)",
       2,
       {{" Add customer ", "Add customers to files", -1, add_customers},
        {" Update customer ", "Change customer information", -1, update_customers},
        {" Display customer ", "Display customer records", -1, display_customers},
        {" Quit ", "Leave the customer menu", -1, nullptr}}},
      {"ACCOUNTS MENU (PF1 HELP)",
       3,
       {{" Historical files ", "Look at historical records", -1, history_ledger_view},
        {" Current month files ", "Update this months accounts", -1, current_ledger_edit},
        {" Quit ", "Leave the account menu", -1, nullptr}}},
      {"PRINT MENU (PF1 HELP)",
       4,
       {{" Labels ", "Print Mailing Lables", -1, print_labels},
        {" Bills ", "Print Customer(s) Bills", -1, print_bills},
        {" Maintainer report ", "Maintainer/Customer report", -1, maintainer_report},
        {" Accounting report ", "Print Customer Ledgers", -1, accounting_report},
        {" Customer report ", "Sorted list of Customers", -1, customer_report},
        {" Income report ", "Report Sales Taxes Billed", -1, income_report},
        {" Quit ", "Leave the print menu", -1, nullptr}},
       // F2: who owes what, beside the print menu's rows, which stay as they were.
       {{screen::kF2, {" Receivables ", "Aging, statements, reminders", kReceivables, nullptr}}}},
      {"MONTH/YEAR END MENU (PF1 HELP)",
       5,
       {{" End of month update ", "Normal Month end Updating", -1, month_end_update},
        {" Print history accounts ", "Will print history accounts", -1, accounting_report},
        {" Backup Files", "Backup Considerations.", -1, backup_files},
        {" Quit ", "Leave the Month/Year end menu", -1, nullptr}}},
      {"SPECIAL PROGRAM MENU (PF1 HELP)",
       6,
       {{" Delete history accounts ", "Will prompt for year to use", -1, delete_prior_history},
        {" Customize the system ", "Update YOUR information", -1, customize_system},
        {" Index build for customer file", "Just in case index goes bad ", -1, rebuild_customer_index},
        {" Quit ", "Leave the print menu", -1, nullptr}}},
      {"RECEIVABLES MENU (PF1 HELP)",
       14,
       {{" Aging report ", "Who owes what, how long", -1, aging_report},
        {" Statements ", "Statements of account", -1, print_statements},
        {" Reminders ", "Statements of late payers", -1, print_reminders},
        {" Quit ", "Leave the receivables menu", -1, nullptr}}},
  };
  return rows;
}

}  // namespace

// Turns the rows into screen menus in a single pass. The handlers keep a reference to app, so app
// must outlive the tree.
MenuTree::MenuTree(App& app) {
  const auto& rows = menu_rows();
  // All menus must exist before the loop takes their addresses. Growing the vector inside it could
  // move them and leave the submenu pointers dangling.
  menus_.resize(rows.size());
  for (std::size_t m = 0; m < rows.size(); ++m) {
    menus_[m].title = rows[m].title;
    menus_[m].chapter = rows[m].chapter;
    auto entry_of = [&](const EntryRow& e) {
      screen::MenuEntry entry;
      entry.label = e.label;
      entry.help = e.help;
      // The target may still be blank here: while menu 0 is being built, kCustomer gives
      // &menus_[1], which is filled one turn later. The address is what matters, and it does not
      // change.
      if (e.submenu >= 0) entry.submenu = &menus_[static_cast<std::size_t>(e.submenu)];
      if (e.handler) {
        Handler h = e.handler;
        // A handler that ends the program unwinds every menu.
        entry.handler = [&app, h] {
          if (!data_folder_still_held(app)) return static_cast<int>(kEndProgram);
          MenuResult r = h(app);
          // Once the program is exiting, the handler's own result is dropped. Otherwise a 0 from
          // it would keep the menu up.
          return static_cast<int>(app.exiting() ? kEndProgram : r);
        };
      }
      return entry;
    };
    for (const EntryRow& e : rows[m].entries) menus_[m].entries.push_back(entry_of(e));
    // Hidden keys go through the same conversion as visible rows, so a handler on one would get
    // the same data folder check.
    for (const KeyRow& k : rows[m].keys) menus_[m].keys.push_back({k.key, entry_of(k.entry)});
  }
}

const screen::Menu& MenuTree::main() const { return menus_[kMain]; }

// The value the menu ends with is not looked at: Quit and Esc both lead to the question, and only
// the exiting flag skips it.
void run_main_menu(App& app) {
  MenuTree tree(app);
  screen::MenuLook look;
  for (;;) {
    // On a 25-row screen this is 25 / 2 - 10, row 2. After a declined question the menu starts
    // again with its first entry current.
    screen::menu_tree_run(app.kit, tree.main(), app.kit.screen_rows() / 2 - 10, 20, look, 0);
    if (app.exiting()) return;
    // A 0 from confirm brings the menu back; anything else leaves the loop.
    if (confirm(app, "Do you wish to leave the BILLING program?", confirm_panel_yes, 44) != 0) break;
  }
}

}  // namespace billing
