/*
 * Checks the maintainer report, which writes a row per selected customer to insort.dat, sorts the
 * rows into outsort.dat and prints them from there in groups. Each group has a heading, its rows
 * and a total on pages of its own, and a closing page sums up all groups. The helpers build these
 * parts from amounts already formatted, and each test joins them into the expected output. Charges
 * and balances are in cents. The tests cover the choice of customers, the past-due rule, the
 * grouping, the totals and work files that fail.
 */
#include <gtest/gtest.h>

#include "dos/text_slot.h"
#include "frame/app.h"
#include "report_office.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "support/cp437_text.h"
#include "support/fault_platform.h"
#include "support/open_files.h"

using namespace report_testing;
using testing_support::cp437;
using testing_support::FaultPlatform;
using testing_support::Office;
using testing_support::write_file;

namespace {

// The title follows a line break here, while on the closing page it comes straight after the
// heading, so the two texts cannot share one constant.
const std::string kTop = std::string(kSampleHeading) +
                         "\r\n  Maintainer Report for 06/20/95\r\n\n"
                         "Maintainer  Customer Number and Name                  Monthly Charge  Past Due  \r\n\n";

// Ends with a form feed, which puts the next group, or the closing page, on a new sheet.
std::string total_line(const std::string& billing, const std::string& past_due) {
  return "\n                                        Total Dollars   " + billing + past_due + "\f";
}

// The amounts keep their column width inside the sentences, so blanks stand between a figure and
// the word "dollars"; a zero leaves only blanks there.
std::string closing_page(const std::string& billing, const std::string& past_due) {
  return std::string(kSampleHeading) + "  Maintainer Report for 06/20/95\r\n\n" +
         "******************************************************\n\r"
         "This represents a total billing of " + billing + " dollars,\n\r"
         "and represents a total past due of " + past_due + " dollars.\n\r"
         "******************************************************\n\r\f";
}

// A zero amount fills its 12-character column with blanks.
const std::string kBlank = "            ";

// Never cuts: a name longer than its column moves the amounts to the right.
std::string padded(std::string s, std::size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

// A printed row: maintainer in 18, the number, the name in 30 (or longer),
// the two 12-character amount columns, the row's LF and the CR after it.
std::string row(const std::string& maintainer, const std::string& number, const std::string& name,
                const std::string& charge, const std::string& due) {
  // With names that fit, the row is 18 + 1 + 6 + 1 + 30 + 12 + 12 = 80 characters, and LF and CR
  // make it 82.
  return padded(maintainer, 18) + " " + number + " " + padded(name, 30) + charge + due + "\n\r";
}

// The Esc answers the paper prompt, the only question of a run that goes well. Tests in which a
// work file fails do not use this, as they get a notice instead.
std::string run(Office& o) {
  o.terminal.key(screen::kEsc);
  EXPECT_EQ(billing::maintainer_report(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));
  return printed(o);
}

// Leaves the active letter at the default of Customer, which the report takes as active; a test
// that needs an inactive customer sets it afterwards.
Customer active(const std::string& name, const std::string& maintainer, std::int32_t charge) {
  Customer c;
  c.name = name;
  c.sort_name = name;
  c.maintainer = maintainer;
  c.monthly_charge = charge;
  return c;
}

TEST(MaintainerReport, EachMaintainerOnPagesOfHisOwnInNumberOrder) {
  Office o;
  start_office(o);
  write_customers(o, {active("Ann Ash", "Zed Young", 1000), active("Ben Birch", "Abe Lyon", 2000),
                      active("Cy Cedar", "Zed Young", 3000), active("Di Dale", "Abe Lyon", 4000)});
  write_file(o.data(history_file(3)), padded_entry_bytes("05/01/95", "Service", 4000, 0, 4000));
  EXPECT_EQ(run(o),
            kTop +
                row("Abe Lyon", "000001", "Ben Birch", "   $20.00   ", kBlank) +
                row("Abe Lyon", "000003", "Di Dale", "   $40.00   ", "   $40.00   ") +
                total_line("   $60.00   ", "   $40.00   ") + kTop +
                row("Zed Young", "000000", "Ann Ash", "   $10.00   ", kBlank) +
                row("Zed Young", "000002", "Cy Cedar", "   $30.00   ", kBlank) +
                total_line("   $40.00   ", kBlank) + closing_page("  $100.00   ", "   $40.00   "));
  // The work files stay: rows in text mode, CR LF at each end.
  std::string sorted = testing_support::read_file(o.file("outsort.dat"));
  std::string first = row("Abe Lyon", "000001", "Ben Birch", "   $20.00   ", kBlank);
  // The same 80 characters as on paper, but the file ends a row with CR LF where the printer gets
  // LF CR; the cut at 80 drops the printer's pair.
  EXPECT_EQ(sorted.substr(0, 82), first.substr(0, 80) + "\r\n");
  // Sorting only moves rows, so both files have the same length.
  EXPECT_EQ(testing_support::read_file(o.file("insort.dat")).size(), sorted.size());
}

// The charge is 30.00 throughout. "A" shows the balance as it is; "B", in either case, takes the
// charge off first: 45.00 - 30.00 = 15.00, and a credit of 20.00 grows to 50.00. A credit in the
// history alone counts as nothing due, so the column stays blank.
TEST(MaintainerReport, PastDueAndTheMonthlyChargeBeforeOrAfter) {
  struct Case {
    const char* before_or_after;
    std::int32_t history, current;  // current 0: no current-month entry
    // Some cases point into kBlank, which outlives the table.
    const char* past_due;   // the column
    const char* total;      // the past-due total of the group
  } cases[] = {
      {"A", 4500, 0, "   $45.00   ", "   $45.00   "},
      {"B", 4500, 0, "   $15.00   ", "   $15.00   "},
      {"b", 4500, 0, "   $15.00   ", "   $15.00   "},
      // The current month's balance wins over the history's when it is not 0.
      {"A", 4500, 1000, "   $10.00   ", "   $10.00   "},
      // A credit shows with its mark and is not added; B still takes the charge off.
      {"A", 0, -2000, "   $20.00 CR", kBlank.c_str()},
      {"B", 0, -2000, "   $50.00 CR", kBlank.c_str()},
      // Nothing due: the charge is not taken off a zero.
      {"B", -500, 0, kBlank.c_str(), kBlank.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before_or_after) + " " + std::to_string(c.history) + " " + std::to_string(c.current));
    Office o;
    start_office(o);
    // Set after the office has started and before the report runs, on the settings the report
    // reads.
    dos::set_slot(o.app->config.record.before_or_after, c.before_or_after);
    write_customers(o, {active("Ann Ash", "Abe Lyon", 3000)});
    if (c.history) write_file(o.data(history_file(0)), padded_entry_bytes("05/01/95", "Service", 0, 0, c.history));
    if (c.current) write_file(o.data(current_file(0)), padded_entry_bytes("06/01/95", "Service", 0, 0, c.current));
    EXPECT_EQ(run(o), kTop + row("Abe Lyon", "000000", "Ann Ash", "   $30.00   ", c.past_due) + total_line("   $30.00   ", c.total) + closing_page("   $30.00   ", c.total));
  }
}

// Once the month has an entry its balance is the one, also when it is 0: a
// customer who paid the bill in full owes nothing, whatever the history says.
TEST(MaintainerReport, ACurrentMonthThatBalancesToZeroIsNothingPastDue) {
  for (const char* before_or_after : {"A", "B"}) {
    SCOPED_TRACE(before_or_after);
    Office o;
    start_office(o);
    dos::set_slot(o.app->config.record.before_or_after, before_or_after);
    write_customers(o, {active("Ann Ash", "Abe Lyon", 3000), active("Ben Birch", "Abe Lyon", 3000)});
    for (int n : {0, 1}) write_file(o.data(history_file(n)), padded_entry_bytes("05/01/95", "Service", 3000, 0, 3000));
    // The month opens with 30.00 and a payment of 30.00 brings it to 0. Falling back to the
    // history here would bill the customer again for what was paid.
    write_file(o.data(current_file(0)), ledger_bytes(3000, {{"06/05/95", "Payment - thank you", 0, 3000}}));
    // A current-month file cut short before its first entry holds none.
    write_file(o.data(current_file(1)), std::string(30, 'x'));
    // Customer 1 has no usable entry this month, so the history's 30.00 counts. "A" shows it
    // whole; "B" takes off the charge of 30.00 and nothing is left.
    const char* owed = *before_or_after == 'A' ? "   $30.00   " : kBlank.c_str();
    EXPECT_EQ(run(o), kTop + row("Abe Lyon", "000000", "Ann Ash", "   $30.00   ", kBlank) +
                          row("Abe Lyon", "000001", "Ben Birch", "   $30.00   ", owed) +
                          total_line("   $60.00   ", owed) + closing_page("   $60.00   ", owed));
  }
}

// An active customer is taken even with nothing due. An inactive one is taken only when money is
// owed, in the history (7.00) or in the current month (8.00); a credit or no balance leaves him
// out.
TEST(MaintainerReport, WhichCustomersAreTaken) {
  Office o;
  start_office(o);
  std::vector<Customer> c = {active("Active", "Abe Lyon", 100), active("Lower y", "Abe Lyon", 100),
                             active("Owes history", "Abe Lyon", 100), active("Owes current", "Abe Lyon", 100),
                             active("In credit", "Abe Lyon", 100), active("Nothing due", "Abe Lyon", 100)};
  c[1].active = "y";
  // Customers 2 to 5 are inactive, so only their ledgers decide.
  for (int i = 2; i < 6; ++i) c[i].active = "N";
  write_customers(o, c);
  write_file(o.data(history_file(2)), padded_entry_bytes("05/01/95", "Service", 0, 0, 700));
  write_file(o.data(current_file(3)), padded_entry_bytes("06/01/95", "Service", 0, 0, 800));
  write_file(o.data(history_file(4)), padded_entry_bytes("05/01/95", "Service", 0, 0, -900));
  std::string out = run(o);
  for (const char* taken : {"000000 Active", "000001 Lower y", "000002 Owes history", "000003 Owes current"})
    EXPECT_NE(out.find(taken), std::string::npos) << taken;
  for (const char* left : {"In credit", "Nothing due"}) EXPECT_EQ(out.find(left), std::string::npos) << left;
}

// The row stays although the charge is blank, and the 12.00 reaches both the group's total and the
// closing page.
TEST(MaintainerReport, AZeroChargeIsBlankAndItsPastDueStillCounts) {
  Office o;
  start_office(o);
  write_customers(o, {active("Ivan Russo", "Abe Lyon", 0)});
  write_file(o.data(history_file(0)), padded_entry_bytes("02/06/95", "Snow removal", 1200, 0, 1200));
  EXPECT_EQ(run(o), kTop + row("Abe Lyon", "000000", "Ivan Russo", kBlank, "   $12.00   ") + total_line(kBlank, "   $12.00   ") +
                        closing_page(kBlank, "   $12.00   "));
}

// Without rows no group begins, so there is no heading, but the total line and the closing page
// still print with blank amounts.
TEST(MaintainerReport, NoCustomerTaken) {
  Office o;
  start_office(o);
  Customer gone = active("Gone", "Abe Lyon", 100);
  gone.active = "N";
  write_customers(o, {gone});
  EXPECT_EQ(run(o), total_line(kBlank, kBlank) + closing_page(kBlank, kBlank));
}

// "Christopher " with its blank is twelve characters, so the two names differ only from the
// thirteenth on. They share one heading and one total, 10.00 + 20.00 = 30.00, while each row
// prints its own full name.
TEST(MaintainerReport, NamesThatAgreeInTwelveCharactersAreOneGroup) {
  Office o;
  start_office(o);
  write_customers(o, {active("Ann Ash", "Christopher Ab", 1000), active("Ben Birch", "Christopher Zy", 2000)});
  std::string out = run(o);
  EXPECT_EQ(out,
            kTop +
                row("Christopher Ab", "000000", "Ann Ash", "   $10.00   ", kBlank) +
                row("Christopher Zy", "000001", "Ben Birch", "   $20.00   ", kBlank) +
                total_line("   $30.00   ", kBlank) + closing_page("   $30.00   ", kBlank));
}

// The accented and plain spellings compare as equal, so a group must end where the sort sees a new
// name, not where the bytes change. Splitting on bytes would give three totals instead of one:
// 10.00 + 30.00 + 40.00 = 80.00. Equal names keep their number order.
TEST(MaintainerReport, SpellingsOfANameThatSortAsOneAreOneGroup) {
  Office o;
  start_office(o);
  const std::string emile = cp437("Émile Roy"), small_emile = cp437("émile Roy");
  write_customers(o, {active("Ann Ash", emile, 1000), active("Ben Birch", "Abe Lyon", 2000),
                      active("Cy Cedar", small_emile, 3000), active("Di Dale", "Emile Roy", 4000)});
  EXPECT_EQ(run(o), kTop + row("Abe Lyon", "000001", "Ben Birch", "   $20.00   ", kBlank) +
                        total_line("   $20.00   ", kBlank) + kTop +
                        row(emile, "000000", "Ann Ash", "   $10.00   ", kBlank) +
                        row(small_emile, "000002", "Cy Cedar", "   $30.00   ", kBlank) +
                        row("Emile Roy", "000003", "Di Dale", "   $40.00   ", kBlank) +
                        total_line("   $80.00   ", kBlank) + closing_page("  $100.00   ", kBlank));
}

// The amounts of the long row stand ten places further right and still have to reach the totals.
// The $5 in the other name must not be taken for an amount: 60.00 + 25.00 = 85.00.
TEST(MaintainerReport, RowsAreReadAndTotalledWholeHoweverLongTheName) {
  Office o;
  start_office(o);
  // 40 characters: the row is 91 bytes, past what one read of 84 would take.
  write_customers(o, {active("Bartholomew Fitzgerald-Worthington Smyth", "Abe Lyon", 6000),
                      active("Cash $5 Store", "Abe Lyon", 2500)});
  write_file(o.data(current_file(0)), padded_entry_bytes("06/01/95", "Service", 0, 0, 3000));
  EXPECT_EQ(run(o),
            kTop +
                "Abe Lyon           000000 Bartholomew Fitzgerald-Worthington Smyth   $60.00      $30.00   \n\r" +
                row("Abe Lyon", "000001", "Cash $5 Store", "   $25.00   ", kBlank) +
                total_line("   $85.00   ", "   $30.00   ") + closing_page("   $85.00   ", "   $30.00   "));
}

// Two balances of 2000000000 cents add up to 4000000000, past the signed 32-bit limit of
// 2147483647. The charges, 9999.99 twice, give 19999.98. Only the totals are searched for, in the
// group and on the closing page.
TEST(MaintainerReport, TotalsDoNotWrap) {
  Office o;
  start_office(o);
  write_customers(o, {active("Ann Ash", "Abe Lyon", 999999), active("Ben Birch", "Abe Lyon", 999999)});
  for (int i = 0; i < 2; ++i)
    write_file(o.data(history_file(i)), padded_entry_bytes("05/01/95", "Work", 0, 0, 2000000000));
  std::string out = run(o);
  EXPECT_NE(out.find(total_line("$19999.98   ", "$40000000.00   ")), std::string::npos) << visible(out);
  EXPECT_NE(out.find("total past due of $40000000.00    dollars."), std::string::npos);
}

// The same file can fail at two points: when insort.dat cannot be opened at all the notice names
// it, but when only reading it fails the sort makes no output and the notice names outsort.dat.
TEST(MaintainerReport, WorkFilesThatCannotBeUsedEndWithANotice) {
  struct Case {
    const char* file;
    bool all_opens;
    const char* message;
  } cases[] = {
      {"insort.dat", true, "File insort.dat"},
      {"outsort.dat", false, "File outsort.dat"},  // the sort writes it; reading it back fails
      {"insort.dat", false, "File outsort.dat"},   // the sort cannot read its input
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.all_opens ? " all" : " read"));
    Office o;
    FaultPlatform failing(o.platform);
    failing.files = {.picks = FaultPlatform::named(c.file),
                     .opens = c.all_opens ? FaultPlatform::kOpenForReading | FaultPlatform::kOpenForWriting
                                          : FaultPlatform::kOpenForReading};
    start_office_over(o, failing);
    write_customers(o, {active("Ann Ash", "Abe Lyon", 1000)});
    // An old outsort.dat from an earlier run must not be printed.
    write_file(o.file("outsort.dat"), "Old Row            000009 Someone\r\n");
    // One key for the notice and no Esc, so a paper prompt would find no key waiting.
    o.terminal.key('x');
    EXPECT_EQ(billing::maintainer_report(*o.app), 0);
    EXPECT_EQ(o.terminal.keys_left(), 0u);  // the notice took it; no paper prompt
    // Accepts the notice on the screen as it stands or on an earlier one.
    EXPECT_TRUE(o.terminal.shows(c.message) || was_shown(o, c.message));
    // Nothing at all may be printed, which also shows that the old row written above was not
    // picked up.
    EXPECT_TRUE(printed_runs(o).empty());
    EXPECT_FALSE(o.app->printer.run_open);
    EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));
  }
}

}  // namespace
