// The state of one print run: the printer stream, the port in use and the
// page counters shared by bills and reports.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "dos/platform.h"

namespace billing {

// A port that takes no byte for this long has failed: a printer switched
// off, a FIFO nobody reads, a script that stopped reading.
constexpr std::chrono::seconds kPrinterPortTimeout{30};
// After this long without a byte taken the screen says that the run waits
// for the printer and that Esc gives it up; a printer may pause that long
// while its own buffer empties.
constexpr std::chrono::seconds kPrinterWaitShown{3};

// Why a port failed.
enum class PortFailure { kNone, kWrite, kTimedOut, kGivenUp };

struct PrintState {
  int print_line_count = 0;
  int print_page_number = 0;

  // Between the two toggle_printer_port calls of a run.
  bool run_active = false;
  std::string port;                  // "LPT1", "LPT2" or "LPT3"
  std::string capture_path;          // the file a captured run went to
  std::unique_ptr<dos::File> prn;    // where PRN leads during the run
  bool failed = false;               // a write or the port itself failed
  PortFailure failure = PortFailure::kNone;
  std::string pending;               // printed, not yet written to the port
  // kPrinterPortTimeout; tests make it short.
  std::chrono::milliseconds port_timeout = kPrinterPortTimeout;
};

}  // namespace billing
