// A program for the end-to-end tests of the keys: it shows, for every key
// the curses terminal reads, its DOS code and how many keys came before, so
// that a test sees exactly what each sequence of bytes became. 'q' ends it.
#include <cstdio>

#include "screen/curses_terminal.h"
#include "screen/screen.h"

int main() {
  if (int refused = screen::refuse_unfit_terminal("key_echo")) return refused;
  auto terminal = screen::make_curses_terminal();
  screen::Screen s;
  s.text(0, 0, "Press keys; q ends.", 0x07);
  terminal->present(s);
  for (int n = 1;; ++n) {
    int key = terminal->read_key();
    char line[40];
    std::snprintf(line, sizeof line, "key %d: %04X", n, static_cast<unsigned>(key));
    s.fill(1, 0, 1, screen::kCols, ' ', 0x07);
    s.text(1, 0, line, 0x07);
    terminal->present(s);
    if (key == 'q') break;
  }
  terminal->suspend();
  return 0;
}
