/*
 * Runs the customer lookup with queued keys and checks the number chosen, the screens shown and
 * the sorted index left on disk. The lookup shows a form with a number, a letter and a quit
 * answer; a letter leads to a list of names taken from INDXSRTD, which is first compared with the
 * customer file and built anew if it does not match. Keys have to be queued before the call, since
 * the lookup returns only when the form is done. lookup_customer returns the number, or -1 for
 * quitting, while choose_customer returns 0 or -1 and stores the number in current_customer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "customer_helpers.h"
#include "customers/handlers.h"
#include "customers/index_file.h"
#include "customers/lookup.h"
#include "frame/app.h"
#include "screen/keys.h"
#include "support/cp437_text.h"
#include "support/fixture.h"

using namespace testing_support;
using namespace customer_tests;
using namespace screen;
using testing_support::cp437;

namespace {

std::string row_of(const Cells& cells, int r) {
  std::string s;
  for (const Cell& c : cells[static_cast<std::size_t>(r)]) s.push_back(static_cast<char>(c.ch));
  return s;
}

// Counts screens and not places: a text that stands twice on one screen counts once. The tests use
// it to tell how often a notice came up.
int times_shown(const MemoryTerminal& t, const std::string& text) {
  int n = 0;
  for (const Cells& cells : t.snapshots) {
    bool here = false;
    for (int r = 0; r < kRows; ++r) here |= row_of(cells, r).find(text) != std::string::npos;
    n += here;
  }
  return n;
}

// Sorted: Adams Zed 2, Brown Al 1, Brown Ann 4, brown Bea 3, sally Ames 5, Smith Mary 0.
const std::vector<Person> kPeople = {
    {"Mary Smith", "Smith Mary"}, {"Al Brown", "Brown Al"},   {"Zed Adams", "Adams Zed"},
    {"Bea Brown", "brown Bea"},   {"Ann Brown", "Brown Ann"}, {"Sally Ames", "sally Ames"},
};

// The customer file is written after start-up, so the app has not seen it and the highest number
// is set by hand: six people, numbers 0 to 5. No sorted index is made here; the first lookup by
// letter builds it.
struct Lookup : ::testing::Test {
  Office o;
  void SetUp() override {
    ASSERT_EQ(o.start(), -1);
    write_file(o.data("CUSTOMER.DAT"), file_of(kPeople));
    o.app->customers.highest_customer = 5;
    o.terminal.keep_snapshots = true;
  }
  // Down moves from the number to the letter field and Esc finishes the form, which brings up the
  // list. The keys after this call then belong to the list.
  void letter(char c) {
    o.terminal.key(kDown);
    o.terminal.key(c);
    o.terminal.key(kEsc);
  }
};

// Quitting goes before the letter and the letter before the number: 4 with s gives the list of s,
// where sally Ames (5) stands first and Smith Mary (0) after one Down. Leaving the form with Esc
// accepts what it holds, so Esc at once returns the start value.
TEST_F(Lookup, ByNumberLetterOrQuit) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::int32_t start, chosen;
  } cases[] = {
      {"Esc at once keeps the start value", {kEsc}, 0, 0},
      {"Esc at once, another start", {kEsc}, 3, 3},
      {"a number", {'4', kEsc}, 0, 4},
      {"a number left with Enter on the last field", {'2', kEnter, kEnter, kEnter}, 0, 2},
      {"the letter wins over the number", {'4', kDown, 's', kEsc, kDown, kEnter}, 0, 0},
      {"lower-case letter matches both cases", {kDown, 's', kEsc, kEnter}, 0, 5},
      {"upper-case letter too", {kDown, 'S', kEsc, kDown, kEnter}, 0, 0},
      {"quit y", {'4', kDown, 'b', kDown, 'y', kEnter}, 0, -1},
      {"quit Y with Esc", {kDown, kDown, 'Y', kEsc}, 2, -1},
      {"Esc in the list shows the form again", {kDown, 'b', kEsc, kEsc, '1', kEsc}, 0, 1},
  };
  for (const Case& c : cases) {
    for (int k : c.keys) o.terminal.key(k);
    EXPECT_EQ(billing::lookup_customer(*o.app, c.start), c.chosen) << c.what;
    // A key left over would mean that a screen did not come up, and it would also run into the
    // next case.
    EXPECT_EQ(o.terminal.keys_left(), 0u) << c.what;
  }
}

TEST_F(Lookup, TheFormAndTheListStandWhereTheyBelong) {
  // The list of b holds Brown Al (1), Brown Ann (4) and brown Bea (3), so two Downs reach customer
  // 3.
  letter('b');
  o.terminal.keys({kDown, kDown, kEnter});
  EXPECT_EQ(billing::lookup_customer(*o.app, 0), 3);
  const Cells& form = o.terminal.snapshots.at(0);
  EXPECT_EQ(form[4][20].ch, 0xDA);
  EXPECT_EQ(row_of(form, 5).substr(21, 26), "ENTER ONE OF THE FOLLOWING");
  EXPECT_EQ(row_of(form, 8).substr(25, 15), "Customer Number");
  // The start value, left-aligned in a field of seven.
  EXPECT_EQ(row_of(form, 9).substr(29, 7), "0      ");
  EXPECT_EQ(row_of(form, 11)[32], ' ');   // the letter, preset to a blank
  EXPECT_EQ(row_of(form, 13)[32], 'N');   // the quit answer
  EXPECT_NE(row_of(form, 15).find("Desired customer number OR"), std::string::npos);
  EXPECT_NE(row_of(o.terminal.snapshots.at(1), 15).find("First letter of last name OR"), std::string::npos);

  // The last screen kept is the list after both Downs, just before Enter.
  const Cells& list = o.terminal.snapshots.back();
  EXPECT_EQ(list[4][7].ch, 0xDA);
  EXPECT_EQ(row_of(list, 5).substr(8, 52), "Select a customer using the cursor positioning keys,");
  EXPECT_EQ(row_of(list, 6).substr(8, 45), "then press Enter to use that customer number.");
  EXPECT_EQ(row_of(list, 7).substr(8, 60), std::string(60, ' '));
  EXPECT_EQ(row_of(list, 8).substr(8, 58), "TO ESCAPE WITHOUT SELECTING A CUSTOMER, PRESS THE Esc KEY!");
  // Brown and brown side by side, in sorted order.
  EXPECT_EQ(row_of(list, 9).substr(8, 10), "Brown Al  ");
  EXPECT_EQ(row_of(list, 10).substr(8, 10), "Brown Ann ");
  EXPECT_EQ(row_of(list, 11).substr(8, 10), "brown Bea ");
  EXPECT_NE(list[11][8].attr, list[10][8].attr);  // the highlight, after two Downs
}

TEST_F(Lookup, ANumberAboveTheHighestIsTooBigAndKeptForTheNextTry) {
  // The first Esc offers 9, which is above 5, and x answers the notice. The second Esc offers the
  // same 9 again, which is why the notice is counted twice. Only then does 5 replace it and get
  // accepted.
  o.terminal.keys({'9', kEsc, 'x', kEsc, 'x', '5', kEsc});
  EXPECT_EQ(billing::lookup_customer(*o.app, 0), 5);
  EXPECT_EQ(times_shown(o.terminal, "Customer number is too"), 2);
  // The second showing of the form still holds the 9.
  bool nine = false;
  for (const Cells& cells : o.terminal.snapshots) nine |= row_of(cells, 9).substr(29, 2) == "9 ";
  EXPECT_TRUE(nine);
}

TEST_F(Lookup, AnEmptyFileLetsOnlyQuittingLeave) {
  write_file(o.data("CUSTOMER.DAT"), "");
  // With no customers the highest number is -1, so even the preset 0 is too big, and Esc cannot
  // leave the form with a number.
  o.app->customers.highest_customer = -1;
  o.terminal.keys({kEsc, 'x', kDown, kDown, 'y', kEnter});
  EXPECT_EQ(billing::choose_customer(*o.app), -1);
  EXPECT_EQ(o.app->customers.current_customer, -1);
  EXPECT_EQ(times_shown(o.terminal, "Customer number is too"), 1);
}

TEST_F(Lookup, ALetterNoNameBeginsWithShowsHelpAndTheFormAgain) {
  letter('q');
  o.terminal.key(kEsc);  // leaves the help screen
  o.terminal.keys({'1', kEsc});
  EXPECT_EQ(billing::lookup_customer(*o.app, 0), 1);
  EXPECT_EQ(times_shown(o.terminal, "Press Esc to leave help"), 1);
}

TEST_F(Lookup, AMissingSortedIndexIsBuiltFirst) {
  ASSERT_FALSE(file_exists(o.file("INDXSRTD")));
  letter('a');
  // Enter takes the first name under a, Adams Zed, who is customer 2.
  o.terminal.key(kEnter);
  EXPECT_EQ(billing::choose_customer(*o.app), 0);
  EXPECT_EQ(o.app->customers.current_customer, 2);
  EXPECT_EQ(read_file(o.file("INDXSRTD")).size(), 6 * 76u);
}

// The sorted index as a rebuild makes it of kPeople.
std::string sorted_index_of_people() {
  return index_line(2, "Adams Zed", "Y", "", "") + index_line(1, "Brown Al", "Y", "", "") +
         index_line(4, "Brown Ann", "Y", "", "") + index_line(3, "brown Bea", "Y", "", "") +
         index_line(5, "sally Ames", "Y", "", "") + index_line(0, "Smith Mary", "Y", "", "");
}

// An index that does not match the customer file is never offered: its
// names could stand for other customers (another office's index left by a
// restore, an older one), and a payment entered for the name chosen would
// go to another customer's ledger. It is built anew first.
TEST_F(Lookup, AnIndexThatDoesNotMatchTheCustomerFileIsBuiltAnewBeforeANameIsOffered) {
  const std::string right = sorted_index_of_people();
  struct Case {
    const char* what;
    // Most of these differ from the right index in one place only. The first has the right size, 6
    // * 76 = 456 bytes, so a check of the size would let it pass; the third lacks the line of
    // sally Ames, the fifth in the right order; the last is 30 bytes too long.
    std::string index;
    char letter;
    std::int32_t chosen;  // the first name of the letter
  } cases[] = {
      {"another office's, the same size", index_line(0, "Abbot Al", "Y", "", "") + right.substr(76), 'a', 2},
      {"an older one, a customer renamed since", index_line(2, "Zed Adams", "Y", "", "") + right.substr(76), 'a', 2},
      {"one without the customer added last", right.substr(0, 4 * 76) + right.substr(5 * 76), 's', 5},
      {"its lines out of order", right.substr(76, 76) + right.substr(0, 76) + right.substr(152), 'b', 1},
      {"a torn tail", right + right.substr(0, 30), 'b', 1},
  };
  for (const Case& c : cases) {
    write_file(o.file("INDXSRTD"), c.index);
    letter(c.letter);
    o.terminal.key(kEnter);
    EXPECT_EQ(billing::lookup_customer(*o.app, 0), c.chosen) << c.what;
    // The file itself must be put right, not just the list shown, so that the next lookup finds a
    // matching one.
    EXPECT_EQ(read_file(o.file("INDXSRTD")), right) << c.what;
  }
  // One that matches is used as it stands, never written again.
  struct stat before, after;
  ASSERT_EQ(::stat(o.file("INDXSRTD").c_str(), &before), 0);
  letter('s');
  o.terminal.keys({kDown, kEnter});
  EXPECT_EQ(billing::lookup_customer(*o.app, 0), 0);
  ASSERT_EQ(::stat(o.file("INDXSRTD").c_str(), &after), 0);
  // A rebuild writes a new file and renames it over the old one, which would change the inode
  // number; the same number means the index was only read.
  EXPECT_EQ(after.st_ino, before.st_ino);
}

// When it cannot be built anew the letter offers nothing, says why, and
// the number still chooses.
TEST_F(Lookup, AnIndexThatCannotBeMadeToMatchIsNotOffered) {
  write_file(o.file("INDXSRTD"), index_line(0, "Abbot Al", "Y", "", ""));
  // A folder with something in it stands where the new index would be written, so the rebuild
  // cannot make its file.
  std::filesystem::create_directories(o.file("INDXSRTD.new/in the way"));
  letter('a');
  o.terminal.key(kEsc);  // the notice
  o.terminal.keys({'4', kEsc});
  EXPECT_EQ(billing::lookup_customer(*o.app, 0), 4);
  EXPECT_EQ(times_shown(o.terminal, "Select a customer"), 0);
  EXPECT_GE(times_shown(o.terminal, "INDXSRTD could not be"), 1);
  EXPECT_GE(times_shown(o.terminal, "type the customer's"), 1);
  // The help screen belongs to a letter without names. Shown here it would tell the user that
  // there is no such customer, when in fact the index could not be used.
  EXPECT_EQ(times_shown(o.terminal, "Press Esc to leave help"), 0);
  EXPECT_EQ(read_file(o.file("INDXSRTD")), index_line(0, "Abbot Al", "Y", "", ""));
}

// At start-up: an index that is there and does not match is made anew.
TEST(LookupIndex, StartUpMakesAnIndexThatDoesNotMatchAnew) {
  Office o;
  // The files are put in place before start(), since the comparison is made during start-up.
  write_file(o.data("CUSTOMER.DAT"), file_of(kPeople));
  write_file(o.file("INDXSRTD"), index_line(0, "Abbot Al", "Y", "", ""));
  write_file(o.data("CUSTINDX.DAT"), index_line(0, "Abbot Al", "Y", "", ""));
  ASSERT_EQ(o.start(), -1);
  EXPECT_EQ(read_file(o.file("INDXSRTD")), sorted_index_of_people());
  EXPECT_EQ(read_file(o.data("CUSTINDX.DAT")).size(), kPeople.size() * 76);
  // Nothing is made where there was none: the first lookup by letter makes it.
  Office fresh;
  write_file(fresh.data("CUSTOMER.DAT"), file_of(kPeople));
  ASSERT_EQ(fresh.start(), -1);
  EXPECT_FALSE(file_exists(fresh.file("INDXSRTD")));
}

TEST_F(Lookup, TheListOffersTheFirstTwoHundredNamesOfALetter) {
  std::vector<Person> many;
  for (int i = 0; i < 205; ++i) {
    char name[16];
    // Customer i gets the name Aa and 204 - i, so customer 204 is Aa000 and customer 5 is Aa199,
    // the 200th name. A list in number order, or one cut before sorting, would show other names at
    // its ends.
    std::snprintf(name, sizeof name, "Aa%03d", 204 - i);  // numbers run against the names
    many.push_back({"", name});
  }
  many.push_back({"", "Ab Last"});
  write_file(o.data("CUSTOMER.DAT"), file_of(many));
  billing::rebuild_customer_index(*o.app);
  std::vector<billing::BrowseEntry> list;
  ASSERT_EQ(billing::build_browse_list(*o.app, 'A', list), 0);
  ASSERT_EQ(list.size(), 200u);
  EXPECT_EQ(list.front().name, "Aa000");
  EXPECT_EQ(list.front().number, "204");
  EXPECT_EQ(list.back().name, "Aa199");
  EXPECT_EQ(list.back().number, "5");
}

// Names are grouped by the plain capital they sort under, for the letter typed as well as for the
// name: e and É both give ELAN (1), ELISE (0) and EMMA (2).
TEST_F(Lookup, ALetterListsTheNamesSortedUnderItWhateverTheirAccent) {
  write_file(o.data("CUSTOMER.DAT"), file_of({{"", cp437("élise Bo")}, {"", cp437("Élan Cy")}, {"", "Emma Di"},
                                              {"", "Zed Al"}, {"", cp437("Ñuñez")}}));
  billing::rebuild_customer_index(*o.app);
  struct Case {
    std::string letter;
    std::vector<std::string> numbers;
  } cases[] = {{"e", {"1", "0", "2"}}, {cp437("É"), {"1", "0", "2"}}, {"N", {"4"}}, {cp437("ñ"), {"4"}}};
  for (const Case& c : cases) {
    std::vector<billing::BrowseEntry> list;
    // Taking the first byte is enough, because an accented letter is a single byte in code page
    // 437.
    ASSERT_EQ(billing::build_browse_list(*o.app, c.letter[0], list), 0);
    std::vector<std::string> numbers;
    for (const billing::BrowseEntry& e : list) numbers.push_back(e.number);
    EXPECT_EQ(numbers, c.numbers) << c.letter;
  }
}

TEST_F(Lookup, ALetterLookupLeavesTheCallersOpenFileReadable) {
  billing::CustomerFile file = billing::office_customer_file(*o.app);
  ASSERT_TRUE(billing::open_customers(*o.app, file).ok());
  // No index exists yet, so this lookup also reads the whole customer file to build one while the
  // caller has it open.
  letter('s');
  o.terminal.key(kEnter);
  ASSERT_EQ(billing::choose_customer(*o.app), 0);
  EXPECT_EQ(o.app->customers.current_customer, 5);
  ASSERT_TRUE(file.read(o.app->customers.current_customer, o.app->customers.record).ok());
  EXPECT_STREQ(o.app->customers.record.name, "Sally Ames");
}

}  // namespace
