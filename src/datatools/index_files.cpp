/*
 * Gathers the index entries from the open customer file once and writes them twice, first in the
 * order gathered, then sorted.
 */
#include "datatools/index_files.h"

#include <vector>

#include "stores/index_lines.h"
#include "stores/index_store.h"

namespace datatools {

dos::Status rebuild_index(dos::Platform& p, const Office& office, billing::CustomerFile& customers,
                          std::size_t* lines) {
  std::vector<billing::CustomerIndexEntry> entries;
  if (dos::Status s = billing::index_entries_of(customers, entries); !s.ok()) return s;
  if (lines) *lines = entries.size();
  if (dos::Status s = billing::write_index(p, office.paths().index_file(), entries); !s.ok()) return s;
  // Sorts in place, so it must wait until the unsorted file is written.
  billing::sort_index_entries(entries);
  return billing::write_index(p, office.paths().sorted_index_file(), entries);
}

}  // namespace datatools
