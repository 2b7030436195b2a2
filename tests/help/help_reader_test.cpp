// The help file reader and the help screen over small help files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "dos/platform.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/kit.h"
#include "screen/memory_terminal.h"
#include "screen/menu.h"
#include "support/fixture.h"

using namespace screen;
using testing_support::TempFolder;
using testing_support::write_file;

namespace {

using Lines = std::vector<std::string>;

std::string dos_text(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

std::string row_of(const Cells& cells, int r) {
  std::string s;
  for (const Cell& c : cells[static_cast<std::size_t>(r)]) s.push_back(static_cast<char>(c.ch));
  return s;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

constexpr HelpLook kLook{0x1F, 0x1F, 0xF1, 0x71};

// A help file in a folder of its own, opened over the in-memory terminal.
struct Rig {
  TempFolder folder;
  std::unique_ptr<dos::Platform> platform = dos::make_posix_platform();
  MemoryTerminal term;
  Kit kit{term};
  Help help;

  int open(const std::string& bytes, int limit = 1800, const HelpLook& look = kLook) {
    write_file(folder / "MAIN.HLP", bytes);
    return help.open(platform->open(folder / "MAIN.HLP", dos::kRead).value(), &kit, limit, look);
  }
};

// Messages 1 to n, each with a title "Title k" and the given text lines.
Lines messages(int n, const std::function<Lines(int)>& text) {
  Lines out;
  for (int k = 1; k <= n; ++k) {
    out.push_back("." + std::to_string(k));
    out.push_back("Title " + std::to_string(k));
    for (const std::string& l : text(k)) out.push_back(l);
  }
  return out;
}

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The preamble and index of the example: chapter 1 paragraph 0 is message
// 1, paragraph 2 message 5; chapter 3 paragraph 1 has no message number.
const Lines kHead = {"A help file for the tests.", "Anything may stand here.", "%%", "1,0:1", "1,2:5", "3,0:4",
                     "3,1:", "%%"};

std::string filler_line(int k, std::size_t chars) {
  std::string s = "Line " + std::to_string(k) + " ";
  s.resize(chars, 'x');
  return s;
}

struct Case {
  const char* what;
  Lines file;
  int limit;
  int chapter, paragraph;
  std::vector<int> keys;
  int shown;                        // show()'s result
  Lines titles;                     // row 0 before each key was read
  std::vector<std::tuple<int, int, std::string>> rows;  // snapshot, row, its text (trailing blanks aside)
  std::vector<std::string> nowhere;                     // texts on no screen at all
  std::string text_ends;                                // the last message loaded ends so
};

std::vector<Case> cases() {
  std::vector<Case> c;
  Lines five = kHead + messages(5, [](int k) { return Lines{"Text of message " + std::to_string(k) + "."}; });

  c.push_back({"entry 2 of chapter 1 has its own message", five, 1800, 1, 2, {kEsc}, 1, {"Title 5"},
               {{0, 2, "Text of message 5."}}, {}, ""});
  c.push_back({"entry 3 falls back to paragraph 0", five, 1800, 1, 3, {kEsc}, 1, {"Title 1"}, {}, {}, ""});
  c.push_back({"a paragraph past the highest falls back too", five, 1800, 1, 40, {kEsc}, 1, {"Title 1"}, {}, {}, ""});
  c.push_back({"an index line without its message number falls back", five, 1800, 3, 1, {kEsc}, 1, {"Title 4"}, {},
               {}, ""});
  c.push_back({"a chapter the index lacks shows nothing", five, 1800, 2, 0, {}, 0, {}, {}, {}, ""});
  c.push_back({"chapter 0 (forms and lists) shows nothing", five, 1800, 0, 1, {}, 0, {}, {}, {}, ""});
  c.push_back({"a later index line replaces an earlier one",
               Lines{"%%", "1,0:1", "1,0:2", "%%"} + messages(2, [](int) { return Lines{"x"}; }), 1800, 1, 0,
               {kEsc}, 1, {"Title 2"}, {}, {}, ""});
  c.push_back({"a message the file lacks in the middle shows nothing",
               Lines{"%%", "1,1:2", "1,2:3", "%%", ".1", "One", "a", ".3", "Three", "c"}, 1800, 1, 1, {}, 0, {}, {},
               {}, ""});
  c.push_back({"the message after a missing one is still found",
               Lines{"%%", "1,1:2", "1,2:3", "%%", ".1", "One", "a", ".3", "Three", "c"}, 1800, 1, 2, {kEsc}, 1,
               {"Three"}, {}, {}, ""});
  c.push_back({"a full-stop line without a number ends the message",
               Lines{"%%", "1,0:1", "%%", ".1", "One", "shown", ".0", "hidden", ".x", "hidden too", ".2", "Two"}, 1800,
               1, 0, {kEsc}, 1, {"One"}, {{0, 2, "shown"}, {0, 3, ""}}, {"hidden"}, "shown\n"});

  // A text of lines adding up to exactly 1800 bytes with their CR LF: the
  // billing program's limit drops the line that reaches it.
  Lines exact;
  for (int k = 1; k <= 18; ++k) exact.push_back(filler_line(k, 97));  // 18 x 99 bytes
  exact.push_back("Last line, 16 ch");                                 // 18 bytes
  Lines limited = Lines{"%%", "1,0:1", "%%", ".1", "Limits"} + exact + Lines{".2", "Next"};
  c.push_back({"text reaching 1800 bytes loses its last line", limited, 1800, 1, 0, {kEsc}, 1, {"Limits"}, {}, {},
               filler_line(18, 97) + "\n"});
  c.push_back({"the installer's 6000 bytes show it whole", limited, 6000, 1, 0, {kEsc}, 1, {"Limits"}, {}, {},
               "Last line, 16 ch\n"});

  // Lines are read 99 bytes at a time: 97 characters and CR LF is one line;
  // a longer one is read in pieces and comes back joined.
  std::string long_line = filler_line(1, 150);
  c.push_back({"a 97-character line is read whole",
               Lines{"%%", "1,0:1", "%%", ".1", "Long", filler_line(7, 97), ".2", "x"}, 1800, 1, 0, {kEsc}, 1,
               {"Long"}, {{0, 2, "Line 7"}, {0, 3, std::string(80, 'x')}, {0, 4, std::string(10, 'x')}}, {},
               filler_line(7, 97) + "\n"});
  c.push_back({"a longer line is read in pieces and shown whole",
               Lines{"%%", "1,0:1", "%%", ".1", "Longer", long_line, "after"}, 1800, 1, 0, {kEsc}, 1, {"Longer"},
               {{0, 2, "Line 1"}, {0, 3, std::string(80, 'x')}, {0, 4, std::string(63, 'x')}, {0, 5, "after"}}, {},
               long_line + "\nafter\n"});

  // Markup: links show their text, doubled signs one sign, the rest as it stands.
  Lines markup = Lines{"%%", "1,0:1", "%%", ".1", "Markup",
                       "See @12[Labels] and mail@@home, @c and @[x] stay, 100%% sure, %s and %n as typed.", ".12",
                       "About labels", "Labels go on label stock."};
  c.push_back({"a link shows its text and Enter shows its message", markup, 1800, 1, 0, {kEnter, kEsc}, 1,
               {"Markup", "About labels"},
               {{0, 2, "See Labels and mail@home, @c and @[x] stay, 100% sure, %s and %n as typed."},
                {1, 2, "Labels go on label stock."}},
               {"@12"}, ""});

  // 30 messages, each linking to the next: 25 links followed, then
  // Backspace goes back through the last 21 only and is then ignored.
  Lines chain = Lines{"%%", "1,0:1", "%%"} +
                messages(30, [](int k) { return Lines{"Go on to @" + std::to_string(k + 1) + "[the next one]."}; });
  std::vector<int> chain_keys(25, kEnter);
  chain_keys.insert(chain_keys.end(), 22, kBackspace);
  chain_keys.push_back(kEsc);
  Lines chain_titles;
  for (int k = 1; k <= 26; ++k) chain_titles.push_back("Title " + std::to_string(k));
  for (int k = 25; k >= 5; --k) chain_titles.push_back("Title " + std::to_string(k));
  chain_titles.push_back("Title 5");
  c.push_back({"25 links forward, 21 back", chain, 1800, 1, 0, chain_keys, 1, chain_titles, {}, {}, ""});

  // A text of 30 lines and no links shows its first 21; only Esc and
  // Backspace are taken, and Backspace goes back to the message before.
  Lines thirty;
  for (int k = 1; k <= 30; ++k) thirty.push_back("Line " + std::to_string(k));
  Lines plain = Lines{"%%", "1,0:1", "%%", ".1", "Start", "Read @2[the long one]", ".2", "Long"} + thirty;
  c.push_back({"30 lines without links show 21", plain, 1800, 1, 0,
               {kEnter, kDown, kPgDn, kEnd, kEnter, 'L', kBackspace, kEsc}, 1,
               {"Start", "Long", "Long", "Long", "Long", "Long", "Long", "Start"},
               {{1, 2, "Line 1"}, {1, 22, "Line 21"}, {6, 22, "Line 21"}},
               {"Line 22", "Line 30"}, ""});
  c.push_back({"Backspace with nothing before shows the same text", plain, 1800, 1, 0, {kBackspace, kEsc}, 1,
               {"Start", "Start"}, {}, {}, ""});

  // Moving between links: Up and Down by rows, Left and Right in order,
  // each wrapping round; Home, End; a letter to the next link with it.
  Lines moves = Lines{"%%", "1,0:1", "%%", ".1", "Moves",
                      "@2[Alpha]                     @3[Beta]",
                      "plain words",
                      "          @4[Gamma]                   @5[Delta]",
                      "@6[beta again]", ".2", "Alpha", ".3", "Beta", ".4", "Gamma", ".5", "Delta", ".6", "Beta again"};
  struct Move {
    std::vector<int> keys;
    const char* lands;
  } move_cases[] = {
      {{}, "Alpha"},
      {{kRight}, "Beta"},
      {{kLeft}, "Beta again"},                    // from the first link round to the last
      {{kEnd, kRight}, "Alpha"},                  // and from the last to the first
      {{kDown}, "Gamma"},                         // the next row with links, nearest column
      {{kRight, kDown}, "Delta"},
      {{kRight, kDown, kDown}, "Beta again"},
      {{kEnd, kDown}, "Alpha"},                   // Down past the last row wraps to the first link
      {{kUp}, "Beta again"},                      // Up past the first row wraps to the last link
      {{kEnd, kUp}, "Gamma"},
      {{kHome}, "Alpha"},
      {{kEnd, kHome}, "Alpha"},
      {{'b'}, "Beta"},
      {{'B', 'b'}, "Beta again"},
      {{'B', 'b', 'b'}, "Beta"},
      {{'d'}, "Delta"},
      {{'z'}, "Alpha"},                           // no link begins with it
  };
  for (const Move& m : move_cases) {
    std::vector<int> keys = m.keys;
    keys.push_back(kEnter);
    keys.push_back(kEsc);
    Lines titles(m.keys.size() + 1, "Moves");
    titles.push_back(m.lands);
    c.push_back({"moving between links", moves, 1800, 1, 0, keys, 1, titles, {}, {}, ""});
  }

  // A link below the window: moving to it scrolls the window to it.
  Lines tall;
  for (int k = 1; k <= 27; ++k) tall.push_back("Line " + std::to_string(k));
  tall.push_back("@2[Far down]");
  tall.push_back("Line 29");
  c.push_back({"the window scrolls to the current link",
               Lines{"%%", "1,0:1", "%%", ".1", "Tall"} + tall + Lines{".2", "Far"}, 1800, 1, 0, {kEsc}, 1, {"Tall"},
               {{0, 2, "Line 8"}, {0, 22, "Far down"}}, {"Line 29", "Line 7"}, ""});

  // A link to a message past the highest one the index names is found by
  // the forward search.
  c.push_back({"a link past the index's messages is followed",
               Lines{"%%", "1,0:1", "%%", ".1", "One", "@9[Nine]", ".9", "Nine", "found"}, 1800, 1, 0,
               {kEnter, kEsc}, 1, {"One", "Nine"}, {{1, 2, "found"}}, {}, ""});
  c.push_back({"a link to a message that is not there ends help",
               Lines{"%%", "1,0:1", "%%", ".1", "One", "@9[Nine]"}, 1800, 1, 0, {kEnter}, 1, {"One"}, {}, {}, ""});
  return c;
}

TEST(HelpFile, ShowsTheRightMessageAndScreen) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    Rig rig;
    ASSERT_EQ(rig.open(dos_text(c.file), c.limit), 0);
    rig.term.keep_snapshots = true;
    for (int k : c.keys) rig.term.key(k);
    int shown = -1;
    try {
      shown = rig.help.show(c.chapter, c.paragraph);
    } catch (const KeyScriptEnded&) {
      ADD_FAILURE() << "help kept asking for keys";
      continue;
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(rig.term.keys_left(), 0u);
    Lines titles;
    for (const Cells& s : rig.term.snapshots) titles.push_back(trimmed(row_of(s, 0)));
    EXPECT_EQ(titles, c.titles);
    for (const auto& [snapshot, row, text] : c.rows) {
      ASSERT_LT(static_cast<std::size_t>(snapshot), rig.term.snapshots.size());
      EXPECT_EQ(trimmed(row_of(rig.term.snapshots[static_cast<std::size_t>(snapshot)], row)), text)
          << "snapshot " << snapshot << " row " << row;
    }
    for (const std::string& text : c.nowhere)
      for (const Cells& s : rig.term.snapshots)
        for (int r = 0; r < kRows; ++r) EXPECT_EQ(row_of(s, r).find(text), std::string::npos) << text;
    if (!c.text_ends.empty()) {
      const std::string& t = rig.help.text();
      ASSERT_GE(t.size(), c.text_ends.size());
      EXPECT_EQ(t.substr(t.size() - c.text_ends.size()), c.text_ends);
    }
  }
}

TEST(HelpFile, OpensOnlyAWholeFileOnce) {
  struct OpenCase {
    const char* what;
    std::string bytes;
    int result;
  } open_cases[] = {
      {"no section mark at all", dos_text({"just words"}), 3},
      {"no second section mark", dos_text({"%%", "1,0:1", ".1", "One"}), 3},
      {"an empty file", "", 3},
      {"an empty index", dos_text({"%%", "%%"}), 0},
      {"a whole file", dos_text({"%%", "1,0:1", "%%", ".1", "One", "x"}), 0},
      {"index lines past every sensible cell are left out",
       dos_text({"%%", "1,0:1", "2000000,0:3", "1,99999999:4", "1,1:70000", "-1,0:5", "%%", ".1", "One", "x"}), 0},
  };
  for (const OpenCase& c : open_cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    EXPECT_EQ(rig.open(c.bytes), c.result);
    EXPECT_EQ(rig.help.is_open(), c.result == 0);
    if (c.result != 0) {
      EXPECT_EQ(rig.help.show(1, 0), 0);  // help that is not open shows nothing
    }
  }
  Rig rig;
  EXPECT_EQ(rig.help.show(1, 0), 0);
  EXPECT_EQ(rig.open(dos_text({"%%", "1,0:1", "1,1:1", "%%", ".1", "One", "x"})), 0);
  EXPECT_EQ(rig.help.lookup(1, 1), 1);
  EXPECT_EQ(rig.open(dos_text({"%%", "%%"})), 2);  // already open
  EXPECT_EQ(rig.help.lookup(1, 1), 1);
  Help other;
  EXPECT_EQ(other.open(nullptr, &rig.kit, 1800, kLook), 2);
  EXPECT_EQ(other.open(rig.platform->open(rig.folder / "MAIN.HLP", dos::kRead).value(), nullptr, 1800, kLook), 2);
}

TEST(HelpScreen, DrawsInTheLooksColoursAndRestoresTheScreenExactly) {
  Rig rig;
  const HelpLook look{0x17, 0x1E, 0x71, 0x30};
  ASSERT_EQ(rig.open(dos_text({"%%", "1,0:1", "%%", ".1", "Colours", "Go @2[there] or @2[here].", ".2", "There",
                               "Nothing more."}),
                     1800, look),
            0);
  // Whatever stood on the screen before help.
  Screen& s = rig.kit.screen();
  s.fill(0, 0, kRows, kCols, 0xB0, 0x31);
  Window w = rig.kit.open_window(3, 10, 5, 30, 0x3E, Border::kBoxPrompt, "A MENU");
  s.text(5, 12, "an entry", 0x17);
  s.set_cursor(7, 14);
  s.show_cursor(true);
  Cells before = s.cells();

  rig.term.keep_snapshots = true;
  rig.term.keys({kRight, kEnter, kBackspace, kEsc});
  EXPECT_EQ(rig.help.show(1, 0), 1);
  EXPECT_TRUE(s.cells() == before);
  EXPECT_TRUE(s.cursor_on());
  EXPECT_EQ(s.cursor_row(), 7);
  EXPECT_TRUE(rig.term.shown() == before);  // and the terminal shows it again
  rig.kit.close_window(w);

  ASSERT_EQ(rig.term.snapshots.size(), 4u);
  const Cells& first = rig.term.snapshots[0];
  EXPECT_EQ(trimmed(row_of(first, 0)), "Colours");
  EXPECT_EQ(row_of(first, 1), std::string(kCols, '\xC4'));
  EXPECT_EQ(row_of(first, 23), std::string(kCols, '\xC4'));
  EXPECT_EQ(trimmed(row_of(first, 24)), "Press Esc to leave help, Backspace for previous help screen.");
  for (int r : {0, 1, 23, 24})
    for (int col : {0, 40, 79}) EXPECT_EQ(first[r][col].attr, 0x30) << r << "," << col;
  EXPECT_EQ(trimmed(row_of(first, 2)), "Go there or here.");
  EXPECT_EQ(first[2][0].attr, 0x17);   // text
  EXPECT_EQ(first[2][3].attr, 0x71);   // "there", the current link
  EXPECT_EQ(first[2][12].attr, 0x1E);  // "here", another link
  EXPECT_EQ(first[12][40].attr, 0x17); // the empty rest of the window
  EXPECT_EQ(first[22][79].attr, 0x17);
  const Cells& moved = rig.term.snapshots[1];
  EXPECT_EQ(moved[2][3].attr, 0x1E);
  EXPECT_EQ(moved[2][12].attr, 0x71);
  EXPECT_EQ(trimmed(row_of(rig.term.snapshots[2], 0)), "There");
  EXPECT_EQ(trimmed(row_of(rig.term.snapshots[3], 0)), "Colours");
}

TEST(HelpScreen, TheDefaultLookAndAMessageKeptBetweenShowings) {
  Rig rig;
  ASSERT_EQ(rig.help.open(nullptr, &rig.kit, 1800, HelpLook{}), 2);
  ASSERT_EQ(rig.open(dos_text({"%%", "1,0:1", "2,0:2", "%%", ".1", "One", "@2[Two]", ".2", "Two", "second"}), 1800,
                     HelpLook{}),
            0);
  rig.term.keep_snapshots = true;
  rig.term.keys({kEnter, kEsc, kBackspace, kEsc});
  EXPECT_EQ(rig.help.show(1, 0), 1);
  // The history does not outlive a showing: Backspace at once stays.
  EXPECT_EQ(rig.help.show(2, 0), 1);
  EXPECT_EQ(rig.help.current(), 2);
  EXPECT_EQ(rig.help.last_chapter(), 2);
  ASSERT_EQ(rig.term.snapshots.size(), 4u);
  EXPECT_EQ(trimmed(row_of(rig.term.snapshots[3], 0)), "Two");
  const Cells& first = rig.term.snapshots[0];
  EXPECT_EQ(first[0][0].attr, 0x07);
  EXPECT_EQ(first[2][0].attr, 0x70);  // the only link, current
}

TEST(HelpScreen, F1AfterTheHelpIsGoneDoesNothing) {
  MemoryTerminal term;
  Kit kit{term};
  {
    Rig rig;
    ASSERT_EQ(rig.help.open(rig.platform->open(testing_support::shipped_help_path(), dos::kRead).value(), &kit, 1800, kLook),
              0);
    ASSERT_TRUE(kit.help);
  }
  kit.help(1, 1);  // a program object made afresh leaves the old target behind
  EXPECT_EQ(term.keys_left(), 0u);
}

TEST(HelpScreen, F1InAMenuShowsTheEntrysHelp) {
  Rig rig;
  ASSERT_EQ(rig.open(dos_text({"%%", "4,0:1", "4,2:2", "%%", ".1", "Print menu", "x", ".2", "Bills", "y"})), 0);
  Menu menu{"PRINT MENU", 4, {}};
  for (const char* label : {" Labels ", " Bills ", " Quit "}) {
    MenuEntry e;
    e.label = label;
    menu.entries.push_back(e);
  }
  rig.term.keep_snapshots = true;
  rig.term.keys({kF1, kEsc, kDown, kF1, kEsc, kEsc});
  EXPECT_EQ(menu_tree_run(rig.kit, menu, 2, 20, MenuLook{}), 0);
  ASSERT_EQ(rig.term.snapshots.size(), 6u);
  EXPECT_EQ(trimmed(row_of(rig.term.snapshots[1], 0)), "Print menu");
  EXPECT_EQ(trimmed(row_of(rig.term.snapshots[4], 0)), "Bills");
  EXPECT_TRUE(rig.term.snapshots[2] == rig.term.snapshots[0]);  // Esc came back to the same menu
}

}  // namespace
