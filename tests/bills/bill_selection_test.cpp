// Bill runs over one customer or from a customer number on, chosen with
// the customer lookup.
#include <gtest/gtest.h>

#include "bill_support.h"
#include "frame/app.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "support/fixture.h"
#include "support/open_files.h"

using namespace testing_support;
using namespace bill_tests;
using screen::kDown;
using screen::kEnter;
using screen::kEsc;
using screen::kUp;

namespace {

// Moves from the choice the panel opens on: two steps up for a single customer, three for a
// customer number and those after it.
const std::vector<int> kOnlyOne = {kUp, kUp, kEnter};
const std::vector<int> kFromNumber = {kUp, kUp, kUp, kEnter};

// Makes customers 0 to 3. Carl is inactive and owes nothing, so he is passed over even when
// chosen; Alice, number 0, lies outside each selection made here, and a ledger of hers would show
// that the choice was ignored.
void open_office(Office& o) {
  o.platform.set_date(1995, 3, 14);
  ASSERT_EQ(o.start(), -1);
  write_file(o.data("CUSTOMER.DAT"), customer_file({who("Alice Archer", "Y", 2500), who("Bob Baker", "Y", 2500),
                                                    who("Carl Cole", "N", 0), who("Dan Drake", "Y", 2500)}));
}

std::string run_bills(Office& o) {
  // Cleared first, so that a run that prints nothing gives "" and not the capture of an earlier
  // run.
  o.app->printer.last_capture.clear();
  EXPECT_EQ(billing::print_bills(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_FALSE(o.app->printer.run_open);
  return o.app->printer.last_capture.empty() ? "" : read_file(o.app->printer.last_capture);
}

// Counts matches that do not overlap. The search moves on by the length of what, which therefore
// has to hold at least one character.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(BillSelection, OneCustomerOrFromANumberOn) {
  struct Case {
    const std::vector<int>* panel;
    const char* number;
    std::vector<std::string> billed;
  } cases[] = {
      {&kOnlyOne, "1", {"Bob Baker"}},
      {&kOnlyOne, "2", {}},  // inactive and owing nothing: nothing printed, no number used
      {&kFromNumber, "1", {"Bob Baker", "Dan Drake"}},
      {&kFromNumber, "3", {"Dan Drake"}},
  };
  for (const Case& c : cases) {
    Office o;
    open_office(o);
    o.terminal.key(kEsc);
    for (int k : *c.panel) o.terminal.key(k);
    o.terminal.type(c.number);  // the lookup form's number field
    o.terminal.keys({kEsc, kEsc, kEsc});
    std::string bills = run_bills(o);
    // \r\f closes a bill, while a page break within a bill ends in \n\f, so this counts bills and
    // not pages.
    EXPECT_EQ(count(bills, "\r\f"), c.billed.size()) << c.number;
    for (const std::string& name : c.billed) EXPECT_EQ(count(bills, "TO: " + name + " "), 1u) << name;
    EXPECT_FALSE(file_exists(o.data("000000.CUR"))) << c.number;
    // The counter comes into being with the first number taken; a selection that bills nobody must
    // leave the office without one.
    EXPECT_EQ(file_exists(o.data("INVOCNUM.DAT")), !c.billed.empty()) << c.number;
  }
}

TEST(BillSelection, ALetterLookupInANewOfficeStillBills) {
  // No INDXSRTD yet: the lookup builds it while the run holds the customer file.
  Office o;
  open_office(o);
  o.terminal.key(kEsc);
  for (int k : kFromNumber) o.terminal.key(k);
  o.terminal.keys({kDown});
  o.terminal.type("b");
  // The first Esc leaves the form with the letter in it, and Enter takes the list's first match.
  // From Bob on, Carl is passed over, which leaves two bills.
  o.terminal.keys({kEsc, kEnter});  // the form, then Bob Baker from the list
  o.terminal.keys({kEsc, kEsc});
  std::string bills = run_bills(o);
  EXPECT_EQ(count(bills, "\r\f"), 2u);
  EXPECT_EQ(count(bills, "TO: Bob Baker "), 1u);
  EXPECT_EQ(count(bills, "TO: Dan Drake "), 1u);
}

// Both ways end by quitting the lookup. The number 9 is beyond the four customers, so it first
// brings a notice, answered with x, and then the form again. Afterwards neither a printer file nor
// a counter may exist, and the customer file must be closed.
TEST(BillSelection, QuittingTheLookupOrANumberTooHighPrintsNothing) {
  for (bool quit : {true, false}) {
    Office o;
    open_office(o);
    o.terminal.key(kEsc);
    for (int k : kOnlyOne) o.terminal.key(k);
    if (quit) {
      o.terminal.keys({kDown, kDown});
      o.terminal.type("Y");
      o.terminal.key(kEsc);
    } else {
      o.terminal.type("9");
      o.terminal.keys({kEsc, 'x'});  // too big: told, and the form again
      o.terminal.keys({kDown, kDown});
      o.terminal.type("y");
      o.terminal.key(kEsc);
    }
    EXPECT_EQ(run_bills(o), "");
    EXPECT_FALSE(file_exists(o.file("LPT1")));
    EXPECT_FALSE(file_exists(o.data("INVOCNUM.DAT")));
    EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));
  }
}

}  // namespace
