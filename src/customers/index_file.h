// The name index: CUSTINDX.DAT, one 76-byte line per customer in number
// order, and its copy INDXSRTD in the start folder, sorted by sort name.
// rebuild_customer_index (customers/handlers.h) writes both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "customers/customer_file.h"
#include "stores/index_lines.h"

namespace billing {

struct App;

// No folder: the start folder.
constexpr const char* kSortedIndexName = "INDXSRTD";

// The whole entries of an index file (DOS or native path); a tail shorter
// than an entry is ignored, and a read error ends the entries there.
// False when the file cannot be opened.
bool read_index_entries(App& app, const std::string& path, std::vector<CustomerIndexEntry>& out);

}  // namespace billing
