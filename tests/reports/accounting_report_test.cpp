/*
 * Runs the accounting report against a made-up office and compares the bytes it prints with pages
 * built here by hand. The helpers assemble a page from its top, its entry lines, the padding and
 * the foot, in the order the report prints them. Each test writes customers and history files,
 * queues the keys the report will read, calls the handler and then compares the captured print.
 * Keys must be queued before the call, and a count of zero keys left afterwards shows that the
 * report asked for exactly those. The last test goes through the main menu instead of calling the
 * handler itself.
 */
#include <gtest/gtest.h>

#include "frame/app.h"
#include "report_office.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "session/menus.h"
#include "support/open_files.h"

using namespace report_testing;
using testing_support::Office;
using testing_support::write_file;
using screen::kDown;
using screen::kEnter;
using screen::kEsc;

namespace {

// Fills up with blanks on the right only; a text already at or over the width comes back whole, so
// a caller that expects a cut must pass the text already cut.
std::string padded(std::string s, std::size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The blank after \x0e is printed, and it also ends the hex escape: without it the letters ACC
// would be read as further hex digits.
const std::string kTitle = "  \x0e ACCOUNT RECORDS FOR:     06/20/95\r\n";
// The line ends differ on purpose, \n\r before the rule and \r\n after it. The tests compare
// bytes, so the order of the two characters matters here and in the other constants.
const std::string kDivider =
    "\n\r<=============================================================================>\r\n";
const std::string kColumns = "\n" + padded("DATE", 9) + padded("DESCRIPTION", 37) + padded("CHARGES", 12) +
                             padded("CREDITS", 11) + "BALANCE DUE\r\n";
// Stands where the entries would be. These lines do not enter the line count: a section without
// history is still padded from 18, the count after the column heading.
const std::string kNoHistory = "\n\r\n \x0e There are no history account\n\r \x0e files for this customer.\n\r";

Customer plain(const std::string& name, const std::string& street1) {
  Customer c;
  c.name = name;
  c.sort_name = name;
  c.street1 = street1;
  c.city = "Troy";
  c.zip = "45373";
  return c;
}

// The first page's top for a customer with neither a second street nor a
// country: the count is 13 after the address, so two lines pad it to 15.
std::string first_top(const std::string& name, const std::string& street1, const char* number) {
  // The number is passed already right-aligned to four places, as in "   0", because it is joined
  // on as it stands.
  return std::string(kSampleHeading) + times("\n\r", 3) + kTitle + "  " + name + "\r\n  " + street1 +
         "\r\n  Troy Ohio  45373       CUSTOMER NUMBER: " + number + "\r\n" + times("\n\r", 2) + kDivider +
         kColumns;
}

// The three amounts are passed ready-made, each 12 characters wide: "   $25.00   " is three
// blanks, six characters and three blanks. The description field is 35 wide, so a text cut to 33
// still leaves two blanks before the charges.
std::string line(const std::string& date, const std::string& description, const std::string& charges,
                 const std::string& credits, const std::string& balance) {
  return padded(date, 9) + padded(description, 35) + charges + credits + balance + "\r\n";
}

// A zero amount prints as this, not as $0.00; it is as wide as a printed amount, so the columns
// after it stay in place.
const std::string kBlank = "            ";

// Prints all customers (row 3) and answers the paper prompt with Esc. Besides returning the print,
// it checks that the report closed its printer run and the customer file, also when the report
// stopped early.
std::string run_all(Office& o) {
  choose_row(o, 3);
  o.terminal.key(kEsc);
  EXPECT_EQ(billing::accounting_report(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_FALSE(o.app->printer.run_open);
  EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));
  return printed(o);
}

TEST(AccountingReport, ASectionForEveryCustomerWithOrWithoutHistory) {
  Office o;
  start_office(o);
  write_customers(o, {plain("Ann Ash", "1 Elm Row"), plain("Ben Birch", "2 Elm Row"), plain("Cy Cedar", "3 Elm Row")});
  write_file(o.data(history_file(0)), padded_entry_bytes("05/01/95", "Service for May", 2500, 0, 2500) +
                                          padded_entry_bytes("05/12/95", "Payment - thank you", 0, 2500, 0));
  write_file(o.data(history_file(2)), padded_entry_bytes("05/01/95", "Service for May", 3000, 0, 3000));
  // Last year's file is not this report's.
  write_file(o.data(history_file(1, "94")), padded_entry_bytes("05/01/94", "Service", 3000, 0, 3000));
  // The foot follows padding that brings the count to 58. Ann's page stands at 18 after the
  // columns and at 20 after two entries, so 38 blank lines come first; Cy's single entry leaves
  // 39. The page number starts again at 1 for each customer.
  const std::string foot = "    PAGE 1\n\r\f";
  EXPECT_EQ(run_all(o),
            first_top("Ann Ash", "1 Elm Row", "   0") +
                line("05/01/95", "Service for May", "   $25.00   ", kBlank, "   $25.00   ") +
                line("05/12/95", "Payment - thank you", kBlank, "   $25.00   ", kBlank) + times("\n\r", 58 - 20) +
                foot + first_top("Ben Birch", "2 Elm Row", "   1") + kNoHistory + times("\n\r", 58 - 18) + foot +
                first_top("Cy Cedar", "3 Elm Row", "   2") +
                line("05/01/95", "Service for May", "   $30.00   ", kBlank, "   $30.00   ") +
                times("\n\r", 58 - 19) + foot);
}

TEST(AccountingReport, AHundredEntriesBreakThePageWithoutColumnHeading) {
  Office o;
  start_office(o);
  Customer c = plain("Ann Ash", "1 Elm Row");
  c.street2 = "Flat 2";
  c.country = "Canada";
  write_customers(o, {c});
  std::string history;
  // Amounts are in cents, so entry i is stored with a balance of 100 * i and prints as i dollars.
  for (int i = 1; i <= 100; ++i) history += padded_entry_bytes("05/01/95", "Work " + std::to_string(i), 100, 0, 100 * i);
  write_file(o.data(history_file(0)), history);
  std::string out = run_all(o);

  // The first page: the address takes the count to 15, the columns to 18,
  // and entries run while the count is 53 or less: 36 of them.
  const std::string top = std::string(kSampleHeading) + times("\n\r", 3) + kTitle +
                          "  Ann Ash\r\n  1 Elm Row\r\n  Flat 2\r\n"
                          "  Troy Ohio  45373       CUSTOMER NUMBER:    0\r\n  Canada\r" +
                          kDivider + kColumns;
  ASSERT_EQ(out.substr(0, top.size()), top);
  // A continuation page: one blank before CUSTOMER, the country without a
  // line end, padding to 19, the divider and no column heading.
  auto continuation = [](int page) {
    // The page passed in is the one being closed, not the one begun. Its foot has no padding and
    // no indent before PAGE, unlike the foot that ends a section.
    return "\n\nPAGE " + std::to_string(page) + "\n\r\f" + kSampleHeading + times("\n\r", 3) + kTitle +
           "  Ann Ash\r\n  1 Elm Row\r\n  Flat 2\r\n"
           "  Troy Ohio  45373 CUSTOMER NUMBER:    0\r\n  Canada" +
           times("\n\r", 3) + kDivider;
  };
  auto entries = [](int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) {
      std::string balance = "$" + std::to_string(i) + ".00   ";
      // Fills the balance on the left to 12 characters: "$7.00   " has 8 and gets four blanks,
      // "$100.00   " has 10 and gets two.
      balance.insert(0, 12 - balance.size(), ' ');
      s += line("05/01/95", "Work " + std::to_string(i), "    $1.00   ", kBlank, balance);
    }
    return s;
  };
  // Continuation pages take 34 entries (count 20 to 53); the last page has
  // 30, leaving the count at 50 for the foot's padding to 58.
  EXPECT_EQ(out, top + entries(1, 36) + continuation(1) + entries(37, 70) + continuation(2) + entries(71, 100) +
                     times("\n\r", 8) + "    PAGE 3\n\r\f");
}

// The stored balances cannot follow from the amounts (a charge of 100 with a balance of -1500,
// then a credit of 250 with 123456), so a report that added them up itself would fail. A negative
// balance prints without a sign and with CR behind it.
TEST(AccountingReport, EntriesPrintTheirStoredBalanceAndADescriptionCutTo33) {
  Office o;
  start_office(o);
  write_customers(o, {plain("Ann Ash", "1 Elm Row")});
  write_file(o.data(history_file(0)),
             padded_entry_bytes("05/01/95", "Fertilizer and weed control, large", 100, 0, -1500) +
                 padded_entry_bytes("05/02/95", "Payment", 0, 250, 123456) +
                 std::string(10, 'x'));  // a torn last entry is no entry
  std::string out = run_all(o);
  // The \n\r at the end is the first padding line. It must follow the second entry directly, which
  // shows that the ten torn bytes gave no line of their own.
  EXPECT_NE(out.find(kColumns + line("05/01/95", "Fertilizer and weed control, larg", "    $1.00   ", kBlank,
                                     "   $15.00 CR") +
                     line("05/02/95", "Payment", kBlank, "    $2.50   ", " $1234.56   ") + "\n\r"),
            std::string::npos)
      << visible(out);
  EXPECT_EQ(out.find("xxxx"), std::string::npos);
}

// Row 5 prints the one customer typed in, row 4 that customer and the ones after it up to the end
// of the file. Number 0 has its own case because it is a real customer, not an empty answer.
TEST(AccountingReport, OneCustomerOrAllFromAGivenNumber) {
  struct Case {
    int row;
    const char* number;  // typed into the lookup
    std::vector<std::string> sections;
  } cases[] = {
      {5, "6", {"CUSTOMER NUMBER:    6"}},
      {5, "0", {"CUSTOMER NUMBER:    0"}},
      {4, "5", {"CUSTOMER NUMBER:    5", "CUSTOMER NUMBER:    6", "CUSTOMER NUMBER:    7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Office o;
    std::vector<Customer> customers;
    for (int i = 0; i < 8; ++i) customers.push_back(plain("Customer " + std::to_string(i), "1 Elm Row"));
    write_customers(o, customers);
    start_office(o);
    choose_row(o, c.row);
    o.terminal.type(c.number);
    o.terminal.keys({kEsc, kEsc});  // the lookup form, then the paper prompt
    EXPECT_EQ(billing::accounting_report(*o.app), 0);
    EXPECT_EQ(o.terminal.keys_left(), 0u);
    std::string out = printed(o);
    std::vector<std::string> found;
    // None of these customers has a history, so each fills one page and its number appears once.
    // The 21 characters are the 16 of the label and five for the blank and the number.
    for (std::size_t at = out.find("CUSTOMER NUMBER:"); at != std::string::npos;
         at = out.find("CUSTOMER NUMBER:", at + 1))
      found.push_back(out.substr(at, 21));
    EXPECT_EQ(found, c.sections);
  }
}

TEST(AccountingReport, QuittingTheLookupPrintsNothing) {
  Office o;
  write_customers(o, {plain("Ann Ash", "1 Elm Row")});
  start_office(o);
  choose_row(o, 5);
  // Down twice to the quit field, Y, Enter leaves the form on its last field.
  o.terminal.keys({kDown, kDown, 'Y', kEnter});
  EXPECT_EQ(billing::accounting_report(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);  // no paper prompt
  EXPECT_TRUE(printed_runs(o).empty());
  EXPECT_FALSE(o.app->printer.run_open);
}

TEST(AccountingReport, BypassPrintsNothing) {
  Office o;
  start_office(o);
  write_customers(o, {plain("Ann Ash", "1 Elm Row")});
  choose_row(o, 6);
  EXPECT_EQ(billing::accounting_report(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);  // no paper prompt
  EXPECT_TRUE(printed_runs(o).empty());
}

// The report stops at customer 1 instead of skipping it: Cy Cedar, whose record is whole, is not
// printed, while Ann's page is still finished with its foot. The handler returns 0 all the same.
TEST(AccountingReport, AnUnreadableCustomerEndsTheReport) {
  Office o;
  start_office(o);
  write_customers(o, {plain("Ann Ash", "1 Elm Row"), plain("Ben Birch", "2 Elm Row"), plain("Cy Cedar", "3 Elm Row")});
  std::string file = testing_support::read_file(o.data("CUSTOMER.DAT"));
  // Customer records are 512 bytes long and customer 0 comes first, so this is byte 434 of
  // customer 1.
  file[512 + 434] = 0;  // customer 1 loses its mark
  write_file(o.data("CUSTOMER.DAT"), file);
  std::string out = run_all(o);
  EXPECT_EQ(out, first_top("Ann Ash", "1 Elm Row", "   0") + kNoHistory + times("\n\r", 40) + "    PAGE 1\n\r\f");
}

// Both menu entries reach the one handler: the prints are the same.
TEST(AccountingReport, PrintMenuAndMonthEndMenuPrintTheSame) {
  std::vector<std::string> prints;
  // The number is also how many times Down is pressed in the main menu to reach the submenu: 2 for
  // the print menu, 3 for the month-end menu.
  for (int submenu : {2, 3}) {
    Office o;
    lay_down_sample_office(o);
    for (int i = 0; i < submenu; ++i) o.terminal.key(kDown);
    o.terminal.key(kEnter);
    // " Accounting report " is the fourth entry of the print menu,
    // " Print history accounts " the second of the month-end menu.
    for (int i = 0; i < (submenu == 2 ? 3 : 1); ++i) o.terminal.key(kDown);
    o.terminal.key(kEnter);
    choose_row(o, 3);
    // The first Esc answers the paper prompt, as in run_all; the other keys lead back out of the
    // menus so that run_main_menu returns.
    o.terminal.keys({kEsc, kEsc, kEsc, kEnter});
    billing::run_main_menu(*o.app);
    EXPECT_EQ(o.terminal.keys_left(), 0u);
    prints.push_back(printed(o));
  }
  // Two empty prints would also be equal, so a customer's name is looked for first.
  EXPECT_NE(prints[0].find("Bartholomew Fitzgerald-Worthington III"), std::string::npos);
  EXPECT_EQ(prints[0], prints[1]);
}

}  // namespace
