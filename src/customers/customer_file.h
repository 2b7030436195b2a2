// The customer file as the handlers use it: the office's CUSTOMER.DAT
// through the customer store (stores/customer_store.h), whose record buffer
// and numbers live in App::customers, and the tidying of a record before it
// is written.
#pragma once

#include "dos/status.h"
#include "stores/customer_store.h"
#include "stores/records.h"

namespace billing {

struct App;

// The office's customer file, not opened yet.
CustomerFile office_customer_file(App& app);
// Opens the office's customer file, creating an empty one when there is
// none, and takes its highest number into the customer state.
dos::Status open_customers(App& app, CustomerFile& file);

// Removes trailing blanks from the text fields (not `active`) and clears
// the bytes after each text.
void trim_customer_fields(CustomerRecord& r);

}  // namespace billing
