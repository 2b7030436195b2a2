// One print run: the stretch of printing that one menu action sends to the
// printer. Made, it opens the configured port (a capture folder, a device
// or FIFO, or a script; see printer.h); everything the run prints goes
// through it; ended, it closes the port, tells the user when not every byte
// got there and leaves the PDF of a captured run beside its capture file:
// the bytes that reached the capture are rendered as they are printed, by
// a thread of the renderer's own, so that the PDF costs the run little
// more than the longer of printing and rendering.
// Outside a run nothing is printed, and the default printer is never
// changed, so it is the same before and after every run.
//
// A run has the printer to itself: one run at a time (App::printer).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dos/platform.h"

namespace pdf {
class StreamedPdfFile;
}

namespace billing {

struct App;

// After this long without a byte taken the screen says that the run waits
// for the printer and that Esc gives it up; a printer may pause that long
// while its own buffer empties.
constexpr std::chrono::seconds kPrinterWaitShown{3};

// The port a run prints to: "LPT2" and "LPT3" exactly, anything else LPT1.
std::string printer_port_for(const std::string& active_printer_port);

class PrintRun {
 public:
  // Opens the port of App::config.active_printer_port. A port that cannot
  // be opened leaves the run failed from the start (opened() is false);
  // it is still ended, which tells the user.
  // `name` says what the run prints ("Income report"): its PDF's title.
  explicit PrintRun(App& app, std::string name = "Print run");
  // Ends a run that end() did not, without a word: what is pending is
  // written, the port closed, the PDF made. While an exception passes, the
  // port is only given up: nothing is waited for then.
  ~PrintRun();
  PrintRun(const PrintRun&) = delete;
  PrintRun& operator=(const PrintRun&) = delete;

  // False when the port could not be opened.
  bool opened() const { return port_file_ != nullptr; }

  // Bytes to the printer as they stand. They go to the port in large
  // blocks; one that takes nothing for App::printer.port_timeout, or that
  // the user gives up with Esc while the run waits, has failed, and so has
  // one that refuses a write. After a failure nothing more is sent.
  void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }
  void write(const char* bytes, std::size_t count);
  // Formatted printing. The format is always the program's own; any outside
  // text goes in as a %s argument.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Writes what is pending, then: true once the port could not be opened
  // or written. A run stops printing then, since nothing more reaches the
  // paper.
  bool failed();
  // Why the port failed, as the end of a sentence: "the printer LPT1 took
  // nothing for 30 seconds."
  std::string failure() const;

  // Ends the run: writes what is pending, closes the port (a script behind
  // it is waited for as a port is) and makes the PDF of a captured run.
  // When the port could not be reached or written it tells the user in a
  // notice naming the port and returns false: the run's bytes did not all
  // reach the port. Only the first call does anything.
  bool end();

  // "LPT1", "LPT2" or "LPT3".
  const std::string& port() const { return port_; }
  // The file a run into a capture folder goes to; empty for any other port.
  const std::string& capture_path() const { return capture_path_; }
  // The bytes given to the run so far: where the next one lands in the
  // capture (for the bill run's list of its bills).
  std::int64_t printed() const { return printed_; }

  // The page counters of the layouts, reset by every run: the lines the
  // run counts as used on the current page (print_heading sets it), and
  // the page number of the runs that number pages.
  int print_line_count = 0;
  int print_page_number = 0;
  // The page heading (print_heading), made at its first page: the
  // configuration stays as it is while a run prints.
  std::string heading_text;
  int heading_line_count = -1;

 private:
  // Why a port failed: more than failed or not, since a port that stops
  // taking bytes and one given up with Esc are told apart from a refusal.
  enum class Failure { kNone, kWrite, kTimedOut, kGivenUp };
  class Wait;
  // How a run ended, for end() to tell.
  struct Outcome {
    bool reached = false;  // the port was opened
    dos::Status pdf;       // why a captured run has no PDF
  };

  void open_port();
  void fail(Failure why, dos::Status cause = {});
  // The cause, naming the port as the user knows it (LPT1, LPT1/NAME.PRN,
  // LPT1/NAME.pdf).
  dos::Status told(dos::Status cause) const;
  void flush();
  void capture(const char* bytes, std::size_t count);
  void close_port();
  Outcome finish();

  App& app_;
  std::string name_;
  std::string port_;
  std::string capture_path_;
  std::unique_ptr<dos::File> port_file_;  // where the run's bytes go
  std::unique_ptr<pdf::StreamedPdfFile> pdf_;  // the capture's PDF, made as it is written
  std::int64_t captured_ = 0;                  // bytes in the capture file
  std::string pending_;                   // printed, not yet written to the port
  std::int64_t printed_ = 0;
  bool failed_ = false;
  Failure failure_ = Failure::kNone;
  dos::Status cause_;  // what the system said when the port failed
  bool ended_ = false;
  int exceptions_at_start_;
};

}  // namespace billing
