// info.exe: shows the user manual in a pager (programs/manual_viewer.h).
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "dos/version.h"
#include "programs/manual_viewer.h"

// Answers a version request first; otherwise hands show_manual the arguments, the standard streams
// and whether standard input is a terminal, and exits with the code it returns.
int main(int argc, char** argv) {
  if (dos::answered_version(argc, argv, "info.exe")) return 0;
  auto platform = dos::make_posix_platform();
  std::vector<std::string> args(argv + 1, argv + argc);
  info::Console console{std::cout, std::cerr, std::cin, isatty(STDIN_FILENO) != 0};
  return info::show_manual(*platform, args, console);
}
