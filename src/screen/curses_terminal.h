// The terminal for people: ncurses, colours for the 16 DOS colours, code
// page 437 shown as Unicode. The 80x25 screen stands at the top left of a
// larger terminal; a smaller one is asked to grow.
#pragma once

#include <memory>

#include "screen/terminal.h"

namespace screen {

std::unique_ptr<Terminal> make_curses_terminal();

}  // namespace screen
