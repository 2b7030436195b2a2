// What goes into the name index: the 76-byte line of a customer, the order
// of the sorted copy INDXSRTD, and the lines of a customer file as the
// index rebuild takes them. Every writer of the index (the billing
// program's rebuild, the command-line tool) makes its lines here.
#pragma once

#include <cstdint>
#include <vector>

#include "dos/status.h"
#include "stores/customer_store.h"
#include "stores/records.h"

namespace billing {

// The index line of a customer record.
CustomerIndexEntry make_index_entry(const CustomerRecord& r, std::int32_t number);

// The order of "SORT /+10": the bytes from offset 9 on through the collating
// table (dos/collate.h: letters without regard to case or accent); entries
// whose keys collate alike keep their order, that of the customer numbers.
void sort_index_entries(std::vector<CustomerIndexEntry>& entries);

// The lines of CUSTINDX.DAT for an open customer file: one per customer
// from 0 up to the first record that is not there whole or lacks its mark,
// which ends the index as it ends every walk. An I/O error is returned (a
// record that could not be read is no end), `out` holding the lines before it.
dos::Status index_entries_of(CustomerFile& customers, std::vector<CustomerIndexEntry>& out);

}  // namespace billing
