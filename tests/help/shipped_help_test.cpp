// The help file the programs ship: every help the programs ask for is
// there, every link leads somewhere, and every message fits its screen.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frame/app.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "session/menus.h"
#include "support/fixture.h"

using namespace screen;
using namespace testing_support;

namespace {

std::string row_of(const Cells& cells, int r) {
  std::string s;
  for (const Cell& c : cells[static_cast<std::size_t>(r)]) s.push_back(static_cast<char>(c.ch));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct Shipped : ::testing::Test {
  std::unique_ptr<dos::Platform> platform = dos::make_posix_platform();
  MemoryTerminal term;
  Kit kit{term};
  Help help;
  std::string bytes = read_file(shipped_help_path());

  void SetUp() override {
    ASSERT_EQ(help.open(platform->open(shipped_help_path(), dos::kRead).value(), &kit, 1800, HelpLook{0x1F, 0x1F, 0xF1, 0x71}),
              0);
  }

  // The file's lines without their CR LF, and whether each had one.
  std::vector<std::string> lines(bool& all_crlf) const {
    std::vector<std::string> out;
    all_crlf = true;
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t nl = bytes.find('\n', start);
      if (nl == std::string::npos) {
        all_crlf = false;
        out.push_back(bytes.substr(start));
        break;
      }
      std::string l = bytes.substr(start, nl - start);
      if (l.empty() || l.back() != '\r') all_crlf = false;
      else l.pop_back();
      out.push_back(l);
      start = nl + 1;
    }
    return out;
  }

  // Message number -> its text lines as the file holds them.
  std::map<int, std::vector<std::string>> messages() const {
    bool crlf;
    std::map<int, std::vector<std::string>> out;
    int marks = 0, current = 0;
    bool title = false;
    for (const std::string& l : lines(crlf)) {
      if (marks < 2) {
        marks += l.rfind("%%", 0) == 0;
        continue;
      }
      if (!l.empty() && l[0] == '.') {
        current = std::stoi(l.substr(1));
        out[current];
        title = true;
      } else if (title) {
        title = false;
      } else if (current > 0) {
        out[current].push_back(l);
      }
    }
    return out;
  }
};

TEST_F(Shipped, IsPlainDosTextWithinItsLineLengthAndMarkup) {
  bool crlf;
  std::vector<std::string> ls = lines(crlf);
  EXPECT_TRUE(crlf);
  ASSERT_GT(ls.size(), 100u);
  for (std::size_t i = 0; i < ls.size(); ++i) {
    EXPECT_LE(ls[i].size(), 97u) << "line " << i + 1;
    for (unsigned char c : ls[i]) EXPECT_TRUE(c >= 32 && c < 127) << "line " << i + 1;
  }
  // In the texts a percent sign is always doubled, and an at sign is a
  // link or doubled: nothing reaches the screen as stray markup.
  for (const auto& [n, text] : messages())
    for (const std::string& l : text)
      for (std::size_t i = 0; i < l.size(); ++i) {
        if (l[i] == '%') {
          EXPECT_TRUE(i + 1 < l.size() && l[i + 1] == '%') << "message " << n << ": " << l;
          ++i;
        } else if (l[i] == '@') {
          bool doubled = i + 1 < l.size() && l[i + 1] == '@';
          bool link = i + 1 < l.size() && std::isdigit(static_cast<unsigned char>(l[i + 1]));
          EXPECT_TRUE(doubled || link) << "message " << n << ": " << l;
          if (doubled) ++i;
        }
      }
}

TEST_F(Shipped, EveryHelpTheProgramsAskForHasItsOwnMessage) {
  // chapter -> the entries of its menu (0 for a single topic).
  std::map<int, int> asked = {{7, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 2}, {13, 4}};
  Office office;
  billing::MenuTree tree(*office.app);
  ASSERT_EQ(tree.menus().size(), 7u);
  for (const Menu& m : tree.menus()) asked[m.chapter] = static_cast<int>(m.entries.size());
  for (int chapter = 1; chapter <= 6; ++chapter) EXPECT_GT(asked[chapter], 0) << chapter;

  for (const auto& [chapter, entries] : asked) {
    int general = help.lookup(chapter, 0);
    EXPECT_GT(general, 0) << "chapter " << chapter;
    EXPECT_TRUE(help.load(general)) << "chapter " << chapter;
    for (int p = 1; p <= std::max(entries, 1); ++p) {
      int n = help.lookup(chapter, p);
      ASSERT_GT(n, 0) << chapter << "," << p;
      EXPECT_TRUE(help.load(n)) << chapter << "," << p;
      // An entry of a menu has a message of its own, not the menu's.
      if (entries > 0) {
        EXPECT_NE(n, general) << chapter << "," << p;
      }
    }
  }
  // The single topics the programs show directly.
  for (auto [chapter, paragraph] : std::vector<std::pair<int, int>>{{7, 1}, {6, 3}, {9, 1}, {5, 3}, {10, 1}, {11, 1}}) {
    int n = help.lookup(chapter, paragraph);
    ASSERT_GT(n, 0) << chapter << "," << paragraph;
    ASSERT_TRUE(help.load(n));
    EXPECT_FALSE(help.title().empty());
  }
  // Backup Files shows the backup message; month end leads to it.
  ASSERT_TRUE(help.load(help.lookup(5, 3)));
  EXPECT_NE(help.title().find("BACKUP"), std::string::npos);
  ASSERT_TRUE(help.load(help.lookup(9, 1)));
  bool to_backup = false;
  for (const HelpLink& l : lay_out_help_text(help.text()).links) to_backup |= l.message == help.lookup(5, 3);
  EXPECT_TRUE(to_backup);
}

TEST_F(Shipped, EveryMessageIsWholeFitsOneScreenAndEveryLinkLeadsToAMessage) {
  std::map<int, std::vector<std::string>> all = messages();
  ASSERT_GT(all.size(), 40u);
  std::set<int> linked;
  for (const auto& [n, lines] : all) {
    SCOPED_TRACE("message " + std::to_string(n));
    ASSERT_TRUE(help.load(n));
    EXPECT_FALSE(help.title().empty());
    EXPECT_LE(help.title().size(), 80u);
    ASSERT_FALSE(lines.empty());
    // Nothing cut by the billing program's text limit.
    std::string whole;
    for (const std::string& l : lines) whole += l + "\n";
    EXPECT_EQ(help.text(), whole);
    HelpPage page = lay_out_help_text(help.text());
    EXPECT_LE(page.rows.size(), static_cast<std::size_t>(Help::kWindowRows));
    for (const HelpLink& l : page.links) linked.insert(l.message);
  }
  for (int target : linked) EXPECT_TRUE(help.load(target)) << "a link to message " << target;
  // Every message outside the index can be reached by a link.
  for (const auto& [n, lines] : all) {
    bool indexed = false;
    for (int c = 1; c <= 14 && !indexed; ++c)
      for (int p = 0; p <= 12 && !indexed; ++p) indexed = help.lookup(c, p) == n;
    EXPECT_TRUE(indexed || linked.count(n)) << "message " << n << " cannot be reached";
  }
}

// The words of a text with every run of blanks and line ends taken as one blank.
std::string words(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\r' || c == '\n';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out.push_back(blank ? ' ' : c);
  }
  return out;
}

TEST_F(Shipped, TheBillsAndCurrentMonthHelpAndTheManualSayWhatCountsAsTheMonthsCharge) {
  struct Case {
    const char* where;
    std::string text;
    bool names_the_range_list;
  } cases[] = {
      {"F1 on Bills", help.load(help.lookup(4, 2)) ? help.text() : "", true},
      {"F1 on Current month files", help.load(help.lookup(3, 2)) ? help.text() : "", false},
      {"the manual", read_file(std::string(SOURCE_FOLDER) + "/docs/MANUAL.txt"), true},
  };
  for (const Case& c : cases) {
    std::string t = words(c.text);
    EXPECT_NE(t.find("begins with your service message"), std::string::npos) << c.where;
    EXPECT_NE(t.find("\"Lawn Care extra visit\""), std::string::npos) << c.where;
    EXPECT_NE(t.find("computer's clock"), std::string::npos) << c.where;
    if (c.names_the_range_list) {
      EXPECT_NE(t.find("Esc on this list means all customers"), std::string::npos) << c.where;
    }
  }
}

// F1 on every entry of every menu of the billing program shows that
// entry's message, and Esc brings back the very same screen.
TEST(ShippedInTheProgram, F1OnEveryEntryOfEveryMenu) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  billing::MenuTree tree(*o.app);
  std::vector<int> keys;
  std::vector<std::pair<std::size_t, std::string>> f1_at;  // key index, title expected
  auto visit = [&](const Menu& m) {
    for (std::size_t e = 0; e < m.entries.size(); ++e) {
      ASSERT_TRUE(o.app->help.load(o.app->help.lookup(m.chapter, static_cast<int>(e) + 1)));
      f1_at.emplace_back(keys.size(), o.app->help.title());
      keys.insert(keys.end(), {kF1, kEsc, kDown});  // back round to the first entry at the end
    }
  };
  visit(tree.main());
  for (const MenuEntry& e : tree.main().entries) {
    if (!e.submenu) continue;
    keys.push_back(static_cast<unsigned char>(e.label[1]));  // its first letter opens it
    visit(*e.submenu);
    // A menu the key of a menu opens (F2 on the print menu).
    for (const Menu::Key& k : e.submenu->keys) {
      if (!k.entry.submenu) continue;
      keys.push_back(k.key);
      visit(*k.entry.submenu);
      keys.push_back(kEsc);
    }
    keys.push_back(kEsc);
  }
  keys.insert(keys.end(), {kEsc, kEnter});
  EXPECT_EQ(f1_at.size(), 8u + 4 + 3 + 7 + 4 + 4 + 4);

  for (int k : keys) o.terminal.key(k);
  o.terminal.keep_snapshots = true;
  billing::run_main_menu(*o.app);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  const auto& shots = o.terminal.snapshots;
  ASSERT_EQ(shots.size(), keys.size());
  for (const auto& [at, title] : f1_at) {
    EXPECT_EQ(row_of(shots[at + 1], 0), title);
    EXPECT_EQ(row_of(shots[at + 1], 24), "Press Esc to leave help, Backspace for previous help screen.");
    EXPECT_TRUE(shots[at + 2] == shots[at]) << title;
  }
}

}  // namespace
