// tallowby check: every fault found once, with its file and byte offset;
// a sound office, small or generated, has none; no check changes a byte;
// --repair mends a torn tail and a stale index and nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "data_office.h"
#include "datatools/check.h"
#include "stores/office.h"
#include "office_gen.h"
#include "stores/customer_store.h"
#include "support/fault_platform.h"

namespace datatools {
namespace {

namespace fs = std::filesystem;
using datatools_testing::DataOffice;
using datatools_testing::run_command;
using datatools_testing::entry;
using datatools_testing::lines_of;
using datatools_testing::tree;
using testing_support::read_file;
using testing_support::write_file;

// The findings of a check's report, without its summary line.
std::vector<std::string> findings(const std::string& report) {
  // The last line of a report is its summary, so it is dropped unread. A report with no lines
  // gives an empty list, which keeps pop_back from being called on an empty vector.
  std::vector<std::string> lines = lines_of(report);
  if (!lines.empty()) lines.pop_back();
  return lines;
}

// Puts bytes at an offset of a file of the office.
void poke(const std::string& path, std::size_t at, const std::string& bytes) {
  // The file is read whole, changed in memory and written back at the same length. A poke
  // therefore spoils the content of a record and never makes a torn tail by itself.
  std::string b = read_file(path);
  // The bytes must lie wholly inside the file; otherwise replace would lengthen it or throw. A
  // failed ASSERT returns from poke alone, so the calling test goes on with the file as it was.
  ASSERT_LE(at + bytes.size(), b.size()) << path;
  b.replace(at, bytes.size(), bytes);
  write_file(path, b);
}

// Copies the four bytes of the integer as they lie in memory, in the byte order of the machine
// running the test. Amounts are in cents: 3561 is the balance a report prints as 35.61.
std::string int32_bytes(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST(Check, ASoundOfficeHasNoFindingsAndKeepsEveryByte) {
  DataOffice o;
  // The tree is taken before the command runs and compared after it, so a file added, removed or
  // changed by the check would show.
  auto before = tree(o.program);
  EXPECT_EQ(o.run("check", {}), kExitDone) << o.out.str() << o.err.str();
  EXPECT_EQ(o.out.str(), "Checked 10 files of Greenway Lawn Care: the office is sound.\n");
  EXPECT_EQ(o.err.str(), "");
  EXPECT_EQ(tree(o.program), before);
}

TEST(Check, MakesNoCustomerFileWhereThereIsNone) {
  DataOffice o;
  // Both index files go along with the customer file. If they stayed, they could be reported as
  // not matching it, and the count below is meant to hold the ledger findings alone.
  fs::remove(o.data + "/CUSTOMER.DAT");
  fs::remove(o.data + "/CUSTINDX.DAT");
  fs::remove(o.program + "/INDXSRTD");
  EXPECT_EQ(o.run("check", {}), kExitFailed);
  // Guards against a check that opens the customer file in a way that creates it: an empty
  // CUSTOMER.DAT left behind would be a change to the office.
  EXPECT_FALSE(fs::exists(o.data + "/CUSTOMER.DAT"));
  // Every ledger is then of a customer the office does not have.
  EXPECT_EQ(findings(o.out.str()).size(), 5u) << o.out.str();
}

TEST(Check, EachFaultIsOneFindingWithItsFileAndOffset) {
  // The offsets rest on fixed layouts. A customer record has 512 bytes with its mark at 434. A
  // ledger entry has 62 bytes: date at 1, text at 10, charge at 46, balance at 54, mark at 60. An
  // index line has 76 bytes. Customers and entries count from 0 in the sums, so the mark of
  // customer 2 is at 2 * 512 + 434 = 1458, and the balance of the third entry at 2 * 62 + 54 =
  // 178.
  struct Case {
    const char* fault;
    std::function<void(DataOffice&)> spoil;
    std::vector<std::string> found;  // "kind file offset"
  } cases[] = {
      {"a customer record without its mark",
       [](DataOffice& o) { poke(o.data + "/CUSTOMER.DAT", 2 * 512 + 434, std::string(2, '\0')); },
       {"no-record-mark $DATA/CUSTOMER.DAT 1458"}},
      {"a torn tail of the customer file",
       [](DataOffice& o) { write_file(o.data + "/CUSTOMER.DAT", o.file("CUSTOMER.DAT") + std::string(100, 'x')); },
       {"torn-tail $DATA/CUSTOMER.DAT 1536"}},
      {"a customer's text without its terminator",
       [](DataOffice& o) { poke(o.data + "/CUSTOMER.DAT", 512 + 141, std::string(21, 'Z')); },
       {"unterminated-text $DATA/CUSTOMER.DAT 653"}},
      {"billing.ini's text without its terminator",
       [](DataOffice& o) { poke(o.program + "/billing.ini", 0, std::string(41, 'G')); },
       {"unterminated-text billing.ini 0"}},
      {"a ledger entry without its mark",
       [](DataOffice& o) { poke(o.data + "/95000000.HIS", 62 + 60, std::string(2, '\0')); },
       {"no-record-mark $DATA/95000000.HIS 122"}},
      {"a torn tail of a ledger",
       [](DataOffice& o) { write_file(o.data + "/000000.CUR", o.file("000000.CUR") + std::string(10, 'x')); },
       {"torn-tail $DATA/000000.CUR 124"}},
      {"a ledger's text without its terminator",
       [](DataOffice& o) { poke(o.data + "/000000.CUR", 62 + 10, std::string(36, 'D')); },
       {"unterminated-text $DATA/000000.CUR 72"}},
      {"a balance that does not follow from the entries before it",
       [](DataOffice& o) { poke(o.data + "/95000000.HIS", 2 * 62 + 54, int32_bytes(3561)); },
       {"balance $DATA/95000000.HIS 178"}},
      {"a charge that does not give the balance stored with it",
       [](DataOffice& o) { poke(o.data + "/95000001.HIS", 46, int32_bytes(2400)); },
       {"balance $DATA/95000001.HIS 54"}},
      {"a month that does not open with the history's last balance",
       [](DataOffice& o) {
         // A balance of 26.00 after a charge of 25.00 means the month opened with 1.00, which is
         // not what the history ends with. The fault shows in the first entry, so its balance at
         // byte 54 is the place reported.
         o.write_ledger("000000.CUR", {entry("06/01/95", "Lawn Care for June", 2500, 0, 2600)});
       },
       {"balance $DATA/000000.CUR 54"}},
      {"a year that does not open with the closing balance of the year before",
       [](DataOffice& o) { poke(o.data + "/95000000.HIS", 54, int32_bytes(2000)); },
       {"opening-balance $DATA/95000000.HIS 54"}},
      {"a year-end that carried no balance",
       [](DataOffice& o) {
         // The two entries agree with each other: 0 + 10.00 = 10.00, then 10.00 - 10.00 = 0. What
         // is wrong is the start from nothing after an earlier year, so the finding is an
         // opening-balance at the first entry and not a balance.
         o.write_ledger("95000000.HIS", {entry("03/01/95", "Fertilizer", 1000, 0, 1000),
                                         entry("03/09/95", "Check 1001", 0, 1000, 0)});
       },
       {"opening-balance $DATA/95000000.HIS 54"}},
      {"a ledger of a customer who does not exist",
       [](DataOffice& o) { o.write_ledger("000007.CUR", {entry("06/01/95", "Lawn Care", 2500, 0, 2500)}); },
       {"no-customer $DATA/000007.CUR 0"}},
      {"an index older than the customer file",
       [](DataOffice& o) {
         // The new customer is in the customer file but in neither index. CUSTINDX.DAT follows the
         // customers' order, so it first differs after its three lines, at 3 * 76 = 228. In
         // INDXSRTD the name Adams Al would sort first, so that file differs from byte 0.
         o.customers.push_back(datatools_testing::customer("Al Adams", "Adams Al", "Y"));
         o.write_customers();
       },
       {"index $DATA/CUSTINDX.DAT 228", "index INDXSRTD 0"}},
      {"a sorted index out of its order",
       [](DataOffice& o) {
         // Moves the first line to the end. The file keeps its length and all its lines, so this
         // fault can be found by order alone. CUSTINDX.DAT is untouched and gives no finding.
         std::string s = read_file(o.program + "/INDXSRTD");
         write_file(o.program + "/INDXSRTD", s.substr(76) + s.substr(0, 76));
       },
       {"index INDXSRTD 0"}},
      {"two lines that sort alike, out of their customers' order",
       [](DataOffice& o) {
         // The two new customers have the same name and become numbers 3 and 4, so the sort name
         // cannot decide which of their lines comes first.
         for (int i = 0; i < 2; ++i) o.customers.push_back(datatools_testing::customer("Kim Lee", "Lee Kim", "Y"));
         o.write_customers();
         // The index is built anew for all five customers, so the swap that follows is the single
         // fault.
         o.write_index();
         std::string s = read_file(o.program + "/INDXSRTD");
         // Swaps the fourth and fifth lines. The names are still in order, but lines that sort
         // alike must stand in the order of their customer numbers, so the first difference is at
         // 3 * 76 = 228.
         write_file(o.program + "/INDXSRTD", s.substr(0, 3 * 76) + s.substr(4 * 76, 76) + s.substr(3 * 76, 76));
       },
       {"index INDXSRTD 228"}},
      {"a ledger date that is no day",
       [](DataOffice& o) { poke(o.data + "/95000000.HIS", 62 + 1, "02/30/95"); },
       {"date $DATA/95000000.HIS 63"}},
      {"a ledger entry without a date",
       [](DataOffice& o) { poke(o.data + "/000000.CUR", 1, std::string(9, '\0')); },
       {"date $DATA/000000.CUR 1"}},
      {"a customer made inactive since the index was built",
       [](DataOffice& o) {
         // Name and number stay the same; the flag and the date alone make the index stale.
         // Customer 2 has the third line of CUSTINDX.DAT, at 2 * 76 = 152, and the first line of
         // INDXSRTD, so the two findings have different offsets.
         dos::set_slot(o.customers[2].active, "N");
         dos::set_slot(o.customers[2].stop_date, "06/14/95");
         o.write_customers();
       },
       {"index $DATA/CUSTINDX.DAT 152", "index INDXSRTD 0"}},
      {"an invoice counter that is not a number",
       [](DataOffice& o) { write_file(o.data + "/INVOCNUM.DAT", std::string(" 0000x0004\0\0", 12)); },
       {"invoice-counter $DATA/INVOCNUM.DAT 5"}},
      {"an invoice counter missing in an office that has billed",
       [](DataOffice& o) { fs::remove(o.data + "/INVOCNUM.DAT"); }, {"invoice-counter $DATA/INVOCNUM.DAT 0"}},
      {"an invoice counter cut short",
       [](DataOffice& o) { write_file(o.data + "/INVOCNUM.DAT", " 00001"); }, {"invoice-counter $DATA/INVOCNUM.DAT 6"}},
      {"a month-end journal left behind", [](DataOffice& o) { write_file(o.data + "/MONTHEND.JNL", "batch 1\n"); },
       {"month-end-journal $DATA/MONTHEND.JNL 0"}},
      {"a folder where the month-end's journal goes", [](DataOffice& o) { fs::create_directory(o.data + "/MONTHEND.JNL"); },
       {"not-a-file $DATA/MONTHEND.JNL 0"}},
  };
  for (const Case& c : cases) {
    // Each case gets an office of its own, so no fault is carried into the next case.
    DataOffice o;
    c.spoil(o);
    // Taken after the office is spoiled, so that the comparison at the end shows what the check
    // did and not what the case did.
    auto before = tree(o.program);
    EXPECT_EQ(o.run("check", {"--json"}), kExitFailed) << c.fault << "\n" << o.out.str();
    std::vector<std::string> found;
    for (const std::string& line : findings(o.out.str())) {
      // {"kind":"K","file":"F","offset":N,"message":"M"}
      auto text = [&](const std::string& key) {
        // Skips the key, its two quotes, the colon and the opening quote of the value, which is
        // four characters more than the key: for kind, the eight characters of "kind":" are
        // passed.
        std::size_t at = line.find("\"" + key + "\":\"") + key.size() + 4;
        // Ends at the next quote without regard to escapes. That serves for kind and file, whose
        // values hold no quote; a message may hold escaped ones and would be cut short here.
        return line.substr(at, line.find('"', at) - at);
      };
      // The offset is a bare number, not a quoted string, so it is found by its own nine-character
      // key and read up to the comma after it.
      std::size_t offset = line.find("\"offset\":") + 9;
      auto field = [&](const std::string& key) {
        return key == "offset" ? line.substr(offset, line.find(',', offset) - offset) : text(key);
      };
      found.push_back(field("kind") + " " + field("file") + " " + field("offset"));
    }
    // The whole lists are compared, so a second finding for the same fault, or the right findings
    // in another order, fails the case as well.
    EXPECT_EQ(found, c.found) << c.fault << "\n" << o.out.str();
    EXPECT_EQ(tree(o.program), before) << c.fault << ": a check changes nothing";
  }
}

TEST(Check, AMissingCounterIsAFindingWhereALedgerHoldsAChargeOfABillRun) {
  DataOffice o;
  // The ledgers still hold charges of a bill run, which is the evidence that a counter once
  // existed. Without that evidence a missing counter is no fault, as the second half of the test
  // shows.
  fs::remove(o.data + "/INVOCNUM.DAT");
  EXPECT_EQ(o.run("check", {}), kExitFindings);
  EXPECT_EQ(findings(o.out.str()),
            std::vector<std::string>{
                "$DATA/INVOCNUM.DAT, byte 0: is missing, but $DATA/94000000.HIS holds a monthly charge of a bill run, "
                "so the office has billed: the bill run refuses to number from 10001 again. Put INVOCNUM.DAT back from "
                "a backup, or give the next invoice number with tallowby counter set N (tallowby counter proposes it)"});

  // An office that has never billed makes its counter at its first bill run.
  for (const char* charged : {"94000000.HIS", "95000000.HIS", "95000001.HIS", "000000.CUR"})
    fs::remove(o.data + "/" + charged);
  // With the histories gone this ledger opens at 0, and 0 - 25.00 = -25.00, so a credit balance is
  // sound. A payment is no charge of a bill run and does not count as evidence of billing.
  o.write_ledger("000001.CUR", {entry("06/03/95", "Payment - thank you", 0, 2500, -2500)});
  EXPECT_EQ(o.run("check", {}), kExitDone) << o.out.str();
}

TEST(Check, EachFindingIsOneLineSayingWhatIsWrongWhere) {
  DataOffice o;
  // The ledger is spoiled before the customer file, yet the report names the customer file first:
  // the order of findings does not depend on the order in which the faults arose.
  poke(o.data + "/95000000.HIS", 2 * 62 + 54, int32_bytes(3561));
  // The record of customer 2 is spoiled but still there, so its ledger 000002.CUR is not reported
  // as well for having no customer. The expected report has two findings, not three.
  poke(o.data + "/CUSTOMER.DAT", 2 * 512 + 434, std::string(2, '\0'));
  EXPECT_EQ(o.run("check", {}), kExitFailed);
  EXPECT_EQ(o.out.str(),
            "$DATA/CUSTOMER.DAT, byte 1458: customer 2 lacks its record mark: the billing program reads no customer "
            "from here on\n"
            "$DATA/95000000.HIS, byte 178: entry 3 (03/01/95 Tax Charged) holds the balance 35.61; from the entries "
            "before it, it would be 35.60\n"
            "Checked 10 files of Greenway Lawn Care: 2 findings.\n");
}

// An index finding says what differs first and what makes the index anew.
TEST(Check, AnIndexFindingSaysWhatDiffersAndWhatToDo) {
  // Each index finding ends with this same advice. It is kept apart from the cases, so that they
  // list only the part that tells what differs.
  const std::string rebuilt = "; the lookup by letter may miss or misname customers until the index is rebuilt with "
                              "Index build for customer file (Special Program Menu) or tallowby check --repair";
  struct Case {
    const char* change;
    std::function<void(DataOffice&)> make;
    std::vector<std::string> said;
  } cases[] = {
      {"an active flag changed",
       [](DataOffice& o) {
         // This changes the customers in memory. They reach the disk with write_customers in the
         // loop below.
         dos::set_slot(o.customers[2].active, "N");
         dos::set_slot(o.customers[2].stop_date, "06/14/95");
       },
       {"$DATA/CUSTINDX.DAT, byte 152: does not match the customer file from line 3 on: the active flag or date of "
        "customer 2 differs (active Y from 03/05/95 in the index, active N from 06/14/95 in the customer file)",
        "INDXSRTD, byte 0: does not match the customer file from line 1 on: the active flag or date of customer 2 "
        "differs (active Y from 03/05/95 in the index, active N from 06/14/95 in the customer file)"}},
      {"a sort name changed",
       [](DataOffice& o) { dos::set_slot(o.customers[1].sort_name, "Adams Ann"); },
       {"$DATA/CUSTINDX.DAT, byte 76: does not match the customer file from line 2 on: the sort name of customer 1 "
        "differs (\"Lee Ann\" in the index, \"Adams Ann\" in the customer file)",
        "INDXSRTD, byte 0: does not match the customer file from line 1 on: the index has customer 2 there, the "
        "customer file customer 1 (a customer added, or a sort name changed)"}},
      {"a customer added",
       [](DataOffice& o) { o.customers.push_back(datatools_testing::customer("Zed Zane", "Zane Zed", "Y")); },
       {"$DATA/CUSTINDX.DAT, byte 228: does not match the customer file from line 4 on: customer 3 is not in it (it "
        "has 3 lines; the customer file gives 4)",
        "INDXSRTD, byte 228: does not match the customer file from line 4 on: customer 3 is not in it (it has 3 "
        "lines; the customer file gives 4)"}},
  };
  for (const Case& c : cases) {
    DataOffice o;
    c.make(o);
    // Writes the customer file without write_index, so both index files still describe the
    // customers as they were before the change.
    o.write_customers();
    EXPECT_EQ(o.run("check", {}), kExitFailed);
    std::vector<std::string> expected;
    // Each expected line is the difference named by the case plus the shared advice, so the full
    // text of each finding is compared.
    for (const std::string& s : c.said) expected.push_back(s + rebuilt);
    EXPECT_EQ(findings(o.out.str()), expected) << c.change;
  }
}

// A date that is no day is named by its entry.
TEST(Check, ALedgerDateThatIsNoDayIsNamed) {
  DataOffice o;
  // The date begins one byte into the entry, so that of the second entry is at 62 + 1 = 63. The
  // eight new characters have the right form, with slashes in place, but month 13 and day 45 do
  // not exist.
  poke(o.data + "/95000000.HIS", 62 + 1, "13/45/95");
  // Nine zero bytes clear the eight characters of the date and its end. A date that is empty is
  // worded differently from one that is no real day.
  poke(o.data + "/000000.CUR", 1, std::string(9, '\0'));
  EXPECT_EQ(o.run("check", {}), kExitFailed);
  EXPECT_EQ(findings(o.out.str()),
            (std::vector<std::string>{
                "$DATA/95000000.HIS, byte 63: entry 2 (13/45/95 Fertilizer): its date is not MM/DD/YY of a real day; "
                "export writes no date for it",
                "$DATA/000000.CUR, byte 1: entry 1 (Lawn Care for June) has no date; export writes no date for it"}));
}

// The address bytes of a customer record (offset 436) hold zero or an
// address: anything else (another program's bytes, or damage) leaves the
// customer out of the mail, so it is named with its customer.
TEST(Check, AddressBytesThatHoldNoAddressAreNamed) {
  // The room for the address has 76 bytes and the last must be left for the zero byte. The second
  // case is therefore the longest address that passes, 60 letters and the 12 characters of
  // @example.com plus what remains of the 75, and 76 bytes without a zero have no end.
  const struct {
    std::string bytes;  // at offset 436 of customer 1, the rest zero
    std::string says;   // after "customer 1's e-mail address bytes ..."; empty: no finding
  } cases[] = {
      {"ann@example.com", ""},
      {std::string(75, 'a').replace(60, 12, "@example.com"), ""},
      {"ann\r\nBcc: all@example.com", "hold no address (an address has no control characters)"},
      {"ann lee@example.com", "hold no address (an address has no blanks)"},
      {"ann@exa\x01mple.com", "hold no address (an address has no control characters)"},
      {"\x1b[2J@example.com", "hold no address (an address has no control characters)"},
      {"jos\x82@example.com", "hold no address (an address is plain ASCII: "},
      {std::string(76, 'a'), "have no end (a zero byte) in their 76 bytes"},
      {"ann.example.com", "hold no address (an address has one @"},
  };
  for (const auto& c : cases) {
    DataOffice o;
    // Starts from zeros and replaces as many bytes as the case has, so the room stays 76 bytes
    // long and the poke cannot run into what follows. For the case of 76 letters no zero is left.
    std::string room(76, '\0');
    room.replace(0, c.bytes.size(), c.bytes);
    poke(o.data + "/CUSTOMER.DAT", 512 + 436, room);
    const auto before = tree(o.program);
    EXPECT_EQ(o.run("check", {}), c.says.empty() ? kExitDone : kExitFailed) << c.bytes;
    const std::vector<std::string> found = findings(o.out.str());
    if (c.says.empty()) {
      EXPECT_TRUE(found.empty()) << c.bytes << "\n" << o.out.str();
    } else {
      // An ASSERT and not an EXPECT, because the lines after it read found[0], which does not
      // exist if nothing was found.
      ASSERT_EQ(found.size(), 1u) << c.bytes << "\n" << o.out.str();
      // rfind with position 0 tests whether the line begins with this text. The end of the message
      // is left open, since some cases give only the first words of the reason. Byte 948 is 512 +
      // 436, the address room of customer 1.
      EXPECT_EQ(found[0].rfind("$DATA/CUSTOMER.DAT, byte 948: customer 1's e-mail address bytes " + c.says, 0), 0u)
          << found[0];
      // One case puts an escape character in the address. Printed as it is, it could start a
      // terminal control sequence.
      EXPECT_EQ(found[0].find('\x1b'), std::string::npos) << "no byte of the record goes to the terminal";
    }
    EXPECT_TRUE(tree(o.program) == before) << c.bytes;
  }
}

TEST(Check, JsonLinesForScripts) {
  DataOffice o;
  // The charge of 7.50 does not give the stored 7.00, so the entry is reported and its text goes
  // into the message. The text has quotes, which JSON must escape, and the byte 0x82, which comes
  // out as the two UTF-8 bytes C3 A9.
  o.write_ledger("000002.CUR", {entry("06/02/95", "Say \"hi\" \x82t\x82", 750, 0, 700)});
  EXPECT_EQ(o.run("check", {"--json"}), kExitFailed);
  EXPECT_EQ(o.out.str(),
            "{\"kind\":\"balance\",\"file\":\"$DATA/000002.CUR\",\"offset\":54,\"message\":\"entry 1 (06/02/95 Say "
            "\\\"hi\\\" \xC3\xA9t\xC3\xA9) holds the balance 7.00; from the opening balance 0.00 it would be 7.50\"}\n"
            "{\"kind\":\"summary\",\"files\":10,\"findings\":1,\"repaired\":0,\"unreadable\":0,\"status\":\"findings\"}\n");
  EXPECT_EQ(json_string("a\"b\\c\n\x1b[2J\xC3\xA9"), "\"a\\\"b\\\\c\\u000a\\u001b[2J\xC3\xA9\"");
}

TEST(Check, AFileThatCannotBeReadIsStatusTwo) {
  DataOffice o;
  testing_support::FaultPlatform faulty(o.platform);
  const std::string target = o.data + "/95000001.HIS";
  // All paths but the target are exempt from the fault, so the rest of the office is read as usual
  // and the check has to go on past the one bad file.
  faulty.exempt = [&](const std::string& path) { return path != target; };
  faulty.arm(testing_support::FaultPlatform::Mode::kFail, 1, testing_support::FaultPlatform::kOpenForReading);
  // A file that cannot be read outranks ordinary findings in the exit status. In the report it
  // counts as a finding but not as a checked file: 10 - 1 = 9.
  EXPECT_EQ(o.run("check", {}, &faulty), kExitUsage);
  EXPECT_EQ(lines_of(o.out.str()),
            (std::vector<std::string>{"$DATA/95000001.HIS, byte 0: could not be read: Input/output error",
                                      "Checked 9 files of Greenway Lawn Care: 1 finding; 1 file could not be read."}));

  // Without billing.ini there is no office to check. The status is the same, but the reason goes
  // to the error stream and not into the report.
  DataOffice none;
  fs::remove(none.program + "/billing.ini");
  EXPECT_EQ(none.run("check", {}), kExitUsage);
  EXPECT_NE(none.err.str().find("There is no billing.ini in"), std::string::npos) << none.err.str();
}

TEST(Check, AGeneratedOfficeIsSound) {
  testing_support::TempFolder root;
  const std::string folder = root / "office";
  bench::OfficeStats stats;
  std::string error;
  ASSERT_TRUE(bench::write_customer_office(folder, 300, 7, testing_support::shipped_help_path(), stats, error)) << error;
  testing_support::TestPlatform platform;
  // The platform's date is set to the generator's own year, month and run day, so the result does
  // not hang on the day the test is run.
  platform.set_date(bench::kYear, bench::kCurrentMonth, bench::kRunDay);
  std::ostringstream out, err;
  ToolContext c{platform, folder, out, err, false};
  // With its index, as the Index build leaves it.
  billing::Office office(platform, folder);
  ASSERT_TRUE(office.open().ok());
  billing::CustomerFile customers = office.customer_file();
  ASSERT_TRUE(customers.open_for_reading().ok());
  // The index must be built before the tree is taken: built later it would count as a change, and
  // without it the office would not be sound.
  ASSERT_TRUE(office.rebuild_index(customers).ok());
  auto before = tree(folder);
  EXPECT_EQ(run_command(c, "check", {}), kExitDone) << out.str();
  EXPECT_EQ(out.str(), "Checked 605 files of Greenway Lawn Care: the office is sound.\n");
  EXPECT_EQ(tree(folder), before);
}

TEST(CheckRepair, MovesTornTailsAsideAndRebuildsAStaleIndex) {
  DataOffice o;
  const std::string ledger = o.file("000000.CUR"), customers_before = o.file("CUSTOMER.DAT");
  // Four bytes after the last whole entry make the torn tail that the repair has to move and not
  // throw away.
  write_file(o.data + "/000000.CUR", ledger + "torn");
  write_file(o.data + "/CUSTOMER.DAT", customers_before + std::string(100, '\x07'));
  write_file(o.data + "/000000.CUR.torn", "an older tail");  // kept: a repair never writes over a name
  // The sort name of customer 1 changes from Lee Ann to Smith Ann. As write_index is not called,
  // both index files are now stale.
  o.customers[1] = datatools_testing::customer("Ann Lee-Smith", "Smith Ann", "Y");
  o.write_customers();
  // write_customers has written the file anew, so the tail is put on after it.
  write_file(o.data + "/CUSTOMER.DAT", o.file("CUSTOMER.DAT") + std::string(100, '\x07'));
  // An unsound balance is left for a person.
  poke(o.data + "/95000001.HIS", 46, int32_bytes(2400));

  EXPECT_EQ(o.run("check", {"--repair"}), kExitFailed) << o.out.str();
  std::vector<std::string> lines = lines_of(o.out.str());
  // Nine lines are five findings, three repairs and the summary. The findings are two torn tails,
  // two stale index files and one balance. One rebuild mends both index files, so three repair
  // lines stand for four repaired findings.
  ASSERT_EQ(lines.size(), 9u) << o.out.str();
  EXPECT_EQ(lines[5], "$DATA/CUSTOMER.DAT: repaired: moved the torn tail (100 bytes) to CUSTOMER.DAT.torn; the file "
                      "ends at its last whole record");
  // The name 000000.CUR.torn is taken by the older tail, so the new one goes to the next free
  // name, with .2 at its end.
  EXPECT_EQ(lines[6], "$DATA/000000.CUR: repaired: moved the torn tail (4 bytes) to 000000.CUR.torn.2; the file ends "
                      "at its last whole record");
  EXPECT_EQ(lines[7], "$DATA/CUSTINDX.DAT: repaired: rebuilt CUSTINDX.DAT and INDXSRTD from the customer file (3 "
                      "customers)");
  EXPECT_EQ(lines[8], "Checked 10 files of Greenway Lawn Care: 5 findings, 4 repaired, 1 left for a person.");

  EXPECT_EQ(o.file("000000.CUR"), ledger);
  EXPECT_EQ(o.file("000000.CUR.torn.2"), "torn");
  EXPECT_EQ(o.file("000000.CUR.torn"), "an older tail");
  EXPECT_EQ(o.file("CUSTOMER.DAT.torn"), std::string(100, '\x07'));
  EXPECT_EQ(o.file("95000001.HIS").substr(46, 4), int32_bytes(2400));
  // The repaired index files are read before write_index writes over them with those built from
  // the customers in memory. The other way round, the comparison would be of a file with itself.
  std::string custindx = o.file("CUSTINDX.DAT"), sorted = read_file(o.program + "/INDXSRTD");
  o.write_index();
  EXPECT_EQ(custindx, o.file("CUSTINDX.DAT"));
  EXPECT_EQ(sorted, read_file(o.program + "/INDXSRTD"));

  // Only the balance is left.
  EXPECT_EQ(o.run("check", {}), kExitFailed);
  EXPECT_EQ(findings(o.out.str()).size(), 1u) << o.out.str();
}

// A customer record cut short loses the customer, not its ledgers: the
// repair says plainly which are left without a customer.
TEST(CheckRepair, SaysWhichLedgersAreLeftWithoutACustomer) {
  DataOffice o;
  const std::string customers = o.file("CUSTOMER.DAT");
  // Cuts into the last of three records: 1536 - 100 = 1436 bytes, of which 1024 are whole records
  // and 412 are left as a torn tail.
  write_file(o.data + "/CUSTOMER.DAT", customers.substr(0, customers.size() - 100));
  // The tail itself is mended, but ledger 000002.CUR has lost its customer, which no repair can
  // bring back, so the status is still that of an office with findings.
  EXPECT_EQ(o.run("check", {"--repair"}), kExitFailed) << o.out.str();
  const std::string said = o.out.str();
  EXPECT_NE(said.find("$DATA/000002.CUR, byte 0: a ledger of customer 2, whom the customer file does not have"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("$DATA/CUSTOMER.DAT: not repaired: customer 2 is not in it, so its ledger 000002.CUR is "
                      "left without a customer (what was left of its record is in CUSTOMER.DAT.torn). Add customer "
                      "and tallowby import never give number 2 to a new customer while they are there; put "
                      "CUSTOMER.DAT back from a backup to have the customer again\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(o.file("CUSTOMER.DAT.torn"), customers.substr(2 * 512, 412));
}

TEST(CheckRepair, WhenAllIsMendedTheStatusIsZero) {
  DataOffice o;
  // One extra byte is already a torn tail, since the file no longer ends at a whole entry.
  write_file(o.data + "/000002.CUR", o.file("000002.CUR") + "x");
  // The status tells the state after the repair. The summary still counts the finding, with one
  // repaired beside it, so a script can see that something was mended.
  EXPECT_EQ(o.run("check", {"--repair", "--json"}), kExitDone) << o.out.str();
  EXPECT_EQ(lines_of(o.out.str()).back(),
            "{\"kind\":\"summary\",\"files\":10,\"findings\":1,\"repaired\":1,\"unreadable\":0,\"status\":\"sound\"}");
}

TEST(CheckRepair, LeavesTheIndexWhileACustomerRecordLacksItsMark) {
  // Rebuilt now, the index would end at that customer and lose the ones after it.
  DataOffice o;
  o.customers.push_back(datatools_testing::customer("Al Adams", "Adams Al", "Y"));
  o.write_customers();
  // The index is written while all four records are sound, so it holds customers 2 and 3, which
  // cannot be reached once customer 1 loses its mark.
  o.write_index();
  poke(o.data + "/CUSTOMER.DAT", 512 + 434, std::string(2, '\0'));
  auto before = tree(o.program);
  EXPECT_EQ(o.run("check", {"--repair"}), kExitFailed);
  EXPECT_EQ(findings(o.out.str()).size(), 1u) << "the index lines before the record match: " << o.out.str();
  EXPECT_EQ(tree(o.program), before);

  // Customer 0's sorted line (the third) dropped.
  std::string s = read_file(o.program + "/INDXSRTD");
  // Customer 0 stands before the spoiled record, so its missing line is a fault the check can
  // prove. The index now needs a rebuild, and the repair must still refuse it.
  write_file(o.program + "/INDXSRTD", s.substr(0, 2 * 76) + s.substr(3 * 76));
  // Taken again because the test itself has just changed INDXSRTD; the earlier tree would no
  // longer match.
  before = tree(o.program);
  EXPECT_EQ(o.run("check", {"--repair"}), kExitFailed);
  EXPECT_NE(o.out.str().find("INDXSRTD, byte 0: does not match"), std::string::npos) << o.out.str();
  EXPECT_NE(o.out.str().find("not repaired: customer 1 lacks its record mark"), std::string::npos) << o.out.str();
  EXPECT_EQ(tree(o.program), before);
}

TEST(CheckRepair, NothingWhileABillingProgramIsAtWork) {
  DataOffice o;
  // A torn tail gives the repair something to do. In a sound office an unchanged tree would prove
  // nothing.
  write_file(o.data + "/000002.CUR", o.file("000002.CUR") + "x");
  // The hold must last until the end of the test, so its result is kept in a variable. The command
  // has to find the data folder held when it starts.
  auto held = testing_support::hold_data_folder(o.platform, o.program);
  ASSERT_TRUE(held);
  auto before = tree(o.program);
  EXPECT_EQ(o.run("check", {"--repair"}), kExitUnreadable);
  // The report is empty, with not even a summary: the command refuses before it reports on the
  // office, and the reason goes to the error stream.
  EXPECT_EQ(o.out.str(), "");
  EXPECT_NE(o.err.str().find("A billing program is at work on the data folder"), std::string::npos) << o.err.str();
  EXPECT_EQ(tree(o.program), before);
}

}  // namespace
}  // namespace datatools
