// Labels and the four reports.
#include "frame/app.h"
#include "frame/handlers.h"

namespace billing {

int print_labels(App&) { return 0; }
int maintainer_report(App&) { return 0; }
int accounting_report(App&) { return 0; }
int customer_report(App&) { return 0; }
int income_report(App&) { return 0; }

}  // namespace billing
