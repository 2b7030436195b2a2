// The Accounts menu: current-month and history ledgers.
#include "frame/app.h"
#include "frame/handlers.h"

namespace billing {

int history_ledger_view(App&) { return 0; }
int current_ledger_edit(App&) { return 0; }

}  // namespace billing
