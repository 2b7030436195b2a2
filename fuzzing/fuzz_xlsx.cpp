// A workbook given to the customer import: the zip package read with
// libarchive, its relationships, workbook, shared strings and first sheet
// with expat, row by row (datatools/xlsx_reader.h), then the rows held to
// the customer form's rules (datatools/customer_import.h).
//
// The rules a broken or hostile workbook gets: it is refused with a reason
// or read to its end, never past its limits: no row longer than a row may
// be, the shared strings within their budget, the rows numbered upwards.
#include <cstdint>
#include <string>

#include "datatools/customer_import.h"
#include "datatools/xlsx_reader.h"
#include "support/fuzz_office.h"

using namespace fuzzing;

namespace {

// A little above what a row's texts may take: a string for each field too.
constexpr std::size_t kRowRoom = datatools::kMostRowBytes + 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzOffice o;
  const std::string path = o.file("sheet.xlsx");
  write_file(path, data, size);
  auto opened = o.platform.open(path, dos::kRead);
  FUZZ_CHECK(opened.ok());
  std::unique_ptr<dos::File> file = std::move(opened).value();
  const datatools::XlsxLimits limits;

  {
    datatools::XlsxReader reader(*file, limits);
    int last = 0;
    for (datatools::CsvRow row; reader.next(row);) {
      FUZZ_CHECK(row.line > last);
      last = row.line;
      FUZZ_CHECK(!row.fields.empty() && row.fields.size() <= limits.most_columns);
      std::size_t bytes = 0;
      for (const std::string& f : row.fields) bytes += f.size() + sizeof(std::string);
      FUZZ_CHECK(bytes <= kRowRoom + sizeof(std::string) * row.fields.size());
    }
    FUZZ_CHECK(reader.failed() == !reader.error().empty());
    FUZZ_CHECK(reader.strings_held() <= limits.most_strings_held);
  }

  // The import reads it twice, as it does a file: the same verdict both times.
  datatools::ImportRules rules;
  rules.today = "06/14/95";
  datatools::CustomerImport got = datatools::read_customer_sheet(
      [&] {
        FUZZ_CHECK(file->seek(0).ok());
        return std::make_unique<datatools::XlsxReader>(*file, limits);
      },
      rules);
  FUZZ_CHECK(got.faults.empty() || got.customers.empty());
  FUZZ_CHECK(got.customers.size() == got.lines.size());
  for (const billing::CustomerRecord& r : got.customers) {
    FUZZ_CHECK(r.record_mark == billing::kRecordMark);
    FUZZ_CHECK(r.name[0] != '\0');
    FUZZ_CHECK(r.monthly_charge >= 0 && r.monthly_charge <= 999999);
  }
  return 0;
}
