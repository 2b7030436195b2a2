// The menu handlers of the Accounts menu: a history ledger of a chosen year
// in view mode, the current-month ledger in the editor (their steps are in
// access.h).
#pragma once

#include "frame/menu_result.h"

namespace billing {

struct App;

MenuResult history_ledger_view(App& app);
MenuResult current_ledger_edit(App& app);

}  // namespace billing
