// Comma-separated values as RFC 4180 has them, for spreadsheets.
//
// Writing: fields separated by commas, rows ended by CR LF; a field is put
// in double quotes (a quote inside doubled) when it holds a comma, a quote,
// a CR or a LF, so that any text comes back as it went in.
//
// Reading takes what spreadsheets write: CR LF, LF or CR line ends, a
// UTF-8 byte order mark at the start, no line end after the last row, and
// a separator of its own (a spreadsheet set for a decimal comma saves ";",
// some save tabs), found from the first line when asked.
// Line breaks inside a quoted field come back as "\n". A quote inside an
// unquoted field is kept as it is; text after a closing quote, or a quoted
// field that never closes, is an error. Rows are read one at a time, so a
// file of any length is read in the memory of one row; a row of more than
// kMostRowBytes is an error (no list of customers has one).
#pragma once

#include <cstddef>
#include <functional>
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
  int line = 0;  // the line the row begins on, from 1 (a workbook's row)
  std::vector<std::string> fields;
};

constexpr std::size_t kMostRowBytes = 1024 * 1024;

// The rows of a sheet one at a time, whatever file holds them: CSV text
// here, a workbook in xlsx_reader.h.
class SheetRows {
 public:
  virtual ~SheetRows() = default;
  // The next row; false at the end or at a fault.
  virtual bool next(CsvRow& row) = 0;
  bool failed() const { return !error_.empty(); }
  int error_line() const { return error_line_; }  // when failed: where the fault is, and what it is
  const std::string& error() const { return error_; }
  // Messages number a text's rows by their lines, a workbook's by its rows.
  virtual bool numbered_by_row() const { return false; }
  // A workbook's cells hold what was typed; a CSV text cell may carry the
  // apostrophe put before a formula (typed_text takes it off).
  virtual bool exact_cells() const { return false; }

 protected:
  bool fail(int line, const std::string& why);

 private:
  int error_line_ = 0;
  std::string error_;
};

class CsvReader : public SheetRows {
 public:
  // The next bytes of the text into `buffer`, at most `size`: how many, 0
  // at its end, -1 when they cannot be read.
  using Source = std::function<long(char* buffer, std::size_t size)>;
  // The separator found from the first line: the one of , ; and tab it
  // holds most of outside quotes (a comma when none).
  static constexpr char kFindSeparator = 0;
  explicit CsvReader(Source source, char separator = ',');

  bool next(CsvRow& row) override;
  // The separator read by; found with the first row.
  char separator() const { return separator_; }

 private:
  // The byte `ahead` places on, or -1 past the end.
  int peek(std::size_t ahead = 0);
  void skip(std::size_t n) { at_ += n; }
  // The length of a line end (CR LF, LF or CR) where the reader stands, else 0.
  std::size_t line_end();
  char find_separator();

  Source source_;
  char separator_;
  std::string held_;  // read from the source and not yet taken
  std::size_t at_ = 0;
  bool ended_ = false, started_ = false;
  int line_ = 1;
};

struct CsvResult {
  bool ok = false;
  std::vector<CsvRow> rows;
  int error_line = 0;  // when not ok: the line of the fault, and what it is
  std::string error;
};

// A text in memory as a reader's source (the text must outlive it).
CsvReader::Source text_source(std::string_view text);

// A whole text at once.
CsvResult parse_csv(std::string_view text, char separator = ',');

}  // namespace datatools
