// The Accounts menu: the current-month ledger of a customer in edit mode,
// and a history ledger of a chosen year in view mode. The handlers
// themselves are in ledgers/handlers.h; these are their steps after the
// customer has been chosen and read.
#pragma once

#include <string>

namespace billing {

struct App;

// The history year form, preset to current_year2: the two-digit year typed
// (one digit gets a leading 0). A text that is no year is refused and shown
// again to be mended; Esc with it still no year gives up: empty.
std::string ask_history_year(App& app);

// The current-month ledger of current_customer in the editor, opened at the
// last balance of the customer's history_year file.
void edit_current_month(App& app);

// The history ledger of current_customer for the year, shown read-only.
void view_history_year(App& app, const std::string& year2);

}  // namespace billing
