// What goes into the name index: the 76-byte line of a customer and the
// order of the sorted copy INDXSRTD. The one rebuild (IndexRebuild,
// stores/office.h) and the check make their lines here.
#pragma once

#include <cstdint>
#include <vector>

#include "stores/records.h"

namespace billing {

// The index line of a customer record.
CustomerIndexEntry make_index_entry(const CustomerRecord& r, std::int32_t number);

// The order of "SORT /+10": the bytes from offset 9 on through the collating
// table (dos/collate.h: letters without regard to case or accent); entries
// whose keys collate alike keep their order, that of the customer numbers.
void sort_index_entries(std::vector<CustomerIndexEntry>& entries);
// Whether `a` stands before `b` in that order by their keys alone.
bool sorts_before(const CustomerIndexEntry& a, const CustomerIndexEntry& b);

}  // namespace billing
