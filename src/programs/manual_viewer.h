// What info.exe does: shows the user manual MANUAL.TXT in a pager. The
// billing program starts it as "info.exe KESTRIP Zuvudur" and the installer
// as "info.exe KESTRALP Riraza"; both lists, and none, are accepted. The
// manual is looked for in the current folder, then beside the program, in
// any case; the pager is $PAGER, else less, else more, else the manual is
// written out whole. Everything outside goes through the platform.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "dos/platform.h"

namespace info {

// The exit codes of info.exe.
constexpr int kExitShown = 0;
constexpr int kExitPagerFailed = 1;  // the pager ended with another status
constexpr int kExitNotShown = 2;     // wrong arguments, or no manual to show

// Where the viewer talks: what it writes, and the answer it waits for
// before the calling program takes the screen back (only when `interactive`,
// a person at a terminal).
struct Console {
  std::ostream& out;
  std::ostream& err;
  std::istream& in;
  bool interactive = false;
};

// The arguments without the program's name; an exit code.
int show_manual(dos::Platform& os, const std::vector<std::string>& args, Console& console);

}  // namespace info
