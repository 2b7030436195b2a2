// Comma-separated values as RFC 4180 has them, for spreadsheets.
//
// Writing: fields separated by commas, rows ended by CR LF; a field is put
// in double quotes (a quote inside doubled) when it holds a comma, a quote,
// a CR or a LF, so that any text comes back as it went in.
//
// Reading takes what spreadsheets write: CR LF, LF or CR line ends, a
// UTF-8 byte order mark at the start, no line end after the last row.
// Line breaks inside a quoted field come back as "\n". A quote inside an
// unquoted field is kept as it is; text after a closing quote, or a quoted
// field that never closes, is an error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace datatools {

void append_csv_row(std::string& out, const std::vector<std::string>& fields);

// A text cell as a spreadsheet must show it: one that would be taken for a
// formula (beginning with = + - @, a tab or a CR, after any apostrophes)
// gets one apostrophe more in front, which a spreadsheet shows as text and
// does not run. Amounts and dates are no texts and go out as they are.
std::string spreadsheet_text(std::string text);
// The text of a cell as it was typed: spreadsheet_text undone.
std::string typed_text(std::string cell);

struct CsvRow {
  int line = 0;  // the line the row begins on, from 1
  std::vector<std::string> fields;
};

struct CsvResult {
  bool ok = false;
  std::vector<CsvRow> rows;
  int error_line = 0;  // when not ok: the line of the fault, and what it is
  std::string error;
};

CsvResult parse_csv(std::string_view text);

}  // namespace datatools
