// The menu handlers of printing: one per print run, and View Files, which
// starts the manual viewer.
#pragma once

#include "frame/menu_result.h"

namespace billing {

struct App;

MenuResult print_labels(App& app);
MenuResult print_bills(App& app);
MenuResult maintainer_report(App& app);
MenuResult accounting_report(App& app);
MenuResult customer_report(App& app);
MenuResult income_report(App& app);
MenuResult view_files(App& app);

}  // namespace billing
