// The first worksheet of an xlsx workbook as rows of texts, for the
// customer import: the package (a zip) read with libarchive, its parts'
// XML with expat, a row at a time.
//
// The parts are found as the package names them: _rels/.rels leads to the
// workbook, the workbook's relationships to its first worksheet (the first
// not hidden) and its shared strings. A cell comes back as the text a
// spreadsheet shows for it unformatted: a text as it is (rich text's runs
// joined, "_x000D_" escapes undone, line breaks as "\n"), a number in at
// most 15 digits ("42.5", "2134"), TRUE or FALSE, an error as its text
// ("#N/A"). Rows are numbered as the sheet numbers them; rows without a
// cell are passed over.
//
// A workbook comes from outside and may be built to hurt: every part is
// unpacked a block at a time and counted, so that a small file that
// unpacks to gigabytes stops at the limit; the shared strings are held
// within a budget; a document type declaration (the way to entity
// expansion) is refused, and so are elements nested deeper than any
// workbook nests them, a single tag or other token longer than the limit,
// a part named twice or a name that climbs out of the package. Memory
// stays within the limits below whatever the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datatools/csv.h"
#include "dos/platform.h"

namespace datatools {

struct XlsxLimits {
  std::size_t most_entries = 10000;                // parts in the package
  std::int64_t most_small_part = 4 << 20;          // relationships, the workbook
  std::int64_t most_sheet = std::int64_t{1} << 30;  // the worksheet's XML, unpacked
  std::int64_t most_strings_part = 512 << 20;      // the shared strings' XML, unpacked
  std::size_t most_strings_held = 128 << 20;       // the shared strings as held
  std::size_t most_token = 4 << 20;                // one tag, comment or other token
  int most_depth = 32;                             // elements inside one another
  std::size_t most_columns = 16384;                // A to XFD
};

// Whether a file's first bytes are those of a zip package.
bool looks_like_zip(const std::string& first_bytes);

class XlsxReader : public SheetRows {
 public:
  // Over a file open for reading, which must outlive the reader and may
  // be read from anywhere (seek). What is wrong with the package shows
  // at the first next().
  explicit XlsxReader(dos::File& file, XlsxLimits limits = {});
  ~XlsxReader() override;

  bool next(CsvRow& row) override;
  bool numbered_by_row() const override { return true; }
  bool exact_cells() const override { return true; }

  // The parts of the package read so far, as a test or fuzzer asks: the
  // shared strings held (their bytes).
  std::size_t strings_held() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace datatools
