// The program object: everything that lives for a whole run of the billing
// program, passed by reference to every handler, so that each test starts
// from a fresh program.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "dos/drives.h"
#include "dos/platform.h"
#include "frame/config.h"
#include "frame/date_context.h"
#include "frame/menu_result.h"
#include "screen/help.h"
#include "screen/kit.h"
#include "stores/customer_store.h"
#include "stores/office.h"

namespace billing {

// A port that takes no byte for this long has failed: a printer switched
// off, a FIFO nobody reads, a script that stopped reading.
constexpr std::chrono::seconds kPrinterPortTimeout{30};

// What the program keeps of its printer between print runs. A run itself
// is a PrintRun (reports/print_run.h), owned by the handler that prints.
struct PrinterSettings {
  // kPrinterPortTimeout; tests make it short.
  std::chrono::milliseconds port_timeout = kPrinterPortTimeout;
  // The capture file of the last run, empty when that run went to a device
  // or a script, so that a run can be read back once its handler is done.
  std::string last_capture;
  // A run is open; there is one at a time.
  bool run_open = false;
};

struct App {
  App(dos::Platform& p, screen::Kit& k, const std::string& start_folder)
      : platform(p), office(p, start_folder), kit(k) {}

  dos::Platform& platform;
  // The office: billing.ini, the data files and the data folder's lock,
  // held for the whole run (one billing program at a time on a data folder).
  Office office;
  screen::Kit& kit;
  screen::Help help;

  ConfigState config;
  DateContext date;
  CustomerState customers;
  PrinterSettings printer;
  std::string selection_code;
  // Threads that read the ledgers of a report beside the one that prints
  // it: 0 as many as the machine spares, 1 none (the one reads them too).
  unsigned reading_threads = 0;

  // Set when the program is to end from inside a handler; the handler then
  // returns kEndProgram so that every menu closes.
  int exit_code = -1;
  bool exiting() const { return exit_code >= 0; }
  MenuResult end_program(int code) {
    exit_code = code;
    return kEndProgram;
  }

  // The office's folders and data files as the configuration names them,
  // where it comes from billing.ini (derive_config_values: at start-up and
  // after Customize). Every data file is reached through the office.
  void locate_office() { office.locate(config.record); }

  // A native path for a DOS or native one: the program folder's own files
  // (the help, the ports, the update disk), never a data file.
  std::string path(const std::string& p) const { return office.drives().native(p); }
  // A centred notice in the window colour, until a key.
  void tell(const std::string& text, int width = screen::kNoticeWidth) { kit.notice_wait(text, width); }
};

}  // namespace billing
