// tallowby export over an office: the journal gives ledger and hledger the
// income report's payments and taxes, every transaction balanced; the CSV
// read back gives the customers and the entries field for field; nothing
// of the office changes, and a failed export leaves no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>

#include "data_office.h"
#include "datatools/csv.h"
#include "datatools/export.h"
#include "datatools/export_rows.h"
#include "datatools/journal.h"
#include "stores/office.h"
#include "dos/text_slot.h"
#include "stores/customer_store.h"
#include "frame/app.h"
#include "reports/handlers.h"
#include "office_gen.h"
#include "programs.h"
#include "reports/printer.h"
#include "support/fault_platform.h"

namespace datatools {
namespace {

namespace fs = std::filesystem;
using datatools_testing::DataOffice;
using datatools_testing::run_command;
using datatools_testing::entry;
using datatools_testing::tree;
using testing_support::read_file;
using testing_support::write_file;

// The amount the income report printed after a label.
std::int64_t printed_amount(const std::string& page, const std::string& label) {
  // The amount stands in the 12 characters that begin 25 after the start of the label. Blanks and
  // commas are dropped and a trailing CR makes it negative: "1,234.50CR" becomes "1234.50CR", the
  // CR is found at 7, "1234.50" is parsed and -123450 cents come back. Move either number only
  // together with the report's layout.
  std::size_t at = page.find(label);
  EXPECT_NE(at, std::string::npos) << label;
  // EXPECT_NE above records the failure but goes on, so this return keeps npos out of the substr
  // below.
  if (at == std::string::npos) return 0;
  std::string column = page.substr(at + 25, 12);
  std::string digits;
  for (char c : column)
    if (c != ',' && c != ' ') digits.push_back(c);
  // With no CR in the column, cr is npos and substr(0, cr) takes all the digits, so one call
  // serves both signs.
  std::size_t cr = digits.find("CR");
  std::int64_t cents = billing::parse_amount(digits.substr(0, cr));
  return cr == std::string::npos ? cents : -cents;
}

// "$-1234.56" as ledger prints it.
std::int64_t cents_of(const std::string& ledger_amount) {
  // The sign is looked for anywhere in the text because it follows the dollar sign: "$-1,234.56"
  // leaves "1234.56" once the marks are dropped, and gives -123456 cents. An empty amount counts
  // as zero.
  std::string s = ledger_amount;
  bool negative = s.find('-') != std::string::npos;
  std::string plain;
  for (char c : s)
    if (c != '$' && c != '-' && c != ',') plain.push_back(c);
  std::int64_t cents = billing::parse_amount(plain.empty() ? "0" : plain);
  return negative ? -cents : cents;
}

// Two independent readings of one generated office are compared: the billing program's printed
// income report, and the exported journal as added up by ledger and hledger. The test is skipped
// where ledger is missing; the hledger half has a skip of its own further down.
TEST(ExportJournal, LedgerAndHledgerGiveTheIncomeReportsPaymentsAndTaxes) {
  if (!datatools_testing::have("ledger")) GTEST_SKIP() << "ledger is not installed (tools/setup-packages installs it)";
  testing_support::Office o(bench::office_config());
  bench::OfficeStats stats;
  std::string error;
  ASSERT_TRUE(bench::write_customer_office(o.folder.path(), 60, 3, testing_support::shipped_help_path(), stats, error))
      << error;
  // Another year, which neither the report nor the export of this year takes.
  write_file(o.folder / "DATA/94000003.HIS",
             datatools_testing::bytes_of(
                 std::vector<billing::LedgerEntry>{entry("05/01/94", "Payment - thank you", 0, 4200, -4200)}));
  // The report and the export run on the same clock, so both take the same year and month as
  // current.
  o.platform.set_date(bench::kYear, bench::kCurrentMonth, bench::kRunDay);
  ASSERT_EQ(o.start(), -1);
  ASSERT_EQ(billing::income_report(*o.app), 0);
  // The printer's output is captured as files in the LPT1 folder. Should there be several, the
  // last one the directory gives is kept, in no set order, so this test prints one report only.
  std::string page;
  for (const auto& e : fs::directory_iterator(o.file("LPT1")))
    if (testing_support::is_capture_file(e.path().string())) page = read_file(e.path().string());
  const std::int64_t history = printed_amount(page, "History Payments");
  const std::int64_t current = printed_amount(page, "Current Payments");
  const std::int64_t taxes = printed_amount(page, "Taxes Collected");
  // Zero on both sides would also compare equal, so the generated office must hold some of each
  // amount before the comparisons below mean anything.
  ASSERT_GT(history, 0);
  ASSERT_GT(current, 0);
  ASSERT_GT(taxes, 0);
  o.app.reset();  // the billing program is left: an export never reads beside one

  std::ostringstream out, err;
  ToolContext c{o.platform, o.folder.path(), out, err, false};
  const std::string journal = o.folder / "books.journal";
  ASSERT_EQ(run_command(c, "export", {"--journal", "--year", "95", "-o", journal}), kExitDone) << err.str();

  // ledger takes no unbalanced transaction without an error.
  auto all = datatools_testing::ledger_balances(journal, {}, o.folder.path());
  // All the cash of the exported year is the report's two payment lines together. The 42.00
  // written into the 94 history would raise this sum if --year 95 let it through.
  EXPECT_EQ(cents_of(all["Assets:Cash"]), history + current);
  // The query narrows the postings to those whose file tag matches HIS, since the report's tax
  // line is compared with the histories alone. A tax charged is a credit to the liability account,
  // which ledger shows as negative, hence -taxes.
  auto his = datatools_testing::ledger_balances(journal, {"Sales Tax", "and", "%file=HIS"}, o.folder.path());
  EXPECT_EQ(cents_of(his["Liabilities:Sales Tax"]), -taxes);
  auto cur = datatools_testing::ledger_balances(journal, {"Cash", "and", "%file=CUR"}, o.folder.path());
  EXPECT_EQ(cents_of(cur["Assets:Cash"]), current);

  // By now ledger's comparisons have run, so a machine without hledger still gets that half of the
  // test, and a failed expectation above still counts.
  if (!datatools_testing::have("hledger")) GTEST_SKIP() << "hledger is not installed";
  std::string said;
  // With --strict, hledger also refuses accounts and commodities that the journal does not
  // declare, and ordereddates refuses a transaction dated before the one ahead of it. A zero exit
  // covers all of these.
  ASSERT_EQ(datatools_testing::run({"hledger", "-f", journal, "check", "--strict", "ordereddates"}, said,
                                   o.folder.path()),
            0)
      << said;
  ASSERT_EQ(datatools_testing::run({"hledger", "-f", journal, "bal", "--flat", "-N", "-O", "csv", "Sales Tax",
                                    "tag:file=HIS"},
                                   said, o.folder.path()),
            0)
      << said;
  // The amount is looked for in the journal's own notation, made by journal_amount, so the CSV
  // that hledger prints need not be parsed.
  EXPECT_NE(said.find(journal_amount(-taxes)), std::string::npos) << said;
}

// Where two long texts part, not the whole of them (gtest's diff of such texts would not end).
void expect_same_text(const std::string& got, const std::string& want, const std::string& what) {
  // The form of mismatch with both ends stops at the end of the shorter text, so when one text is
  // the beginning of the other, at is the shorter length. It is never past either end, which keeps
  // the substr calls below in range.
  const std::size_t at = std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
  EXPECT_EQ(got.size(), want.size()) << what;
  // Shows 400 bytes around the difference, starting 200 before it: a difference at 1000 shows
  // bytes 800 to 1199, one at 150 shows 0 to 399.
  EXPECT_EQ(got.substr(at > 200 ? at - 200 : 0, 400), want.substr(at > 200 ? at - 200 : 0, 400))
      << what << " at byte " << at;
}

// Formatted in runs of customers by threads, the journal and the ledgers'
// rows are still what one writer gives over every ledger in order: no
// customer opened twice, no run out of its place.
TEST(ExportJournal, ALargeOfficeIsWhatOneWriterWrites) {
  // The expected text is built here in one thread: the office is read through its own stores into
  // one list of ledgers, which is written by single calls and compared with the files the tool
  // made. The sizes are chosen to give many customers, each with few ledgers.
  testing_support::Office o(bench::office_config());
  bench::OfficeStats stats;
  std::string error;
  ASSERT_TRUE(bench::write_customer_office(o.folder.path(), 400, 5, testing_support::shipped_help_path(), stats, error))
      << error;
  o.platform.set_date(bench::kYear, bench::kCurrentMonth, bench::kRunDay);
  std::ostringstream out, err;
  ToolContext c{o.platform, o.folder.path(), out, err, false};
  const std::string journal = o.folder / "books.journal";
  ASSERT_EQ(run_command(c, "export", {"--journal", "-o", journal}), kExitDone) << err.str();

  billing::Office office(o.platform, o.folder.path());
  billing::DataListing data;
  ASSERT_TRUE(office.open().ok());
  ASSERT_TRUE(office.list(data).ok());
  billing::CustomerFile customers = office.customer_file();
  ASSERT_TRUE(customers.open_for_reading().ok());
  std::vector<std::string> names;
  billing::CustomerRecord r;
  // Numbers run from 0 to highest() inclusive. Each read must succeed, so the position in names is
  // the customer's number, which the ledgers below rely on.
  for (std::int32_t n = 0; n <= customers.highest(); ++n) {
    ASSERT_TRUE(customers.read(n, r).ok()) << n;
    names.push_back(dos::slot_text(r.name));
  }
  std::vector<JournalLedger> ledgers;
  // The order of data.ledgers is the order expected in both outputs, so it must not be sorted or
  // filtered here.
  for (const billing::LedgerFile& f : data.ledgers) {
    JournalLedger& l = ledgers.emplace_back();
    ASSERT_TRUE(office.ledger(f).entries(l.entries).ok()) << f.name;
    l.customer = f.customer;
    // at() throws if a ledger belongs to a customer past the last record, where [] would read
    // beyond the vector.
    l.customer_name = names.at(static_cast<std::size_t>(f.customer));
    l.file_name = f.name;
    l.year = f.year;
  }
  // Guards the generator: if it came to write fewer ledgers, the test would still pass but say
  // little about the work shared between threads.
  ASSERT_GT(ledgers.size(), 700u);
  // The journal is given the business name and the day of the export, so the expected one must
  // carry the same day as the clock set above.
  char today[16];
  std::snprintf(today, sizeof today, "%04d-%02d-%02d", bench::kYear, bench::kCurrentMonth, bench::kRunDay);
  expect_same_text(read_file(journal), write_journal({dos::slot_text(office.record().business_name), today}, ledgers),
                   "the journal");

  const std::string rows = o.folder / "ledgers.csv";
  ASSERT_EQ(run_command(c, "export", {"--ledgers", "-o", rows}), kExitDone) << err.str();
  // One header for the whole file, then every entry in ledger order. A header repeated by each run
  // of customers, or a run out of place, would show as a difference.
  std::string want;
  append_csv_row(want, ledger_csv_header());
  for (const JournalLedger& l : ledgers)
    for (const billing::LedgerEntry& e : l.entries) append_csv_row(want, ledger_csv_fields(l.customer, l.file_name, l.year, e));
  expect_same_text(read_file(rows), want, "the ledgers' rows");
}

TEST(ExportCsv, TheCustomersReadBackFieldForField) {
  DataOffice o;
  const std::string csv = o.root / "customers.csv";
  // The CSV goes to o.root, beside the program folder and not in it, so the output itself does not
  // disturb this comparison.
  auto before = tree(o.program);
  ASSERT_EQ(o.run("export", {"--customers", "-o", csv}), kExitDone) << o.err.str();
  EXPECT_EQ(tree(o.program), before);
  CsvResult read = parse_csv(read_file(csv));
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.rows.size(), 4u);
  EXPECT_EQ(read.rows[0].fields[1], "name");
  using Row = std::vector<std::string>;
  // On the disk the é is the single byte 0x82 of the DOS code page; the CSV has it in UTF-8. The
  // charge of 2500 cents reads 25.00 and the start date 03/05/95 reads 1995-03-05. Slots left
  // empty stay as empty fields, so the columns keep their places.
  EXPECT_EQ(read.rows[1].fields, (Row{"0", "René Dubois", "Dubois René", "Y", "", "Springfield", "", "", "", "", "",
                                      "25.00", "", "1995-03-05", "", ""}));
  // The quotation marks within the name have to be doubled in the CSV and come back single, which
  // a plain name would not test.
  EXPECT_EQ(read.rows[3].fields, (Row{"2", "Bob \"Buzz\" Cole", "Cole Bob", "Y", "", "Springfield", "", "", "", "", "",
                                      "25.00", "", "1995-03-05", "", ""}));
}

// Without -o the rows go to the standard output, which is parsed from o.out. The first case asks
// for no year and takes all twelve entries, customer by customer, with each customer's histories
// ahead of the current month. Entries that move no money, such as the gate code, have rows too.
TEST(ExportCsv, EveryEntryOfTheYearsAskedFor) {
  using Row = std::vector<std::string>;
  struct Case {
    std::vector<std::string> args;
    std::vector<Row> rows;  // after the header
  } cases[] = {
      {{},
       {{"0", "94000000.HIS", "1994-11-02", "Lawn Care for November", "25.00", "0.00", "25.00", "N"},
        {"0", "94000000.HIS", "1994-12-01", "Gate code is 12", "0.00", "0.00", "25.00", "N"},
        {"0", "95000000.HIS", "1995-01-01", "Balance carried forward from 94", "0.00", "0.00", "25.00", "N"},
        {"0", "95000000.HIS", "1995-03-01", "Fertilizer", "10.00", "0.00", "35.00", "Y"},
        {"0", "95000000.HIS", "1995-03-01", "Tax Charged", "0.60", "0.00", "35.60", "N"},
        {"0", "95000000.HIS", "1995-03-09", "Check 1001", "0.00", "35.60", "0.00", "N"},
        {"0", "000000.CUR", "1995-06-01", "Lawn Care for June", "25.00", "0.00", "25.00", "N"},
        {"0", "000000.CUR", "1995-06-10", "Cash", "0.00", "10.00", "15.00", "N"},
        {"1", "95000001.HIS", "1995-04-01", "Lawn Care for April", "25.00", "0.00", "25.00", "N"},
        {"1", "95000001.HIS", "1995-04-20", "Refund", "0.00", "-5.00", "30.00", "N"},
        {"2", "000002.CUR", "1995-06-02", "Mulch", "7.50", "0.00", "7.50", "Y"},
        {"2", "000002.CUR", "1995-06-02", "Tax Charged", "0.45", "0.00", "7.95", "N"}}},
      {{"--year", "1994"},
       {{"0", "94000000.HIS", "1994-11-02", "Lawn Care for November", "25.00", "0.00", "25.00", "N"},
        {"0", "94000000.HIS", "1994-12-01", "Gate code is 12", "0.00", "0.00", "25.00", "N"}}},
  };
  for (const Case& c : cases) {
    DataOffice o;
    std::vector<std::string> args = {"--ledgers"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(o.run("export", args), kExitDone) << o.err.str();
    CsvResult read = parse_csv(o.out.str());
    ASSERT_TRUE(read.ok) << read.error;
    std::vector<Row> rows;
    // Starts at 1 to pass over the header, which is compared by itself below.
    for (std::size_t i = 1; i < read.rows.size(); ++i) rows.push_back(read.rows[i].fields);
    EXPECT_EQ(read.rows[0].fields, (Row{"customer", "file", "date", "description", "charges", "credits", "balance", "tax"}));
    EXPECT_EQ(rows, c.rows);
  }
  // The current month belongs to the year of the clock's history: 95.
  DataOffice o;
  // Ten rows follow the header: four from 95000000.HIS and two each from 000000.CUR, 95000001.HIS
  // and 000002.CUR.
  ASSERT_EQ(o.run("export", {"--ledgers", "--year", "95"}), kExitDone);
  EXPECT_EQ(parse_csv(o.out.str()).rows.size(), 1u + 10u);
}

// A year is the entries dated in it, whichever file holds them and
// whatever the clock says: a month not yet closed in January is in its
// year, and 95 is 1995 in 2047 too. A year the files' two digits cannot
// stand for is refused.
TEST(ExportCsv, AYearIsTheEntriesDatedInItWhateverTheClock) {
  // Every entry of the office is dated 1994 or 1995 (DataOffice).
  const std::size_t of_1995 = 10;
  struct Case {
    int year, month, day;
    std::string asked;
    std::size_t rows;
  } cases[] = {
      {1996, 1, 3, "95", of_1995},  // June not yet closed on January 3
      {1996, 1, 3, "1995", of_1995},
      {1996, 1, 3, "96", 0},
      {2047, 6, 1, "95", of_1995},
      {2047, 6, 1, "1994", 2},
      {1995, 6, 14, "1969", 0},
      {1995, 6, 14, "2068", 0},
  };
  // Both exports run on the same office and clock: the CSV gives the rows expected, and the
  // journal is then counted against those same rows.
  for (const Case& c : cases) {
    DataOffice o;
    o.platform.set_date(c.year, c.month, c.day);
    const std::string what = c.asked + " on " + std::to_string(c.year);
    ASSERT_EQ(o.run("export", {"--ledgers", "--year", c.asked}), kExitDone) << what << o.err.str();
    // Parsed into read before the journal is exported, because each run empties o.out.
    CsvResult read = parse_csv(o.out.str());
    ASSERT_EQ(read.rows.size(), 1 + c.rows) << what;
    for (std::size_t i = 1; i < read.rows.size(); ++i)
      EXPECT_EQ(read.rows[i].fields[2].substr(0, 4), c.asked.size() == 4 ? c.asked : "19" + c.asked) << what;
    // The journal takes the same entries: those that move money, each once.
    ASSERT_EQ(o.run("export", {"--journal", "--year", c.asked}), kExitDone) << what << o.err.str();
    // Counts the rows with a charge or a credit other than 0.00. For 1995 that is nine of the ten:
    // only the balance carried forward moves nothing.
    std::size_t moving = 0;
    for (std::size_t i = 1; i < read.rows.size(); ++i)
      moving += read.rows[i].fields[4] != "0.00" || read.rows[i].fields[5] != "0.00";
    std::size_t tagged = 0;
    // Each transaction's tag is counted once; the ++at steps off the match just found, or find
    // would return it forever.
    for (std::size_t at = 0; (at = o.out.str().find(", entry: ", at)) != std::string::npos; ++at) ++tagged;
    // A balance from before the chosen year is brought in by a transaction that has a tag but no
    // row among the moving ones. One is the most this office can have, as only customer 0 has
    // entries in two years.
    const bool opening = o.out.str().find("Balance before the first exported entry") != std::string::npos;
    EXPECT_EQ(tagged, moving + (opening ? 1 : 0)) << what << o.out.str();
  }
  // 1895 and 2095 end in the same digits as 1995 and must not be taken for it; 1968 and 2069 lie
  // one year outside either end of the range. The accepted ends, 1969 and 2068, are among the
  // cases above.
  for (const std::string asked : {"1895", "2095", "1968", "2069"}) {
    DataOffice o;
    o.platform.set_date(2047, 6, 1);
    EXPECT_EQ(o.run("export", {"--journal", "--year", asked}), kExitUsage) << asked;
    EXPECT_EQ(o.err.str(), "tallowby export: --year " + asked +
                               ": the files' years have two digits, which stand for 1969 to 2068; the office holds "
                               "no other year.\nTry 'tallowby export --help' for how to use it.\n");
    EXPECT_EQ(o.out.str(), "");
  }
}

TEST(ExportCsv, ACustomerThatCannotBeReadIsNamedAndTheRestWritten) {
  DataOffice o;
  std::string bytes = o.file("CUSTOMER.DAT");
  // Records are 512 bytes, so this is byte 434 of customer 1's record, where its mark stands. The
  // records before and after it stay whole.
  bytes[512 + 434] = 0;
  write_file(o.data + "/CUSTOMER.DAT", bytes);
  // The exit status is a failure although the other customers are written, so a script can tell
  // that the CSV is incomplete.
  EXPECT_EQ(o.run("export", {"--customers"}), kExitFailed);
  CsvResult read = parse_csv(o.out.str());
  ASSERT_EQ(read.rows.size(), 3u);
  // Those left keep their own numbers, 0 and 2; closing the gap would tie the rows to the wrong
  // ledgers.
  EXPECT_EQ(read.rows[1].fields[0], "0");
  EXPECT_EQ(read.rows[2].fields[0], "2");
  EXPECT_EQ(o.err.str(), "tallowby export: customer 1 was left out: its record lacks its mark.\n");
}

// What -o names: the office's own files are never replaced, however they
// are spelled; a device or a FIFO is written into, never replaced; a file
// replaced keeps its permissions.
TEST(ExportCsv, AnOutputNeverReplacesTheOfficesFilesNorADevice) {
  DataOffice o;
  write_file(o.program + "/MAIN.HLP", "help");
  write_file(o.program + "/KESTRALP.EXE", "program");
  fs::permissions(o.program + "/KESTRALP.EXE", fs::perms::owner_all);
  fs::create_directory_symlink(o.data, o.root / "data-link");
  fs::create_symlink(o.program + "/billing.ini", o.root / "ini-link");
  write_file(o.root / "elsewhere.csv", "mine");
  fs::create_symlink(o.root / "elsewhere.csv", o.root / "csv-link");
  fs::create_symlink(o.root / "nowhere.csv", o.root / "dangling-link");
  const std::string in_data = " is in the office's data folder " + o.data + ", where only the billing program writes.";
  const struct {
    const char* name;
    // What must come directly after the path as it was typed. Some texts stop early, and only the
    // beginning of the message is compared with them.
    std::string says;
  } refused[] = {
      {"office/$DATA/CUSTOMER.DAT", in_data},
      {"office/$DATA/customers.csv", in_data},
      {"data-link/CUSTOMER.DAT", in_data},
      {"office/billing.ini", " is the office's billing.ini, which no output replaces."},
      {"ini-link", " leads to " + o.program + "/billing.ini, which is the office's billing.ini"},
      {"csv-link", " is a link to " + (o.root / "elsewhere.csv") + ", which the output would replace. Name the file"},
      {"dangling-link", " is a link to nothing, which the output would replace. Name the file itself."},
      {"office/../office/BILLING.INI", " is the office's billing.ini"},
      {"office/main.hlp", " is the office's MAIN.HLP"},
      {"office/INDXSRTD", " is the office's INDXSRTD"},
      {"office/KESTRALP.EXE", " is one of the office's programs, which no output replaces."},
  };
  for (const auto& c : refused) {
    // Taken over the whole root and not only the office, so that a changed elsewhere.csv or a
    // stray new file is noticed as well.
    auto before = tree(o.root.path());
    EXPECT_EQ(o.run("export", {"--customers", "-o", o.root / c.name}), kExitFailed) << c.name;
    EXPECT_EQ(o.err.str().find("tallowby export: " + o.root / c.name + c.says), 0u) << o.err.str();
    EXPECT_NE(o.err.str().find(". Name "), std::string::npos) << o.err.str();
    EXPECT_EQ(tree(o.root.path()), before) << c.name;
    EXPECT_TRUE(fs::is_symlink(o.root / "ini-link") && fs::is_symlink(o.root / "csv-link")) << c.name;
  }

  // A file of the user's own is replaced and keeps its permissions.
  const std::string mine = o.root / "customers.csv";
  write_file(mine, "old");
  // Mode 0640 differs from the 0644 that a new file gets under the common umask of 022, so
  // permissions that were not carried over would show.
  fs::permissions(mine, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(o.run("export", {"--customers", "-o", mine}), kExitDone) << o.err.str();
  EXPECT_EQ(parse_csv(read_file(mine)).rows.size(), 4u);
  EXPECT_EQ(fs::status(mine).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A FIFO whose reader is there takes the CSV and stays a FIFO.
  const std::string fifo = o.root / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // O_NONBLOCK lets the reading end open before there is a writer, and having it open keeps the
  // export from blocking when it opens the other end. The reading comes only after the command, in
  // the same thread, so the CSV has to fit in the pipe's buffer.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(o.run("export", {"--customers", "-o", fifo}), kExitDone) << o.err.str();
  std::string got;
  char buffer[4096];
  // Ends at 0, when the pipe is empty and the writer has closed it, or at -1, which a non-blocking
  // read gives if a writer still holds it open.
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  close(reader);
  EXPECT_EQ(parse_csv(got).rows.size(), 4u) << got;
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_FALSE(fs::exists(fifo + ".new"));

  // A character device (a twin of /dev/null, where one may be made) is written into.
  const std::string null = o.root / "null";
  // Making a device node takes privileges that an ordinary user lacks; mknod then fails and this
  // part is passed over without a failure.
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(o.run("export", {"--customers", "-o", null}), kExitDone) << o.err.str();
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_FALSE(fs::exists(null + ".new"));
  }
}

// A ledger date that is no day is named with its file and byte, and the
// rest is written: the spreadsheet's row without a date, the journal's
// transaction on the date before.
TEST(ExportCsv, ADateThatIsNoDayIsNamedNotWritten) {
  struct Case {
    const char* kind;
    const char* instead;
    const char* written;  // what the output holds of the entry
  } cases[] = {
      {"--ledgers", "its row has no date", "0,000000.CUR,,Cash,0.00,10.00,15.00,N"},
      {"--journal", "the journal dates it as the entry before it (a first entry January 1)",
       "1995-06-01 (000000) Ren\xC3\xA9 Dubois | Cash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    DataOffice o;
    // Entries are 62 bytes and the messages count bytes from 1, so entry 2 begins at byte 63 and
    // entry 3 at 62 * 2 + 1 = 125. One date is written but impossible, the other is blank, and
    // each has its own wording.
    o.write_ledger("000000.CUR", {entry("06/01/95", "Lawn Care for June                 ", 2500, 0, 2500),
                                  entry("13/45/95", "Cash                               ", 0, 1000, 1500),
                                  entry("", "Check                              ", 0, 500, 1000)});
    EXPECT_EQ(o.run("export", {c.kind}), kExitFailed);
    EXPECT_EQ(o.err.str(), std::string("tallowby export: $DATA/000000.CUR, byte 63: entry 2 has the date \"13/45/95\", "
                                       "not MM/DD/YY of a real day: ") + c.instead + ".\n"
                                       "tallowby export: $DATA/000000.CUR, byte 125: entry 3 has no date, not MM/DD/YY "
                                       "of a real day: " + c.instead + ".\n");
    EXPECT_NE(o.out.str().find(c.written), std::string::npos) << o.out.str();
    // The entry after the first bad date must be written as well: one bad date does not end the
    // export.
    EXPECT_NE(o.out.str().find("Check"), std::string::npos);
  }
}

// Makes the export fail at the first platform operation, then the second and so on, until a run
// ends without the fault having fired. Every round must leave either the whole file or none, so
// new operations in the export are covered without changing the test.
TEST(ExportCsv, AFailedExportLeavesNoFile) {
  DataOffice o;
  const std::string csv = o.root / "ledgers.csv";
  testing_support::FaultPlatform faulty(o.platform);
  int failed = 0;
  for (int n = 1;; ++n) {
    faulty.arm(testing_support::FaultPlatform::Mode::kFail, n);
    int status = o.run("export", {"--ledgers", "-o", csv}, &faulty);
    EXPECT_FALSE(fs::exists(csv + ".new")) << n;
    if (status == kExitDone) {
      // A failure it could go round (billing.ini read without writing): the whole file.
      EXPECT_EQ(parse_csv(read_file(csv)).rows.size(), 13u) << n;
      // Removed so that a later failing round, which checks that no file exists, does not find the
      // one from this round.
      fs::remove(csv);
    } else {
      ++failed;
      EXPECT_EQ(status, kExitFailed) << n;
      EXPECT_FALSE(fs::exists(csv)) << n;
      EXPECT_NE(o.err.str().find("ledgers.csv could not be"), std::string::npos) << o.err.str();
    }
    if (!faulty.fired()) break;
  }
  // Keeps the loop from passing emptily, as it would if the faults never reached the writing of
  // the output.
  EXPECT_GE(failed, 3) << "the making, a write and the rename of the file";
  EXPECT_EQ(o.run("export", {"--ledgers", "-o", o.root / "no such folder/ledgers.csv"}), kExitFailed);
  EXPECT_NE(o.err.str().find("could not be made"), std::string::npos) << o.err.str();
}

}  // namespace
}  // namespace datatools
