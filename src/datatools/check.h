// tallowby check [--json] [--repair]: reads every file of the office and
// says, one line each with the file and the byte offset, what is not as the
// billing program writes it:
//   - a record without its mark (a customer record: the billing program
//     reads no customer after it; a ledger entry);
//   - a torn tail: a size that is not a whole number of records;
//   - a text slot without its terminator;
//   - a ledger entry whose balance does not follow from the entries before
//     it by the ledger editor's rule (a charge or a payment moves the
//     balance by billed - paid; an entry with neither carries it),
//     starting from the balance carried in: the last balance of the history
//     that opens the month for a .CUR file, the closing balance of the year
//     before for a history file (none: 0, or the balance its first entry
//     carries forward);
//   - a history file whose opening balance is not the closing balance of
//     the year before;
//   - a ledger of a customer number that is not in the customer file;
//   - an index file (CUSTINDX.DAT, INDXSRTD) that is there and does not
//     match the customer file (a missing one is made when it is needed);
//   - a customer record's e-mail address bytes that are neither zero nor
//     an address (stores/customer_email.h);
//   - an invoice counter that is not a number;
//   - a month-end journal left behind (a month-end stopped half way).
// A plain check writes nothing. Exit status 0 sound, 1 findings, 2 a file
// could not be read. --json prints the findings and the summary as JSON
// lines. --repair does only what cannot lose data, and says what it did:
// the two index files rebuilt from the customer file, and a torn tail moved
// into <file>.torn beside its file (the file then ends at its last whole
// record); everything else is left for a person.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datatools/tool.h"

namespace datatools {

extern const char* const kCheckManual;

// Under the data folder's lock for reading (with --repair, for writing),
// which the runner takes.
int run_check(const Arguments& a, ToolContext& c);
std::string check_usage_fault(const Arguments& a);

struct Finding {
  std::string kind;     // "torn-tail", "balance", ...: what a script tells findings apart by
  std::string file;     // as shown: from the program folder when it lies there
  std::int64_t offset = 0;
  std::string message;  // UTF-8
};

// A finding as one line of text, or as one line of JSON.
std::string finding_line(const Finding& f);
std::string finding_json(const Finding& f);
// Text as a JSON string, quotes included.
std::string json_string(const std::string& utf8);

}  // namespace datatools
