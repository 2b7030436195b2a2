/*
 * Turns rows of text values into an xlsx workbook through libxlsxwriter and hands the finished
 * bytes to a callback. The calls have one order: begin makes the work file, the workbook, its
 * formats and the header; row is called once for a data row; finish closes the workbook and reads
 * the file back. They share a State, in which next_row counts forward and book is null before
 * begin and again after finish. Error codes of the library become sentences in problem.
 */
#include "datatools/xlsx_writer.h"

#include <xlsxwriter.h>

#include <cstdlib>
#include <ctime>

#include "datatools/date_order.h"

namespace datatools {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// "1995-03-05" as a date cell; false when it is no such date (the stored
// text, which goes in as a text).
bool iso_day(const std::string& text, lxw_datetime& day) {
  // Length and dashes are checked first, so the indexes and substrings below stay inside the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  // Hour, minute and second become zero, so the cell holds a whole day.
  day = {};
  day.year = std::atoi(text.substr(0, 4).c_str());
  day.month = std::atoi(text.substr(5, 2).c_str());
  day.day = std::atoi(text.substr(8, 2).c_str());
  // A spreadsheet's usual day count starts in 1900, so "1899-12-31" gives false here and row
  // writes it as a text.
  return day.year >= 1900 && day.month >= 1 && day.month <= 12 && day.day >= 1 && day.day <= 31;
}

// The time the workbook says it was made: SOURCE_DATE_EPOCH's when set to
// whole seconds, so that one office exported twice gives the same bytes
// (the convention of reproducible builds), else the platform's clock. A
// value not of that form is left aside; 0 means "now" to libxlsxwriter,
// so 1970's first second stands in for it.
std::time_t made_at(dos::Platform& p) {
  const std::string given = p.environment("SOURCE_DATE_EPOCH");
  // Up to the last second of 9999, which an ISO 8601 date still shows.
  constexpr long long kLast = 253402300799;
  long long seconds = 0;
  // kLast has 12 digits. Longer text is refused before the loop, so seconds cannot overflow. In
  // "12a" the letter turns whole to false and the clock is used.
  bool whole = !given.empty() && given.size() <= 12;
  for (char c : given) {
    if (c < '0' || c > '9') whole = false;
    if (whole) seconds = seconds * 10 + (c - '0');
  }
  const std::time_t t = whole && seconds <= kLast ? static_cast<std::time_t>(seconds) : p.now();
  return t == 0 ? 1 : t;
}

}  // namespace

struct XlsxSheet::State {
  dos::Platform& p;
  std::string sheet_name;
  // A reference to the caller's vector, which must stay alive and unchanged until the last row is
  // written; the sheet's name is held here.
  const std::vector<ExportColumn>& columns;
  std::string tmpdir;
  std::unique_ptr<dos::File> work;  // the workbook, without a name
  lxw_workbook* book = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format *bold = nullptr, *text = nullptr, *money = nullptr, *date = nullptr;
  lxw_row_t next_row = 0;

  State(dos::Platform& platform, std::string name, const std::vector<ExportColumn>& c)
      : p(platform), sheet_name(std::move(name)), columns(c), tmpdir(temporary_folder(platform)) {}
  // This body runs before the members are destroyed, so the work file is still open while the
  // workbook is closed into it.
  ~State() {
    // A workbook given up is still closed, so that libxlsxwriter lets go of
    // its work files; what it writes goes to the unnamed file, gone with it.
    if (book) workbook_close(book);
  }

  // The result is false whatever the error, so a caller can fill problem and leave in one
  // statement.
  bool failed(lxw_error e, std::string& problem) {
    problem = "the workbook could not be made: " + std::string(lxw_strerror(e)) + ".";
    return false;
  }
};

XlsxSheet::XlsxSheet(dos::Platform& p, std::string sheet_name, const std::vector<ExportColumn>& columns)
    : s_(std::make_unique<State>(p, std::move(sheet_name), columns)) {}

XlsxSheet::~XlsxSheet() = default;

bool XlsxSheet::begin(std::string& problem) {
  State& s = *s_;
  auto made = s.p.open(s.tmpdir, dos::kRead | dos::kWrite | dos::kTemporary);
  if (!made.ok()) {
    problem = "no work file for the workbook could be made in " + s.tmpdir + ": " + made.status().to_string() + ".";
    return false;
  }
  s.work = std::move(made).value();
  // The library opens its output by name, so the open file is asked for a name that leads back to
  // it. An empty one leaves nothing to pass on.
  const std::string name = s.work->open_name();
  if (name.empty()) {
    problem = "the workbook has no work file it can be written into here.";
    return false;
  }
  lxw_workbook_options options = {};
  // In this mode a row is flushed once a later one is begun, so rows must be written from top to
  // bottom; next_row keeps that order.
  options.constant_memory = LXW_TRUE;
  options.tmpdir = s.tmpdir.data();
  s.book = workbook_new_opt(name.c_str(), &options);
  if (s.book) s.sheet = workbook_add_worksheet(s.book, s.sheet_name.c_str());
  if (!s.book || !s.sheet) {
    problem = "the workbook could not be begun (its work files in " + s.tmpdir + ").";
    return false;
  }
  lxw_doc_properties properties = {};
  properties.created = made_at(s.p);
  if (lxw_error e = workbook_set_properties(s.book, &properties); e != LXW_NO_ERROR) return s.failed(e, problem);
  s.bold = workbook_add_format(s.book);
  format_set_bold(s.bold);
  s.text = workbook_add_format(s.book);
  format_set_num_format(s.text, "@");
  s.money = workbook_add_format(s.book);
  format_set_num_format(s.money, "$#,##0.00;-$#,##0.00");
  s.date = workbook_add_format(s.book);
  format_set_num_format(s.date, "yyyy-mm-dd");
  for (std::size_t c = 0; c < s.columns.size(); ++c) {
    const ExportColumn& column = s.columns[c];
    // A kText column gets no format of its own. The column's format also covers the cells that row
    // skips because their value is empty.
    lxw_format* f = column.kind == CellKind::kCode ? s.text : column.kind == CellKind::kAmount ? s.money
                    : column.kind == CellKind::kDate                                          ? s.date
                                                                                              : nullptr;
    const auto col = static_cast<lxw_col_t>(c);
    if (lxw_error e = worksheet_set_column(s.sheet, col, col, column.width, f); e != LXW_NO_ERROR)
      return s.failed(e, problem);
  }
  worksheet_freeze_panes(s.sheet, 1, 0);
  std::vector<std::string> header;
  for (const ExportColumn& c : s.columns) header.push_back(c.name);
  for (std::size_t c = 0; c < header.size(); ++c)
    if (lxw_error e = worksheet_write_string(s.sheet, 0, static_cast<lxw_col_t>(c), header[c].c_str(), s.bold);
        e != LXW_NO_ERROR)
      return s.failed(e, problem);
  s.next_row = 1;
  return true;
}

bool XlsxSheet::row(const std::vector<std::string>& values, std::string& problem) {
  State& s = *s_;
  // Rows count from 0 and the header has row 0, so the last row allowed is 1048575, which leaves
  // room for 1048575 rows of data.
  if (s.next_row >= static_cast<lxw_row_t>(kMostSheetRows)) {
    problem = "a sheet holds at most " + std::to_string(kMostSheetRows - 1) +
              " rows under its header, and there are more: export a year at a time, or as CSV.";
    return false;
  }
  const lxw_row_t r = s.next_row++;
  // Values beyond the last column are ignored, and a row with too few leaves its remaining cells
  // blank.
  for (std::size_t c = 0; c < values.size() && c < s.columns.size(); ++c) {
    const std::string& v = values[c];
    if (v.empty()) continue;
    const auto col = static_cast<lxw_col_t>(c);
    lxw_error e = LXW_NO_ERROR;
    lxw_datetime day;
    switch (s.columns[c].kind) {
      case CellKind::kAmount: e = worksheet_write_number(s.sheet, r, col, std::strtod(v.c_str(), nullptr), s.money); break;
      case CellKind::kDate:
        // What iso_day refuses is kept as its text, so the stored value still shows in the sheet.
        e = iso_day(v, day) ? worksheet_write_datetime(s.sheet, r, col, &day, s.date)
                            : worksheet_write_string(s.sheet, r, col, v.c_str(), nullptr);
        break;
      case CellKind::kCode: e = worksheet_write_string(s.sheet, r, col, v.c_str(), s.text); break;
      case CellKind::kText: e = worksheet_write_string(s.sheet, r, col, v.c_str(), nullptr); break;
    }
    if (e != LXW_NO_ERROR) return s.failed(e, problem);
  }
  return true;
}

bool XlsxSheet::finish(const std::function<bool(const std::string&)>& write, std::string& problem) {
  State& s = *s_;
  lxw_error closed = workbook_close(s.book);
  // workbook_close frees the workbook even when it reports an error. The pointer is cleared before
  // the result is looked at, or the destructor would close it a second time.
  s.book = nullptr;
  if (closed != LXW_NO_ERROR) return s.failed(closed, problem);
  // The library wrote through the name; the bytes are read through the handle held since begin,
  // from the start.
  if (dos::Status at = s.work->seek(0); !at.ok()) {
    problem = "the workbook's work file could not be read: " + at.to_string() + ".";
    return false;
  }
  std::string block(kBlock, '\0');
  for (;;) {
    dos::Result<std::size_t> n = s.work->read(block.data(), block.size());
    if (!n.ok()) {
      problem = "the workbook's work file could not be read: " + n.status().to_string() + ".";
      return false;
    }
    if (*n == 0) return true;
    // The last block is usually shorter than kBlock, so it is cut to what was read. When write
    // returns false, problem stays as it was and the reason is the callback's to tell.
    if (!write(block.substr(0, *n))) return false;
  }
}

}  // namespace datatools
