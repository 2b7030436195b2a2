// Customers from a spreadsheet: CSV text in, new customer records or the
// list of everything wrong with it out, each fault with its line, so that
// a user can mend the file and try again before anything is written.
//
// The first row names the columns, in any order and any case ("Sort Name",
// "sort_name"): name, sort name, active, street, city, state, zip,
// country, phone, maintainer, monthly charge, comments, email. The columns the
// customer export adds (number, start date, stop date) are read past: a
// new customer gets its own. A column of any other name, or one named
// twice, is a fault; a column not there is empty.
// A street has up to two lines and the comments up to four, as line breaks
// inside the field (the customer record's street1/street2 and
// comment1..comment4). Rows with nothing in them are passed over. A text
// cell that the export kept from being run as a formula (an apostrophe
// before "=", see spreadsheet_text) is taken as it was typed.
//
// Every row is held to the rules the customer form keeps: each text (each
// line of a street or of the comments) no longer than its slot, trailing
// blanks dropped, only characters that code page 437 can store; active Y
// or N in any case, empty meaning N; the monthly charge written as the
// amount fields take it ("25", "1,234.5") from 0.00 to 9999.99, empty
// meaning 0; an e-mail address of the plausible form the record keeps
// (stores/customer_email.h), empty meaning none. A customer needs a name;
// an empty sort name is the name.
// The sort name and the maintainer are capitalised and the start or stop
// date set to today, as adding a customer on the form does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "datatools/csv.h"
#include "stores/records.h"

namespace datatools {

struct ImportFault {
  int line = 0;        // the line of the CSV text the row begins on
  std::string column;  // the column's name; empty for the row as a whole
  std::string message;
  int row = 0;         // the row as a spreadsheet numbers it (the header is row 1); 0: as the line
};

// "line 7, city: is 24 characters long; at most 20 fit"; a row that a line
// break in a cell put on other lines than its number says where a
// spreadsheet shows it: "line 9 (row 7), city: ..."
std::string fault_text(const ImportFault& f);

// The highest number the customer form gives a customer.
constexpr std::int32_t kHighestCustomer = 999999;

struct CustomerImport {
  std::vector<billing::CustomerRecord> customers;  // with no faults, every row in order: marked, ready to append
  std::vector<int> lines;                          // the line of the CSV text each begins on
  std::vector<ImportFault> faults;                 // in line order; none when it may be imported
};

// `today`: MM/DD/YY, the date that starts or stops each customer.
// `first_number`: the number the first new customer gets; a row that
// would be numbered past kHighestCustomer is a fault. `open` gives the
// text from its start each time it is called: it is read once to check
// every row, holding nothing but the faults, and only when all is well
// once more for the records.
CustomerImport read_customer_csv(const std::function<CsvReader::Source()>& open, const std::string& today,
                                 std::int32_t first_number);
CustomerImport read_customer_csv(std::string_view csv_text, const std::string& today, std::int32_t first_number = 0);

}  // namespace datatools
