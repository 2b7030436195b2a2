// KESTRALP.EXE: the billing program, started from its program folder.
#include <csignal>
#include <string>

#include "dos/platform.h"
#include "dos/version.h"
#include "frame/app.h"
#include "screen/curses_terminal.h"
#include "screen/kit.h"
#include "session/session.h"

int main(int argc, char** argv) {
  if (dos::answered_version(argc, argv, "KESTRALP.EXE")) return 0;
  // A printer command that ends early must not end the program with it.
  std::signal(SIGPIPE, SIG_IGN);
  // Nothing is read or written before it is sure that keys and screen are a person's.
  if (int refused = screen::refuse_unfit_terminal("KESTRALP.EXE")) return refused;
  auto platform = dos::make_posix_platform();
  const std::string start = platform->current_folder();
  auto terminal = screen::make_curses_terminal();
  screen::Kit kit(*terminal);
  billing::App app(*platform, kit, start);
  int code = billing::run_billing(app);
  terminal->suspend();
  return code;
}
