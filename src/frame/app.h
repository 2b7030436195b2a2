// The program object: everything that lives for a whole run of the billing
// program, passed by reference to every handler, so that each test starts
// from a fresh program.
#pragma once

#include <optional>
#include <string>

#include "customers/customer_file.h"
#include "dos/drives.h"
#include "dos/platform.h"
#include "frame/config.h"
#include "frame/date_context.h"
#include "reports/print_state.h"
#include "screen/help.h"
#include "screen/kit.h"
#include "stores/office_paths.h"

namespace billing {

struct App {
  App(dos::Platform& p, screen::Kit& k, const std::string& start_folder)
      : platform(p), drives(p, start_folder), kit(k) {
    locate_office();
  }

  dos::Platform& platform;
  dos::Drives drives;
  screen::Kit& kit;
  screen::Help help;

  ConfigState config;
  DateContext date;
  CustomerState customers;
  PrintState print;
  std::string selection_code;
  // Held for the whole run: one billing program at a time on a data folder.
  std::unique_ptr<dos::Lock> data_lock;

  // Set when the program is to end from inside a handler; the handler then
  // returns non-zero so that every menu closes.
  int exit_code = -1;
  bool exiting() const { return exit_code >= 0; }
  int end_program(int code) {
    exit_code = code;
    return 1;
  }

  // The office's folders and data files in native form, made from the
  // configuration where it comes from billing.ini (derive_config_values:
  // at start-up and after Customize). Every data file's path comes from
  // here; the stores take it as it is.
  const OfficePaths& paths() const { return *office_; }
  void locate_office() { office_.emplace(drives, config.record); }

  // A native path for a DOS or native one: the program folder's own files
  // (the help, the ports, the update disk), never a data file.
  std::string path(const std::string& p) const { return drives.native(p); }
  // A notice centred at width 25 in colour 7, until a key.
  void tell(const std::string& text, int width = 25) { kit.notice_wait(text, width); }

 private:
  std::optional<OfficePaths> office_;
};

// The billing program from start to end; its exit code.
int run_billing(App& app);
// The start-up steps up to the menu: -1 when the program is ready for its
// menu, else the exit code to end with.
// The exit code of a program that found its data folder in use by another.
constexpr int kExitDataInUse = 4;

int start_billing(App& app);

}  // namespace billing
