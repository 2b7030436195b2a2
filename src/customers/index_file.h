// The name index: CUSTINDX.DAT, one 76-byte line per customer in number
// order, and its copy INDXSRTD in the start folder, sorted by sort name.
// rebuild_customer_index (customers/handlers.h) writes both through the index
// store (stores/index_store.h), which reads them too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "customers/customer_file.h"

namespace billing {

struct App;

// The index line of a customer record.
CustomerIndexEntry make_index_entry(const CustomerRecord& r, std::int32_t number);

// The order of "SORT /+10": the bytes from offset 9 on through the collating
// table (dos/collate.h: letters without regard to case or accent); entries
// whose keys collate alike keep their order, that of the customer numbers.
void sort_index_entries(std::vector<CustomerIndexEntry>& entries);

}  // namespace billing
