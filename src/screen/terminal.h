// Where the screen is shown and keys come from: the curses terminal for
// people, the in-memory terminal for tests.
#pragma once

#include <string>

#include "screen/screen.h"

namespace screen {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the screen as it now stands.
  virtual void present(const Screen& s) = 0;
  // Waits for a key; DOS key code. Keys that nobody could see the effect of
  // are not given; when the keys can come no more, the terminal ends the
  // program rather than return.
  virtual int read_key() = 0;
  // A key already typed, or 0 when there is none; never waits. For work
  // that goes on without the user and may be given up with Esc (a terminal
  // may give Esc alone and drop other keys typed meanwhile).
  virtual int poll_key() { return 0; }
  virtual void beep() = 0;
  // Plain text outside the screen (start-up problems, messages of programs
  // that failed to start); the screen is suspended around it.
  virtual void console(const std::string& text) = 0;
  // Gives the terminal back (before running another program or ending).
  virtual void suspend() = 0;
  virtual bool monochrome() const = 0;
};

}  // namespace screen
