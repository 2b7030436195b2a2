/*
 * Drives the customer report through a simulated office and compares each print run with text
 * built here. A test starts the office, writes customers, queues the keys, calls the report and
 * then looks at the runs, the screens and the work files. Keys go in before the call, because the
 * report reads them while it runs, and the tests check that none are left over. The report sorts
 * CUSTINDX.DAT into SORTOUT.DAT and splits that into NOINDX.DAT and YESINDX.DAT; the later tests
 * make these steps fail one at a time.
 */
#include <gtest/gtest.h>

#include "frame/app.h"
#include "report_office.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "support/cp437_text.h"
#include "support/fault_platform.h"

using namespace report_testing;
using testing_support::cp437;
using testing_support::FaultPlatform;
using testing_support::file_exists;
using testing_support::Office;
using testing_support::read_file;
using testing_support::write_file;
using screen::kEsc;

namespace {

// Pads on the right and never cuts, so a text longer than the width pushes the following columns
// along.
std::string left(std::string s, std::size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

// Pads on the left and never cuts: with width 4, "7" becomes "   7" and "12345" stays five
// characters.
std::string right(const std::string& s, std::size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// Both date headings take ten characters, five blanks and START or six blanks and STOP, so the
// phone column stands in the same place on either list.
std::string page_top(const std::string& type, int page) {
  return std::string(kSampleHeading) + "\n\r\x0e" + type + " Customer Report 06/20/95 Page " + std::to_string(page) +
         "\n\r\n" + "CUSTOMER  NAME" + std::string(29, ' ') + "ACTIVE" +
         (type == "Active" ? "     START" : "      STOP") + "    PHONE NUMBER\n\r";
}

std::string list_line(const std::string& number, const std::string& name, const std::string& active,
                      const std::string& date, const std::string& phone) {
  // The columns add up to 79 characters: 4 for the number, 5 blanks, 37 for the name, 4 for the
  // letter, 8 for the date and 21 for the phone. LF comes before CR, as in the page heading.
  return right(number, 4) + "     " + left(name, 37) + left(active, 4) + right(date, 8) + right(phone, 21) + "\n\r";
}

// The date goes into the stop date for "N" or "n" and into the start date for any other letter,
// also "X" or an empty one. That is the date the customer's list prints.
Customer person(const std::string& name, const std::string& sort_name, const std::string& active,
                const std::string& date, const std::string& phone = "555-0100") {
  Customer c;
  c.name = name;
  c.sort_name = sort_name;
  c.active = active;
  (active == "N" || active == "n" ? c.stop_date : c.start_date) = date;
  c.phone = phone;
  return c;
}

// Row 0 stands for Esc at the type panel. Checks that the report took the keys queued for it and
// closed its last print run, then returns the runs, one per printed list.
std::vector<std::string> run(Office& o, int row) {
  if (row == 0)
    o.terminal.key(kEsc);
  else
    choose_row(o, row);
  EXPECT_EQ(billing::customer_report(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_FALSE(o.app->printer.run_open);
  return printed_runs(o);
}

// Customer numbers are positions in the written list, so the sorted rows carry 2 before 0. The
// inactive list prints first although the active one is the longer.
TEST(CustomerReport, InactiveListFirstThenActiveInSortNameOrder) {
  Office o;
  start_office(o);
  write_customers(o, {person("Sally Smith", "smith Sally", "Y", "01/02/95", "(937) 555-0111"),
                      person("Al Adams", "Adams Al", "N", "03/04/95", "555-0122"),
                      person("Bo Brown", "brown Bo", "Y", "02/03/95")});
  std::vector<std::string> runs = run(o, 3);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], page_top("Inactive", 1) + list_line("1", "Adams Al", "N", "03/04/95", "555-0122") + "\f");
  EXPECT_EQ(runs[1], page_top("Active", 1) + list_line("2", "brown Bo", "Y", "02/03/95", "555-0100") +
                         list_line("0", "smith Sally", "Y", "01/02/95", "(937) 555-0111") + "\f");
  // The work files stay in the data folder, lines copied unchanged.
  EXPECT_EQ(read_file(o.data("NOINDX.DAT")), read_file(o.data("CUSTINDX.DAT")).substr(76, 76));
  // An index line is 76 bytes, so three customers give 228 bytes here and the two active ones 152
  // in YESINDX.DAT. The comparison above takes bytes 76 to 151 of the index, the line of customer
  // 1, who alone is inactive.
  EXPECT_EQ(read_file(o.data("SORTOUT.DAT")).size(), 3u * 76);
  EXPECT_EQ(read_file(o.data("YESINDX.DAT")).size(), 2u * 76);
}

// Esc and rows 1 to 3 print both lists, row 4 the active one, row 5 the inactive one and row 6
// none. The one customer is inactive, so the active list has no lines, yet it still counts as a
// run.
TEST(CustomerReport, TypePanelRows) {
  struct Case {
    int row;  // 0: Esc
    std::vector<std::string> lists;
  } cases[] = {
      {0, {"Inactive", "Active"}}, {1, {"Inactive", "Active"}}, {2, {"Inactive", "Active"}},
      {3, {"Inactive", "Active"}}, {4, {"Active"}},             {5, {"Inactive"}},
      {6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // A fresh office for each case, as printed_runs goes on counting the runs of an office from
    // one report to the next.
    Office o;
    start_office(o);
    write_customers(o, {person("Al Adams", "Adams Al", "N", "03/04/95")});
    std::vector<std::string> runs = run(o, c.row);
    // Stops the test on a wrong count, since the loop below uses the run number as an index into
    // the expected lists.
    ASSERT_EQ(runs.size(), c.lists.size());
    // Only the page heading is compared; it names the list, which is what the row decides.
    for (std::size_t i = 0; i < runs.size(); ++i)
      EXPECT_EQ(runs[i].substr(0, page_top(c.lists[i], 1).size()), page_top(c.lists[i], 1));
  }
}

// The page break comes as soon as the count reaches 60, without looking whether another line
// follows. Exactly fifty customers therefore give a second page of heading and form feed alone.
TEST(CustomerReport, AFullPageIsFollowedByAnEmptyOne) {
  Office o;
  start_office(o);
  // The heading leaves the count at 10: fifty lines fill the page to 60.
  std::vector<Customer> c;
  std::string lines;
  for (int i = 0; i < 50; ++i) {
    char sort[16];
    // Two digits keep the text order equal to the number order; without the zero "Name 10" would
    // sort before "Name 2".
    std::snprintf(sort, sizeof sort, "Name %02d", i);
    c.push_back(person("Someone", sort, "Y", "01/01/95"));
    lines += list_line(std::to_string(i), sort, "Y", "01/01/95", "555-0100");
  }
  write_customers(o, c);
  std::vector<std::string> runs = run(o, 4);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], page_top("Active", 1) + lines + "\f" + page_top("Active", 2) + "\f");
}

// Customers 2 and 3, with "X" and an empty letter, appear on neither list. The small letters are
// accepted and print as they are stored, not raised to capitals.
TEST(CustomerReport, OnlyYAndNInAnyCaseMakeTheLists) {
  Office o;
  start_office(o);
  write_customers(o, {person("A", "Able", "y", "01/01/95"), person("B", "Baker", "n", "02/02/95"),
                      person("C", "Cole", "X", "03/03/95"), person("D", "Dunn", "", "04/04/95")});
  std::vector<std::string> runs = run(o, 3);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], page_top("Inactive", 1) + list_line("1", "Baker", "n", "02/02/95", "555-0100") + "\f");
  EXPECT_EQ(runs[1], page_top("Active", 1) + list_line("0", "Able", "y", "01/01/95", "555-0100") + "\f");
}

// Accents and case do not count in the sort: both spellings of "adam" come first, then Elan,
// Elise, Emma and Zed. A plain byte comparison would put the accented names after Zed.
TEST(CustomerReport, AccentedNamesStandAmongThePlainOnesOfTheirLetter) {
  Office o;
  start_office(o);
  const char* const names[] = {"Élan Cy", "Zed Al", "ädam", "élise Bo", "Emma Di", "Ädam"};
  std::vector<Customer> c;
  for (const char* name : names) c.push_back(person("Someone", cp437(name), "Y", "01/01/95"));
  write_customers(o, c);
  std::vector<std::string> runs = run(o, 4);
  ASSERT_EQ(runs.size(), 1u);
  std::string lines;
  // Numbers 2 and 5 sort as equal and keep their number order. The names are converted before
  // list_line pads them, because left() counts bytes and an accented letter takes two in UTF-8.
  for (int n : {2, 5, 0, 3, 4, 1}) lines += list_line(std::to_string(n), cp437(names[n]), "Y", "01/01/95", "555-0100");
  EXPECT_EQ(runs[0], page_top("Active", 1) + lines + "\f");
}

// A list without lines still prints its heading and a form feed.
TEST(CustomerReport, AnEmptyCustomerFilePrintsTwoEmptyPages) {
  Office o;
  start_office(o);
  write_customers(o, {});
  std::vector<std::string> runs = run(o, 3);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], page_top("Inactive", 1) + "\f");
  EXPECT_EQ(runs[1], page_top("Active", 1) + "\f");
}

TEST(CustomerReport, ALongCustomerNumberPrintsInFull) {
  Office o;
  start_office(o);
  // Numbers start at 0, so 12346 records make 12345 the last number. The letter "X" keeps the
  // fillers off both lists, leaving one line to compare.
  std::vector<Customer> c(12346, person("Nobody", "Nobody", "X", ""));
  // Five digits overrun the four-character column; the number prints whole and the rest of its
  // line moves one place right.
  c[12345] = person("Zoe Zimmer", "Zimmer Zoe", "Y", "06/01/95");
  write_customers(o, c);
  std::vector<std::string> runs = run(o, 4);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], page_top("Active", 1) + list_line("12345", "Zimmer Zoe", "Y", "06/01/95", "555-0100") + "\f");
}

TEST(CustomerReport, ATornIndexLineIsLeftOut) {
  Office o;
  // The rebuild cannot rewrite the index, so the report sorts the torn one.
  FaultPlatform failing(o.platform);
  // Only opening the new index for writing fails. The old index stays readable, which lets the
  // damaged copy reach the sort.
  failing.files = {.picks = FaultPlatform::named("CUSTINDX.DAT.new"), .opens = FaultPlatform::kOpenForWriting};
  start_office_over(o, failing);
  write_customers(o, {person("Bo Brown", "Brown Bo", "Y", "02/03/95"), person("Al Adams", "Adams Al", "Y", "01/01/95")});
  std::string index = read_file(o.data("CUSTINDX.DAT"));
  // Adds 40 of the 76 bytes of customer 0's line. Were the piece taken as a line, that customer
  // could be listed twice.
  write_file(o.data("CUSTINDX.DAT"), index + index.substr(0, 40));
  // Queued ahead of the panel keys that run() adds, since the notice comes up before the panel.
  o.terminal.key('x');  // the rebuild's notice
  o.terminal.keep_snapshots = true;
  std::vector<std::string> runs = run(o, 4);
  EXPECT_TRUE(was_shown(o, "The report is made"));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], page_top("Active", 1) + list_line("1", "Adams Al", "Y", "01/01/95", "555-0100") +
                         list_line("0", "Brown Bo", "Y", "02/03/95", "555-0100") + "\f");
}

// In each case the trouble comes before the type panel, so one key for the notice is all the
// report may read. It still returns 0.
TEST(CustomerReport, WorkFilesThatCannotBeMadeEndTheReportWithANotice) {
  struct Case {
    const char* file;
    bool all_opens;  // else only opens for reading fail
    const char* message;
  } cases[] = {
      {"CUSTINDX.DAT", false, "not be sorted into"},
      {"SORTOUT.DAT", false, "File SORTOUT.DAT"},
      {"NOINDX.DAT", true, "File NOINDX.DAT"},
      {"YESINDX.DAT", true, "File YESINDX.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Office o;
    FaultPlatform failing(o.platform);
    failing.files = {.picks = FaultPlatform::named(c.file),
                     .opens = c.all_opens ? FaultPlatform::kOpenForReading | FaultPlatform::kOpenForWriting
                                          : FaultPlatform::kOpenForReading};
    start_office_over(o, failing);
    write_customers(o, {person("Al Adams", "Adams Al", "N", "03/04/95")});
    // A list left by an earlier run is not printed from.
    write_file(o.data("SORTOUT.DAT"), read_file(o.data("CUSTINDX.DAT")));
    // Screens are kept from here on, because was_shown is asked about them after the report has
    // ended.
    o.terminal.keep_snapshots = true;
    o.terminal.key('x');
    EXPECT_EQ(billing::customer_report(*o.app), 0);
    EXPECT_EQ(o.terminal.keys_left(), 0u);  // the notice took it: no panel
    EXPECT_TRUE(was_shown(o, c.message));
    EXPECT_FALSE(was_shown(o, "Customer Type Selection."));
    EXPECT_TRUE(printed_runs(o).empty());
    // NOINDX.DAT is made first, so when that fails YESINDX.DAT must not have been created.
    if (std::string(c.file) == "NOINDX.DAT") {
      EXPECT_FALSE(file_exists(o.data("YESINDX.DAT")));
    }
  }
}

// The sorted order is customer 2, inactive, then 1, active, then 0, inactive. Customer 0 comes
// after the failed write and is therefore missing from the inactive list, though that file could
// still be written.
TEST(CustomerReport, AFailedWriteStopsTheSplitButTheListsAreOffered) {
  Office o;
  FaultPlatform failing(o.platform);
  // With writes_after at 0 the very first write to YESINDX.DAT fails, while opening it works.
  failing.files = {.picks = FaultPlatform::named("YESINDX.DAT"), .writes_after = 0};
  start_office_over(o, failing);
  write_customers(o, {person("Cy Cole", "Cole Cy", "N", "03/04/95"), person("Bo Brown", "Brown Bo", "Y", "02/03/95"),
                      person("Al Adams", "Adams Al", "N", "01/01/95")});
  o.terminal.keep_snapshots = true;
  o.terminal.key('x');
  std::vector<std::string> runs = run(o, 3);
  EXPECT_TRUE(was_shown(o, "Could not write that"));
  // Adams went to NOINDX.DAT; Brown's write failed and the split stopped there.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], page_top("Inactive", 1) + list_line("2", "Adams Al", "N", "01/01/95", "555-0100") + "\f");
  EXPECT_EQ(runs[1], page_top("Active", 1) + "\f");
}

TEST(CustomerReport, AListThatCannotBeOpenedEndsTheReport) {
  Office o;
  FaultPlatform failing(o.platform);
  // Only reading fails, so the split can still write the file and the trouble shows when the list
  // is to be printed.
  failing.files = {.picks = FaultPlatform::named("NOINDX.DAT"), .opens = FaultPlatform::kOpenForReading};
  start_office_over(o, failing);
  write_customers(o, {person("Al Adams", "Adams Al", "N", "03/04/95"), person("Bo Brown", "Brown Bo", "Y", "02/03/95")});
  o.terminal.keep_snapshots = true;
  // The row comes before the 'x' here, the reverse of the tests above: the panel is answered first
  // and the notice follows it.
  choose_row(o, 3);
  o.terminal.key('x');
  EXPECT_EQ(billing::customer_report(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_TRUE(was_shown(o, "File NOINDX.DAT"));
  EXPECT_TRUE(printed_runs(o).empty());  // not the active list either
}

}  // namespace
