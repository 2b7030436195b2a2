/*
 * Plays the bill run from start to end over small offices built on disk, with the answers to its
 * questions queued as keys, and checks the printed bytes, the ledgers and the invoice counter it
 * leaves. A test opens the office, writes customers and ledgers, queues the keys and then starts
 * the run, which needs them waiting. run_bills does this for the office's own app; the tests of
 * failing files build a second app over a FaultPlatform and bring in the fault once the data is in
 * place. Other tests call the invoice numbers and the bill texts directly.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "bill_support.h"
#include "frame/app.h"
#include "periodend/handlers.h"
#include "reports/bill_run.h"
#include "reports/handlers.h"
#include "reports/printer.h"
#include "screen/keys.h"
#include "session/session.h"
#include "support/fault_platform.h"
#include "support/fixture.h"
#include "support/open_files.h"

using namespace testing_support;
using namespace bill_tests;
using screen::kEnter;
using screen::kEsc;

namespace {

// The counter's file, 12 bytes long: a blank, nine digits and two NULs. The number in it is the
// last one given out or set aside, not the next.
const std::string kCounter = "INVOCNUM.DAT";

// The date is set before the start. The ASSERT ends this helper alone when it fails; the calling
// test runs on.
void open_office(Office& o, int year = 1995, int month = 3, int day = 14) {
  o.platform.set_date(year, month, day);
  ASSERT_EQ(o.start(), -1);
}

// The counter of an office that has billed before, as its last run left it.
void counter_at(Office& o, long last) {
  char text[16];
  // A blank and nine digits make the ten characters taken on the next line, which holds for
  // numbers of up to nine digits.
  std::snprintf(text, sizeof text, " %09ld", last);
  write_file(o.data(kCounter), std::string(text, 10) + std::string(2, '\0'));
}

// No sales message, all customers, paper aligned, closing message read.
void all_customers_keys(Office& o) { o.terminal.keys({kEsc, kEsc, kEsc, kEsc}); }

// Runs the bill run; the bytes it printed ("" when it printed nothing).
std::string run_bills(Office& o) {
  // Forgets the capture of an earlier run, so that a run that prints nothing gives "".
  o.app->printer.last_capture.clear();
  EXPECT_EQ(billing::print_bills(*o.app), 0);
  // Leftover keys mean that a question the test expected was not asked. The checks after it hold
  // the run to closing the printer and the customer file, however it ended.
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_FALSE(o.app->printer.run_open);
  EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));
  return o.app->printer.last_capture.empty() ? "" : read_file(o.app->printer.last_capture);
}

// Counts matches without overlap; what must hold at least one character for the search to move on.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The description names this month for A and the next for B, in either letter case, and is cut or
// padded to 35 characters: "Pool Service and Chemical Supply for" loses its last letter. The due
// date falls in the month after the billing date whichever is set, with the due day printed as
// typed, even "x" or "5 ".
TEST(BillTexts, MonthChargeDescriptionAndDueDate) {
  struct Case {
    int month;
    const char* before_or_after;
    const char* service;
    const char* due_day;
    const char* description;
    const char* due;
  } cases[] = {
      {3, "A", "Lawn Care", "15", "Lawn Care for March ", "April 15, 1995"},
      {3, "B", "Lawn Care", "15", "Lawn Care for April ", "April 15, 1995"},
      {3, "b", "Lawn Care", "15", "Lawn Care for April ", "April 15, 1995"},
      {11, "B", "Lawn Care", "01", "Lawn Care for December ", "December 01, 1995"},
      {12, "A", "Lawn Care", "15", "Lawn Care for December ", "January 15, 1996"},
      {12, "B", "Lawn Care", "15", "Lawn Care for January ", "January 15, 1996"},
      {1, "A", "Pool Service and Chemical Supply", "5 ", "Pool Service and Chemical Supply fo", "February 5 , 1995"},
      {6, "A", "", "x", " for June ", "July x, 1995"},
  };
  for (const Case& c : cases) {
    Office o;
    open_office(o, 1995, c.month, 14);
    // Changed in memory after the start, since the texts are made from the app's configuration as
    // it stands at the call.
    billing::ConfigRecord& r = o.app->config.record;
    dos::set_slot(r.before_or_after, c.before_or_after);
    dos::set_slot(r.service_message, c.service);
    dos::set_slot(r.due_day, c.due_day);
    std::string description = billing::charge_description(*o.app, billing::billing_month(*o.app));
    EXPECT_EQ(description, padded(c.description, 35)) << c.month << c.before_or_after;
    EXPECT_EQ(billing::due_date_text(*o.app), c.due) << c.month << c.before_or_after;
  }
}

// Shows which number follows each stored text. 99999 goes round to 10001, and so do a negative
// number and one with too many digits, while text without digits counts as 0 and gives 1.
TEST(InvoiceNumbers, CountOnFromTheStoredNumber) {
  struct Case {
    const char* what;
    // Tells a missing file from an empty one: the first starts at 10001, the second counts on from
    // 0.
    bool exists;
    std::string stored;
    std::int32_t number;
  } cases[] = {
      {"a new counter", false, "", 10001},
      {"12345", true, std::string(" 000012345\0\0", 12), 12346},
      {"99999 goes round", true, std::string(" 000099999\0\0", 12), 10001},
      {"99998", true, std::string(" 000099998\0\0", 12), 99999},
      {"no digits", true, "", 1},
      {"text", true, "abc", 1},
      {"short, no terminator", true, "  41", 42},
      {"too many digits", true, "1234567890123456", 10001},
      {"negative", true, " -00000007", 10001},
  };
  for (const Case& c : cases) {
    Office o;
    open_office(o);
    if (c.exists) write_file(o.data(kCounter), c.stored);
    // With one bill left the block is a single number, so the counter on file equals the number
    // just taken.
    EXPECT_EQ(billing::InvoiceNumbers().take(*o.app, 1).value(), c.number) << c.what;
    char expected[13];
    std::snprintf(expected, sizeof expected, " %09d", c.number);
    std::string bytes = read_file(o.data(kCounter));
    // Guards the substr below. Twelve bytes are compared and anything after them is left open, as
    // one case starts from a file of sixteen.
    ASSERT_GE(bytes.size(), 12u) << c.what;
    EXPECT_EQ(bytes.substr(0, 12), std::string(expected, 10) + std::string(2, '\0')) << c.what;
  }
}

// The stored number, as the bill run leaves it.
long stored_counter(Office& o) { return std::strtol(read_file(o.data(kCounter)).c_str(), nullptr, 10); }

// The second argument of take is how many bills may still follow, and it sets the size of the
// block. From a new counter with 5 left, the file says 10005 from the first number on; after three
// are taken, finish puts it back to 10003.
TEST(InvoiceNumbers, ARunDrawsABlockStoredBeforeItsFirstNumberAndGivesBackWhatItDidNotUse) {
  struct Case {
    const char* what;
    long stored;  // -1: no counter yet
    long left;    // bills the run may still print
    int taken;
    // block_end is what the file holds while numbers are being taken, after_finish what it holds
    // once the unused ones are given back.
    long first, block_end, after_finish;
  } cases[] = {
      {"a new counter", -1, 5, 3, 10001, 10005, 10003},
      {"one bill", 12345, 1, 1, 12346, 12346, 12346},
      {"a block is never more than kBlock", 20000, 5000, 2, 20001, 20000 + billing::InvoiceNumbers::kBlock, 20002},
      {"the block stops at 99999", 99990, 50, 9, 99991, 99999, 99999},
      {"round after 99999", 99999, 3, 1, 10001, 10003, 10001},
  };
  for (const Case& c : cases) {
    Office o;
    open_office(o);
    if (c.stored >= 0) {
      char text[24];
      std::snprintf(text, sizeof text, " %09ld", c.stored);
      write_file(o.data(kCounter), std::string(text, 10) + std::string(2, '\0'));
    }
    billing::InvoiceNumbers numbers;
    for (int i = 0; i < c.taken; ++i) {
      // The number of bills left falls with each one, yet no new block is drawn while the first
      // still has numbers, so the file keeps the same block_end in every round.
      EXPECT_EQ(numbers.take(*o.app, c.left - i).value(), c.first + i) << c.what;
      // Every number handed out is on file before its bill is printed.
      EXPECT_EQ(stored_counter(o), c.block_end) << c.what;
    }
    EXPECT_TRUE(numbers.finish(*o.app).ok()) << c.what;
    EXPECT_EQ(stored_counter(o), c.after_finish) << c.what;
  }
}

// One bill left draws 10001 alone. The next call, with two left, draws 10002 and 10003, and the
// third take uses up what remains of that block without drawing another.
TEST(InvoiceNumbers, ANewBlockFollowsAUsedUpOne) {
  Office o;
  open_office(o);
  billing::InvoiceNumbers numbers;
  EXPECT_EQ(numbers.take(*o.app, 1).value(), 10001);
  EXPECT_EQ(numbers.take(*o.app, 2).value(), 10002);
  EXPECT_EQ(stored_counter(o), 10003);
  EXPECT_EQ(numbers.take(*o.app, 1).value(), 10003);
  EXPECT_TRUE(numbers.finish(*o.app).ok());
  EXPECT_EQ(stored_counter(o), 10003);
  // A run stopped before its end leaves the block's end: numbers skipped, none given twice.
  billing::InvoiceNumbers stopped;
  // Sets 10004 to 10013 aside and is not finished, as after a crash. The next run therefore starts
  // at 10014: a gap in the numbers is accepted, a number given twice is not.
  EXPECT_EQ(stopped.take(*o.app, 10).value(), 10004);
  billing::InvoiceNumbers next;
  EXPECT_EQ(next.take(*o.app, 1).value(), 10014);
}

// A directory under the counter's name stands for a counter that is there but cannot be opened.
// Taking it for a missing one would start again at 10001 and repeat numbers already on bills.
TEST(InvoiceNumbers, ACounterThatCannotBeOpenedIsNeverStartedAgain) {
  Office o;
  open_office(o);
  std::filesystem::create_directory(o.data(kCounter));
  EXPECT_EQ(billing::InvoiceNumbers().take(*o.app, 1).status().error_number(), EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory(o.data(kCounter)));
  // The check made before a run has to name the file, so that the notice can say what is wrong.
  const dos::Status refused = billing::invoice_counter_usable(*o.app);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.path(), o.data(kCounter));

  // The whole run stops before printing, with a word.
  write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice Archer", "Y", 2500)}));
  o.terminal.keep_snapshots = true;
  // The x answers the notice that comes where the paper would have been aligned, so the run has
  // stopped before anything is printed or posted.
  o.terminal.keys({kEsc, kEsc, 'x'});
  EXPECT_EQ(run_bills(o), "");
  EXPECT_FALSE(file_exists(o.file("LPT1")));
  EXPECT_FALSE(file_exists(o.data("000000.CUR")));
  EXPECT_TRUE(was_said(o.terminal, "INVOCNUM.DAT cannot be opened"));
  EXPECT_FALSE(was_said(o.terminal, "aligning the paper"));
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> files_below(const std::string& root) {
  // Keyed by path, so comparing two of these maps shows a file that was added, removed or changed.
  // Empty folders do not appear.
  std::map<std::string, std::string> t;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (!e.is_directory()) t[e.path().string()] = read_file(e.path().string());
  return t;
}

// Starting at 10001 is right for a new office but would repeat numbers in one that has lost its
// counter. A monthly charge in any ledger, of this year or an earlier one, tells the two apart. It
// is recognised even when the service message has changed since; payments and entries typed by
// hand do not count.
TEST(InvoiceNumbers, AMissingCounterIsMadeOnlyInAnOfficeThatHasNeverBilled) {
  const std::string payment = entry_bytes("03/01/95", "Payment", 0, 1000, -1000);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> ledgers;
    bool refused;
    const char* named;  // the ledger the refusal names
  } cases[] = {
      {"a new office", {}, false, ""},
      {"entries typed in, never a bill run",
       {{"000000.CUR", payment + entry_bytes("03/02/95", "Hedge trimming", 1500, 0, 500)}}, false, ""},
      {"a charge in this year's history", {{"000000.CUR", payment}, {"95000001.HIS", entry_bytes("02/14/95", "Lawn Care for February", 2500, 0, 2500)}},
       true, "95000001.HIS"},
      {"a charge of last year only", {{"94000000.HIS", entry_bytes("12/14/94", "Lawn Care for December", 2500, 0, 2500)}},
       true, "94000000.HIS"},
      {"this month's charge, posted before the counter went", {{"000000.CUR", entry_bytes("03/10/95", padded("Lawn Care for March", 35), 2500, 0, 2500)}},
       true, "000000.CUR"},
      {"a charge under the service message of then", {{"95000001.HIS", entry_bytes("01/14/95", "Yard Care for January", 2500, 0, 2500)}},
       true, "95000001.HIS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Office o;
    open_office(o);
    write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice Archer", "Y", 2500), who("Bob Baker", "Y", 2500)}));
    for (const auto& [name, bytes] : c.ledgers) write_file(o.data(name), bytes);
    o.terminal.keep_snapshots = true;
    if (!c.refused) {
      all_customers_keys(o);
      std::string printed = run_bills(o);
      // Two customers are billed, so a new counter gives 10001 and 10002 and ends at 10002.
      EXPECT_NE(printed.find("INVOICE:  10001\r\n"), std::string::npos);
      EXPECT_NE(printed.find("INVOICE:  10002\r\n"), std::string::npos);
      EXPECT_EQ(read_file(o.data(kCounter)), std::string(" 000010002\0\0", 12));
      continue;
    }
    // Taken after the ledgers are written and before the run, to show that a refusal leaves the
    // folder exactly as it was.
    const auto before = files_below(o.folder.path());
    // Refused before anything is asked: one key for the notice.
    o.terminal.keys({'x'});
    EXPECT_EQ(run_bills(o), "");
    EXPECT_EQ(files_below(o.folder.path()), before);
    EXPECT_FALSE(file_exists(o.data(kCounter)));
    EXPECT_FALSE(file_exists(o.file("LPT1")));
    EXPECT_TRUE(was_said(o.terminal, "There is no INVOCNUM.DAT, the invoice counter, but this office has billed before (" +
                                         std::string(c.named) + " holds a monthly charge of a bill run)"));
    EXPECT_TRUE(was_said(o.terminal, "Put INVOCNUM.DAT back from a backup, or give the next invoice number with: "
                                     "tallowby counter set N"));
    EXPECT_FALSE(was_said(o.terminal, "sales message"));
    // Set again, the run numbers on from it.
    counter_at(o, 10040);
    all_customers_keys(o);
    // The same office goes on with the counter put back at 10040, so the first bill is 10041. The
    // refusal must not have left anything that stands in the way.
    EXPECT_NE(run_bills(o).find("INVOICE:  10041\r\n"), std::string::npos);
  }
}

// If a ledger cannot be read, nobody can say whether it holds a monthly charge. The run then has
// to refuse, since taking the office for a new one could repeat invoice numbers.
TEST(InvoiceNumbers, AMissingCounterIsRefusedWhileALedgerCannotBeRead) {
  Office o;
  FaultPlatform platform(o.platform);
  // A second app over the failing platform does the run. o.app uses the plain platform, which is
  // why run_bills cannot be used here.
  billing::App app(platform, o.kit, o.folder.path());
  o.platform.set_date(1995, 3, 14);
  ASSERT_EQ(billing::start_billing(app), -1);
  write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice Archer", "Y", 2500)}));
  write_file(o.data("000000.CUR"), entry_bytes("03/01/95", "Payment", 0, 1000, -1000));
  // With reads_after at 0 the first read of this ledger already fails. The fault is set after the
  // start and after the files are written, so it touches nothing but the run.
  platform.files = {.picks = FaultPlatform::ending_with("000000.CUR"), .reads_after = 0};
  o.terminal.keep_snapshots = true;
  o.terminal.keys({'x'});
  EXPECT_EQ(billing::print_bills(app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_TRUE(was_said(o.terminal, "whether this office has billed before"));
  EXPECT_FALSE(file_exists(o.data(kCounter)));
  EXPECT_FALSE(file_exists(o.file("LPT1")));
}

TEST(Bills, AnActiveCustomerIsChargedOnceAMonth) {
  Office o;
  open_office(o);
  write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice Archer", "Y", 2500)}));
  all_customers_keys(o);
  std::string first = run_bills(o);
  // The line as printed: the date, the description at 35 wide, then charge, credit and balance at
  // 12 each. The 12 blanks are the empty credit column.
  std::string line = "03/14/95 " + padded("Lawn Care for March", 35) + "   $25.00   " + std::string(12, ' ') +
                     "   $25.00   " + "\r\n";
  EXPECT_EQ(count(first, line), 1u);
  EXPECT_NE(first.find(line + "\n         The total payment of    $25.00    is DUE on April 15, 1995\r\n"),
            std::string::npos);
  // Without a history there is no balance to carry, and the line for it is left out.
  EXPECT_EQ(first.find("Previous Balance"), std::string::npos);
  std::string posted = entry_bytes("03/14/95", padded("Lawn Care for March", 35), 2500, 0, 2500);
  EXPECT_EQ(read_file(o.data("000000.CUR")), posted);

  // The second run prints the line from the ledger and posts nothing.
  all_customers_keys(o);
  std::string second = run_bills(o);
  EXPECT_EQ(count(second, line), 1u);
  EXPECT_EQ(read_file(o.data("000000.CUR")), posted);
  // The repeated bill takes a new invoice number although nothing is posted: the number belongs to
  // the printed bill, not to the charge.
  EXPECT_NE(first.find("INVOICE:  10001\r\n"), std::string::npos);
  EXPECT_NE(second.find("INVOICE:  10002\r\n"), std::string::npos);
}

// The month after December is January, and the due date has to move into 1996 along with it.
TEST(Bills, BillingBeforeTheServiceInDecemberChargesForJanuary) {
  Office o;
  open_office(o, 1995, 12, 14);
  dos::set_slot(o.app->config.record.before_or_after, "B");
  write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice Archer", "Y", 2500)}));
  all_customers_keys(o);
  std::string bill = run_bills(o);
  EXPECT_NE(bill.find("12/14/95 " + padded("Lawn Care for January", 35) + "   $25.00   "), std::string::npos);
  EXPECT_NE(bill.find("is DUE on January 15, 1996\r\n"), std::string::npos);
}

// An active customer gets a bill even at a balance of 0; an inactive one gets it for a debt or a
// credit. The letter counts in either case, and a blank one is taken as inactive. A monthly charge
// on an inactive customer brings neither a bill nor a posting.
TEST(Bills, WhoGetsABill) {
  Office o;
  open_office(o);
  write_file(o.data("CUSTOMER.DAT"), customer_file({
                                         who("Inactive Credit", "N", 2500),
                                         who("Inactive Nothing", "N", 2500),
                                         who("Inactive Owing", "n", 0),
                                         who("Active No Charge", "y", 0),
                                         who("Blank Activity", "", 2500),
                                     }));
  write_file(o.data("95000000.HIS"), entry_bytes("12/31/94", "Balance carried forward from 1994", 0, 1000, -1000));
  write_file(o.data("000002.CUR"), entry_bytes("03/02/95", "Extra hedge", 700, 0, 700));
  all_customers_keys(o);
  std::string bills = run_bills(o);
  // Inactive Credit, Inactive Owing and Active No Charge are billed, the other two passed over.
  EXPECT_EQ(count(bills, "\r\f"), 3u);
  EXPECT_EQ(count(bills, "TO: Inactive Credit"), 1u);
  EXPECT_EQ(count(bills, "TO: Inactive Owing"), 1u);
  EXPECT_EQ(count(bills, "TO: Active No Charge"), 1u);
  EXPECT_EQ(bills.find("Inactive Nothing"), std::string::npos);
  EXPECT_EQ(bills.find("Blank Activity"), std::string::npos);
  // The nine blanks stand for the date column, and 59 is the description with the charge and
  // credit columns, 35 + 12 + 12, so that the amount falls under the balances.
  EXPECT_NE(bills.find("\n         " + padded("Previous Balance", 59) + "   $10.00 CR\r\n"), std::string::npos);
  EXPECT_NE(bills.find("\n         You now have a    $10.00 CREDIT in your account.\n\r"), std::string::npos);
  EXPECT_NE(bills.find("\n         Your account is paid in full\r\n"), std::string::npos);
  EXPECT_EQ(bills.find("Lawn Care for"), std::string::npos);  // nobody was charged
  // Billed customers without a ledger are left with an empty one; the
  // passed-over ones have none.
  EXPECT_EQ(read_file(o.data("000000.CUR")), "");
  EXPECT_FALSE(file_exists(o.data("000001.CUR")));
  EXPECT_EQ(read_file(o.data("000003.CUR")), "");
  EXPECT_FALSE(file_exists(o.data("000004.CUR")));
  // Three bills take three numbers; the customers passed over use none.
  EXPECT_EQ(read_file(o.data(kCounter)), std::string(" 000010003\0\0", 12));
}

// The current ledger is searched for an entry that begins with the service message, letter case
// included. "Lawn Care extra cut" is therefore taken for the month's charge and nothing is posted,
// while "lawn care" in small letters or the shorter "Lawn Car" does not match.
TEST(Bills, AnyEntryDescribedAsTheServiceCountsAsTheCharge) {
  struct Case {
    const char* service;
    const char* description;
    bool charged;
  } cases[] = {
      {"Lawn Care", "Lawn Care extra cut", false},
      {"Lawn Care", "lawn care for March", true},
      {"Lawn Care", "Lawn Car", true},
      {"", "Payment", false},  // an empty service message matches every entry
  };
  for (const Case& c : cases) {
    Office o;
    open_office(o);
    dos::set_slot(o.app->config.record.service_message, c.service);
    write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice Archer", "Y", 2500)}));
    // A payment, so that the printed line has its amount in the credit column and the thanks below
    // it, whatever the description says.
    std::string ledger = entry_bytes("03/01/95", c.description, 0, 2500, -2500);
    write_file(o.data("000000.CUR"), ledger);
    all_customers_keys(o);
    std::string bill = run_bills(o);
    EXPECT_NE(bill.find("03/01/95 " + padded(c.description, 35) + std::string(12, ' ') + "   $25.00   " +
                        "   $25.00 CR\r\n               Thank you for your payment\r\n"),
              std::string::npos)
        << c.description;
    std::size_t size = read_file(o.data("000000.CUR")).size();
    // An entry takes 62 bytes: 124 means that the charge was added, 62 that the ledger was left
    // alone.
    EXPECT_EQ(size, c.charged ? 124u : 62u) << c.description;
  }
}

// Month end moves the entries into the history and leaves the current ledger empty. A run that
// looked in the current ledger alone would charge the same month twice.
TEST(Bills, AMonthEndBetweenTwoRunsOfOneMonthLeavesOneCharge) {
  for (const char* when : {"A", "B"}) {
    SCOPED_TRACE(when);
    billing::ConfigRecord config = sample_config();
    dos::set_slot(config.before_or_after, when);
    // Billed in February, the charge reads February when billing after the service and March when
    // billing before it.
    const std::string charge = padded(std::string("Lawn Care for ") + (*when == 'A' ? "February" : "March"), 35);
    Office o(config);
    open_office(o, 1997, 2, 5);
    write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice Archer", "Y", 4500)}));
    all_customers_keys(o);
    EXPECT_EQ(count(run_bills(o), charge), 1u);
    o.terminal.keys({kEsc, kEsc});  // the help before the backup advice, the advice
    billing::month_end_update(*o.app);
    // Month end leaves 255 as the exit code. Without it the history read next would not be the one
    // this test is about, so the test stops here.
    ASSERT_EQ(o.app->exit_code, 255);
    const std::string history = read_file(o.data("97000000.HIS"));
    ASSERT_EQ(history, entry_bytes("02/05/97", charge, 4500, 0, 4500));

    // Later in February the month's charge is in the history: the bill carries it and posts nothing.
    o.restart();
    open_office(o, 1997, 2, 20);
    all_customers_keys(o);
    std::string second = run_bills(o);
    EXPECT_EQ(second.find(charge), std::string::npos);
    // The charge now lies in the history, so the 45.00 shows as the balance carried forward and no
    // longer as a line of its own.
    EXPECT_NE(second.find(padded("Previous Balance", 59) + "   $45.00   \r\n"), std::string::npos);
    EXPECT_NE(second.find("The total payment of    $45.00    is DUE on March 15, 1997"), std::string::npos);
    EXPECT_EQ(read_file(o.data("000000.CUR")), "");
    EXPECT_EQ(read_file(o.data("97000000.HIS")), history);

    // The next month is charged again.
    o.restart();
    open_office(o, 1997, 3, 2);
    all_customers_keys(o);
    run_bills(o);
    // Exactly one entry: in March the February charge in the history no longer counts, and the new
    // month is posted once.
    EXPECT_EQ(read_file(o.data("000000.CUR")).size(), billing::kLedgerEntrySize);
  }
}

// In the history an entry counts as this month's charge when its date lies in the month and its
// description is the whole text of the charge. That is stricter than the current ledger, where
// beginning with the service message is enough: "Lawn Care extra visit" in the history does not
// prevent the charge.
TEST(Bills, OnlyAnEntryOfThisMonthDescribedAsTheChargeCountsInTheHistory) {
  struct Case {
    const char* what;
    int month;
    const char* before_or_after;
    // In the second case the last entry is dated 01/30/97 but stands after the February charge.
    // The search must therefore not end at the first older date it meets going back.
    std::string history;
    bool charged;
  } cases[] = {
      {"posted earlier this month, a payment after it",
       2, "A",
       entry_bytes("01/02/97", "Lawn Care for January", 4500, 0, 4500) + entry_bytes("02/05/97", "Lawn Care for February", 4500, 0, 9000) +
           entry_bytes("02/07/97", "Payment", 0, 4500, 4500),
       false},
      {"typed after it with last month's date",
       2, "A",
       entry_bytes("02/05/97", "Lawn Care for February", 4500, 0, 4500) + entry_bytes("01/30/97", "Payment", 0, 4500, 0), false},
      {"the same text posted in another month (billing changed to before the service)",
       12, "B", entry_bytes("01/03/97", "Lawn Care for January", 4500, 0, 4500), true},
      {"this month, another text beginning with the service", 2, "A",
       entry_bytes("02/05/97", "Lawn Care extra visit", 1500, 0, 1500), true},
      {"last month's charge only", 2, "A", entry_bytes("01/02/97", "Lawn Care for January", 4500, 0, 4500), true},
      {"a history with a torn tail", 2, "A", entry_bytes("02/05/97", "Lawn Care for February", 4500, 0, 4500) + "torn",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    billing::ConfigRecord config = sample_config();
    dos::set_slot(config.before_or_after, c.before_or_after);
    Office o(config);
    open_office(o, 1997, c.month, 20);
    write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice Archer", "Y", 4500)}));
    write_file(o.data("97000000.HIS"), c.history);
    // Some of these histories hold a monthly charge, and without a counter the run would be
    // refused as that of an office that has lost it.
    counter_at(o, 10000);
    all_customers_keys(o);
    run_bills(o);
    EXPECT_EQ(read_file(o.data("000000.CUR")).size(), c.charged ? billing::kLedgerEntrySize : 0u);
  }
}

// The charge stands at entry 301 of 551, with 250 extras after it, so looking at the end of the
// file alone would miss it and charge February again.
TEST(Bills, AChargeThisMonthIsFoundBehindAYearOfEntries) {
  // Nearly four blocks of this month's entries stand after the charge: the scan goes back past them.
  Office o;
  open_office(o, 1997, 2, 20);
  write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice Archer", "Y", 4500)}));
  std::string history;
  // The balances run on as in a real ledger: 30000 after these 300, 34500 with the charge, and
  // 34500 + 250 * 100 = 59500 at the end.
  for (int i = 0; i < 300; ++i) history += entry_bytes("01/15/97", "Extra", 100, 0, 100 * (i + 1));
  history += entry_bytes("02/05/97", "Lawn Care for February", 4500, 0, 34500);
  for (int i = 0; i < 250; ++i) history += entry_bytes("02/06/97", "Extra", 100, 0, 34500 + 100 * (i + 1));
  write_file(o.data("97000000.HIS"), history);
  counter_at(o, 10000);
  all_customers_keys(o);
  std::string bill = run_bills(o);
  EXPECT_EQ(read_file(o.data("000000.CUR")), "");
  // The 595.00 is the balance of the last entry. Finding the charge further back must not make the
  // run take the balance from there.
  EXPECT_NE(bill.find("  $595.00   \r\n"), std::string::npos);  // the history's last balance
}

// Ten stray bytes follow one whole entry. The charge has to be written over them at byte 62;
// placed after them, it would be out of step with the entries and could not be read back.
TEST(Bills, APostedChargeGoesAfterTheLastWholeEntry) {
  Office o;
  open_office(o);
  write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice Archer", "Y", 2500)}));
  std::string payment = entry_bytes("03/01/95", "Payment", 0, 1000, -1000);
  write_file(o.data("000000.CUR"), payment + std::string(10, '\x55'));
  all_customers_keys(o);
  std::string bill = run_bills(o);
  EXPECT_NE(bill.find("   $10.00 CR\r\n"), std::string::npos);
  // -1000 from the payment and the charge of 2500 give 1500, and the file holds two whole entries
  // with no trace of the stray bytes.
  EXPECT_EQ(read_file(o.data("000000.CUR")),
            payment + entry_bytes("03/14/95", padded("Lawn Care for March", 35), 2500, 0, 1500));
}

TEST(Bills, LedgersSpelledInSmallLettersAreTheCustomersOwn) {
  // Restored from a backup made elsewhere, the names may be in small letters:
  // the run reads and charges those, and makes no second ledger beside them.
  Office o;
  open_office(o);
  write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice Archer", "Y", 2500)}));
  // This history holds a monthly charge, so the counter set further down is needed for the run to
  // start at all.
  write_file(o.data("95000000.his"), entry_bytes("02/15/95", "Lawn Care for February", 2500, 0, 4000));
  std::string payment = entry_bytes("03/01/95", "Payment", 0, 1000, 3000);
  write_file(o.data("000000.cur"), payment);
  counter_at(o, 10000);
  all_customers_keys(o);
  std::string bill = run_bills(o);
  EXPECT_NE(bill.find("Previous Balance"), std::string::npos);
  EXPECT_NE(bill.find("Payment"), std::string::npos);
  // The history ends at 4000, the payment brings it to 3000 and the charge to 5500. The entry goes
  // into the file with the small letters; a second ledger beside it would split the account in
  // two.
  EXPECT_EQ(read_file(o.data("000000.cur")),
            payment + entry_bytes("03/14/95", padded("Lawn Care for March", 35), 2500, 0, 5500));
  EXPECT_FALSE(file_exists(o.data("000000.CUR")));
}

// Two charges of 2000000000 cents add up to 4000000000, more than 32 bits with a sign can hold,
// and the stored balance has wrapped to -294967296. The bill reckons the sum itself and prints
// 40000000.00, but the charge cannot be stored with a true balance, so the run stops without
// posting it.
TEST(Bills, BalancesPastThirtyTwoBitsPrintWholeAndAreNotStoredWrapped) {
  Office o;
  open_office(o);
  write_file(o.data("CUSTOMER.DAT"), customer_file({who("Big Spender", "Y", 2500)}));
  std::string ledger = entry_bytes("03/01/95", "Fountain", 2000000000, 0, 2000000000) +
                       entry_bytes("03/02/95", "Second fountain", 2000000000, 0, -294967296);
  write_file(o.data("000000.CUR"), ledger);
  o.terminal.keep_snapshots = true;
  // The x dismisses the notice of the stop, which comes in place of the closing message.
  o.terminal.keys({kEsc, kEsc, kEsc, 'x'});
  std::string bill = run_bills(o);
  EXPECT_NE(bill.find("$20000000.00   " + std::string(12, ' ') + "$40000000.00   \r\n"), std::string::npos);
  EXPECT_TRUE(was_said(o.terminal, "The bills stopped at customer 0: the balance after the monthly charge is too large"));
  EXPECT_FALSE(was_said(o.terminal, "Month End program"));
  EXPECT_EQ(read_file(o.data("000000.CUR")), ledger);
}

// A bill of n ledger entries for a customer without comments, history or
// charge: the first page holds the column heading at count 29.
std::string bill_with_entries(int n, bool sales_message) {
  Office o;
  open_office(o);
  // Inactive and without a monthly charge, so that no line is added to the n entries. The bill is
  // printed because the customer owes money, which takes an n of at least 1.
  write_file(o.data("CUSTOMER.DAT"), customer_file({who("Long Ledger", "N", 0)}));
  std::string ledger;
  for (int i = 0; i < n; ++i) ledger += entry_bytes("03/01/95", "Extra " + std::to_string(i + 1), 100, 0, 100 * (i + 1));
  write_file(o.data("000000.CUR"), ledger);
  if (sales_message) {
    o.terminal.key(kEnter);
    o.terminal.type("Spring special");
    o.terminal.key(kEsc);
  } else {
    o.terminal.key(kEsc);
  }
  // These Escs answer the questions after the sales message; the message itself was left with its
  // own Esc in either branch.
  o.terminal.keys({kEsc, kEsc, kEsc});
  return run_bills(o);
}

// The column heading stands at count 29. 23 entries and the closing line reach 53 and stay on the
// page; 24 reach 54 and break it.
TEST(Bills, PagesBreakPast53OnTheFirstPageAndPast57Later) {
  // The end of a page when there is no sales message: its four lines are printed blank, then the
  // form feed.
  std::string foot = "     \n\r     \n\r     \n\r     \n\f";
  // 23 entries and the closing line fill the first page to 53: one page.
  std::string one = bill_with_entries(23, false);
  // Here \f alone is counted, which gives pages; \r\f would give bills.
  EXPECT_EQ(count(one, "\f"), 1u);
  EXPECT_EQ(one.substr(one.size() - 2), "\r\f");
  // With 24 the closing line's own count breaks the page: the last page is
  // the continuation heading alone.
  std::string two = bill_with_entries(24, false);
  EXPECT_EQ(count(two, "\f"), 2u);
  std::string page2 = "\n         The total payment of    $24.00    is DUE on April 15, 1995\r\n\n\r\n\r\n\r" + foot +
                      "\n\r\n\r\n\r" + std::string(31, ' ') + "Greenway Lawn Care\r\n" + std::string(34, ' ') +
                      "12 Elm Street\r\n" + std::string(28, ' ') + "Springfield, Ohio  45501\r\n\n\n" +
                      "DATE: 03/14/95        TO: Long Ledger         CUSTOMER NUMBER:    0\r\n\n" +
                      "PAGE NO: 2                        INVOICE:  10001\r\n" +
                      "\nDATE     " + padded("DESCRIPTION", 38) + " CHARGES    CREDITS  BALANCE DUE\r\n\r\f";
  // The piece compared begins with the closing line, still at the foot of the first page, and runs
  // through the break to the end of the bill. It shows that nothing but the heading follows on
  // page 2.
  EXPECT_EQ(two.substr(two.size() - page2.size()), page2);
  // The second page takes 45 lines: 25 + 45 fill two pages.
  EXPECT_EQ(count(bill_with_entries(68, false), "\f"), 2u);
  // The line that breaks a page is still printed on it, so the first page takes 25 lines and the
  // second 45. 68 entries and the closing line make 69 and fit; 69 entries make 70, which fills
  // the second page and opens a third.
  EXPECT_EQ(count(bill_with_entries(69, false), "\f"), 3u);
}

// The message belongs at a fixed height, so a short page is filled with blank lines down to it,
// while a page already beyond that line gets it without filling.
TEST(Bills, TheSalesMessageEndsEveryPage) {
  std::string message = "     Spring special\n\r     \n\r     \n\r     ";
  std::string short_bill = bill_with_entries(2, true);
  // Filled down to line 55 first.
  std::size_t closing = short_bill.find("paid in full") == std::string::npos ? short_bill.find("is DUE on")
                                                                           : short_bill.find("paid in full");
  std::string after = short_bill.substr(short_bill.find("\r\n", closing) + 2);
  std::string fill;
  // The count stands at 32 after the heading at 29, two entries and the closing line, so 23 blank
  // lines bring it to 55.
  for (int line = 29 + 2 + 1; line < 55; ++line) fill += "\n\r";
  EXPECT_EQ(after, fill + message + "\n\r\r\f");
  // A page that is already past 55 gets the message at once: the closing
  // line is the 42nd of the second page, at count 56.
  std::string long_bill = bill_with_entries(67, true);
  // The message is followed by \n\f at a page break and by \n\r\r\f at the end of the bill, which
  // is how this count finds the break alone.
  EXPECT_EQ(count(long_bill, message + "\n\f"), 1u);  // the page break
  std::string tail = "\r\n" + message + "\n\r\r\f";
  EXPECT_EQ(long_bill.substr(long_bill.size() - tail.size()), tail);
}

TEST(Bills, BypassPrintsNothing) {
  Office o;
  open_office(o);
  write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice", "Y", 2500)}));
  // One step up from the choice the panel opens on is the bypass. It ends the run without a
  // question about the paper, hence no further keys.
  o.terminal.keys({kEsc, screen::kUp, kEnter});
  EXPECT_EQ(run_bills(o), "");
  EXPECT_FALSE(file_exists(o.file("LPT1")));
  EXPECT_FALSE(file_exists(o.data("000000.CUR")));
}

// Runs a bill run over three customers on a platform that fails one file;
// what it printed.
struct FailedRun {
  // What the failure tests look at after a run: the printed bytes, whether the notice named
  // customer 1, and whether the closing message was shown, which must not follow a run that
  // stopped.
  std::string printed;
  bool told = false, closing_shown = false;
};

// Starts an app of its own on the failing platform and writes three customers and the counter
// before spoil is called, so that a fault strikes during the run and not while the office is set
// up. The keys expect a stop: three answers, and x for the notice.
FailedRun run_failing(Office& o, FaultPlatform& platform, const std::function<void()>& spoil) {
  billing::App app(platform, o.kit, o.folder.path());
  o.platform.set_date(1995, 3, 14);
  EXPECT_EQ(billing::start_billing(app), -1);
  write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice", "Y", 2500),
                                                    who("Bob", "Y", 2500),
                                                    who("Carl", "Y", 2500)}));
  counter_at(o, 10000);
  spoil();
  o.terminal.keep_snapshots = true;
  o.terminal.keys({kEsc, kEsc, kEsc, 'x'});
  EXPECT_EQ(billing::print_bills(app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_FALSE(app.printer.run_open);
  // A run that breaks off has to close the customer file and the printer just as a full one does.
  EXPECT_FALSE(testing_support::held_open(app.office.paths().customer_file()));
  FailedRun r;
  r.printed = app.printer.last_capture.empty() ? "" : read_file(app.printer.last_capture);
  // Looks for customer 1, where most of the faults are placed. A test whose run stops at another
  // customer has to look for its own text.
  r.told = was_said(o.terminal, "The bills stopped at customer 1");
  r.closing_shown = was_said(o.terminal, "Month End program");
  return r;
}

// Each fault strikes at Bob, customer 1. Alice's bill must be whole and her charge posted, the
// notice must name Bob and the reason, and Carl must not be reached.
TEST(Bills, ARunThatCannotGoOnSaysWhereAndWhy) {
  struct Case {
    const char* what;
    std::function<void(Office&, FaultPlatform&)> spoil;
    const char* why;
  } cases[] = {
      {"unreadable record",
       [](Office& o, FaultPlatform&) {
         std::string bytes = read_file(o.data("CUSTOMER.DAT"));
         // Customer records are 512 bytes long, so 512 is where customer 1 begins and 434 the
         // place of the mark within the record.
         bytes[512 + 434] = 0;  // customer 1 loses its record mark
         write_file(o.data("CUSTOMER.DAT"), bytes);
       },
       "record could not be read (customer 1 lacks its record mark)."},
      {"ledger cannot be opened",
       [](Office& o, FaultPlatform&) { std::filesystem::create_directory(o.data("000001.CUR")); },
       "000001.CUR could not be opened (Is a directory)."},
      {"ledger cannot be read",
       [](Office& o, FaultPlatform& p) {
         write_file(o.data("000001.CUR"), entry_bytes("03/01/95", "Payment", 0, 500, -500));
         p.files = {.picks = FaultPlatform::ending_with("000001.CUR"), .reads_after = 0};
       },
       "000001.CUR could not be read (Input/output error)."},
      {"charge cannot be written",
       [](Office&, FaultPlatform& p) {
         // The ledger can be opened and read, but the first write fails. The bill must then say
         // nothing of a charge that is not on file, as the notice promises.
         p.files = {.picks = FaultPlatform::ending_with("000001.CUR"), .writes_after = 0};
       },
       "could not be written to 000001.CUR (Input/output error). It was not printed."},
  };
  for (const Case& c : cases) {
    Office o;
    FaultPlatform platform(o.platform);
    FailedRun r = run_failing(o, platform, [&] { c.spoil(o, platform); });
    EXPECT_TRUE(r.told) << c.what;
    EXPECT_TRUE(was_said(o.terminal, c.why)) << c.what;
    EXPECT_FALSE(r.closing_shown) << c.what;
    EXPECT_EQ(count(r.printed, "TO: Alice "), 1u) << c.what;
    EXPECT_EQ(count(r.printed, "\r\f"), 1u) << c.what;  // Bob's bill has no end
    EXPECT_EQ(r.printed.find("TO: Carl "), std::string::npos) << c.what;
    EXPECT_FALSE(file_exists(o.data("000002.CUR"))) << c.what;
    // Alice's charge, one entry of 62 bytes, stays posted: what was finished before the stop is
    // not undone.
    EXPECT_EQ(read_file(o.data("000000.CUR")).size(), 62u) << c.what;
  }
}

// The month's charge is already in the ledger, but the read fails. Taking a failed read for an
// empty ledger would charge the customer a second time.
TEST(Bills, ALedgerThatCannotBeReadIsNotChargedAgain) {
  Office o;
  FaultPlatform platform(o.platform);
  std::string charged = entry_bytes("03/02/95", padded("Lawn Care for March", 35), 2500, 0, 2500);
  run_failing(o, platform, [&] {
    write_file(o.data("000001.CUR"), charged);
    platform.files = {.picks = FaultPlatform::ending_with("000001.CUR"), .reads_after = 0};
  });
  EXPECT_EQ(read_file(o.data("000001.CUR")), charged);
}

// The number is stored before its bill is begun. If that fails, the run stops at the first
// customer with nothing printed and no ledger made, so no bill can carry a number that the counter
// does not know of.
TEST(Bills, AnInvoiceNumberThatCannotBeStoredStopsBeforeTheBill) {
  Office o;
  FaultPlatform platform(o.platform);
  FailedRun r = run_failing(o, platform, [&] {
    write_file(o.data(kCounter), std::string(" 000010001\0\0", 12));
    // The counter is written beside and renamed.
    platform.files = {.picks = FaultPlatform::ending_with(kCounter + ".new"), .writes_after = 0};
  });
  EXPECT_TRUE(was_said(o.terminal, "The bills stopped at customer 0"));
  EXPECT_TRUE(was_said(o.terminal, "invoice number could not be stored"));
  EXPECT_FALSE(r.closing_shown);
  EXPECT_EQ(r.printed, "");
  EXPECT_FALSE(file_exists(o.data("000000.CUR")));
}

// A FIFO that nobody reads stands for a printer that is not there. The run has to find this out
// before the first charge and the first number, so that it can simply be started again.
TEST(Bills, APrinterThatCannotBeReachedStopsTheRunBeforeAnyPosting) {
  Office o;
  open_office(o);
  write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice", "Y", 2500)}));
  ::mkfifo(o.file("LPT1").c_str(), 0600);
  o.terminal.keep_snapshots = true;
  // Two notices are to be dismissed here: one from the printer, one saying that no bills were
  // printed.
  o.terminal.keys({kEsc, kEsc, kEsc, 'x', 'x'});
  EXPECT_EQ(run_bills(o), "");
  EXPECT_TRUE(was_said(o.terminal, "The printer LPT1 could not be reached."));
  EXPECT_TRUE(was_said(o.terminal, "No bills were printed."));
  EXPECT_FALSE(was_said(o.terminal, "Month End program"));
  EXPECT_FALSE(file_exists(o.data("000000.CUR")));
  EXPECT_FALSE(file_exists(o.data(kCounter)));
}

// The script takes 5000 bytes and ends, after which writes to it fail. 200 bills are far more than
// it takes, so the failure falls within the run. Which customer it hits depends on how much the
// pipe still held, so the notice is checked without a number.
TEST(Bills, APrinterThatFailsPartWayStopsAtThatCustomer) {
  // Without this, the first write to the ended script would stop the test program itself.
  std::signal(SIGPIPE, SIG_IGN);
  Office o;
  open_office(o);
  std::vector<Customer> many;
  for (int i = 0; i < 200; ++i) many.push_back(who("Customer " + std::to_string(i), "Y", 2500));
  write_file(o.data("CUSTOMER.DAT"), customer_file(many));
  write_file(o.file("LPT1"), "#!/bin/sh\nhead -c 5000 >/dev/null\n");
  ::chmod(o.file("LPT1").c_str(), 0755);
  o.terminal.keep_snapshots = true;
  o.terminal.keys({kEsc, kEsc, kEsc, 'x', 'x'});
  run_bills(o);
  EXPECT_TRUE(was_said(o.terminal, "The printer LPT1 could not be written."));
  EXPECT_TRUE(was_said(o.terminal, "The bills stopped at customer"));
  EXPECT_FALSE(was_said(o.terminal, "Month End program"));
  // The last customer has no ledger, which shows that the run did not go on charging people whose
  // bills could not be printed.
  EXPECT_FALSE(file_exists(o.data("000199.CUR")));
}

// A printer can be connected and still take nothing. The run must not wait for good: it ends when
// the time is up or when Esc is pressed during the wait, and both are told as a stop at a
// customer.
TEST(Bills, APrinterThatStopsTakingBytesStopsTheRunAtThatCustomer) {
  struct Case {
    // The limit is set to 500 milliseconds for the first case, and the notice words that as 1
    // second.
    const char* what;
    bool esc;
    const char* why;
  } cases[] = {
      {"its time runs out", false, "the printer LPT1 took nothing for 1 second."},
      {"Esc", true, "printing to LPT1 was stopped with Esc."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Office o;
    open_office(o);
    // Enough bills to fill the FIFO, since writes succeed until its buffer has no room left.
    std::vector<Customer> many;
    for (int i = 0; i < 200; ++i) many.push_back(who("Customer " + std::to_string(i), "Y", 2500));
    write_file(o.data("CUSTOMER.DAT"), customer_file(many));
    // A FIFO that someone holds open and never reads.
    ::mkfifo(o.file("LPT1").c_str(), 0600);
    // Having a reader lets the printer open the FIFO. The descriptor is not read, so the bytes
    // pile up until the pipe is full.
    int reader = ::open(o.file("LPT1").c_str(), O_RDONLY | O_NONBLOCK);
    if (c.esc)
      o.terminal.key_while_busy(kEsc);
    else
      o.app->printer.port_timeout = std::chrono::milliseconds(500);
    o.terminal.keep_snapshots = true;
    o.terminal.keys({kEsc, kEsc, kEsc, 'x', 'x'});
    run_bills(o);
    ::close(reader);
    EXPECT_TRUE(was_said(o.terminal, "The bills stopped at customer"));
    EXPECT_TRUE(was_said(o.terminal, c.why));
    EXPECT_FALSE(was_said(o.terminal, "Month End program"));
    EXPECT_FALSE(file_exists(o.data("000199.CUR")));
    // The numbers not used go back: the counter stands at the last bill begun.
    long begun = 0;
    for (int i = 0; i < 200; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%06d.CUR", i);
      // A bill that was begun has left a ledger, so the files present count the bills begun;
      // file_exists adds 0 or 1.
      begun += file_exists(o.data(name));
    }
    EXPECT_GT(begun, 0);
    // The office is new and its first number is 10001, so after n bills begun the counter must
    // read 10000 + n. The rest of the block set aside for the 200 customers has been given back,
    // also in a run that broke off.
    EXPECT_EQ(stored_counter(o), 10000 + begun);
  }
}

// A directory under the file's name makes the open fail. The third key dismisses the notice, which
// comes before the paper is aligned, and the printer is not touched.
TEST(Bills, ACustomerFileThatCannotBeOpenedIsTold) {
  Office o;
  open_office(o);
  std::filesystem::remove(o.data("CUSTOMER.DAT"));
  std::filesystem::create_directory(o.data("CUSTOMER.DAT"));
  o.terminal.keep_snapshots = true;
  o.terminal.keys({kEsc, kEsc, 'x'});
  EXPECT_EQ(run_bills(o), "");
  EXPECT_TRUE(was_said(o.terminal, "The customer file could not be opened."));
  EXPECT_FALSE(file_exists(o.file("LPT1")));
}

}  // namespace
