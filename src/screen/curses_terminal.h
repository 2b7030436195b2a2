// The terminal for people: ncurses, colours for the 16 DOS colours, code
// page 437 shown as Unicode (or through the terminal's line-drawing set
// where the locale has no Unicode). The 80x25 screen stands at the top left
// of a larger terminal; a smaller one is asked to grow, and until it has
// grown no key is taken. When the terminal goes away (a hangup, the end of
// its input) the program ends at once, as after a kill: nothing that was
// not confirmed is saved. Its exit codes (no terminal, an unfit TERM, the
// terminal gone, Ctrl-C while too small) are in dos/exit_codes.h.
#pragma once

#include <memory>
#include <string>

#include "screen/terminal.h"

namespace screen {

std::unique_ptr<Terminal> make_curses_terminal();

// Before a program does anything: 0 when this terminal can run it, else the
// exit code, with the reason written to standard error.
int refuse_unfit_terminal(const std::string& program);

}  // namespace screen
