#include <gtest/gtest.h>

#include <cstring>

#include "screen/form.h"
#include "screen/kit.h"
#include "screen/memory_terminal.h"
#include "screen/menu.h"

using namespace screen;

namespace {

// The terminal is declared first because the kit is built over it, and so is destroyed after it.
// Every test gets a new pair.
struct KitTest : ::testing::Test {
  MemoryTerminal term;
  Kit kit{term};
};

// Typing "Jo" over "Smithers" gives "Joithers", since the rest of the text is kept. Two backspaces
// from the end leave "Joithe", and the n makes "Joithen". Esc returns 0 but still stores what was
// typed.
TEST_F(KitTest, TextFieldOverwritesAndStoresWithoutTrailingBlanks) {
  char name[41] = "Smithers";
  Form f;
  f.text(0, 0, 40, name);
  term.type("Jo");
  term.keys({kEnd, kBackspace, kBackspace});  // "Jothers" -> "Jother" -> "Jothe"
  term.type("n");
  term.key(kEsc);
  EXPECT_EQ(f.run(kit), 0);
  EXPECT_STREQ(name, "Joithen");
}

TEST_F(KitTest, InsertModeAndDeleteStayInsideTheField) {
  // One byte more than the field is wide, for the terminating zero.
  char s[6] = "abc";
  Form f;
  f.text(0, 0, 5, s);
  // The cursor stands on the b, so X and Y go in before it and give "aXYbc", the full five cells.
  // Z is refused, and Delete at the start removes the a.
  term.keys({kRight, kInsert});
  term.type("XY");
  term.type("Z");  // the field is full: refused with a beep
  term.keys({kHome, kDelete, kEsc});
  f.run(kit);
  EXPECT_STREQ(s, "XYbc");
  EXPECT_EQ(term.beeps(), 1);
}

// Labels are not counted, so the two text fields are 1 and 2. Enter on the first only moves on.
TEST_F(KitTest, EnterOnTheLastFieldReturnsItsNumberAndEscReturnsZero) {
  char a[5] = "", b[5] = "";
  Form f;
  f.label(0, 0, "A:");
  f.text(0, 3, 4, a);
  f.text(1, 3, 4, b);
  term.type("x");
  term.key(kEnter);
  term.type("y");
  term.key(kEnter);
  EXPECT_EQ(f.run(kit), 2);
  EXPECT_STREQ(a, "x");
  EXPECT_STREQ(b, "y");
}

struct AmountCase {
  const char* typed;
  std::int32_t cents;
};

// Commas are skipped and a short fraction is filled up, so "25.5" is 2550 cents. The last two
// cases are the limits of a 32-bit number.
TEST_F(KitTest, AmountsAreReadAsPeopleWriteThem) {
  const AmountCase cases[] = {{"25", 2500},       {"25.5", 2550}, {"1,234.56", 123456},
                              {"-5.00", -500},    {".07", 7},     {"21474836.47", 2147483647},
                              {"-21474836.48", -2147483647 - 1}};
  for (const AmountCase& c : cases) {
    // A value no case expects, so a field that was never stored shows up.
    std::int32_t v = 99;
    Form f;
    f.amount(0, 0, 12, v, true);
    term.type(c.typed);
    term.key(kEsc);
    f.run(kit);
    EXPECT_EQ(v, c.cents) << c.typed;
  }
}

TEST_F(KitTest, OutOfRangeBeepsTellsAndKeepsTheFieldCurrent) {
  // The first is one cent above the limit. The second is 4294967300 cents, which cut to 32 bits
  // would be 4 and look valid. The others are below zero or badly written, and get the same
  // notice.
  const char* refused[] = {"10000.00", "42949673", "-1", "1.2.3", "1.234"};
  for (const char* typed : refused) {
    std::int32_t v = 100;
    Form f;
    f.amount(0, 0, 8, v, false);
    f.range(0, 999999);
    // The terminal counts beeps over the whole test, so each case measures from here.
    int beeps = term.beeps();
    term.type(typed);
    term.key(kEsc);
    term.key('x');              // leaves the "Number out of range" notice
    term.key(kHome);
    // Eight characters overwrite the full width, leaving nothing of the refused text.
    term.type("5       ");       // retyped within range
    term.key(kEsc);
    term.keep_snapshots = true;
    f.run(kit);
    EXPECT_EQ(v, 500) << typed;
    EXPECT_EQ(term.beeps(), beeps + 1) << typed;
    bool told = false;
    for (const Cells& c : term.snapshots)
      for (const auto& row : c) {
        std::string s;
        for (const Cell& cell : row) s.push_back(static_cast<char>(cell.ch));
        told |= s.find("Number out of range") != std::string::npos;
      }
    EXPECT_TRUE(told) << typed;
    // Otherwise the notice of one case would satisfy the check of the next.
    term.snapshots.clear();
  }
}

// The 4 overwrites the 7, the a is refused with a beep and the 2 follows, giving 42. The wide
// amount drops its comma to fit: "-10000.00" is exactly nine characters.
TEST_F(KitTest, NumberFieldsRefuseLettersAndShowWideValuesWhole) {
  std::int32_t n = 7;
  std::int32_t big = -1000000;  // -10,000.00 does not fit 9 with commas
  Form f;
  f.integer(0, 0, 7, n);
  f.amount(1, 0, 9, big, true);
  term.type("4a2");
  term.key(kEsc);
  f.run(kit);
  EXPECT_EQ(n, 42);
  EXPECT_GE(term.beeps(), 1);
  EXPECT_TRUE(term.shows("-10000.00"));
}

// A blank is stored as a blank here, where a text field would store an empty string.
TEST_F(KitTest, CharFieldTakesOnePrintableCharacter) {
  char flag[2] = "Y";
  Form f;
  f.one_char(0, 0, flag);
  term.keys({kDelete, kEsc});
  f.run(kit);
  EXPECT_STREQ(flag, " ");
}

// Backspace in a field of one cell blanks it, from wherever the cursor was
// sent; wider fields keep deleting left of the cursor.
TEST_F(KitTest, BackspaceBlanksAFieldOfOneCell) {
  struct Case {
    const char* what;
    bool one_char;  // the one-character kind, else a text field
    int width;
    std::vector<int> keys;
    const char* stored;
  } cases[] = {
      {"flag, Backspace", true, 1, {kBackspace}, " "},
      {"flag, Left Backspace", true, 1, {kLeft, kBackspace}, " "},
      {"flag, End Backspace", true, 1, {kEnd, kBackspace}, " "},
      {"flag, Delete", true, 1, {kDelete}, " "},
      {"flag, Backspace then typed", true, 1, {kBackspace, 'n'}, "n"},
      {"one-cell text, Backspace", false, 1, {kBackspace}, ""},
      {"one-cell text, Right Backspace", false, 1, {kRight, kBackspace}, ""},
      {"wide text, Backspace at its start", false, 4, {kBackspace}, "Yes"},
      {"wide text, End Backspace", false, 4, {kEnd, kBackspace}, "Ye"},
  };
  for (const Case& c : cases) {
    char slot[5] = "Yes";
    if (c.one_char) slot[1] = '\0';  // "Y", its terminator, and bytes the field does not own
    Form f;
    // The width column of the table counts only for text fields.
    if (c.one_char) f.one_char(0, 0, slot);
    else f.text(0, 0, c.width, slot);
    for (int k : c.keys) term.key(k);
    term.key(kEsc);
    f.run(kit);
    EXPECT_STREQ(slot, c.stored) << c.what;
    if (c.one_char) {
      // The s is left over from "Yes". It must survive, as the field may write only its character
      // and the terminating zero.
      EXPECT_EQ(slot[2], 's') << c.what;
    }
  }
}

// Typing over a longer text keeps its tail; Ctrl-End and Ctrl-K clear it,
// from the cursor on, in every kind of field.
TEST_F(KitTest, CtrlEndAndCtrlKClearFromTheCursorToTheEndOfTheField) {
  for (int clear : {kCtrlEnd, kCtrlK}) {
    char name[41] = "Cote Verte Lawn Service";
    char flag[2] = "Y";
    std::int32_t cents = 123456;
    Form f;
    f.text(0, 0, 40, name);
    f.one_char(1, 0, flag);
    f.amount(2, 0, 9, cents, true);
    term.type("Green Lawns");
    term.key(clear);
    term.keys({kTab, clear, kTab, kRight, kRight, clear, kEsc});
    f.run(kit);
    EXPECT_STREQ(name, "Green Lawns") << clear;
    EXPECT_STREQ(flag, " ") << clear;
    EXPECT_EQ(cents, 100) << clear;  // "1,234.56" cut after "1,"
  }
  EXPECT_EQ(term.beeps(), 0);
}

// A form for looking only: nothing typed changes a field, each such key
// beeps, the note is said once on the status line and goes with the form.
TEST_F(KitTest, AReadOnlyFormBeepsAndSaysItsNoteOnce) {
  kit.screen().text(23, 10, "the frame's notice", 0x31);
  Cells before = kit.screen().cells();
  char text[9] = "12/01/95";
  std::int32_t cents = 2500;
  Form f;
  f.place(2, 0);
  f.set_border(Border::kSingle);
  f.status_row(23);
  f.read_only("For looking only.");
  f.text(0, 0, 8, text);
  f.amount(1, 0, 9, cents, true);
  term.keep_snapshots = true;
  term.keys({kTab, kHome});
  term.type("99");
  term.keys({kBackspace, kDelete, kCtrlK, kShiftTab, kRight});
  term.type("x");
  term.key(kEsc);
  f.run(kit);
  EXPECT_STREQ(text, "12/01/95");
  EXPECT_EQ(cents, 2500);
  EXPECT_EQ(term.beeps(), 6);
  ASSERT_EQ(term.snapshots.size(), 11u);
  auto row23 = [&](std::size_t i) {
    std::string s;
    for (const Cell& c : term.snapshots[i][23]) s.push_back(static_cast<char>(c.ch));
    return s;
  };
  // Before the first key typed, the notice as it was; from it on, the note.
  EXPECT_EQ(row23(2).substr(10, 18), "the frame's notice");
  EXPECT_EQ(row23(3), std::string((kCols - 17) / 2, ' ') + "For looking only." + std::string(32, ' '));
  EXPECT_EQ(row23(10), row23(3));
  for (int c = 0; c < kCols; ++c) EXPECT_EQ(term.snapshots[10][23][c].attr, before[23][c].attr) << c;
  f.hide(kit);
  EXPECT_TRUE(kit.screen().cells() == before);
}

// A check refuses a text with a beep and the field's help on the status
// line, and may tidy what it takes; a check of the whole form sends the
// cursor back to the field to mend.
TEST_F(KitTest, ChecksRefuseWithTheHelpLineAndTidyWhatTheyTake) {
  char a[5] = "", b[5] = "";
  Form f;
  f.place(2, 0);
  f.set_border(Border::kSingle);
  f.status_row(23);
  f.text(0, 0, 4, a, "digits only");
  f.check([](std::string& t) {
    if (t.find_first_not_of("0123456789") != std::string::npos) return false;
    t = std::string(4 - t.size(), '0') + t;
    return true;
  });
  f.text(1, 0, 4, b);
  f.leave_check([&]() { return std::string(b).empty() ? 1 : -1; });
  term.keep_snapshots = true;
  term.type("4x");
  term.key(kTab);              // refused
  term.keys({kLeft, kDelete, kTab});  // "4": taken as 0004
  term.key(kEsc);              // b is empty: back to it
  term.type("ok");
  term.key(kEsc);
  f.run(kit);
  EXPECT_STREQ(a, "0004");
  EXPECT_STREQ(b, "ok");
  EXPECT_EQ(term.beeps(), 2);
  auto row_of = [&](std::size_t i, int r) {
    std::string s;
    for (const Cell& c : term.snapshots.at(i)[r]) s.push_back(static_cast<char>(c.ch));
    return s;
  };
  EXPECT_NE(row_of(3, 23).find("digits only"), std::string::npos);
  EXPECT_EQ(row_of(6, 23).find("digits only"), std::string::npos);  // said no more once mended
  EXPECT_EQ(row_of(6, 3).substr(1, 4), "0004");
  // A check is for what is typed: a field passed over keeps its text.
  char c[5] = "zz";
  Form g;
  g.text(0, 0, 4, c);
  g.check([](std::string&) { return false; });
  term.keys({kTab, kEsc});
  g.run(kit);
  EXPECT_STREQ(c, "zz");
  EXPECT_EQ(term.beeps(), 2);
}

TEST_F(KitTest, HelpLineShowsOnThePromptLine) {
  char a[5] = "", b[5] = "";
  Form f;
  f.set_look(7, 7, 0x70, Border::kBoxPrompt);
  f.place(2, 2);
  f.text(0, 0, 4, a, "first help");
  f.text(1, 0, 4, b, "second help");
  term.keep_snapshots = true;
  term.keys({kDown, kEsc});
  f.run(kit);
  // One snapshot for each field that was current: the first before Down, the second before Esc.
  // Stops here if one is missing, as both are indexed below.
  ASSERT_EQ(term.snapshots.size(), 2u);
  auto row_of = [](const Cells& c, int r) {
    std::string s;
    for (const Cell& cell : c[r]) s.push_back(static_cast<char>(cell.ch));
    return s;
  };
  // Window at row 2: top border, two rows, separator, prompt at row 6.
  EXPECT_NE(row_of(term.snapshots[0], 6).find("first help"), std::string::npos);
  EXPECT_NE(row_of(term.snapshots[1], 6).find("second help"), std::string::npos);
}

TEST_F(KitTest, AFormClearsTheTextBesideItsPromptLine) {
  // Colours mapped as on a monochrome screen: a blank drawn through the map
  // a second time would change colour.
  kit.attribute_map(0x31, 0x70);
  // With both entries 0x31 becomes 0x70, and a second pass would make it 0x07, so colours mapped
  // twice are caught below.
  kit.attribute_map(0x70, 0x07);
  const std::string keys = "Arrow keys move, Enter chooses, Esc goes back, F1 gives help.";
  // Window at row 2: top border, the field's row 3, separator, prompt row 5.
  kit.screen().fill(5, 0, 1, kCols, ' ', 0x31);
  kit.screen().text(5, 10, keys, 0x31);
  kit.screen().text(3, 40, "beside a field", 7);
  // A copy taken after the background is drawn, to compare with once the form is gone.
  Cells before = kit.screen().cells();
  char a[31] = "";
  Form f;
  f.set_look(7, 7, 0x70, Border::kBoxPrompt);
  f.place(2, 0);
  f.text(0, 0, 30, a, "first help");
  term.keep_snapshots = true;
  term.key(kEsc);
  f.run(kit);
  const Cells& shown = term.snapshots.at(0);
  std::string prompt;
  for (const Cell& c : shown[5]) prompt.push_back(static_cast<char>(c.ch));
  // The box stands at column 0, so its inside begins at column 1.
  EXPECT_EQ(prompt.substr(1, 11), "first help ");
  // A field of 30 cells and two borders fill columns 0 to 31. The rest of the old key line must be
  // blank but keep its colour, while the text beside the field on row 3 stays.
  EXPECT_EQ(prompt.substr(32), std::string(kCols - 32, ' '));
  for (int c = 32; c < kCols; ++c) EXPECT_EQ(shown[5][c].attr, before[5][c].attr) << c;
  EXPECT_EQ(kit.screen().row_text(3).substr(40, 14), "beside a field");
  f.hide(kit);
  EXPECT_TRUE(kit.screen().cells() == before);
}

// Up from the first row wraps to row 15. With ten rows visible the list has scrolled to rows 6 to
// 15, so row 5 is gone.
TEST_F(KitTest, ChoiceListReturnsTheRowAndScrollsPastTenRows) {
  std::vector<std::string> rows;
  for (int i = 1; i <= 15; ++i) rows.push_back("row " + std::to_string(i));
  term.keys({kUp, kEnter});  // wraps to the last row
  EXPECT_EQ(kit.choice_list("Pick", rows, -1, -1, -1, 20, 7), 15);
  EXPECT_TRUE(term.shows("row 15"));
  EXPECT_FALSE(term.shows("row 5 "));
  term.keys({kEsc});
  EXPECT_EQ(kit.choice_list("Pick", rows, -1, -1, -1, 20, 7), 0);
  // An empty list returns 0 at once, with no key queued for it.
  EXPECT_EQ(kit.choice_list("Pick", {}, -1, -1, -1, 20, 7), 0);
}

// A message box takes itself down when it ends, but a notice stays until notice_clear. Both must
// put back every cell, colours included.
TEST_F(KitTest, WindowsRestoreTheScreenBeneath) {
  kit.screen().text(10, 10, "underneath", 7);
  Cells before = kit.screen().cells();
  term.keys({'a', kEsc});
  kit.message_box("Something to say", -1, -1, 0, 30, 7);
  EXPECT_TRUE(kit.screen().cells() == before);
  kit.notice("Working", -1, -1, 0, 25, 7);
  EXPECT_FALSE(kit.screen().cells() == before);
  kit.notice_clear();
  EXPECT_TRUE(kit.screen().cells() == before);
}

// An entry holds a label, a help text, a submenu and a handler. One with neither submenu nor
// handler leaves its menu. The handlers and the help hook only record their calls, so the tests
// can check what ran and in which order.
struct MenuTest : KitTest {
  std::vector<std::string> calls;
  Menu sub{"SUB", 2, {}};
  Menu main{"MAIN", 1, {}};
  MenuTest() {
    sub.entries = {{" Alpha", "a help", nullptr, [this] { calls.push_back("alpha"); return 0; }},
                   {" Quit", "back", nullptr, nullptr}};
    main.entries = {{" Sub menu", "opens", &sub, nullptr},
                    {" End", "ends", nullptr, [this] { calls.push_back("stop"); return 7; }},
                    {" Quit", "leave", nullptr, nullptr}};
    kit.help = [this](int c, int p) { calls.push_back("help " + std::to_string(c) + "," + std::to_string(p)); };
  }
};

// After "s" opens the submenu, "a" runs Alpha, whose 0 keeps the menu open, and "Q" goes back. Up
// then wraps from the first main entry to the third, so F1 asks for help on menu 1, entry 3. Esc
// leaves with 0.
TEST_F(MenuTest, LettersRunEntriesInEitherCaseAndSubMenusReturn) {
  term.keys({'s', 'a', 'Q', kUp});  // "s" from the first entry wraps round to " Sub menu"
  term.keys({kF1, kEsc});
  EXPECT_EQ(menu_tree_run(kit, main, 2, 20, MenuLook{}), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"alpha", "help 1,3"}));
}

// Down moves to " End", whose handler returns 7, and the menu passes that on.
TEST_F(MenuTest, AHandlerResultOtherThanZeroEndsTheMenu) {
  term.keys({kDown, kEnter});
  EXPECT_EQ(menu_tree_run(kit, main, 2, 20, MenuLook{}), 7);
  EXPECT_EQ(calls, std::vector<std::string>{"stop"});
}

// The rows inside a box whose top-left corner stands at (row, col): -1 when
// no whole box stands there.
int rows_inside(const Cells& cells, int row, int col) {
  unsigned char corner = cells[row][col].ch;
  // The top-left corner of a double or a single border.
  if (corner != 0xC9 && corner != 0xDA) return -1;
  int r = row + 1;
  for (; r < kRows; ++r) {
    unsigned char ch = cells[r][col].ch;
    // The bottom-left corner ends the count: from row 2 to row 5 there are two rows inside.
    if (ch == 0xC8 || ch == 0xC0) return r - row - 1;
    // A separator row begins with 0xCC or 0xC3 and counts as a row inside.
    if (ch != 0xBA && ch != 0xB3 && ch != 0xCC && ch != 0xC3) return -1;
  }
  return -1;
}

// The three widgets build their boxes differently, so each is tried with and without a line end at
// the end of its text. Only one such line end is ignored.
TEST_F(KitTest, AFinalLineEndAddsNoRowToABox) {
  enum Widget { kNotice, kMessage, kChoice };
  struct Case {
    Widget widget;
    const char* text;
    int rows;  // inside the border
  } cases[] = {
      {kNotice, "one\ntwo", 2},
      {kNotice, "one\ntwo\n", 2},
      {kNotice, "one\ntwo\n\n", 3},      // the second line end ends an empty line
      {kNotice, "one\n\ntwo\n", 3},
      {kNotice, "\n", 1},
      {kMessage, "Say it", 2},             // and "Press ESC"
      {kMessage, "Say it\n", 2},
      {kChoice, "Title", 3},              // the title and two rows
      {kChoice, "Title\n", 3},
  };
  for (const Case& c : cases) {
    // Makes snapshot 0 the first one of this case.
    term.snapshots.clear();
    term.keep_snapshots = true;
    switch (c.widget) {
      case kNotice: kit.notice(c.text, 2, 2, 0, 30, 7); break;
      case kMessage:
        term.key(kEsc);
        kit.message_box(c.text, 2, 2, 0, 30, 7);
        break;
      case kChoice:
        term.key(kEsc);
        kit.choice_list(c.text, {"first", "second"}, 2, 2, 0, 30, 7);
        break;
    }
    // The message and the list are closed by their Esc and remain only in the snapshot, while the
    // notice is still on the screen.
    const Cells& shown = c.widget == kNotice ? kit.screen().cells() : term.snapshots.at(0);
    EXPECT_EQ(rows_inside(shown, 2, 2), c.rows) << c.text;
    kit.notice_clear();
  }
}

TEST_F(KitTest, TheBackupAdviceIsSevenRowsHigh) {
  kit.notice("Please backup the data files at this time.\n"
             "   The steps you should take are as follows:\n"
             "     1. Quit the Tallowby Program.\n"
             "     2. Refer to your DOS manual for the instructions\n"
             "        required to  backup all files in the\n"
             "        directory  C:\\KESTRAL\\DATA\\    \n"
             "   Press Esc(ape) to continue.\n",
             4, 10, 7, 55, 7);
  // The top border is on row 4, so the seven lines take rows 5 to 11 and the bottom border is row
  // 12.
  EXPECT_EQ(rows_inside(kit.screen().cells(), 4, 10), 7);
  EXPECT_EQ(kit.screen().row_text(11).substr(11, 30), "   Press Esc(ape) to continue.");
  EXPECT_EQ(kit.screen().at(12, 10).ch, 0xC8);
  EXPECT_EQ(kit.screen().row_text(13), std::string(kCols, ' '));
}

// Where a box stands on a screen: its outer corners, found from the top-left.
struct Box {
  // A value of -1 means that this edge was not found.
  int top = -1, left = -1, bottom = -1, right = -1;
};
// Scans from the top row down and takes the first top-left corner it meets, so the screen should
// hold one box only.
Box find_box(const Cells& cells) {
  Box b;
  for (int r = 0; r < kRows && b.top < 0; ++r)
    for (int c = 0; c < kCols; ++c)
      if (cells[r][c].ch == 0xC9 || cells[r][c].ch == 0xDA) {
        b.top = r, b.left = c;
        break;
      }
  if (b.top < 0) return b;
  int inside = rows_inside(cells, b.top, b.left);
  // A box with its top at row 4 and seven rows inside has its bottom at 12. If the left border is
  // broken, bottom stays -1.
  if (inside >= 0) b.bottom = b.top + inside + 1;
  for (int c = b.left + 1; c < kCols; ++c)
    if (cells[b.top][c].ch == 0xBB || cells[b.top][c].ch == 0xBF) {
      b.right = c;
      break;
    }
  return b;
}

// The rows of the box whole: both side borders on every inner row, and
// nothing drawn outside it.
void expect_whole_box(const Cells& cells, const Box& b, const std::string& what) {
  // A failed ASSERT leaves only this function, so the caller has to check the corners itself
  // before it uses them.
  ASSERT_GE(b.bottom, 0) << what;
  ASSERT_GE(b.right, 0) << what;
  for (int r = b.top + 1; r < b.bottom; ++r) {
    // 0xC3 and 0xB4 are the two ends of a separator row.
    unsigned char l = cells[r][b.left].ch, x = cells[r][b.right].ch;
    EXPECT_TRUE(l == 0xBA || l == 0xB3 || l == 0xC3) << what << " row " << r;
    EXPECT_TRUE(x == 0xBA || x == 0xB3 || x == 0xB4) << what << " row " << r;
  }
  // Counts every cell outside the box that is not blank, which works only if the screen was
  // cleared before the box was drawn.
  int outside = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      outside += (r < b.top || r > b.bottom || c < b.left || c > b.right) && cells[r][c].ch != ' ';
  EXPECT_EQ(outside, 0) << what;
}

// Blanks at the end are dropped so that the text compares whatever the width of the box; leading
// blanks are kept.
std::string inner_row(const Cells& cells, const Box& b, int r) {
  std::string s;
  for (int c = b.left + 1; c < b.right; ++c) s.push_back(static_cast<char>(cells[r][c].ch));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST_F(KitTest, ATextTallerThanTheScreenIsCutToIt) {
  std::string forty;
  for (int i = 1; i <= 40; ++i) forty += "line " + std::to_string(i) + "\n";
  std::string strays = "These files are not month files of a customer and were left alone: ";
  // Each name is 240 characters with no blank to break at, far wider than the box.
  for (char c = 'A'; c < 'A' + 7; ++c) strays += std::string(236, c) + ".CUR" + (c < 'A' + 6 ? ", " : ".");
  enum Widget { kNotice, kMessage, kChoice };
  struct Case {
    const char* what;
    Widget widget;
    std::string text;
    int row, width;
    std::string last;  // the last row inside the box
  } cases[] = {
      // 23 rows inside a double border: 22 lines and the one that tells.
      {"forty lines", kNotice, forty, 4, 30, "...and 18 more lines"},
      {"forty lines from row 0", kNotice, forty, 0, 30, "...and 18 more lines"},
      {"just fits", kNotice, forty.substr(0, forty.find("line 24")), 4, 30, "line 23"},
      {"stray names", kNotice, strays, -1, 50, "...and " + std::to_string(Kit::wrap(strays, 50).size() - 22) +
                                                   " more lines"},
      {"wider than the screen", kNotice, strays, -1, 120, ""},
      {"message", kMessage, forty, -1, 30, "Press ESC"},
      {"choice title", kChoice, forty, 2, 30, "pick me"},
  };
  for (const Case& c : cases) {
    term.snapshots.clear();
    term.keep_snapshots = true;
    // Leftovers of an earlier case would count as drawing outside the box.
    kit.clear_screen(7);
    switch (c.widget) {
      case kNotice: kit.notice(c.text, c.row, 10, 0, c.width, 7); break;
      case kMessage:
        term.key(kEsc);
        kit.message_box(c.text, c.row, 10, 0, c.width, 7);
        break;
      case kChoice:
        term.key(kEsc);
        kit.choice_list(c.text, {"pick me", "not me"}, c.row, 10, 0, c.width, 7);
        break;
    }
    const Cells& shown = c.widget == kNotice ? kit.screen().cells() : term.snapshots.at(0);
    Box b = find_box(shown);
    expect_whole_box(shown, b, c.what);
    // Without both corners the rows below cannot be indexed.
    if (b.bottom < 0 || b.right < 0) continue;
    EXPECT_LE(b.right - b.left - 1, c.width) << c.what;
    // An empty `last` means that the case checks only the shape of the box.
    if (!c.last.empty()) {
      EXPECT_EQ(inner_row(shown, b, b.bottom - 1), c.last) << c.what;
    }
    // "Press ESC" and the list keep their rows below the cut text.
    if (c.widget != kNotice) {
      // One of the 23 rows goes to "Press ESC" or to the list, and one to this line. That leaves
      // 21 of the 40 lines, so 19 are missing. The list shows just its current row.
      EXPECT_EQ(inner_row(shown, b, b.bottom - 2), "...and 19 more lines") << c.what;
    }
    kit.notice_clear();
  }
}

// "It is necessary that the" is 24 characters and "Setup" would pass 25, so the line breaks there
// and the blank is dropped. A line end always starts a new line, even when there is room left.
TEST(Wrap, BreaksAtBlanksAndNewLines) {
  EXPECT_EQ(Kit::wrap("Billing.ini file is missing.\nIt is necessary that the Setup program be run.", 25),
            (std::vector<std::string>{"Billing.ini file is", "missing.", "It is necessary that the", "Setup program be run."}));
}

}  // namespace

namespace {

// Names and messages can hold percent signs. Used as a format, %s and %n would read or write
// through arguments that were never passed, so the text must appear unchanged and the buffer must
// stay as it was.
TEST_F(KitTest, OutsideTextIsShownAsItStandsNeverAsAFormat) {
  char name[41] = "100%s %n %d";
  Form f;
  f.text(0, 0, 40, name);
  term.key(kEsc);
  f.run(kit);
  EXPECT_TRUE(term.shows("100%s %n %d"));
  // notice_wait waits for a key, so one is queued first.
  term.key('x');
  kit.notice_wait("Saved %s%s%n to C:\\%DATA%\\");
  EXPECT_TRUE(term.shows("Saved %s%s%n to"));
  EXPECT_STREQ(name, "100%s %n %d");
}

}  // namespace
