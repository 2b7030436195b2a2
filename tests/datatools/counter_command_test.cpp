// tallowby counter: what INVOCNUM.DAT holds and what the earlier bill runs
// printed, and counter set, which never gives a number twice.
#include <gtest/gtest.h>

#include <functional>

#include "data_office.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "session/session.h"
#include "stores/bill_index.h"

namespace datatools {
namespace {

namespace fs = std::filesystem;
using datatools_testing::DataOffice;
using datatools_testing::tree;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

// The counter file's twelve bytes as these tests expect them: a space, nine digits padded with
// zeros, then two NUL bytes, so 10004 is " 000010004" and the NULs. The argument is the last
// number given, not the next one. Exactly ten characters are taken from the buffer, so a number of
// more than nine digits would lose its end.
std::string counter_of(long last) {
  char text[16];
  std::snprintf(text, sizeof text, " %09ld", last);
  return std::string(text, 10) + std::string(2, '\0');
}

// A bill's first page line and a continuation page's, as the bill run prints them.
std::string first_page(long invoice) {
  char line[96];
  // %6ld puts one more space before a number of five digits, so 10011 is printed as "INVOICE:
  // 10011" with two spaces. The last test here looks for that same spacing in what the real bill
  // run prints.
  std::snprintf(line, sizeof line, "\nPAGE NO: 1                                         INVOICE: %6ld\r\n", invoice);
  return line;
}
std::string next_page(int page, long invoice) {
  char line[96];
  // Unlike a first page's line, this one has no line feed before it, so whatever is put in front
  // must already have ended its own line.
  std::snprintf(line, sizeof line, "PAGE NO: %d                        INVOICE: %6ld\r\n", page, invoice);
  return line;
}

// A capture of bills into LPT1 of the office; its path.
std::string capture(DataOffice& o, const std::string& name, const std::string& bytes) {
  // The folder is made on demand, so an office that calls neither this nor the bill run has no
  // captures from these tests. Making it a second time does no harm.
  fs::create_directories(o.program + "/LPT1");
  const std::string path = o.program + "/LPT1/" + name;
  write_file(path, bytes);
  return path;
}

// Bills 10011 (over two pages) and 10012, among lines that only look like theirs.
void run_to_10012(DataOffice& o) {
  // The two false lines have a date or spaces before PAGE NO, and carry 99998 and 99997, far above
  // the true numbers. Were either one counted, the highest number told would no longer be 10012
  // and the cases built on this would fail.
  capture(o, "950601-100000.PRN",
          first_page(10011) + "06/01/95 PAGE NO: 9 INVOICE:  99998\r\n" + next_page(2, 10011) + "\r\f" +
              first_page(10012) + "     PAGE NO: 1        INVOICE:  99997\r\n\r\f");
  // A report's capture beside it.
  capture(o, "950602-090000.PRN", "PAGE NO: 1      Customer report\r\n\f");
}

// A run whose list of bills names 10015, the capture itself cut short before it.
void listed_to_10015(DataOffice& o) {
  // The capture stops at 10014 and only the list goes on to 10015, so a result of 10015 shows that
  // the list was read. The messages then name the .bills file and not the .PRN beside it.
  const std::string prn = capture(o, "950601-100000.PRN", first_page(10014) + "\r\f");
  billing::BillIndexWriter list(o.platform, prn);
  // An ASSERT in a helper leaves only the helper: the test that called it goes on, though it is
  // marked as failed.
  ASSERT_TRUE(list.begin("06/01/95", "July 15, 1995").ok());
  for (std::int32_t invoice : {10014, 10015}) {
    billing::BillListing b;
    b.invoice = invoice;
    // Gives 10014 to customer 0 and 10015 to customer 1.
    b.customer = invoice - 10014;
    b.to = 10;
    ASSERT_TRUE(list.add(b).ok());
  }
  ASSERT_TRUE(list.commit().ok());
}

// Past 99999 and round again: 99999, then 10001 and 10002.
void round_past_99999(DataOffice& o) {
  // The older capture holds the highest number and the newer one the numbers that came last, so
  // the highest printed is no longer the latest printed.
  capture(o, "950501-100000.PRN", first_page(99999) + "\r\f");
  capture(o, "950601-100000.PRN", first_page(10001) + "\r\f" + first_page(10002) + "\r\f");
}

// A data office starts with a counter holding 10004; a case that needs none takes the file away
// before the command runs.
void no_counter(DataOffice& o) { fs::remove(o.data + "/INVOCNUM.DAT"); }

const std::string kNoCapture = "No capture file of a bill run was found in LPT1, LPT2 or LPT3 of the program folder.\n";
// 94000000.HIS is the ledger named because the office's own files hold a charge there; a change to
// those files can change this text.
const std::string kBilledWithout =
    "There is no INVOCNUM.DAT, but this office has billed ($DATA/94000000.HIS holds a monthly charge of a bill run): "
    "the bill run will not start until the counter is put back from a backup or set.\n";

// Each case sets up an office of its own and compares the whole output, so a changed word or a
// line too many fails. The captures are weighed against the counter: 10004 against 10012 brings
// the advice to set 10013, while 10020 against 10012 brings none.
TEST(Counter, ShowsTheNumberAndWhatTheEarlierRunsPrinted) {
  struct Case {
    const char* what;
    std::function<void(DataOffice&)> set_up;
    std::string shown;
  } cases[] = {
      {"a counter, no capture", [](DataOffice&) {},
       "INVOCNUM.DAT holds 10004: the next bill is numbered 10005.\n" + kNoCapture},
      {"a counter behind the captures", run_to_10012,
       "INVOCNUM.DAT holds 10004: the next bill is numbered 10005.\n"
       "The earlier bill runs printed invoice numbers up to 10012 (LPT1/950601-100000.PRN).\n"
       "INVOCNUM.DAT is behind them: the next bill would repeat a number already printed. Set the next number with: "
       "tallowby counter set 10013\n"},
      {"a counter ahead of them",
       [](DataOffice& o) {
         run_to_10012(o);
         // Written over the 10004 the office began with, to put the counter past the highest
         // capture.
         write_file(o.data + "/INVOCNUM.DAT", counter_of(10020));
       },
       "INVOCNUM.DAT holds 10020: the next bill is numbered 10021.\n"
       "The earlier bill runs printed invoice numbers up to 10012 (LPT1/950601-100000.PRN).\n"},
      {"missing where the office has billed, a list of bills beside the capture",
       [](DataOffice& o) {
         no_counter(o);
         listed_to_10015(o);
       },
       kBilledWithout + "The earlier bill runs printed invoice numbers up to 10015 (LPT1/950601-100000.bills).\n"
                        "Set the next number with: tallowby counter set 10016\n"},
      {"missing where the office has billed, no capture", no_counter,
       kBilledWithout + kNoCapture +
           "Find the last invoice number sent (on the bills kept, or in the customers' mail) and set the one after "
           "it with: tallowby counter set N\n"},
      {"missing in an office that has never billed",
       [](DataOffice& o) {
         no_counter(o);
         // All four must go: a charge of a bill run left in any ledger would make this an office
         // that has billed, and the answer would be the refusal to start instead of a first bill
         // numbered 10001.
         for (const char* charged : {"94000000.HIS", "95000000.HIS", "95000001.HIS", "000000.CUR"})
           fs::remove(o.data + "/" + charged);
       },
       "There is no INVOCNUM.DAT yet, and no ledger holds a charge of a bill run: the first bill run makes it, and "
       "its first bill is numbered 10001.\n" +
           kNoCapture},
      {"numbers round past 99999",
       [](DataOffice& o) {
         round_past_99999(o);
         // The counter is far below the highest printed number, 99999, yet no warning is expected,
         // because after a round the highest number does not say which came last.
         write_file(o.data + "/INVOCNUM.DAT", counter_of(10002));
       },
       "INVOCNUM.DAT holds 10002: the next bill is numbered 10003.\n"
       "The earlier bill runs printed invoice numbers up to 99999 (LPT1/950501-100000.PRN): the numbering went past "
       "99999 and began again at 10001, so which number came last cannot be told from them.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataOffice o;
    c.set_up(o);
    // Taken after the set-up, so that the comparison at the end sees only what the command did.
    // Showing the counter must leave every file as it was, even where INVOCNUM.DAT is missing.
    auto before = tree(o.program);
    EXPECT_EQ(o.run("counter", {}), kExitDone) << o.err.str();
    EXPECT_EQ(o.out.str(), c.shown);
    EXPECT_EQ(o.err.str(), "");
    EXPECT_EQ(tree(o.program), before);
  }
}

// The number given is the next bill's, and the file keeps the one before it: set 10013 stores
// 10012. The floor is the higher of the counter and the printed numbers, so with 10004 in the file
// and 10012 in a capture, 10010 is refused and 10013 is the least allowed. Gaps are accepted, as
// 20000 after 10004.
TEST(Counter, SetGivesTheNextNumberAndNeverOneAlreadyGiven) {
  struct Case {
    const char* what;
    std::function<void(DataOffice&)> set_up;
    std::string next;
    long stored;  // -1: as it was
    std::string said;
  } cases[] = {
      {"after the highest printed", [](DataOffice& o) { no_counter(o); run_to_10012(o); }, "10013", 10012,
       "INVOCNUM.DAT now holds 10012: the next bill is numbered 10013.\n"},
      {"at the highest printed", [](DataOffice& o) { no_counter(o); run_to_10012(o); }, "10012", -1,
       "tallowby counter: 10012 is at or below invoice number 10012, already given (LPT1/950601-100000.PRN "
       "printed it): no number is given twice. Set 10013 or above.\n"},
      {"below a listed bill", [](DataOffice& o) { no_counter(o); listed_to_10015(o); }, "10015", -1,
       "tallowby counter: 10015 is at or below invoice number 10015, already given (LPT1/950601-100000.bills "
       "printed it): no number is given twice. Set 10016 or above.\n"},
      {"below the counter", [](DataOffice&) {}, "10004", -1,
       "tallowby counter: 10004 is at or below invoice number 10004, already given (INVOCNUM.DAT holds it): no "
       "number is given twice. Set 10005 or above.\n"},
      {"below the captures, above the counter", run_to_10012, "10010", -1,
       "tallowby counter: 10010 is at or below invoice number 10012, already given (LPT1/950601-100000.PRN "
       "printed it): no number is given twice. Set 10013 or above.\n"},
      {"the one after the counter", [](DataOffice&) {}, "10005", 10004,
       "INVOCNUM.DAT now holds 10004: the next bill is numbered 10005.\n"},
      {"well ahead", [](DataOffice&) {}, "20000", 19999,
       "INVOCNUM.DAT now holds 19999: the next bill is numbered 20000.\n"},
      {"after numbers went round", [](DataOffice& o) {
         round_past_99999(o);
         // With the counter at 99999 and a round seen in the captures, 10001 is accepted although
         // it is below both, and 10000 is stored.
         write_file(o.data + "/INVOCNUM.DAT", counter_of(99999));
       }, "10001", 10000, "INVOCNUM.DAT now holds 10000: the next bill is numbered 10001.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataOffice o;
    c.set_up(o);
    // Noted before the run, since a refusal must leave a missing file missing as well as an
    // existing one unchanged; o.file is asked for only where there is one.
    const bool had = file_exists(o.data + "/INVOCNUM.DAT");
    const std::string old = had ? o.file("INVOCNUM.DAT") : "";
    const int status = o.run("counter", {"set", c.next});
    EXPECT_EQ(o.out.str() + o.err.str(), c.said);
    if (c.stored < 0) {
      EXPECT_EQ(status, kExitFailed);
      EXPECT_EQ(file_exists(o.data + "/INVOCNUM.DAT"), had);
      if (had) {
        EXPECT_EQ(o.file("INVOCNUM.DAT"), old);
      }
    } else {
      EXPECT_EQ(status, kExitDone);
      EXPECT_EQ(o.file("INVOCNUM.DAT"), counter_of(c.stored));
    }
  }
}

// These are faults of the command line and end with the usage status, unlike a number already
// given, which ends as a failure. 0 and 100000 stand outside the range. 10005 would be accepted in
// this office, so "sett" and the extra word are the only faults in their lines.
TEST(Counter, AWrongCommandLineChangesNothing) {
  const std::vector<std::vector<std::string>> lines = {
      {"sett", "10005"}, {"set"}, {"set", "0"}, {"set", "100000"}, {"set", "12a"}, {"set", "-5"}, {"set", "10005", "2"}};
  for (const auto& line : lines) {
    // The line {"set"} has no second word to show.
    SCOPED_TRACE(line.size() > 1 ? line[0] + " " + line[1] : line[0]);
    DataOffice o;
    auto before = tree(o.program);
    EXPECT_EQ(o.run("counter", line), kExitUsage);
    EXPECT_EQ(o.out.str(), "");
    EXPECT_NE(o.err.str().find("Try 'tallowby counter --help'"), std::string::npos) << o.err.str();
    EXPECT_EQ(tree(o.program), before);
  }
}

// The way out the bill run's refusal names, taken: the run then numbers on
// from the number set.
TEST(Counter, SetLetsTheBillRunOfAnOfficeThatLostItsCounterGoOn) {
  testing_support::Office o;
  o.platform.set_date(1995, 3, 14);
  ASSERT_EQ(o.start(), -1);
  write_file(o.data("CUSTOMER.DAT"), datatools_testing::bytes_of(std::vector<billing::CustomerRecord>{
                                         datatools_testing::customer("Ann Lee", "Lee Ann", "Y")}));
  // This charge for February is what marks the office as one that has billed; without it a missing
  // counter would mean a first run, beginning at 10001.
  write_file(o.data("95000000.HIS"), testing_support::entry_bytes("02/14/95", "Lawn Care for February", 2500, 0, 2500));
  fs::create_directories(o.file("LPT1"));
  write_file(o.file("LPT1/950214-100000.PRN"), first_page(10031) + "\r\f");
  o.terminal.keys({'x'});
  billing::print_bills(*o.app);
  // The refused run must leave nothing behind: no new counter, and no charge in the customer's
  // current month file.
  EXPECT_FALSE(file_exists(o.data("INVOCNUM.DAT")));
  EXPECT_FALSE(file_exists(o.data("000000.CUR")));

  std::ostringstream out, err;
  ToolContext c{o.platform, o.folder.path(), out, err, false};
  // Must come before the commands, as counter is refused while a billing program holds the data
  // folder.
  o.app.reset();  // the billing program left
  ASSERT_EQ(tools::run_tool({"counter"}, c), kExitDone) << err.str();
  EXPECT_NE(out.str().find("Set the next number with: tallowby counter set 10032\n"), std::string::npos) << out.str();
  ASSERT_EQ(tools::run_tool({"counter", "set", "10032"}, c), kExitDone) << err.str();

  o.restart();
  ASSERT_EQ(o.start(), -1);
  o.terminal.keys({screen::kEsc, screen::kEsc, screen::kEsc, screen::kEsc});
  billing::print_bills(*o.app);
  // Nothing left over shows that the run went through all four keys, and so did not end early at
  // another refusal.
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_NE(read_file(o.app->printer.last_capture).find("INVOICE:  10032\r\n"), std::string::npos);
  // The set stored 10031; the single customer's bill took 10032, and the run moved the counter on
  // to it.
  EXPECT_EQ(read_file(o.data("INVOCNUM.DAT")), counter_of(10032));
}

}  // namespace
}  // namespace datatools
