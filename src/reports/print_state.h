// The state of one print run: the printer stream, the port in use and the
// page counters shared by bills and reports.
#pragma once

#include <memory>
#include <string>

#include "dos/platform.h"

namespace billing {

struct PrintState {
  int print_line_count = 0;
  int print_page_number = 0;

  // Between the two toggle_printer_port calls of a run.
  bool run_active = false;
  std::string port;                  // "LPT1", "LPT2" or "LPT3"
  std::string capture_path;          // the file a captured run went to
  std::unique_ptr<dos::File> prn;    // where PRN leads during the run
  bool failed = false;               // a write or the port itself failed
  std::string pending;               // printed, not yet written to the port
};

}  // namespace billing
