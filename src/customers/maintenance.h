// Customer maintenance: the customer form over the record buffer, and the
// Add, Update and Display handlers (declared in customers/handlers.h).
#pragma once

namespace billing {

struct App;

// Runs the customer form over the record buffer and current_customer, then
// capitalises the sort name and the maintainer and settles the active flag.
void edit_customer_form(App& app);

}  // namespace billing
