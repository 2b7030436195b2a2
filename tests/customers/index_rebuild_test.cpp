/*
 * Rebuilds the customer indexes from hand-made customer files and compares the results byte for
 * byte. A rebuild reads CUSTOMER.DAT, writes CUSTINDX.DAT in customer number order and INDXSRTD
 * sorted by name, both in lines of 76 bytes, so sizes and offsets here are multiples of 76. Tests
 * that need a failing or watched disk wrap the office's platform in a FaultPlatform and start an
 * App of their own on it, since the office's app would go past the wrapper. Failures are told on
 * the screen, not by the return value, which is 0 then too.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "bills/bill_support.h"
#include "customer_helpers.h"
#include "customers/customer_file.h"
#include "customers/handlers.h"
#include "customers/index_file.h"
#include "frame/app.h"
#include "session/session.h"
#include "stores/index_store.h"
#include "support/cp437_text.h"
#include "support/fault_platform.h"
#include "support/fixture.h"
#include "support/open_files.h"

using namespace testing_support;
using namespace customer_tests;

namespace {

// Looks through the screens kept so far, one row at a time, so a text that runs over two rows is
// not found. The terminal keeps screens only if keep_snapshots was set before the call under test.
bool ever_showed(const screen::MemoryTerminal& t, const std::string& text) {
  for (const screen::Cells& cells : t.snapshots)
    for (const auto& row : cells) {
      std::string s;
      for (const screen::Cell& c : row) s.push_back(static_cast<char>(c.ch));
      if (s.find(text) != std::string::npos) return true;
    }
  return false;
}

// A person's place in the list is the customer number. The entries mix upper and lower case in the
// names and the active mark, leave out dates and have phone numbers longer than the index column.
const std::vector<Person> kPeople = {
    {"Mary Smith", "Smith Mary", "Y", "(937) 555-0101", "03/01/95", ""},
    {"Al Brown", "Brown Al", "N", "555-0102", "02/01/95", "11/30/95"},
    {"Zed Adams", "Adams Zed", "y", "", "01/02/95", "12/01/94"},
    {"Bea brown", "brown Bea", "n", "1-937-555-0104 ext 7", "", ""},
    {"Ann Brown", "Brown Ann", "Y", "12345678901234", "05/05/95", ""},
};

TEST(IndexRebuild, WritesEveryLineAsLaidOutAndSortsThemByName) {
  Office o;
  FaultPlatform watching(o.platform);
  billing::App app(watching, o.kit, o.folder.path());
  ASSERT_EQ(billing::start_billing(app), -1);
  write_file(o.data("CUSTOMER.DAT"), file_of(kPeople));
  bool notice_up = false;
  // The rename is a moment inside the rebuild at which the screen can be looked at; after the
  // return the notice has gone, as checked below.
  watching.on_rename = [&](const std::string&, const std::string&) {
    for (int r = 0; r < 25; ++r) notice_up |= o.kit.screen().row_text(r).find("The Index for the") != std::string::npos;
  };
  o.terminal.key('x');  // nothing waits for a key on the way, so this one stays
  EXPECT_EQ(billing::rebuild_customer_index(app), 0);

  const std::string lines[] = {
      index_line(0, "Smith Mary", "Y", "03/01/95", "(937) 555-0101"),
      index_line(1, "Brown Al", "N", "11/30/95", "555-0102"),
      index_line(2, "Adams Zed", "y", "01/02/95", ""),  // active: the start date
      index_line(3, "brown Bea", "n", "", "1-937-555-0104 ext 7"),  // inactive without a stop date
      index_line(4, "Brown Ann", "Y", "05/05/95", "12345678901234"),
  };
  // The phone column takes 14 characters from offset 58, so the extension of customer 3 is cut
  // off.
  EXPECT_EQ(lines[3].substr(58, 14), "1-937-555-0104");
  EXPECT_EQ(read_file(o.data("CUSTINDX.DAT")), lines[0] + lines[1] + lines[2] + lines[3] + lines[4]);
  // Brown Al, Brown Ann and brown Bea sort together whatever their case.
  EXPECT_EQ(read_file(o.file("INDXSRTD")), lines[2] + lines[1] + lines[4] + lines[3] + lines[0]);
  EXPECT_TRUE(notice_up);
  EXPECT_EQ(o.terminal.keys_left(), 1u);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(o.kit.screen().row_text(r).find("The Index for the"), std::string::npos);
  EXPECT_NE(o.kit.screen().row_text(0).find("Lawn Care Billing Program"), std::string::npos);
  // The rebuild opened the customer file itself and so has to close it again.
  EXPECT_FALSE(testing_support::held_open(app.office.paths().customer_file()));
}

TEST(IndexRebuild, EqualNamesKeepTheirNumberOrder) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  write_file(o.data("CUSTOMER.DAT"), file_of({{"", "Lee Kim", "Y", "", "01/01/95", ""},
                                              {"", "lee kim", "Y", "", "01/01/95", ""},
                                              {"", "Lee Kim", "Y", "", "01/01/95", ""}}));
  billing::rebuild_customer_index(*o.app);
  std::string sorted = read_file(o.file("INDXSRTD"));
  // Stops the test before the offsets below could go past the end. Each line begins with the
  // customer number, so bytes 0, 76 and 152 show the order of the three.
  ASSERT_EQ(sorted.size(), 3 * 76u);
  EXPECT_EQ(sorted[0], '0');
  EXPECT_EQ(sorted[76], '1');
  EXPECT_EQ(sorted[152], '2');
}

TEST(IndexRebuild, AccentedNamesSortAsTheirPlainCapitalsAndTiesKeepNumberOrder) {
  // Customer n is the n-th name; the sorted index lists the numbers.
  struct Case {
    // In the first case both spellings of ädam compare as ADAM and keep their order 2, 3; then
    // come ELAN (1), ELISE (0), EMMA (4) and ZED (5).
    std::vector<const char*> names;
    std::vector<int> sorted;
  } cases[] = {
      {{"élise Bo", "Élan Cy", "ädam", "Ädam", "Emma Di", "Zed Al"}, {2, 3, 1, 0, 4, 5}},
      // Plain, capital and accented spellings of one name are ties.
      {{"Bob", "adam", "Ädam", "ADAM", "ädam", "Adam"}, {1, 2, 3, 4, 5, 0}},
      {{"Nyx", "Peña Jo", "Ñuñez", "Penz", "Çelik", "Cole", "Yves", "ÿves", "Yu"}, {4, 5, 2, 0, 1, 3, 8, 6, 7}},
      // ß sorts as one S: Strauß just before Strauss.
      {{"Oz", "Öz", "Ole", "Strauß", "Strauss", "Sam"}, {2, 0, 1, 5, 3, 4}},
  };
  for (const Case& c : cases) {
    Office o;
    ASSERT_EQ(o.start(), -1);
    std::vector<Person> people;
    // The file holds names in code page 437, one byte for each letter, while the literals here are
    // UTF-8.
    for (const char* name : c.names) people.push_back({"", cp437(name)});
    write_file(o.data("CUSTOMER.DAT"), file_of(people));
    billing::rebuild_customer_index(*o.app);
    std::string sorted = read_file(o.file("INDXSRTD"));
    std::vector<int> numbers;
    // The number stands in the first nine bytes of a line, and stoi ignores the blanks after it.
    for (std::size_t at = 0; at + 76 <= sorted.size(); at += 76) numbers.push_back(std::stoi(sorted.substr(at, 9)));
    EXPECT_EQ(numbers, c.sorted) << c.names[0];
  }
}

TEST(IndexRebuild, EmptyFileGivesEmptyIndexes) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  // An old sorted index has to be replaced by an empty one; left alone it would go on naming
  // customers that no longer exist.
  write_file(o.file("INDXSRTD"), "old contents");
  billing::rebuild_customer_index(*o.app);
  EXPECT_TRUE(file_exists(o.data("CUSTINDX.DAT")));
  EXPECT_EQ(read_file(o.data("CUSTINDX.DAT")), "");
  EXPECT_TRUE(file_exists(o.file("INDXSRTD")));
  EXPECT_EQ(read_file(o.file("INDXSRTD")), "");
}

TEST(IndexRebuild, StopsAtARecordThatCannotBeRead) {
  struct Case {
    const char* what;
    std::string file;
    // The lines expected in both indexes: the customers ahead of the bad record are kept, and the
    // rebuild does not go on behind it.
    std::size_t lines;
  } cases[] = {
      {"bad mark", [] {
         // Records are 512 bytes long with the mark at offset 434, so customer 2 has it at 1024 +
         // 434 = 1458. Customers 0 and 1 come before it, which makes two lines, 152 bytes.
         std::string f = file_of(kPeople);
         f[512 * 2 + 434] = 0x12;  // the mark of customer 2
         f[512 * 2 + 435] = 0x34;
         return f;
       }(), 2},
      {"torn tail", file_of({kPeople[0], kPeople[1]}) + std::string(6, 'x'), 2},
  };
  for (const Case& c : cases) {
    Office o;
    ASSERT_EQ(o.start(), -1);
    write_file(o.data("CUSTOMER.DAT"), c.file);
    billing::rebuild_customer_index(*o.app);
    EXPECT_EQ(read_file(o.data("CUSTINDX.DAT")).size(), c.lines * 76) << c.what;
    EXPECT_EQ(read_file(o.file("INDXSRTD")).size(), c.lines * 76) << c.what;
  }
}

TEST(IndexRebuild, AnIndexThatCannotBeCreatedIsToldWithItsCauseAndChangesNothing) {
  struct Case {
    const char* what;
    bool folder_at_the_name;  // else the disk is full when the new index is made
    const char* cause;
  } cases[] = {
      {"a folder where the index goes", true, "(Is a directory)"},
      {"a full disk", false, "(No space left on device)"},
  };
  for (const Case& c : cases) {
    Office o;
    FaultPlatform failing(o.platform);
    billing::App app(failing, o.kit, o.folder.path());
    ASSERT_EQ(billing::start_billing(app), -1);
    write_file(o.data("CUSTOMER.DAT"), file_of(kPeople));
    write_file(o.file("INDXSRTD"), "old");
    if (c.folder_at_the_name) std::filesystem::create_directory(o.data("CUSTINDX.DAT"));
    // The cause in the notice comes from this error number when the platform fails the open; with
    // a folder in the way the real open fails and gives its own.
    failing.error_number = ENOSPC;
    if (!c.folder_at_the_name)
      failing.files = {.picks = FaultPlatform::named("CUSTINDX.DAT.new"), .opens = FaultPlatform::kOpenForWriting};
    o.terminal.keep_snapshots = true;
    o.terminal.key('x');
    // Returns 0 although nothing was built, so a caller cannot tell the failure from the result.
    EXPECT_EQ(billing::rebuild_customer_index(app), 0) << c.what;
    EXPECT_TRUE(bill_tests::was_said(o.terminal, std::string("OPEN FOR INDEX FILE FAILED ") + c.cause)) << c.what;
    EXPECT_EQ(o.terminal.keys_left(), 0u) << c.what;
    // The sorted index must not be touched when the first file cannot be made.
    EXPECT_EQ(read_file(o.file("INDXSRTD")), "old") << c.what;
    EXPECT_FALSE(testing_support::held_open(app.office.paths().customer_file())) << c.what;  // closed on this path too
  }
}

// 2000 lines of 76 bytes are 152000 bytes, which tests the writing in several pieces. Number order
// and name order differ here, as Name 10 sorts before Name 2, so a sorted file in this place would
// be noticed.
TEST(IndexRebuild, ALargeIndexIsWrittenWholeAndInOrder) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  std::vector<Person> people;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    std::string name = "Name " + std::to_string(i);
    people.push_back({name, name, "Y", "555-0100", "01/01/95", ""});
    expected += index_line(i, name, "Y", "01/01/95", "555-0100");
  }
  write_file(o.data("CUSTOMER.DAT"), file_of(people));
  o.terminal.key('x');
  EXPECT_EQ(billing::rebuild_customer_index(*o.app), 0);
  EXPECT_EQ(read_file(o.data("CUSTINDX.DAT")), expected);
}

TEST(IndexRebuild, WriteErrorsAreToldAndKeepTheOldSortedIndex) {
  struct Case {
    const char* name;
    // Bytes that may be written before writing fails. With 2 * 76 the lines of customers 0 and 1
    // fit and customer 2 is named; with 1999 * 76 it is the last of the 400 * 5 = 2000 customers.
    // The last case needs 380 bytes and never reaches its limit, so there only the rename fails.
    long budget;
    bool fail_rename;
    const char* told;
    // Size of CUSTINDX.DAT afterwards. It is complete, five lines, when only the sorted index
    // fails, because it is finished first.
    std::size_t index_size;
    int copies;  // of kPeople in the customer file
  } cases[] = {
      // The index is written beside and renamed: a failed write keeps the old one (none here).
      {"CUSTINDX.DAT.new", 2 * 76, false, "failed at customer 2.", 0, 1},
      // Past the lines that go to the file at once, the customer is still named.
      {"CUSTINDX.DAT.new", 900 * 76, false, "failed at customer 900.", 0, 400},
      {"CUSTINDX.DAT.new", 1999 * 76, false, "failed at customer 1999.", 0, 400},
      {"INDXSRTD", 1 << 20, true, "INDXSRTD could not be", 5 * 76, 1},
  };
  for (const Case& c : cases) {
    Office o;
    FaultPlatform failing(o.platform);
    billing::App app(failing, o.kit, o.folder.path());
    ASSERT_EQ(billing::start_billing(app), -1);
    std::string people;
    for (int i = 0; i < c.copies; ++i) people += file_of(kPeople);
    write_file(o.data("CUSTOMER.DAT"), people);
    write_file(o.file("INDXSRTD"), "old");
    // Set after start-up so that starting the app does not use up the budget.
    failing.files = {.picks = FaultPlatform::named(c.name), .writes_after = c.budget, .renames = c.fail_rename};
    o.terminal.keep_snapshots = true;
    o.terminal.key('x');
    EXPECT_EQ(billing::rebuild_customer_index(app), 0);
    EXPECT_TRUE(ever_showed(o.terminal, c.told)) << c.name;
    EXPECT_EQ(o.terminal.keys_left(), 0u) << c.name;
    EXPECT_EQ(read_file(o.file("INDXSRTD")), "old") << c.name;
    EXPECT_EQ(read_file(o.data("CUSTINDX.DAT")).size(), c.index_size) << c.name;
    EXPECT_FALSE(testing_support::held_open(app.office.paths().customer_file())) << c.name;
  }
}

// The caller has the customer file open, customer 3 chosen and its record loaded. A rebuild reads
// through all the records and must do so without the caller's record, number or open file; the
// read of customer 4 afterwards shows that the file still works.
TEST(IndexRebuild, LeavesTheCallersOpenCustomerFileAsItFoundIt) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  write_file(o.data("CUSTOMER.DAT"), file_of(kPeople));
  billing::App& app = *o.app;
  billing::CustomerFile file = billing::office_customer_file(app);
  ASSERT_TRUE(billing::open_customers(app, file).ok());
  app.customers.current_customer = 3;
  ASSERT_TRUE(file.read(app.customers.current_customer, app.customers.record).ok());

  billing::rebuild_customer_index(app);

  EXPECT_TRUE(file.is_open());
  EXPECT_EQ(app.customers.current_customer, 3);
  EXPECT_STREQ(app.customers.record.sort_name, "brown Bea");
  app.customers.current_customer = 4;
  EXPECT_TRUE(file.read(app.customers.current_customer, app.customers.record).ok());
  EXPECT_STREQ(app.customers.record.sort_name, "Brown Ann");
  EXPECT_EQ(read_file(o.file("INDXSRTD")).size(), 5 * 76u);
}

// Two whole lines and 40 bytes of a third give two entries, and the remainder is no error. A file
// that does not exist is one, so a caller can tell it from an empty index.
TEST(IndexRebuild, ReadingAnIndexIgnoresATornTail) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  write_file(o.file("INDXSRTD"), index_line(0, "Ames Al", "Y", "", "") + index_line(1, "Ames Bo", "Y", "", "") +
                                     index_line(2, "Ames Cy", "Y", "", "").substr(0, 40));
  std::vector<billing::CustomerIndexEntry> entries;
  ASSERT_TRUE(billing::read_index(o.platform, o.app->office.paths().sorted_index_file(), entries).ok());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_STREQ(entries[1].sort_key, "Ames Bo");
  EXPECT_FALSE(billing::read_index(o.platform, o.app->office.paths().data_file("NOSUCH.DAT"), entries).ok());
}

}  // namespace
