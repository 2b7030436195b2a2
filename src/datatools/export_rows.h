// The rows of the CSV exports, one function per kind of row, so that the
// export only walks the stores and writes: a customer (its number, every
// field of the customer form, the start and stop dates), and a ledger
// entry (customer, file, date, description, charges, credits, balance,
// tax flag). Texts in UTF-8; dates ISO 8601 (a customer's date that is
// none as its text stands; an entry's is left empty, for the export to
// name, see has_a_day); amounts as
// decimal dollars ("1234.56", "-5.00"). A street's two lines and the four
// comments are one field each, their lines joined with line breaks, as
// the import takes them back. A text that a spreadsheet would run as a
// formula goes out as spreadsheet_text (csv.h) makes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stores/records.h"

namespace datatools {

std::vector<std::string> customer_csv_header();
// The two-digit years of the dates are read as the files' years.
std::vector<std::string> customer_csv_fields(std::int32_t number, const billing::CustomerRecord& r);

std::vector<std::string> ledger_csv_header();
std::vector<std::string> ledger_csv_fields(std::int32_t customer, const std::string& file_name,
                                           const billing::LedgerEntry& e);

// Whether an entry's stored date is a day (stores/ledger_date.h; M/D/YY
// too, as the editor took it before it tidied dates): check reports any
// other text, and export writes no date for it. Two-digit years are read
// as the files' years (file_year), never near the clock's.
bool has_a_day(const billing::LedgerEntry& e);

// The year each entry of a file falls in, by its own date; an entry whose
// date is no day goes with the one before it (a file's first with the
// file's year), as the journal dates it.
std::vector<int> entry_years(const std::vector<billing::LedgerEntry>& entries, int file_year);

// Cents as decimal dollars: "1234.56", "-0.05".
std::string decimal_dollars(std::int64_t cents);

}  // namespace datatools
