// The name index: CUSTINDX.DAT, one 76-byte line per customer in number
// order, and its copy INDXSRTD in the start folder, sorted by sort name.
// rebuild_customer_index (customers/handlers.h) writes both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "customers/customer_file.h"

namespace billing {

struct App;

// No folder: the start folder.
constexpr const char* kSortedIndexName = "INDXSRTD";

// The index line of a customer record.
CustomerIndexEntry make_index_entry(const CustomerRecord& r, std::int32_t number);

// The order of "SORT /+10": the bytes from offset 9 on through the collating
// table (dos/collate.h: letters without regard to case or accent); entries
// whose keys collate alike keep their order, that of the customer numbers.
void sort_index_entries(std::vector<CustomerIndexEntry>& entries);

// The whole entries of an index file (DOS or native path); a tail shorter
// than an entry is ignored, and a read error ends the entries there.
// False when the file cannot be opened.
bool read_index_entries(App& app, const std::string& path, std::vector<CustomerIndexEntry>& out);

}  // namespace billing
