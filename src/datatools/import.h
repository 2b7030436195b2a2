// tallowby import customers FILE.csv [--dry-run]: customers from a
// spreadsheet. Every row is held to the customer form's rules first
// (customer_import.h) and every fault listed with its line; only a file
// without faults is imported: its customers appended to CUSTOMER.DAT in one
// replacement of the file (all of them or none), then the index rebuilt.
// It runs with the data folder's lock for writing, so it never writes while
// a billing program works on the folder, and it refuses a customer file whose walk a
// new customer would not reach (a record without its mark) or whose torn
// tail the replacement would drop (tallowby check --repair keeps it).
#pragma once

#include <string>
#include <vector>

#include "datatools/tool.h"

namespace datatools {

extern const char* const kImportManual;

// Under the data folder's lock for writing (none with --dry-run), which
// the runner takes.
int run_import(const Arguments& a, ToolContext& c);
std::string import_usage_fault(const Arguments& a);

}  // namespace datatools
