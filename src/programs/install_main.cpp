// install: writes the first billing.ini and hands over to the billing program.
#include <csignal>
#include <string>

#include "dos/platform.h"
#include "dos/version.h"
#include "install/installer.h"
#include "screen/curses_terminal.h"
#include "screen/kit.h"

int main(int argc, char** argv) {
  if (dos::answered_version(argc, argv, "install")) return 0;
  // A printer command that ends early must not end the program with it.
  std::signal(SIGPIPE, SIG_IGN);
  // Nothing is read or written before it is sure that keys and screen are a person's.
  if (int refused = screen::refuse_unfit_terminal("install")) return refused;
  auto platform = dos::make_posix_platform();
  const std::string start = platform->current_folder();
  auto terminal = screen::make_curses_terminal();
  screen::Kit kit(*terminal);
  int code = install::run_install(*platform, kit, start);
  terminal->suspend();
  return code;
}
