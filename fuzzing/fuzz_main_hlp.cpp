// MAIN.HLP as the help system reads it: open (the index), lookup of every
// cell, load of every message the index names, and the help screen shown
// for a few cells with a key script that follows links, goes back and
// leaves.
//
// The rules a broken file gets: open answers 0 or 3 (no second section
// mark); a title is one line of at most 99 bytes; a text stays below the
// text limit; leaving help restores the screen exactly.
#include <cstdint>
#include <set>

#include "screen/help.h"
#include "screen/keys.h"
#include "support/fuzz_office.h"

using namespace fuzzing;

namespace {

constexpr int kTextLimit = 1800;
// Bounds that keep one input quick; the index may name up to 999 chapters.
constexpr int kChapters = 40;
constexpr int kParagraphs = 40;
constexpr int kMessages = 300;
constexpr int kShows = 3;

const int kScript[] = {screen::kRight, screen::kEnter, screen::kDown, screen::kEnter,     screen::kBackspace,
                       screen::kUp,    screen::kEnter, screen::kLeft, screen::kEnter,     screen::kEnd,
                       screen::kEnter, 'a',            screen::kHome, screen::kBackspace, screen::kBackspace,
                       screen::kPgDn,  screen::kEnter, screen::kBackspace, screen::kEsc};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzOffice o;
  write_file(o.file("MAIN.HLP"), data, size);

  screen::Help help;
  screen::HelpLook look{0x1F, 0x1F, 0xF1, 0x71};
  auto file = o.platform.open(o.file("MAIN.HLP"), dos::kRead);
  FUZZ_CHECK(file.ok());
  int opened = help.open(std::move(file).value(), &o.kit, kTextLimit, look);
  FUZZ_CHECK(opened == 0 || opened == 3);
  FUZZ_CHECK(help.is_open() == (opened == 0));
  if (opened != 0) {
    FUZZ_CHECK(help.show(1, 0) == 0);
    FUZZ_CHECK(help.lookup(1, 0) == 0);
    return 0;
  }

  std::set<int> named;
  std::vector<std::pair<int, int>> cells;
  for (int chapter = -1; chapter <= kChapters; ++chapter)
    for (int paragraph = -1; paragraph <= kParagraphs; ++paragraph) {
      int n = help.lookup(chapter, paragraph);
      FUZZ_CHECK(n >= 0 && n <= 65535);
      if (chapter < 1) FUZZ_CHECK(n == 0);
      if (n > 0 && named.insert(n).second) cells.push_back({chapter, paragraph});
    }

  // Messages in any order: those the index names, then a sweep from 1.
  auto check_loaded = [&](int n) {
    if (!help.load(n)) return;
    FUZZ_CHECK(help.current() == n);
    FUZZ_CHECK(help.title().size() <= static_cast<std::size_t>(screen::Help::kLineBytes));
    FUZZ_CHECK(help.text().size() < static_cast<std::size_t>(kTextLimit));
    screen::lay_out_help_text(help.text());
  };
  for (auto it = named.rbegin(); it != named.rend(); ++it) check_loaded(*it);
  for (int n = 0; n <= kMessages; ++n) check_loaded(n);
  FUZZ_CHECK(!help.load(0) && !help.load(-1) && !help.load(65536));

  // The help screen: whatever the keys do, leaving restores the screen.
  o.kit.screen().text(5, 5, "The screen beneath help", 0x07);
  int shows = 0;
  for (const auto& cell : cells) {
    if (shows++ == kShows) break;
    const int chapter = cell.first, paragraph = cell.second;
    screen::Cells before = o.kit.screen().cells();
    for (int k : kScript) o.terminal.key(k);
    int shown = 0;
    // The script ends with Esc, which leaves help from any of its screens.
    FUZZ_CHECK(o.run([&] { shown = help.show(chapter, paragraph); }));
    FUZZ_CHECK(o.kit.screen().cells() == before);
    FUZZ_CHECK(shown == 0 || shown == 1);
    FUZZ_CHECK(help.last_chapter() == chapter && help.last_paragraph() == paragraph);
    // A link to a message that cannot be loaded ends help early.
    while (o.terminal.keys_left() > 0) o.terminal.read_key();
  }
  return 0;
}
