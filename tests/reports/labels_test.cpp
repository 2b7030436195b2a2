/*
 * Checks the mailing labels: which customers the type panel selects, how an address is laid out,
 * and the printer codes around the run. Queued keys answer the panel first, then the prompt to
 * load labels and the one to put regular paper back. Runs that print nothing must ask for neither.
 * The expected output is the short page length, the labels in order, and the normal page length
 * again.
 */
#include <gtest/gtest.h>

#include "frame/app.h"
#include "report_office.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "support/fault_platform.h"
#include "support/open_files.h"

using namespace report_testing;
using testing_support::FaultPlatform;
using testing_support::Office;
using screen::kEsc;

namespace {

// ESC C and a byte set the page length in lines, here 6, so that a form feed moves on by one
// label. The literal is split because a hex escape takes in every hex digit after it, and C is
// one.
const std::string kPageOf6 = "\x1b" "C\x06";
// The letter B is the byte 66, the length of a regular page.
const std::string kPageOf66 = "\x1b" "CB";

// The fields are filled by position, so their order must match Customer. The records differ where
// the layout does: a second street line and a padded state, no second line, and a second line that
// begins with six blanks. Only customer 1 is inactive.
std::vector<Customer> three_customers() {
  std::vector<Customer> c(3);
  c[0] = {"Ann Ash", "Ash Ann", "Y", "1 Elm Row", "Flat 2", "Troy", "OH    ", "45373", "", "", "", 0, "", ""};
  c[1] = {"Ben Birch", "Birch Ben", "N", "2 Elm Row", "", "Troy", "Ohio", "45373", "", "", "", 0, "", ""};
  c[2] = {"Cy Cedar", "Cedar Cy", "Y", "3 Elm Row", "      Rear", "Troy", "Ohio", "45373", "", "", "", 0, "", ""};
  return c;
}

// Two blanks stand before the postal code, whatever the length of the state. The form feed at the
// end brings up the next label.
const std::string kAnn = "    Ann Ash\r\n    1 Elm Row\r\n    Flat 2\r\n    Troy OH  45373\n\r\f";
const std::string kBen = "    Ben Birch\r\n    2 Elm Row\r\n    Troy Ohio  45373\n\r\f";
const std::string kCy = "    Cy Cedar\r\n    3 Elm Row\r\n    Troy Ohio  45373\n\r\f";

TEST(Labels, OnlyActiveCustomersInNumberOrder) {
  Office o;
  start_office(o);
  write_customers(o, three_customers());
  o.terminal.keep_snapshots = true;
  choose_row(o, 4);
  // One Esc for each of the two paper prompts.
  o.terminal.keys({kEsc, kEsc});
  EXPECT_EQ(billing::print_labels(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  // A second street line makes five lines; one that begins with six blanks
  // is left out; the state loses its trailing blanks.
  EXPECT_EQ(printed(o), kPageOf6 + kAnn + kCy + kPageOf66);
  EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));
  EXPECT_TRUE(was_shown(o, "Load printer with labels."));
  EXPECT_TRUE(was_shown(o, "Replace labels with regular paper."));
}

// Esc and rows 1 to 3 select everybody, row 4 the active customers and row 5 the inactive ones.
TEST(Labels, TypePanelRows) {
  struct Case {
    int row;  // 0: Esc
    std::string labels;
  } cases[] = {
      {1, kAnn + kBen + kCy}, {2, kAnn + kBen + kCy}, {3, kAnn + kBen + kCy},
      {0, kAnn + kBen + kCy}, {4, kAnn + kCy},        {5, kBen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Office o;
    start_office(o);
    write_customers(o, three_customers());
    if (c.row == 0)
      o.terminal.key(kEsc);
    else
      choose_row(o, c.row);
    o.terminal.keys({kEsc, kEsc});
    billing::print_labels(*o.app);
    EXPECT_EQ(o.terminal.keys_left(), 0u);
    // The page length is set back after the labels whichever row was chosen; otherwise later pages
    // would break after six lines.
    EXPECT_EQ(printed(o), kPageOf6 + c.labels + kPageOf66);
  }
}

// Row 6 leaves before the printer is touched: not even the page-length codes go out, and the
// customer file is closed again.
TEST(Labels, BypassPrintsNothing) {
  Office o;
  start_office(o);
  write_customers(o, three_customers());
  choose_row(o, 6);
  EXPECT_EQ(billing::print_labels(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);  // no paper prompt
  EXPECT_TRUE(printed_runs(o).empty());
  EXPECT_FALSE(o.app->printer.run_open);
  EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));
}

TEST(Labels, ATornLastIndexLineIsNoLabel) {
  Office o;
  // The rebuild cannot rewrite the index, so the run reads the torn one.
  FaultPlatform failing(o.platform);
  failing.files = {.picks = FaultPlatform::named("CUSTINDX.DAT.new"), .opens = FaultPlatform::kOpenForWriting};
  start_office_over(o, failing);
  std::vector<Customer> c = three_customers();
  // Leaves customers 0 and 1, so that the piece added below repeats the last line of the index.
  c.pop_back();
  write_customers(o, c);
  // The first 40 bytes of a line for customer 1 once more.
  std::string index = testing_support::read_file(o.data("CUSTINDX.DAT"));
  // Bytes 76 to 115 are the start of customer 1's line. The expected output has that label once.
  testing_support::write_file(o.data("CUSTINDX.DAT"), index + index.substr(76, 40));
  // The keys follow the order of the screens: the notice of the rebuild, the type panel, then the
  // two paper prompts.
  o.terminal.key('x');  // the rebuild's notice
  choose_row(o, 3);
  o.terminal.keys({kEsc, kEsc});
  o.terminal.keep_snapshots = true;
  billing::print_labels(*o.app);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_TRUE(was_shown(o, "The labels are made"));
  EXPECT_EQ(printed(o), kPageOf6 + kAnn + kBen + kPageOf66);
}

TEST(Labels, AnIndexThatCannotBeOpenedEndsTheRunWithANotice) {
  Office o;
  FaultPlatform failing(o.platform);
  // Only reading the index fails. That ends the run before the panel, so the single 'x' for the
  // notice is the only key queued.
  failing.files = {.picks = FaultPlatform::named("CUSTINDX.DAT"), .opens = FaultPlatform::kOpenForReading};
  start_office_over(o, failing);
  write_customers(o, three_customers());
  o.terminal.keep_snapshots = true;
  o.terminal.key('x');
  EXPECT_EQ(billing::print_labels(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);  // neither the panel nor a paper prompt
  EXPECT_TRUE(was_shown(o, "File CUSTINDX.DAT"));
  EXPECT_TRUE(was_shown(o, "No labels were printed."));
  EXPECT_TRUE(printed_runs(o).empty());
  EXPECT_FALSE(o.app->printer.run_open);
  EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));
}

}  // namespace
