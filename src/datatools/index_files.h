// The name index (CUSTINDX.DAT and its sorted copy INDXSRTD) made anew from
// the customer file, with the lines and the order of the billing program's
// Index build (stores/index_lines.h); each file replaced whole.
#pragma once

#include <cstddef>

#include "datatools/office.h"
#include "dos/status.h"
#include "stores/customer_store.h"

namespace datatools {

// `customers` open; `lines` gets the number of customers in the index.
dos::Status rebuild_index(dos::Platform& p, const Office& office, billing::CustomerFile& customers,
                          std::size_t* lines = nullptr);

}  // namespace datatools
