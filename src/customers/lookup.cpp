// Customer lookup: the lookup form, the browse list and choose_customer.
#include "customers/lookup.h"

#include "frame/app.h"

namespace billing {

std::int32_t lookup_customer(App&, std::int32_t) { return -1; }

int build_browse_list(App&, char, std::vector<BrowseEntry>& list) {
  list.clear();
  return -1;
}

int choose_customer(App& app) {
  app.customers.current_customer = lookup_customer(app, 0);
  if (app.customers.current_customer < 0 || app.customers.current_customer > app.customers.highest_customer) return -1;
  return 0;
}

}  // namespace billing
