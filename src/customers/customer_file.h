// The customer master file CUSTOMER.DAT (record n is customer n) and the
// 76-byte lines of the name index CUSTINDX.DAT / INDXSRTD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dos/platform.h"
#include "dos/status.h"
#include "stores/customer_store.h"
#include "stores/records.h"

namespace billing {

struct App;

// The customer globals: one record buffer and at most one open handle.
struct CustomerState {
  CustomerRecord record{};
  std::int32_t current_customer = 0;
  std::int32_t highest_customer = -1;
  std::unique_ptr<dos::File> file;
};

// The office's customer file, not opened yet.
CustomerFile office_customer_file(App& app);
// Opens the office's customer file, creating an empty one when there is
// none, and takes its highest number into the customer state.
dos::Status open_customers(App& app, CustomerFile& file);

// 0 ok, -1 cannot open. Creates an empty file when there is none.
int open_customer_file(App& app);
int close_customer_file(App& app);
// 0 ok, 20 when record current_customer is missing, short or unmarked.
int read_customer(App& app);
// After read_customer failed: true when record current_customer is not
// there whole or lacks its mark (the end of a walk over the customers),
// false when it could not be read (an error, which must not pass for the end).
bool customer_walk_ended(App& app);
// 0 ok, -1 failure. Sets the mark and writes record current_customer. The
// file is replaced whole in one rename (old or new, synced); the handle is
// opened again on the new file.
int write_customer(App& app);
// Removes trailing blanks from the text fields (not `active`) and clears
// the bytes after each text.
void trim_customer_fields(CustomerRecord& r);
// Appends a record after the last whole one (a torn tail is dropped), the
// file replaced whole as by write_customer; 0 ok, -1 failure. The file must
// be open.
int append_customer(App& app, const CustomerRecord& r);

}  // namespace billing
