// Customer maintenance: add, update and display.
#include "frame/app.h"
#include "frame/handlers.h"

namespace billing {

int add_customers(App&) { return 0; }
int update_customers(App&) { return 0; }
int display_customers(App&) { return 0; }

}  // namespace billing
