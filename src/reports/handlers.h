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
// The receivables menu (F2 on the print menu): the aging, the statements
// of last month and this one so far, and the reminders over 30 days, each
// a print run to the port like the reports.
MenuResult aging_report(App& app);
MenuResult print_statements(App& app);
MenuResult print_reminders(App& app);

}  // namespace billing
