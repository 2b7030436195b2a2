// tallowby import customers FILE.csv [--dry-run]: customers from a
// spreadsheet. Every row is held to the customer form's rules first
// (customer_import.h) and every fault listed with its line; only a file
// without faults is imported: its customers appended to CUSTOMER.DAT in one
// replacement of the file (all of them or none), then the index rebuilt.
// It takes the data folder's lock, so it never writes while a billing
// program works on the folder, and it refuses a customer file whose walk a
// new customer would not reach (a record without its mark) or whose torn
// tail the replacement would drop (tallowby check --repair keeps it).
#pragma once

#include <string>
#include <vector>

#include "datatools/tool.h"

namespace datatools {

extern const char* const kImportManual;

int run_import(const std::vector<std::string>& args, ToolContext& c);

}  // namespace datatools
