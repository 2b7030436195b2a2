// tallowby export: the office's books for other programs, read through the
// stores and changing nothing.
//   --customers            CSV of every customer (export_rows.h)
//   --ledgers [--year YY]  CSV of every ledger entry
//   --journal [--year YY]  the plain-text accounting journal (journal.h)
// --year keeps the history files of that year, and the current month's
// files when the year is the one the current month belongs to. The output
// goes to standard output, or to -o FILE, written beside its name and put
// in place when whole. A customer record without its mark cannot be read:
// it is named on standard error and left out, and the export ends with
// status 1 (the rest is written).
#pragma once

#include <string>
#include <vector>

#include "datatools/tool.h"

namespace datatools {

extern const char* const kExportManual;

// Under the data folder's lock for reading, which the runner takes.
int run_export(const Arguments& a, ToolContext& c);
std::string export_usage_fault(const Arguments& a);

}  // namespace datatools
