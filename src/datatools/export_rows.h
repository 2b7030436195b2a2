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

// What a column's cells are, for a workbook: a text; a text of digits
// that must stay a text (a ZIP keeps its leading zero, a phone number its
// dashes, a customer number is no quantity); an amount in decimal dollars;
// an ISO date (or, where the stored date is none, its text).
enum class CellKind { kText, kCode, kAmount, kDate };

struct ExportColumn {
  const char* name;
  CellKind kind;
  int width;  // in characters, as a spreadsheet shows the column
};

const std::vector<ExportColumn>& customer_columns();
const std::vector<ExportColumn>& ledger_columns();

// The cells of a row as they are: texts in UTF-8 as stored (no apostrophe
// before a formula), amounts and dates as the CSV writes them.
std::vector<std::string> customer_values(std::int32_t number, const billing::CustomerRecord& r, int year);
std::vector<std::string> ledger_values(std::int32_t customer, const std::string& file_name, int file_year,
                                       const billing::LedgerEntry& e);

// The values as CSV fields: every cell but an amount as spreadsheet_text makes it.
std::vector<std::string> csv_fields(const std::vector<ExportColumn>& columns, std::vector<std::string> values);

std::vector<std::string> customer_csv_header();
// `year`: the four-digit year nearest which the two-digit years of the dates fall.
std::vector<std::string> customer_csv_fields(std::int32_t number, const billing::CustomerRecord& r, int year);

std::vector<std::string> ledger_csv_header();
std::vector<std::string> ledger_csv_fields(std::int32_t customer, const std::string& file_name, int file_year,
                                           const billing::LedgerEntry& e);

// Whether an entry's stored date is a day (stores/ledger_date.h; M/D/YY
// too, as the editor took it before it tidied dates): check reports any
// other text, and export writes no date for it.
bool has_a_day(const billing::LedgerEntry& e, int file_year);

// The year each entry of a file falls in, by its own date (the files'
// two-digit years read by file_year, stores/ledger_date.h); an entry whose
// date is no day goes with the one before it (a file's first with the
// file's year), as the journal dates it.
std::vector<int> entry_years(const std::vector<billing::LedgerEntry>& entries, int file_year);

// Cents as decimal dollars: "1234.56", "-0.05".
std::string decimal_dollars(std::int64_t cents);

}  // namespace datatools
