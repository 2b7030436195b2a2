// A sheet of the export as an xlsx workbook, made by libxlsxwriter: the
// header row in bold and kept in view as the rows scroll (a frozen pane),
// each column as wide as its kind of text, and each cell of the kind its
// column says (export_rows.h): a text; a text of digits formatted as text
// (ZIP, phone, customer number), which a spreadsheet leaves as typed; an
// amount as a number in dollars ($1,234.56); a date as a date
// (1995-03-05). Texts are cells of text and never formulas, so none needs
// an apostrophe before it.
//
// libxlsxwriter writes by file name and keeps rows in work files of its
// own in TMPDIR (else /tmp) as it goes (its memory stays that of a row);
// the workbook goes into a work file without a name there, whose bytes
// the caller is handed at the end, so that the output's rules (written
// beside and renamed, a device written into) hold for it as for CSV.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datatools/export_rows.h"
#include "dos/platform.h"

namespace datatools {

// The most rows a sheet holds, its header row among them.
constexpr long kMostSheetRows = 1048576;

class XlsxSheet {
 public:
  XlsxSheet(dos::Platform& p, std::string sheet_name, const std::vector<ExportColumn>& columns);
  ~XlsxSheet();
  XlsxSheet(const XlsxSheet&) = delete;
  XlsxSheet& operator=(const XlsxSheet&) = delete;

  // The work file made and the header row written; false with `problem`.
  bool begin(std::string& problem);
  // One row of values as export_rows gives them; false with `problem` (a
  // sheet full, the work file not written).
  bool row(const std::vector<std::string>& values, std::string& problem);
  // The workbook finished, its bytes handed to `write` in blocks.
  bool finish(const std::function<bool(const std::string&)>& write, std::string& problem);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace datatools
