// The menu handlers of the billing program. Each runs to completion and
// returns 0 to keep the menu up (non-zero only after App::end_program).
#pragma once

namespace billing {

struct App;

// Customers
int add_customers(App& app);
int update_customers(App& app);
int display_customers(App& app);
int rebuild_customer_index(App& app);
// Accounts
int history_ledger_view(App& app);
int current_ledger_edit(App& app);
// Printing
int print_labels(App& app);
int print_bills(App& app);
int maintainer_report(App& app);
int accounting_report(App& app);
int customer_report(App& app);
int income_report(App& app);
int view_files(App& app);
// Period end and housekeeping
int month_end_update(App& app);
int backup_files(App& app);
int delete_prior_history(App& app);
int install_updates(App& app);
// Configuration
int customize_system(App& app);

}  // namespace billing
