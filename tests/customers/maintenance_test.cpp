#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "customer_helpers.h"
#include "customers/customer_file.h"
#include "customers/handlers.h"
#include "customers/maintenance.h"
#include "frame/app.h"
#include "screen/keys.h"
#include "session/session.h"
#include "stores/customer_email.h"
#include "support/fault_platform.h"
#include "support/fixture.h"
#include "support/ledger_entry.h"
#include "support/open_files.h"

using namespace testing_support;
using namespace customer_tests;
using namespace screen;

namespace {

// The sixteen enterable fields of the customer form, in their order.
struct Typed {
  // Filled by position in the constants below. All the members are strings, so a field added or
  // moved here shifts the values after it without a compile error; the list in type_form must keep
  // the same order.
  std::string name, sort_name, active, street1, street2, city, state, zip, country, phone, maintainer, charge,
      comment1, comment2, comment3, comment4;
};

// Only queues keys; the form reads them later, when the billing function runs. An empty text
// queues its Enter alone, which passes over the field, so a form takes sixteen Enters whatever is
// in it.
void type_form(MemoryTerminal& t, const Typed& v) {
  for (const std::string* s : {&v.name, &v.sort_name, &v.active, &v.street1, &v.street2, &v.city, &v.state, &v.zip,
                               &v.country, &v.phone, &v.maintainer, &v.charge, &v.comment1, &v.comment2,
                               &v.comment3, &v.comment4}) {
    t.type(*s);
    t.key(kEnter);  // the last one leaves the form
  }
}

// Typed in mixed capitals on purpose: the sort name is expected back as Jones Mary Ann, the flag
// as Y, the maintainer as Bob Smith and the charge 25.50 as 2550.
const Typed kMary{"Mary Ann Jones", "JONES mary ann", "y", "12 Oak St", "Apt 4", "Springfield", "Ohio", "45501",
                  "", "555-0101", "bob SMITH", "25.50", "Gate code 12", "", "", "Dog in yard"};
// The opposite of kMary: not active, with a country but no maintainer and no charge. The empty
// charge is stored as 0.
const Typed kAl{"Al Brown", "brown al", "n", "3 Elm Rd", "", "Dayton", "Ohio", "45402", "Canada",
                "(937) 555-0102", "", "", "", "", "", ""};

// What the file must hold for a typed customer: each text, then NULs.
billing::CustomerRecord stored(const Typed& v, const std::string& sort_name, const std::string& active,
                               const std::string& maintainer, std::int32_t charge, const std::string& start,
                               const std::string& stop) {
  // Value-initialised, so the bytes no line below sets, the reserved ones among them, are zero in
  // the comparison.
  billing::CustomerRecord r{};
  dos::set_slot(r.name, v.name);
  dos::set_slot(r.sort_name, sort_name);
  dos::set_slot(r.active, active);
  dos::set_slot(r.street1, v.street1);
  dos::set_slot(r.street2, v.street2);
  dos::set_slot(r.city, v.city);
  dos::set_slot(r.state, v.state);
  dos::set_slot(r.zip, v.zip);
  dos::set_slot(r.country, v.country);
  dos::set_slot(r.phone, v.phone);
  dos::set_slot(r.maintainer, maintainer);
  dos::set_slot(r.comment1, v.comment1);
  dos::set_slot(r.comment2, v.comment2);
  dos::set_slot(r.comment3, v.comment3);
  dos::set_slot(r.comment4, v.comment4);
  // In hundredths: 2550 stands for 25.50.
  r.monthly_charge = charge;
  dos::set_slot(r.start_date, start);
  dos::set_slot(r.stop_date, stop);
  r.record_mark = billing::kRecordMark;
  return r;
}

// Customers are counted from 0, so record 1 needs a file of at least 1024 bytes. A shorter file
// gives a zeroed record, which lets the caller's checks fail without reading past the end of the
// string.
billing::CustomerRecord record_at(const std::string& file, int n) {
  billing::CustomerRecord r{};
  if (file.size() >= static_cast<std::size_t>(n + 1) * 512) std::memcpy(&r, file.data() + n * 512, 512);
  return r;
}

// One character per cell, so an offset into the result is a screen column. The tests take
// substr(column, width) of it to check where a label stands as well as what it says.
std::string row_of(const Cells& cells, int r) {
  std::string s;
  for (const Cell& c : cells[static_cast<std::size_t>(r)]) s.push_back(static_cast<char>(c.ch));
  return s;
}

// Looks through the kept screens row by row, so a text broken over two rows is not found. It sees
// nothing unless keep_snapshots was set before the dialog ran.
bool ever_showed(const MemoryTerminal& t, const std::string& text) {
  for (const Cells& cells : t.snapshots)
    for (int r = 0; r < kRows; ++r)
      if (row_of(cells, r).find(text) != std::string::npos) return true;
  return false;
}

struct Maintenance : ::testing::Test {
  Office o;
  void SetUp() override {
    // A start that succeeds returns -1. A fatal failure here makes the framework skip the test
    // body, so no dialog runs on an office that is not open.
    ASSERT_EQ(o.start(), -1);
    // Set after the start, so the first snapshot is the first screen of the dialog under test and
    // not one of the start.
    o.terminal.keep_snapshots = true;
  }
  std::string customers() { return read_file(o.data("CUSTOMER.DAT")); }
};

TEST_F(Maintenance, AddingTwoCustomersToAnEmptyFile) {
  type_form(o.terminal, kMary);
  o.terminal.keys({kEnter, kEsc});  // write it; Esc answers YES to going on
  type_form(o.terminal, kAl);
  o.terminal.keys({kEnter, kEnter});  // write it; Enter answers NO
  EXPECT_EQ(billing::add_customers(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);

  std::string expected = bytes_of(stored(kMary, "Jones Mary Ann", "Y", "Bob Smith", 2550, "12/14/95", "")) +
                         bytes_of(stored(kAl, "Brown Al", "N", "", 0, "", "12/14/95"));
  EXPECT_EQ(customers(), expected);
  EXPECT_EQ(o.app->customers.highest_customer, 1);
  EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));

  const Cells& first = o.terminal.snapshots.at(0);
  EXPECT_EQ(first[3][0].ch, 0xDA);
  EXPECT_EQ(row_of(first, 4).substr(24, 22), "Customer Number 0     ");
  EXPECT_EQ(row_of(first, 6).substr(10, 14), "Customer Name:");
  EXPECT_EQ(row_of(first, 7).substr(1, 23), "Name for Sort purposes:");
  EXPECT_EQ(row_of(first, 17).substr(1, 28), "Monthly Service Charge: 0.00");
  EXPECT_EQ(row_of(first, 21).substr(14, 10), "Comment 4:");
  EXPECT_EQ(row_of(first, 23).substr(1, 53), "Customer name as it should appear on the monthly Bill");
  // Nothing of the frame's notice of keys shows beside the help line.
  EXPECT_EQ(row_of(first, 23).substr(66), std::string(14, ' '));
  EXPECT_TRUE(ever_showed(o.terminal, "Should the data base be updated with this record?"));
  EXPECT_TRUE(ever_showed(o.terminal, "Do you want to continue adding customer records?"));
  // The second form offers the next number.
  bool one = false;
  for (const Cells& cells : o.terminal.snapshots) one |= row_of(cells, 4).substr(24, 22) == "Customer Number 1     ";
  EXPECT_TRUE(one);
}

TEST_F(Maintenance, TheActiveFlagDatesANewCustomer) {
  struct Case {
    const char *typed, *active, *start, *stop;
  } cases[] = {
      {"", " ", "", ""},  // left blank: stored blank, no dates, not billed
      {"n", "N", "", "12/14/95"},
      {"Y", "Y", "12/14/95", ""},
      {"x", "X", "", ""},  // neither: no dates, whatever came before
  };
  for (const Case& c : cases) {
    // A fresh office for each case, so the customer under test is number 1 each time and the one
    // before it is the same.
    Office office;
    ASSERT_EQ(office.start(), -1);
    // A first customer leaves its start date in the record buffer.
    type_form(office.terminal, kMary);
    office.terminal.keys({kEnter, kEsc});
    Typed t = kAl;
    t.active = c.typed;
    type_form(office.terminal, t);
    office.terminal.keys({kEnter, kEnter});
    billing::add_customers(*office.app);
    // Record 1 is the second customer. Its dates must come from its own flag: for the blank and
    // the x, Mary's 12/14/95 must not be carried over.
    billing::CustomerRecord r = record_at(read_file(office.data("CUSTOMER.DAT")), 1);
    EXPECT_STREQ(r.active, c.active) << c.typed;
    EXPECT_STREQ(r.start_date, c.start) << c.typed;
    EXPECT_STREQ(r.stop_date, c.stop) << c.typed;
  }
}

TEST_F(Maintenance, EscOnAnUntouchedFormThenNoOffersTheSameNumberAgain) {
  // Esc means different things to the two questions. At the question whether to write the record
  // it is NO; at the question whether to go on it is YES, and Enter is the opposite in both.
  o.terminal.keys({kEsc, kEsc, kEsc});     // leave the form, do not write, go on
  o.terminal.keys({kEsc, kEnter, kEnter});  // leave again, write, stop
  billing::add_customers(*o.app);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  billing::CustomerRecord blank{};
  // A flag left empty is stored as one blank, not as an empty text, so even an untouched form
  // differs from an all-zero record in more than its mark.
  dos::set_slot(blank.active, " ");
  blank.record_mark = billing::kRecordMark;
  EXPECT_EQ(customers(), bytes_of(blank));
  // Each comparison adds 0 or 1. The file check above shows that the unwritten form used up no
  // number: the one record stands at place 0.
  int zeros = 0;
  for (const Cells& cells : o.terminal.snapshots) zeros += row_of(cells, 4).substr(24, 22) == "Customer Number 0     ";
  EXPECT_GE(zeros, 2);
}

// The highest charge taken is 9999.99, held as 999999. The case 42949673 is 4294967300 in
// hundredths, 4 more than 2 to the 32nd, so a check made after a 32-bit multiplication would see a
// harmless 4.
TEST_F(Maintenance, ChargesOutsideTheRangeAreRefused) {
  struct Case {
    const char* typed;
    bool refused;
  } cases[] = {{"9999.99", false}, {"10000", true}, {"42949673", true}, {"-1", true}};
  for (const Case& c : cases) {
    Office office;
    ASSERT_EQ(office.start(), -1);
    Typed t = kAl;
    t.charge = c.typed;
    // The eleven fields before the charge are typed here and not by type_form, because the form
    // must be left from the charge field itself.
    for (const std::string* s : {&t.name, &t.sort_name, &t.active, &t.street1, &t.street2, &t.city, &t.state, &t.zip,
                                 &t.country, &t.phone, &t.maintainer}) {
      office.terminal.type(*s);
      office.terminal.key(kEnter);
    }
    office.terminal.type(c.typed);
    // Leaving with Esc must check the charge just as moving on with Enter would, or a bad amount
    // could get out of the form.
    office.terminal.key(kEsc);
    if (c.refused) {
      office.terminal.key('x');                   // the message
      // The form is still on the charge after a refusal. 12 is typed from the start of the field,
      // the Deletes clear what stands behind it, and the second Esc leaves the form with a charge
      // of 12.00.
      office.terminal.keys({kHome, '1', '2', kDelete, kDelete, kDelete, kDelete, kDelete, kDelete, kEsc});
    }
    office.terminal.keys({kEnter, kEnter});
    office.terminal.keep_snapshots = true;
    billing::add_customers(*office.app);
    EXPECT_EQ(office.terminal.keys_left(), 0u) << c.typed;
    // Checked both ways: the message must come for a refused charge and must not come for 9999.99.
    EXPECT_EQ(ever_showed(office.terminal, "Number out of range"), c.refused) << c.typed;
    EXPECT_EQ(record_at(read_file(office.data("CUSTOMER.DAT")), 0).monthly_charge, c.refused ? 1200 : 999999)
        << c.typed;
  }
}

TEST_F(Maintenance, AddingAfterATornTailWritesAtTheLastWholeRecord) {
  std::string old = file_of({{"One", "One"}, {"Two", "Two"}});
  // 1024 bytes of whole records and 6 more make 1030. Divided by 512 that gives 2 whole records,
  // so the new customer is number 2 and its record starts at 1024, over the torn bytes.
  write_file(o.data("CUSTOMER.DAT"), old + std::string(6, 'x'));
  type_form(o.terminal, kAl);
  o.terminal.keys({kEnter, kEnter});
  billing::add_customers(*o.app);
  std::string now = customers();
  // Fatal, since the two substr calls below count on a file of three records.
  ASSERT_EQ(now.size(), 3 * 512u);
  EXPECT_EQ(now.substr(0, 1024), old);
  EXPECT_EQ(now.substr(1024), bytes_of(stored(kAl, "Brown Al", "N", "", 0, "", "12/14/95")));
  EXPECT_EQ(o.app->customers.highest_customer, 2);
  EXPECT_TRUE(ever_showed(o.terminal, "Customer Number 2     "));
  // And the new customer reads back.
  billing::CustomerFile file = billing::office_customer_file(*o.app);
  ASSERT_TRUE(billing::open_customers(*o.app, file).ok());
  // Read back through the ordinary customer file by number, which shows that the count and the
  // record agree for the code that looks customers up.
  o.app->customers.current_customer = 2;
  EXPECT_TRUE(file.read(o.app->customers.current_customer, o.app->customers.record).ok());
}

// A number whose ledgers are still there (its customer's record was lost:
// a torn tail set aside, an older customer file put back) goes to no new
// customer, who would take over that balance and history. The next form
// is not shown; the customers added before stay.
TEST_F(Maintenance, ANumberThatStillHasLedgersGoesToNoNewCustomer) {
  const std::string two = file_of({{"One", "One"}, {"Two", "Two"}});
  write_file(o.data("CUSTOMER.DAT"), two);
  write_file(o.data("000003.CUR"), testing_support::entry_bytes("12/02/95", "Lawn Care for December", 2500, 0, 7500));
  write_file(o.data("95000003.HIS"), testing_support::entry_bytes("11/02/95", "Lawn Care for November", 5000, 0, 5000));
  // Number 2 is free: Mary gets it. Number 3 is not: no form for it.
  type_form(o.terminal, kMary);
  o.terminal.keys({kEnter, kEsc});
  o.terminal.key(kEsc);  // the notice
  billing::add_customers(*o.app);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_EQ(customers(), two + bytes_of(stored(kMary, "Jones Mary Ann", "Y", "Bob Smith", 2550, "12/14/95", "")));
  EXPECT_EQ(o.app->customers.highest_customer, 2);
  EXPECT_TRUE(ever_showed(o.terminal, "Customer number 3 cannot go to a new"));
  EXPECT_TRUE(ever_showed(o.terminal, "  000003.CUR"));
  EXPECT_TRUE(ever_showed(o.terminal, "  95000003.HIS"));
  EXPECT_FALSE(ever_showed(o.terminal, "Customer Number 3     "));
  // With the ledgers out of the way the number is free again.
  std::filesystem::remove(o.data("000003.CUR"));
  std::filesystem::remove(o.data("95000003.HIS"));
  type_form(o.terminal, kAl);
  o.terminal.keys({kEnter, kEnter});
  billing::add_customers(*o.app);
  EXPECT_EQ(o.app->customers.highest_customer, 3);
}

TEST_F(Maintenance, AFailedWriteIsToldAndKeepsTheCustomersBefore) {
  FaultPlatform failing(o.platform);
  o.app->office.unlock();  // the second program object takes the folder over
  billing::App app(failing, o.kit, o.folder.path());
  ASSERT_EQ(billing::start_billing(app), -1);
  // The file is written beside and renamed.
  failing.files = {.picks = FaultPlatform::named("CUSTOMER.DAT.new"), .writes_after = 512};
  type_form(o.terminal, kMary);
  o.terminal.keys({kEnter, kEsc});
  type_form(o.terminal, kAl);
  o.terminal.keys({kEnter, 'x'});  // write, then the notice; then back to the menu
  EXPECT_EQ(billing::add_customers(app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_TRUE(ever_showed(o.terminal, "Customer 1 was NOT"));
  EXPECT_EQ(customers(), bytes_of(stored(kMary, "Jones Mary Ann", "Y", "Bob Smith", 2550, "12/14/95", "")));
  EXPECT_EQ(app.customers.highest_customer, 0);
  EXPECT_FALSE(testing_support::held_open(app.office.paths().customer_file()));
}

struct Update : Maintenance {
  std::string before;
  void SetUp() override {
    Maintenance::SetUp();
    std::vector<Person> people = {{"Kim Lee", "Lee Kim", "Y", "555-0001", "03/01/95", ""},
                                  {"Al Brown", "Brown Al", "Y", "555-0002", "02/01/95", ""},
                                  {"Bo Cole", "Cole Bo", "N", "", "", "01/31/95"}};
    billing::CustomerRecord second = record_of(people[1]);
    second.email[0] = static_cast<char>(0xAB);  // not an address: written back as read
    second.email[75] = static_cast<char>(0xCD);
    before = bytes_of(record_of(people[0])) + bytes_of(second) + bytes_of(record_of(people[2]));
    write_file(o.data("CUSTOMER.DAT"), before);
  }
  // Customer 1 by number, the active flag typed, the city changed, written.
  void change_customer_1(const std::string& active, int answer) {
    o.terminal.keys({'1', kEsc});
    o.terminal.keys({kDown, kDown});
    o.terminal.type(active);
    o.terminal.keys({kDown, kDown, kDown});
    o.terminal.type("Xenia");
    o.terminal.keys({kEsc, answer, kEnter});
  }
};

TEST_F(Update, TheFlagChangeDatesTheCustomer) {
  struct Case {
    const char *typed, *active, *start, *stop;
  } cases[] = {
      {"n", "N", "", "12/14/95"},
      {"Y", "Y", "02/01/95", ""},  // unchanged: the dates stay
      {"q", "Q", "02/01/95", ""},  // neither letter changes no date
  };
  for (const Case& c : cases) {
    write_file(o.data("CUSTOMER.DAT"), before);
    change_customer_1(c.typed, kEnter);
    EXPECT_EQ(billing::update_customers(*o.app), 0);
    EXPECT_EQ(o.terminal.keys_left(), 0u) << c.typed;
    std::string now = customers();
    ASSERT_EQ(now.size(), before.size()) << c.typed;
    billing::CustomerRecord r = record_at(now, 1), old = record_at(before, 1);
    EXPECT_STREQ(r.active, c.active) << c.typed;
    EXPECT_STREQ(r.start_date, c.start) << c.typed;
    EXPECT_STREQ(r.stop_date, c.stop) << c.typed;
    EXPECT_STREQ(r.city, "Xenia") << c.typed;
    // Everything else as it was, the reserved bytes included.
    std::memcpy(r.active, old.active, sizeof r.active);
    std::memcpy(r.start_date, old.start_date, sizeof r.start_date);
    std::memcpy(r.stop_date, old.stop_date, sizeof r.stop_date);
    std::memcpy(r.city, old.city, sizeof r.city);
    EXPECT_EQ(bytes_of(r), bytes_of(old)) << c.typed;
    EXPECT_EQ(now.substr(0, 512), before.substr(0, 512));
    EXPECT_EQ(now.substr(1024), before.substr(1024));
    EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));
  }
}

TEST_F(Update, BackspaceClearsTheActiveFlag) {
  struct Case {
    const char* what;
    std::vector<int> keys;
  } cases[] = {
      {"Backspace", {kBackspace}},
      {"Left Backspace", {kLeft, kBackspace}},
      {"Delete", {kDelete}},
  };
  for (const Case& c : cases) {
    write_file(o.data("CUSTOMER.DAT"), before);
    o.terminal.keys({'1', kEsc, kDown, kDown});
    // Three ways to empty the flag, with the cursor on it or moved first. They must end alike,
    // with one blank stored.
    for (int k : c.keys) o.terminal.key(k);
    o.terminal.keys({kEsc, kEnter, kEnter});  // leave, write, no other customer
    billing::update_customers(*o.app);
    EXPECT_EQ(o.terminal.keys_left(), 0u) << c.what;
    billing::CustomerRecord r = record_at(customers(), 1);
    // A blank flag is not billed; neither letter, so the dates stay.
    EXPECT_STREQ(r.active, " ") << c.what;
    EXPECT_STREQ(r.start_date, "02/01/95") << c.what;
    EXPECT_STREQ(r.stop_date, "") << c.what;
  }
}

TEST_F(Update, NoToTheQuestionLeavesTheFileAsItWas) {
  // Both the flag and the city are typed before the refusal, so the whole-file comparison covers
  // an edit that was really made on the form.
  change_customer_1("n", kEsc);
  billing::update_customers(*o.app);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_EQ(customers(), before);
}

TEST_F(Update, AFailedWriteIsToldAndTheRecordStaysAsItWas) {
  FaultPlatform failing(o.platform);
  o.app->office.unlock();  // the second program object takes the folder over
  billing::App app(failing, o.kit, o.folder.path());
  ASSERT_EQ(billing::start_billing(app), -1);
  // The file is written beside and renamed.
  failing.files = {.picks = FaultPlatform::named("CUSTOMER.DAT.new"), .writes_after = 0};
  o.terminal.keys({'1', kEsc, kDown, kDown, 'n', kEsc});
  o.terminal.keys({kEnter, 'x', kEnter});  // write; the notice; no other customer
  EXPECT_EQ(billing::update_customers(app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_TRUE(ever_showed(o.terminal, "The changes to customer"));
  EXPECT_EQ(customers(), before);
}

TEST_F(Update, ALetterLookupInANewOfficeStillUpdates) {
  // The precondition of the test: the lookup by letter has to work in an office that has no such
  // file yet.
  ASSERT_FALSE(file_exists(o.file("INDXSRTD")));
  // Down moves from the number to the letter, Esc leaves the lookup and Enter takes the name it
  // offers. The letter goes by the sort name, so c finds Bo Cole.
  o.terminal.keys({kDown, 'c', kEsc, kEnter});  // Cole Bo, the one C
  o.terminal.keys({kDown, kDown});
  o.terminal.type("y");
  o.terminal.keys({kEsc, kEnter});
  o.terminal.keys({kEsc});                       // update another: yes
  o.terminal.keys({kDown, 'b', kEsc, kEnter});   // Brown Al
  // Customer 1 is opened after customer 2 was written and is then left without a write. This shows
  // that the second lookup neither disturbs its record nor undoes the first change.
  o.terminal.keys({kEsc, kEsc, kEnter});         // look only, no write, stop
  billing::update_customers(*o.app);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  billing::CustomerRecord r = record_at(customers(), 2);
  EXPECT_STREQ(r.active, "Y");
  // The change from N to Y sets the start to the office's day and clears the stop date 01/31/95.
  EXPECT_STREQ(r.start_date, "12/14/95");
  EXPECT_STREQ(r.stop_date, "");
  EXPECT_EQ(customers().substr(0, 1024), before.substr(0, 1024));
}

TEST_F(Update, DisplayWalksOnAndWritesNothing) {
  o.terminal.keys({kEsc});                        // customer 0, the start value
  o.terminal.type("Scribbled over");              // typed into the name, never saved
  o.terminal.keys({kEsc, kEsc});                  // next customer: yes
  o.terminal.keys({kEsc, kEsc});                  // and the next
  o.terminal.keys({kEsc, kEsc});                  // customer 3 does not exist: the walk ends
  EXPECT_EQ(billing::display_customers(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_EQ(customers(), before);
  EXPECT_TRUE(ever_showed(o.terminal, "Kim Lee"));
  EXPECT_TRUE(ever_showed(o.terminal, "Al Brown"));
  EXPECT_TRUE(ever_showed(o.terminal, "Bo Cole"));
  EXPECT_TRUE(ever_showed(o.terminal, "Do you want to look at the next Customer record?"));
  EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));
}

// The e-mail address shows on the form's empty row under the number,
// everything else where it was, and an update keeps it; a customer
// without one shows that row empty, as it always was.
TEST_F(Update, TheAddressShowsUnderTheNumberAndAnUpdateKeepsIt) {
  billing::CustomerRecord first = record_at(before, 0);
  billing::set_email(first, "kim.lee@example.com");
  write_file(o.data("CUSTOMER.DAT"), bytes_of(first) + before.substr(512));
  o.terminal.keys({'0', kEsc});
  o.terminal.keys({kDown, kDown, kDown, kDown, kDown});
  o.terminal.type("Xenia");
  o.terminal.keys({kEsc, kEnter, kEnter});
  EXPECT_EQ(billing::update_customers(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  bool shown = false;
  for (const Cells& cells : o.terminal.snapshots) {
    if (row_of(cells, 4).substr(24, 15) != "Customer Number") continue;
    shown |= row_of(cells, 5).substr(17, 27) == "E-mail: kim.lee@example.com";
    EXPECT_EQ(row_of(cells, 6).substr(10, 14), "Customer Name:");
  }
  EXPECT_TRUE(shown);
  billing::CustomerRecord r = record_at(customers(), 0);
  EXPECT_STREQ(r.city, "Xenia");
  EXPECT_EQ(billing::email_of(r), "kim.lee@example.com");
  EXPECT_FALSE(ever_showed(o.terminal, "E-mail:  ")) << "no empty address row";
}

TEST_F(Update, DisplayStopsWithEnter) {
  o.terminal.keys({'2', kEsc, kEsc, kEnter});
  billing::display_customers(*o.app);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_TRUE(ever_showed(o.terminal, "Bo Cole"));
  // Starting at customer 2 must not draw the earlier ones on the way.
  EXPECT_FALSE(ever_showed(o.terminal, "Kim Lee"));
}

}  // namespace
