// tallowby export for spreadsheets: the workbook's cells of the kinds a
// spreadsheet keeps (ZIPs and phone numbers as texts, amounts as numbers
// in dollars, dates as dates), under the output's rules as the CSV; the
// CSV with a byte order mark; both opened by LibreOffice, which must show
// every name, ZIP and amount as the office holds it; and a workbook that
// LibreOffice saved, imported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data_office.h"
#include "datatools/csv.h"
#include "datatools/xlsx_reader.h"
#include "dos/dollars.h"
#include "dos/forwarding_platform.h"
#include "programs.h"
#include "zip_parts.h"

namespace datatools {
namespace {

namespace fs = std::filesystem;
using datatools_testing::DataOffice;
using datatools_testing::tree;
using testing_support::read_file;
using testing_support::write_file;
using Rows = std::vector<std::vector<std::string>>;

// The office's customers with what spreadsheets get wrong: accents, ZIPs
// with leading zeros, a phone number of digits, amounts with thousands.
void fill(DataOffice& o) {
  dos::set_slot(o.customers[0].name, "Zo\x89 \x8Fngstr\x94m");  // Zoë Ångström
  dos::set_slot(o.customers[0].zip, "02134");
  dos::set_slot(o.customers[0].phone, "5550142");
  o.customers[0].monthly_charge = 123456;
  dos::set_slot(o.customers[1].zip, "00501-0001");
  o.customers[1].monthly_charge = 0;
  dos::set_slot(o.customers[2].zip, "45501");
  dos::set_slot(o.customers[2].street1, "=HYPERLINK(\"x\")");
  o.customers[2].monthly_charge = 999999;
  o.write_customers();
}

// What the office holds, as the CSV export names it: name, zip, cents.
struct Held {
  std::string name, zip;
  std::int64_t cents;
};
const Held kHeld[] = {{"Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "02134", 123456},
                      {"Ann Lee", "00501-0001", 0},
                      {"Bob \"Buzz\" Cole", "45501", 999999}};

Rows workbook_rows(const std::string& path) {
  testing_support::TestPlatform p;
  auto file = p.open(path, dos::kRead).value();
  XlsxReader reader(*file);
  Rows rows;
  for (CsvRow row; reader.next(row);) rows.push_back(row.fields);
  EXPECT_EQ(reader.error(), "");
  return rows;
}

TEST(ExportSheets, AWorkbookKeepsEachCellOfItsKind) {
  DataOffice o;
  fill(o);
  const std::string book = o.root / "customers.xlsx";
  auto before = tree(o.program);
  ASSERT_EQ(o.run("export", {"--customers", "--xlsx", "-o", book}), kExitDone) << o.err.str();
  EXPECT_EQ(tree(o.program), before);
  Rows rows = workbook_rows(book);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][7], "zip");
  // Texts stay texts (no apostrophe in a workbook: a text cell is never a
  // formula); amounts are numbers and dates day numbers, which the cells'
  // formats show as $1,234.56 and 1995-03-05.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"0", kHeld[0].name, "Dubois Ren\xC3\xA9", "Y", "", "Springfield", "",
                                                "02134", "", "5550142", "", "1234.56", "", "34763"}));
  EXPECT_EQ(rows[2][7], "00501-0001");
  EXPECT_EQ(rows[3][4], "=HYPERLINK(\"x\")");
  EXPECT_EQ(rows[3][11], "9999.99");

  ASSERT_EQ(o.run("export", {"--ledgers", "--xlsx", "-o", book}), kExitDone) << o.err.str();
  rows = workbook_rows(book);
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[10], (std::vector<std::string>{"1", "95000001.HIS", "34809", "Refund", "0", "-5", "30", "N"}));
}

TEST(ExportSheets, AWorkbookGoesWhereTheCsvMayAndNowhereElse) {
  DataOffice o;
  // Never over the office's own files.
  auto before = tree(o.root.path());
  EXPECT_EQ(o.run("export", {"--customers", "--xlsx", "-o", o.program + "/billing.ini"}), kExitFailed);
  EXPECT_NE(o.err.str().find("is the office's billing.ini, which no output replaces"), std::string::npos) << o.err.str();
  EXPECT_EQ(o.run("export", {"--customers", "--xlsx", "-o", o.data + "/c.xlsx"}), kExitFailed);
  EXPECT_EQ(tree(o.root.path()), before);

  // A file replaced keeps its mode, and nothing is left beside it.
  const std::string mine = o.root / "mine.xlsx";
  write_file(mine, "old");
  fs::permissions(mine, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(o.run("export", {"--customers", "--xlsx", "-o", mine}), kExitDone) << o.err.str();
  EXPECT_EQ(workbook_rows(mine).size(), 4u);
  EXPECT_EQ(fs::status(mine).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(fs::exists(mine + ".new"));

  // A FIFO is written into.
  const std::string fifo = o.root / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(o.run("export", {"--customers", "--xlsx", "-o", fifo}), kExitDone) << o.err.str();
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  close(reader);
  EXPECT_EQ(got, read_file(mine));
  EXPECT_TRUE(fs::is_fifo(fifo));

  // Standard output takes it, but not a terminal's.
  ASSERT_EQ(o.run("export", {"--customers", "--xlsx"}), kExitDone) << o.err.str();
  EXPECT_EQ(o.out.str(), read_file(mine));
  o.out.str("");
  datatools::ToolContext c{o.platform, o.program, o.out, o.err, false};
  c.out_is_terminal = true;
  EXPECT_EQ(datatools_testing::run_command(c, "export", {"--customers", "--xlsx"}), kExitFailed);
  EXPECT_EQ(o.out.str(), "");
  EXPECT_NE(o.err.str().find("a workbook is no text for the terminal"), std::string::npos) << o.err.str();

  struct Wrong {
    std::vector<std::string> args;
    const char* says;
  } wrong[] = {{{"--journal", "--xlsx"}, "--xlsx and --bom go with --customers or --ledgers"},
               {{"--journal", "--bom"}, "--xlsx and --bom go with --customers or --ledgers"},
               {{"--customers", "--xlsx", "--bom"}, "--bom goes with CSV"}};
  for (const Wrong& w : wrong) {
    EXPECT_EQ(o.run("export", w.args), kExitUsage) << w.says;
    EXPECT_NE(o.err.str().find(w.says), std::string::npos) << o.err.str();
  }
}

// The platform with SOURCE_DATE_EPOCH as a test gives it (nullptr: unset).
class EpochPlatform : public dos::ForwardingPlatform {
 public:
  EpochPlatform(dos::Platform& inner, const char* epoch) : ForwardingPlatform(inner), epoch_(epoch) {}
  std::string environment(const std::string& name) override {
    if (name == "SOURCE_DATE_EPOCH") return epoch_ ? epoch_ : "";
    return ForwardingPlatform::environment(name);
  }

 private:
  const char* epoch_;
};

std::string made_time_of(const std::string& workbook) {
  const std::string core = datatools_testing::part_of(workbook, "docProps/core.xml");
  const std::string open = "<dcterms:created xsi:type=\"dcterms:W3CDTF\">";
  const std::size_t at = core.find(open);
  if (at == std::string::npos) return "none in: " + core;
  return core.substr(at + open.size(), core.find('<', at + open.size()) - at - open.size());
}

TEST(ExportSheets, AWorkbookIsMadeAtTheClocksTimeOrSourceDateEpochs) {
  DataOffice o;
  // The test's clock, as the workbook tells it (in UTC).
  char clock[32];
  const std::time_t now = o.platform.now();
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(clock, sizeof clock, "%Y-%m-%dT%H:%M:%SZ", &utc);
  ASSERT_EQ(std::string(clock).substr(0, 8), "1995-06-");
  struct Case {
    const char* epoch;
    std::string made;
  } cases[] = {{nullptr, clock},
               {"1700000000", "2023-11-14T22:13:20Z"},
               {"253402300799", "9999-12-31T23:59:59Z"},
               // 0 would be "now" to the library.
               {"0", "1970-01-01T00:00:01Z"},
               // What is no count of seconds, or past what a date shows, is left aside.
               {"", clock},
               {"12a", clock},
               {"-5", clock},
               {"1.5", clock},
               {"253402300800", clock}};
  for (const Case& c : cases) {
    EpochPlatform p(o.platform, c.epoch);
    ASSERT_EQ(o.run("export", {"--customers", "--xlsx"}, &p), kExitDone) << o.err.str();
    EXPECT_EQ(made_time_of(o.out.str()), c.made) << (c.epoch ? c.epoch : "unset");
  }

  // Made again a day later, at the same SOURCE_DATE_EPOCH: the same bytes.
  EpochPlatform fixed(o.platform, "1700000000");
  ASSERT_EQ(o.run("export", {"--ledgers", "--xlsx"}, &fixed), kExitDone) << o.err.str();
  const std::string first = o.out.str();
  o.platform.set_date(1995, 6, 15);
  ASSERT_EQ(o.run("export", {"--ledgers", "--xlsx"}, &fixed), kExitDone) << o.err.str();
  EXPECT_EQ(o.out.str(), first);
  ASSERT_EQ(o.run("export", {"--ledgers", "--xlsx"}), kExitDone) << o.err.str();
  EXPECT_EQ(made_time_of(o.out.str()).substr(0, 10), "1995-06-15");
}

TEST(ExportSheets, TheCsvForSpreadsheetsBeginsWithAByteOrderMark) {
  DataOffice o;
  ASSERT_EQ(o.run("export", {"--customers"}), kExitDone);
  const std::string plain = o.out.str();
  ASSERT_EQ(o.run("export", {"--customers", "--bom"}), kExitDone);
  EXPECT_EQ(o.out.str(), "\xEF\xBB\xBF" + plain);
  // The import reads it past the mark.
  DataOffice to;
  write_file(to.root / "c.csv", o.out.str());
  fs::remove_all(to.data);
  ASSERT_EQ(to.run("import", {"customers", to.root / "c.csv"}), kExitDone) << to.err.str();
  EXPECT_NE(to.out.str().find("Imported 3 customers"), std::string::npos) << to.out.str();
}

// LibreOffice opens the file without a screen (read by `infilter` when
// given) and saves it as `convert_to`; the file it saved, or "".
std::string libreoffice_saved(const std::string& file, const std::string& infilter, const std::string& convert_to,
                              const std::string& extension, const std::string& scratch, std::string& said) {
  const std::string profile = scratch + "/profile", out = scratch + "/out";
  fs::create_directories(out);
  std::vector<std::string> argv = {"soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile};
  if (!infilter.empty()) argv.push_back("--infilter=" + infilter);
  argv.insert(argv.end(), {"--convert-to", convert_to, "--outdir", out, file});
  EXPECT_EQ(datatools_testing::run(argv, said, scratch), 0) << said;
  const std::string saved = out + "/" + fs::path(file).stem().string() + "." + extension;
  return testing_support::file_exists(saved) ? saved : "";
}

// The file saved as CSV (UTF-8, each cell as it shows it); its rows.
Rows as_libreoffice_shows(const std::string& file, const std::string& infilter, const std::string& scratch,
                          std::string& said) {
  const std::string csv = libreoffice_saved(
      file, infilter, "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true", "csv", scratch, said);
  CsvResult read = parse_csv(csv.empty() ? "" : read_file(csv));
  EXPECT_TRUE(read.ok) << read.error;
  Rows rows;
  for (const CsvRow& r : read.rows) rows.push_back(r.fields);
  return rows;
}

bool have_libreoffice() {
  testing_support::TempFolder t;
  std::string out;
  return datatools_testing::run({"soffice", "--version"}, out, t.path()) == 0;
}

TEST(ExportSheets, LibreOfficeShowsEveryNameZipAndAmountAsTheOfficeHoldsThem) {
  if (!have_libreoffice()) GTEST_SKIP() << "LibreOffice is not installed (tools/setup-packages test installs it)";
  DataOffice o;
  fill(o);
  struct Opened {
    const char* what;
    std::vector<std::string> export_args;
    const char* file;
    // How the manual says to open the CSV: UTF-8, the ZIP (column 8) and
    // the phone (10) as text.
    const char* infilter;
  } ways[] = {
      {"the workbook", {"--customers", "--xlsx"}, "customers.xlsx", ""},
      {"the CSV with a byte order mark", {"--customers", "--bom"}, "customers.csv", "CSV:44,34,76,1,8/2/10/2"},
  };
  for (const Opened& w : ways) {
    testing_support::TempFolder scratch;
    const std::string file = scratch / w.file;
    std::vector<std::string> args = w.export_args;
    args.insert(args.end(), {"-o", file});
    ASSERT_EQ(o.run("export", args), kExitDone) << o.err.str();
    std::string said;
    Rows rows = as_libreoffice_shows(file, w.infilter, scratch.path(), said);
    ASSERT_EQ(rows.size(), 4u) << w.what << ": " << said;
    EXPECT_EQ(rows[0][0], "number") << w.what;  // no mark before the first heading
    for (std::size_t i = 0; i < std::size(kHeld); ++i) {
      const std::vector<std::string>& r = rows[i + 1];
      ASSERT_GE(r.size(), 12u) << w.what;
      EXPECT_EQ(r[1], kHeld[i].name) << w.what;
      EXPECT_EQ(r[7], kHeld[i].zip) << w.what;
      std::int64_t cents = -1;
      EXPECT_TRUE(dos::parse_written_dollars(r[11], cents)) << w.what << ": " << r[11];
      EXPECT_EQ(cents, kHeld[i].cents) << w.what;
    }
    if (w.infilter[0] == '\0') {
      // The workbook's cells in their formats: currency, dates, the phone as typed.
      EXPECT_EQ(rows[1][11], "$1,234.56");
      EXPECT_EQ(rows[1][13], "1995-03-05");
      EXPECT_EQ(rows[1][9], "5550142");
      EXPECT_EQ(rows[3][4], "=HYPERLINK(\"x\")");
    }
  }
}

// A sheet typed into LibreOffice and saved as a workbook: its headings
// by their everyday names, the ZIP a text cell or, typed as a number,
// one that lost its 0 (which the import names), amounts and phone
// numbers number cells.
TEST(ExportSheets, AWorkbookLibreOfficeSavedIsImported) {
  if (!have_libreoffice()) GTEST_SKIP() << "LibreOffice is not installed (tools/setup-packages test installs it)";
  const std::string typed =
      "Customer Name,Street Address,Zip Code,Monthly Charge ($),Phone\n"
      "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m,1 Elm St,02134,42.5,5550100\n"
      "Big Co,2 Oak Ave,45501,1234.56,\n";
  struct Typed {
    const char* what;
    const char* infilter;  // how LibreOffice took the typing: UTF-8, column 3 as text or not
    const char* first_zip;
    bool told;
  } ways[] = {{"the ZIP typed as text", "CSV:44,34,76,1,3/2", "02134", false},
              {"the ZIP typed as a number", "CSV:44,34,76,1", "2134", true}};
  for (const Typed& w : ways) {
    testing_support::TempFolder scratch;
    write_file(scratch / "typed.csv", typed);
    std::string said;
    const std::string book = libreoffice_saved(scratch / "typed.csv", w.infilter, "xlsx", "xlsx", scratch.path(), said);
    ASSERT_NE(book, "") << w.what << ": " << said;
    DataOffice o;
    ASSERT_EQ(o.run("import", {"customers", book}), kExitDone) << w.what << ": " << o.err.str();
    EXPECT_EQ(o.err.str().find("4 digits where a US ZIP has 5") != std::string::npos, w.told)
        << w.what << ": " << o.err.str();
    ASSERT_EQ(o.run("export", {"--customers"}), kExitDone) << o.err.str();
    CsvResult exported = parse_csv(o.out.str());
    ASSERT_EQ(exported.rows.size(), 6u) << o.out.str();
    const std::vector<std::string>& zoe = exported.rows[4].fields;
    const std::vector<std::string>& big = exported.rows[5].fields;
    EXPECT_EQ(zoe[1], kHeld[0].name) << w.what;
    EXPECT_EQ(zoe[4], "1 Elm St") << w.what;
    EXPECT_EQ(zoe[7], w.first_zip) << w.what;
    EXPECT_EQ(zoe[9], "5550100") << w.what;
    EXPECT_EQ(zoe[11], "42.50") << w.what;
    EXPECT_EQ(big[1], "Big Co") << w.what;
    EXPECT_EQ(big[7], "45501") << w.what;
    EXPECT_EQ(big[11], "1234.56") << w.what;
  }
}

}  // namespace
}  // namespace datatools
