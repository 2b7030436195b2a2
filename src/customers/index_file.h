// The name index: CUSTINDX.DAT, one 76-byte line per customer in number
// order, and its copy INDXSRTD in the start folder, sorted by sort name.
// rebuild_customer_index (customers/handlers.h) writes both through the index
// store (stores/index_store.h), which reads them too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "customers/customer_file.h"
#include "stores/index_lines.h"

namespace billing {

struct App;


}  // namespace billing
