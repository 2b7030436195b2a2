// The menu tree: vertical menus kept as data, with sub-menus and handlers.
// Up and Down wrap; a letter runs the next entry whose label (leading blanks
// aside) begins with it, in either case; F1 asks help for (the menu's
// chapter, the entry's number from 1). A sub-menu runs in place with this
// menu hidden; a handler runs with the menu hidden and 0 keeps the menu up,
// anything else ends it with that value. An entry with neither, and Esc,
// end the menu with the entry's value (Esc: 0). A menu may also answer
// keys of its own that stand for an entry it does not show (F2 on the
// print menu), so that a menu grows without a row of the screen changing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "screen/kit.h"

namespace screen {

struct Menu;

struct MenuEntry {
  std::string label;
  std::string help;
  const Menu* submenu = nullptr;
  std::function<int()> handler;
  int value = 0;
};

struct Menu {
  std::string title;
  int chapter = 0;
  std::vector<MenuEntry> entries;
  struct Key {
    int key;
    MenuEntry entry;
  };
  std::vector<Key> keys = {};  // not shown; a key of them runs its entry
};

struct MenuLook {
  Border border = Border::kBoxPrompt;
  unsigned char entry = colour(Colour::kMenuEntry), current = colour(Colour::kMenuCurrent),
                frame = colour(Colour::kMenuFrame);
};

// Runs a menu at a position with the given entry current (from 0).
int menu_tree_run(Kit& kit, const Menu& menu, int row, int col, const MenuLook& look, int first = 0);

}  // namespace screen
