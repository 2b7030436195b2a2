/*
 * Runs a menu and its submenus by recursion, each level drawn in the same place after its parent's
 * window is closed. A loop reads one key, turns it into a moved row or a picked entry, and runs
 * that entry: a submenu, a handler or a plain value. A nonzero result ends every level at once and
 * reaches the first caller; after a 0 the level above is drawn again on its old row.
 */
#include "screen/menu.h"

#include <algorithm>
#include <cctype>

namespace screen {

namespace {

struct Shown {
  Window window;
  int width = 20;
};

Shown draw_menu(Kit& kit, const Menu& menu, int row, int col, const MenuLook& look, int current) {
  Shown s;
  int width = 20;
  for (const MenuEntry& e : menu.entries) {
    width = std::max(width, static_cast<int>(e.label.size()));
    width = std::max(width, static_cast<int>(e.help.size()));
  }
  // The title counts two columns more than its length: 24 characters make the interior at least 26
  // wide.
  width = std::max(width, static_cast<int>(menu.title.size()) + 2);
  s.width = width;
  int height = static_cast<int>(menu.entries.size());
  s.window = kit.open_window(row, col, height, width, look.frame, look.border, menu.title);
  Screen& scr = kit.screen();
  int top = Kit::interior_row(s.window, look.border), left = Kit::interior_col(s.window, look.border);
  for (int i = 0; i < height; ++i) {
    std::string label = menu.entries[static_cast<std::size_t>(i)].label;
    // Padded to the full width, so the current row's colour makes an unbroken bar.
    label.resize(static_cast<std::size_t>(width), ' ');
    scr.text(top + i, left, label, i == current ? look.current : look.entry);
  }
  if (look.border == Border::kBoxPrompt) {
    std::string help = menu.entries.empty() ? "" : menu.entries[static_cast<std::size_t>(current)].help;
    help.resize(static_cast<std::size_t>(width), ' ');
    scr.text(Kit::prompt_row(s.window), left, help, look.frame);
  }
  scr.show_cursor(false);
  return s;
}

}  // namespace

int menu_tree_run(Kit& kit, const Menu& menu, int row, int col, const MenuLook& look, int first) {
  int n = static_cast<int>(menu.entries.size());
  if (n == 0) return 0;
  int current = std::clamp(first, 0, n - 1);
  Shown shown = draw_menu(kit, menu, row, col, look, current);
  for (;;) {
    int key = kit.read_key();
    int chosen = -1;
    const MenuEntry* picked = nullptr;
    // Looked up before the fixed keys, so an entry here can take over Esc, Enter or an arrow; of
    // duplicates the last wins.
    for (const Menu::Key& k : menu.keys)
      if (k.key == key) picked = &k.entry;
    if (picked) {
      // A key of the menu's own: its entry runs below, the current row kept.
    } else if (key == kEsc) {
      kit.close_window(shown.window);
      return 0;
    } else if (key == kUp) {
      current = (current + n - 1) % n;
    } else if (key == kDown) {
      current = (current + 1) % n;
    } else if (key == kHome) {
      current = 0;
    } else if (key == kEnd) {
      current = n - 1;
    } else if (key == kEnter) {
      chosen = current;
    } else if (key == kF1) {
      if (kit.help) {
        kit.help(menu.chapter, current + 1);
      }
    } else if (unsigned char c = key_char(key)) {
      // Starts below the current row and tries that row last: with 4 rows and row 2 current the
      // order is 3, 0, 1, 2. A match runs at once, without Enter.
      for (int step = 1; step <= n; ++step) {
        int i = (current + step) % n;
        const std::string& label = menu.entries[static_cast<std::size_t>(i)].label;
        std::size_t p = label.find_first_not_of(' ');
        if (p != std::string::npos &&
            std::toupper(static_cast<unsigned char>(label[p])) == std::toupper(static_cast<unsigned char>(c))) {
          current = i;
          chosen = i;
          break;
        }
      }
      if (chosen < 0) kit.beep();
    }
    if (chosen >= 0) picked = &menu.entries[static_cast<std::size_t>(chosen)];
    if (picked) {
      const MenuEntry& e = *picked;
      if (e.submenu) {
        kit.close_window(shown.window);
        int r = menu_tree_run(kit, *e.submenu, row, col, look, 0);
        if (r != 0) return r;
      } else if (e.handler) {
        kit.close_window(shown.window);
        int r = e.handler();
        if (r != 0) return r;
      } else {
        kit.close_window(shown.window);
        // A value of 0 reads like Esc to the level above, which stays open.
        return e.value;
      }
    }
    // Redraw over whatever the screen now holds (a handler may have redrawn the frame).
    kit.close_window(shown.window);
    shown = draw_menu(kit, menu, row, col, look, current);
  }
}

}  // namespace screen
