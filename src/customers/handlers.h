// The menu handlers of the customer file: Add, Update and Display (the
// customer form, maintenance.h) and the index build, which labels and the
// customer report also run before they read the index.
#pragma once

#include "frame/menu_result.h"

namespace billing {

struct App;

MenuResult add_customers(App& app);
MenuResult update_customers(App& app);
MenuResult display_customers(App& app);
MenuResult rebuild_customer_index(App& app);

}  // namespace billing
