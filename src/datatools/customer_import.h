// Customers from a spreadsheet: the rows of a sheet (CSV text, or a
// workbook's first sheet) in, new customer records or the list of
// everything wrong with it out, each fault with its line, so that a user
// can mend the file and try again before anything is written.
//
// The first row names the columns, in any order, the names taken without
// regard to case, blanks and signs ("Sort Name", "sort_name", "SortName",
// "Monthly Charge ($)") and under the names spreadsheets commonly give
// them ("Customer Name", "Zip Code", "Telephone", "Notes"; kColumnNames in
// the source holds them all): name, sort name, active, street, city,
// state, zip, country, phone, maintainer, monthly charge, comments,
// email, and the form's lines one by one (street 1, street 2, comment
// 1..comment 4).
// The columns the customer export adds (number, start date, stop date)
// are read past: a new customer gets its own. A column of any other name,
// or two that fill one field, is a fault; a column not there is empty,
// but for active: without that column every customer is active.
// A street has up to two lines and the comments up to four, as line breaks
// inside the field (the customer record's street1/street2 and
// comment1..comment4). Rows with nothing in them are passed over. A text
// cell of CSV that the export kept from being run as a formula (an
// apostrophe before "=", see spreadsheet_text) is taken as it was typed.
//
// Every row is held to the rules the customer form keeps: each text (each
// line of a street or of the comments) no longer than its slot, trailing
// blanks dropped, only characters that code page 437 can store; active Y
// or N in any case, empty meaning N; the monthly charge as the amount
// fields take it, or as a spreadsheet shows it ("25", "1,234.5", "$42.50";
// dos/dollars.h) from 0.00 to 9999.99, empty meaning 0; an e-mail address
// of the plausible form the record keeps (stores/customer_email.h), empty
// meaning none. A customer needs a name; an empty sort name is the name. The sort name and the
// maintainer are capitalised and the start or stop date set to today, as
// adding a customer on the form does.
//
// A row whose name, street and ZIP are those of a customer the office has
// (or of a row before it) is a likely duplicate: told and left out, unless
// duplicates are allowed. In an office of US ZIP codes, a ZIP of fewer
// than five digits is told: a spreadsheet that took it for a number lost
// its leading zeros.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "datatools/csv.h"
#include "stores/config_record.h"
#include "stores/records.h"

namespace datatools {

struct ImportFault {
  int line = 0;        // the line of the CSV text the row begins on (a workbook's row); 0: the file as a whole
  std::string column;  // the column's name; empty for the row as a whole
  std::string message;
  int row = 0;         // the row as a spreadsheet numbers it (the header is row 1); 0: as the line
  bool in_rows = false;  // from a workbook, whose rows have no lines
};

// "line 7, city: is 24 characters long; at most 20 fit"; a row that a line
// break in a cell put on other lines than its number says where a
// spreadsheet shows it: "line 9 (row 7), city: ..."; a workbook's: "row 7,
// city: ..."; the file's own: its message alone.
std::string fault_text(const ImportFault& f);

// The highest number the customer form gives a customer.
constexpr std::int32_t kHighestCustomer = 999999;

// What makes two customers likely the same: the name, the street's lines
// and the ZIP, compared as the index sorts names (any case, any accent)
// and with runs of blanks as one, hashed.
std::uint64_t duplicate_key(const billing::CustomerRecord& r);

// An office whose own ZIP is a US one (12345 or 12345-6789).
bool us_zip_office(const billing::ConfigRecord& business);

struct ImportRules {
  std::string today;  // MM/DD/YY, the date that starts or stops each customer
  // The number the first new customer gets; a row that would be numbered
  // past kHighestCustomer is a fault.
  std::int32_t first_number = 0;
  // The duplicate_key of each of the office's customers, with its number.
  const std::unordered_map<std::uint64_t, std::int32_t>* existing = nullptr;
  bool allow_duplicates = false;
  bool us_zips = false;  // warn of a ZIP that lost its leading zeros
};

struct CustomerImport {
  std::vector<billing::CustomerRecord> customers;  // with no faults, every row in order: marked, ready to append
  std::vector<int> lines;                          // the line of the CSV text each begins on
  std::vector<ImportFault> faults;                 // in line order; none when it may be imported
  std::vector<ImportFault> duplicates;             // rows left out as likely duplicates
  std::vector<ImportFault> warnings;               // told, imported all the same
  bool active_column = true;                       // false: the sheet had none, every customer is active
};

// A sheet's rows from their start, each time it is called.
using SheetOpener = std::function<std::unique_ptr<SheetRows>()>;

// The sheet is read once to check every row, holding nothing but the
// faults, and only when all is well once more for the records.
CustomerImport read_customer_sheet(const SheetOpener& open, const ImportRules& rules);
CustomerImport read_customer_csv(std::string_view csv_text, const std::string& today, std::int32_t first_number = 0);

}  // namespace datatools
