/*
 * Drives the history year form, the current-month editor and the history viewer through scripted
 * keys, then checks the recorded screens and the bytes left on disk. The first tests set the
 * chosen customer directly in the application and call the inner steps; the later ones go through
 * the menu handlers, which find the customer in CUSTOMER.DAT themselves. Keys are queued before
 * the call under test, in the order the screens will ask for them, since the call returns only
 * when its screens are done. Snapshots are picked by how many keys were read before them.
 */
#include <gtest/gtest.h>

#include "frame/app.h"
#include "ledger_rig.h"
#include "ledgers/access.h"
#include "ledgers/handlers.h"
#include "support/open_files.h"

using namespace testing_support;
using namespace ledger_rig;

namespace {

// Customer 123 chosen and read, as the handlers leave it before their last steps.
void choose_ann(LedgerOffice& o) {
  // Only the state in memory is filled, and CUSTOMER.DAT is not written. The call has to come
  // after any replacement of o.app, because a new App would not have this customer chosen.
  billing::CustomerState& c = o.app->customers;
  c.current_customer = 123;
  dos::set_slot(c.record.name, "Ann Smith");
  dos::set_slot(c.record.street1, "4 Oak Lane");
}

// Lines count from 0 at the first ledger row. The text is the full 9 columns of the field, so
// expected values carry their trailing blanks: 12.34 is followed by four.
std::string due_on(LedgerOffice& o, std::size_t snapshot, int line) {
  return o.at(snapshot, kFirstLineRow + line, kInnerCol + kColumnAt[kDue], 9);
}

// Typing overwrites from the first digit of the offered 95: '7' and Delete leave a single 7, which
// is returned as 07, while Right and '3' give 93. After a refusal the form keeps what was typed:
// x5 is refused twice, then Home and '8' make it 85. Esc accepts a usable year, but on a refused
// entry left unmended it returns an empty one.
TEST(HistoryYearForm, TakesTwoDigitsAndOffersTheCurrentYear) {
  struct Case {
    std::vector<int> keys;
    const char* year;
    bool told;
  } cases[] = {
      {{screen::kEsc}, "95", false},
      {{screen::kEnter}, "95", false},
      {{'8', '8', screen::kEsc}, "88", false},
      {{'7', screen::kDelete, screen::kEsc}, "07", false},  // one digit: a leading 0
      {{screen::kRight, '3', screen::kEsc}, "93", false},
      // Not a year: said so, and the form again with it, to be mended...
      {{'x', screen::kEsc, 'k', screen::kHome, '9', '4', screen::kEsc}, "94", true},
      {{screen::kDelete, screen::kDelete, screen::kEsc, 'k', '4', '2', screen::kEsc}, "42", true},
      {{'x', screen::kEnter, 'k', screen::kEnter, 'k', screen::kHome, '8', screen::kEnter}, "85", true},
      // ...or left with Esc: no year.
      {{'x', screen::kEsc, 'k', screen::kEsc}, "", true},
      {{screen::kCtrlK, screen::kEnter, 'k', screen::kEsc}, "", true},
  };
  for (const Case& c : cases) {
    LedgerOffice o;
    ASSERT_EQ(o.start_result, -1);
    for (int k : c.keys) o.terminal.key(k);
    EXPECT_EQ(billing::ask_history_year(*o.app), c.year);
    // No key may be left over: a form that closed too early would still return a plausible year.
    EXPECT_EQ(o.terminal.keys_left(), 0u);
    EXPECT_EQ(o.ever_showed("two digits, like 88 for"), c.told) << c.year;
  }
}

TEST(HistoryYearForm, StandsWhereTheLayoutPutsIt) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  o.terminal.key(screen::kEsc);
  billing::ask_history_year(*o.app);
  EXPECT_EQ(o.at(0, 6, 29, 1), "\xC9");  // the double-line border of the notices
  EXPECT_EQ(o.at(0, 7, 30, 6), "Please");
  EXPECT_EQ(o.at(0, 18, 30, 7), "look at");
  EXPECT_EQ(o.at(0, 20, 30, 4), " 95 ");
}

TEST(CurrentMonthFiles, OpenAtTheLastBalanceOfTheHistoryYear) {
  struct Case {
    bool month_end_marker;
    const char* history_year;
  } cases[] = {{false, "95"}, {true, "96"}};
  for (const Case& c : cases) {
    LedgerOffice o;
    if (c.month_end_marker) {
      // The marker for 95 moves the history year on to 96. It is written before a new App is built
      // and started, so that the start finds it.
      write_file(o.data("95month.end"), "");
      o.app = std::make_unique<billing::App>(o.faulty, o.kit, o.folder.path());
      ASSERT_EQ(o.start(), -1);
    }
    ASSERT_EQ(o.app->date.history_year, c.history_year);
    // The other year's file must not be the one read.
    write_file(o.his(c.month_end_marker ? "95" : "96"), bytes_of({entry("01/01/96", "Wrong year", 0, 0, 99999)}));
    write_file(o.his(c.history_year), bytes_of({entry("11/01/95", "Mowing", 1234, 0, 1234)}));
    choose_ann(o);
    Typist t(o.terminal);
    t.line(0, "12/05/95", "Edging", "10.00");
    t.next_page();
    billing::edit_current_month(*o.app);
    EXPECT_EQ(due_on(o, 0, 0), "12.34    ") << c.history_year;
    auto e = entries_of(read_file(o.cur()));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(+e[0].billed, 1000);
    // The opening balance of 1234 cents from the history file plus the 1000 billed gives 2234. The
    // history line itself is not copied into the current file, which holds one entry.
    EXPECT_EQ(+e[0].balance_due, 2234);
    // The frame is drawn again over the editor.
    EXPECT_NE(o.kit.screen().row_text(23).find("Arrow keys move"), std::string::npos);
  }
}

// The typed 5 has to become 05 before the file name is built. The 95 file ends in the same digit,
// and 5000123.HIS is the name an unpadded year would give; each holds a different balance, so a
// wrong choice shows in the due column.
TEST(HistoricalFiles, ShowTheFileOfTheExactYear) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  write_file(o.his("95"), bytes_of({entry("01/05/95", "Ninety-five", 100, 0, 9500)}));
  write_file(o.his("05"), bytes_of({entry("01/05/05", "Oh-five", 100, 0, 500)}));
  write_file(o.data("5000123.HIS"), bytes_of({entry("01/05/05", "Stray", 100, 0, 7)}));
  choose_ann(o);
  o.terminal.key(screen::kEsc);
  billing::view_history_year(*o.app, billing::typed_year2("5"));
  EXPECT_EQ(due_on(o, 0, 0), "5.00     ");
  EXPECT_EQ(o.at(0, kFirstLineRow, kInnerCol + kColumnAt[kDescription], 7), "Oh-five");
}

TEST(HistoricalFiles, AYearWithoutAFileShowsBlankLinesAndWritesNothing) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  choose_ann(o);
  o.terminal.key(screen::kEsc);
  billing::view_history_year(*o.app, "88");
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_EQ(due_on(o, 0, 0), "0.00     ");
  EXPECT_FALSE(file_exists(o.his("88")));
  EXPECT_FALSE(file_exists(o.cur()));
}

}  // namespace

namespace {

// The record starts zeroed, so unset fields are zero bytes, and it is returned as the raw bytes
// stored on disk. Records joined one after another are numbered by their position, from 0.
std::string customer_bytes(const std::string& name, const std::string& street, bool marked = true) {
  billing::CustomerRecord r{};
  dos::set_slot(r.name, name);
  dos::set_slot(r.sort_name, name);
  dos::set_slot(r.active, "Y");
  dos::set_slot(r.street1, street);
  r.record_mark = marked ? billing::kRecordMark : 0;
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Customers 0 and 1 on file; customer 2 has a record without its mark.
void write_customers(LedgerOffice& o) {
  write_file(o.data("CUSTOMER.DAT"), customer_bytes("Bob Jones", "1 Elm Road") +
                                         customer_bytes("Ann Smith", "4 Oak Lane") +
                                         customer_bytes("Broken", "", false));
}

TEST(AccountsMenu, CurrentMonthFilesEditTheChosenCustomersLedger) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  write_customers(o);
  write_file(o.data("95000001.HIS"), bytes_of({entry("11/01/95", "Mowing", 1234, 0, 1234)}));
  o.terminal.type("1");
  o.terminal.key(screen::kEsc);
  // The lookup reads two keys, '1' and Esc, which take snapshots 0 and 1; the editor's first
  // screen is therefore number 2.
  std::size_t editor = 2;
  Typist t(o.terminal);
  t.line(0, "12/05/95", "Edging", "10");
  t.next_page();
  EXPECT_EQ(billing::current_ledger_edit(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_EQ(o.at(editor, 5, 21, 9), "Ann Smith");
  EXPECT_EQ(o.at(editor, 6, 21, 10), "4 Oak Lane");
  EXPECT_EQ(due_on(o, editor, 0), "12.34    ");
  auto e = entries_of(read_file(o.data("000001.CUR")));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(+e[0].balance_due, 2234);
  EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));
  EXPECT_NE(o.kit.screen().row_text(23).find("Arrow keys move"), std::string::npos);
}

TEST(AccountsMenu, NoLedgerIsOpenedWithoutAReadableCustomer) {
  struct Case {
    const char* what;
    std::vector<int> keys;
  } cases[] = {
      {"quit", {screen::kTab, screen::kTab, 'y', screen::kEsc}},
      {"a record without its mark", {'2', screen::kEsc}},
  };
  for (const Case& c : cases) {
    for (bool current : {true, false}) {
      LedgerOffice o;
      ASSERT_EQ(o.start_result, -1);
      write_customers(o);
      // The history handler asks for the year before the customer, so it needs one key more; Esc
      // accepts the offered year.
      if (!current) o.terminal.key(screen::kEsc);  // the year form
      for (int k : c.keys) o.terminal.key(k);
      EXPECT_EQ(current ? billing::current_ledger_edit(*o.app) : billing::history_ledger_view(*o.app), 0) << c.what;
      EXPECT_EQ(o.terminal.keys_left(), 0u) << c.what;
      EXPECT_FALSE(o.ever_showed("CUSTOMER NUMBER:")) << c.what;
      EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file())) << c.what;
      EXPECT_FALSE(file_exists(o.data("000002.CUR"))) << c.what;
    }
  }
}

TEST(AccountsMenu, HistoricalFilesAreLeftFromAYearRefused) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  write_customers(o);
  // Ctrl-K empties the field, the first Esc is refused, 'k' leaves the notice and the last Esc
  // gives up. The empty year must end the handler before the customer lookup appears.
  o.terminal.keys({screen::kCtrlK, screen::kEsc, 'k', screen::kEsc});
  EXPECT_EQ(billing::history_ledger_view(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_TRUE(o.ever_showed("two digits, like 88 for"));
  EXPECT_FALSE(o.ever_showed("ENTER ONE OF THE FOLLOWING"));
  EXPECT_FALSE(o.ever_showed("CUSTOMER NUMBER:"));
}

TEST(AccountsMenu, HistoricalFilesShowTheTypedYearReadOnly) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  write_customers(o);
  const std::string history = bytes_of({entry("03/01/94", "Spring clean-up", 4500, 0, 4500)});
  write_file(o.data("94000001.HIS"), history);
  o.terminal.keys({'9', '4', screen::kEsc});  // the year form
  o.terminal.keys({'1', screen::kEsc});       // the lookup
  // Three keys for the year and two for the lookup come first, so the ledger is first seen in
  // snapshot 5.
  const std::size_t first = 5;
  o.terminal.type("77");  // typed in view mode, kept nowhere
  o.terminal.key(screen::kEsc);
  EXPECT_EQ(billing::history_ledger_view(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_EQ(o.at(first, kFirstLineRow, kInnerCol + kColumnAt[kDescription], 15), "Spring clean-up");
  EXPECT_EQ(due_on(o, first, 0), "45.00    ");
  // Viewing must leave the history file identical byte for byte, even after keys were typed over
  // it.
  EXPECT_EQ(read_file(o.data("94000001.HIS")), history);
  EXPECT_EQ(read_file(o.file("TEMP.DAT")), "");
  EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));
}

}  // namespace
