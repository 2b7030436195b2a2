#include "reports/print_run.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "dos/path_names.h"
#include "dos/cp437.h"
#include "frame/app.h"
#include "pdf/pdf_file.h"
#include "reports/printer.h"
#include "screen/keys.h"

namespace billing {

std::string printer_port_for(const std::string& active) {
  if (active == "LPT2") return "LPT2";
  if (active == "LPT3") return "LPT3";
  return "LPT1";
}

namespace {

// A capture file name that no earlier run of this folder has used.
std::string capture_name(App& app, const std::string& folder) {
  std::tm t = app.platform.local_time(app.platform.now());
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  for (int n = 1;; ++n) {
    char name[96];
    std::snprintf(name, sizeof name, "%s-%03d.PRN", stamp, n);
    std::string path = folder + "/" + name;
    if (!app.platform.exists(path)) return path;
  }
}

// The business as billing.ini names it, in UTF-8 for the PDF.
std::string business_name(const App& app) {
  const char* name = app.config.record.business_name;
  std::size_t n = ::strnlen(name, sizeof app.config.record.business_name);
  while (n > 0 && name[n - 1] == ' ') --n;
  std::string out;
  for (std::size_t i = 0; i < n; ++i) dos::append_utf8(out, dos::cp437_to_unicode(static_cast<unsigned char>(name[i])));
  return out;
}

// Bytes go to the port in large blocks: one write a line would make the
// system calls cost more than the printing itself.
constexpr std::size_t kPrinterBlock = 64 * 1024;

using Clock = std::chrono::steady_clock;

}  // namespace

// While a run waits for its port to take bytes (or its program to end):
// Esc gives the run up, and so does the port timeout without progress;
// after kPrinterWaitShown a window says what the run waits for. The window
// goes again, the screen as it was, once the port moves.
class PrintRun::Wait {
 public:
  explicit Wait(PrintRun& run) : run_(run), since_(Clock::now()) {}
  ~Wait() { moved(); }
  Wait(const Wait&) = delete;
  Wait& operator=(const Wait&) = delete;

  // How long one look at the port may wait before Esc is looked for again.
  int look_ms() const {
    auto look = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(100), timeout());
    return static_cast<int>(look.count());
  }
  void moved() {
    since_ = Clock::now();
    if (!window_.shown) return;
    kit().close_window(window_);
    kit().terminal().present(kit().screen());
  }
  // After a look that found the port still: false, with the failure set, when the run gives up.
  bool still() {
    if (kit().terminal().poll_key() == screen::kEsc) {
      run_.fail(Failure::kGivenUp);
      return false;
    }
    auto idle = Clock::now() - since_;
    if (idle >= timeout()) {
      run_.fail(Failure::kTimedOut);
      return false;
    }
    if (!window_.shown && idle >= std::min<Clock::duration>(kPrinterWaitShown, timeout() / 2)) show();
    return true;
  }

 private:
  screen::Kit& kit() const { return run_.app_.kit; }
  std::chrono::milliseconds timeout() const { return run_.app_.printer.port_timeout; }

  void show() {
    const std::string lines[] = {"Waiting for the printer " + run_.port_ + ".", "Press Esc to stop printing."};
    window_ = kit().open_window(17, screen::kCentred, 2, 40, screen::colour(screen::Colour::kWindow),
                                screen::Border::kDouble);
    for (int i = 0; i < 2; ++i)
      kit().screen().text(window_.row + 1 + i, window_.col + 2, lines[i], screen::colour(screen::Colour::kWindow));
    kit().terminal().present(kit().screen());
  }

  PrintRun& run_;
  Clock::time_point since_;
  screen::Window window_;
};

PrintRun::PrintRun(App& app, std::string name)
    : app_(app), name_(std::move(name)), exceptions_at_start_(std::uncaught_exceptions()) {
  // Two runs at once would mix their pages on one printer.
  assert(!app.printer.run_open);
  app.printer.run_open = true;
  open_port();
  app.printer.last_capture = capture_path_;
}

PrintRun::~PrintRun() {
  if (ended_) return;
  if (std::uncaught_exceptions() > exceptions_at_start_) {
    // Nothing is waited for while the program unwinds.
    ended_ = true;
    app_.printer.run_open = false;
    if (port_file_) port_file_->abandon();
    return;
  }
  finish();
}

void PrintRun::open_port() {
  port_ = printer_port_for(app_.config.active_printer_port);
  std::string entry = app_.path(port_);
  dos::Platform& os = app_.platform;
  dos::Result<std::unique_ptr<dos::File>> opened =
      dos::Status::failed(dos::Status::Op::kOpen, entry, "it is no folder, device or program");
  switch (os.file_kind(entry)) {
    case dos::FileKind::kMissing:
      if (dos::Status made = os.make_directory(entry); !made.ok()) {
        opened = std::move(made);
        break;
      }
      [[fallthrough]];
    case dos::FileKind::kDirectory:
      capture_path_ = capture_name(app_, entry);
      opened = os.open(capture_path_, dos::kWrite | dos::kCreate | dos::kExclusive);
      break;
    case dos::FileKind::kDevice: opened = os.open(entry, dos::kWrite | dos::kNoWait); break;
    case dos::FileKind::kRegular:
      if (os.is_executable(entry)) opened = os.open_pipe(entry, {entry});
      break;
    default: break;
  }
  if (opened.ok()) {
    port_file_ = std::move(opened).value();
    if (!capture_path_.empty())
      pdf_ = std::make_unique<pdf::StreamedPdfFile>(os, pdf::pdf_name_for(capture_path_),
                                                    pdf::capture_pdf_options(business_name(app_), name_,
                                                                             os.local_time(os.now())));
  } else {
    failed_ = true;
    cause_ = told(opened.status());
  }
}

dos::Status PrintRun::told(dos::Status cause) const {
  if (cause.ok()) return cause;
  const std::string file = cause.path().empty() ? capture_path_ : cause.path();
  return std::move(cause).about(capture_path_.empty() ? port_ : port_ + "/" + dos::name_of(file));
}

void PrintRun::fail(Failure why, dos::Status cause) {
  failed_ = true;
  if (failure_ != Failure::kNone) return;
  failure_ = why;
  cause_ = told(std::move(cause));
}

void PrintRun::flush() {
  if (pending_.empty()) return;
  if (!port_file_ || failed_) {
    fail(Failure::kWrite);
  } else if (pdf_) {
    // The capture file, a file this run made: it takes every byte at once,
    // nothing to wait for.
    if (dos::Status s = port_file_->write(pending_.data(), pending_.size()); !s.ok()) {
      // A write that failed may have left part of its bytes in the
      // capture: its PDF shows what the file holds.
      dos::Result<std::int64_t> size = port_file_->size();
      if (size.ok() && *size > captured_)
        capture(pending_.data(), std::min(static_cast<std::size_t>(*size - captured_), pending_.size()));
      fail(Failure::kWrite, std::move(s));
    } else {
      capture(pending_.data(), pending_.size());
    }
  } else {
    // A port that stops taking bytes must not hold the program: it is
    // written in steps that each wait a short while, looking for Esc between.
    Wait wait(*this);
    for (std::size_t done = 0; done < pending_.size();) {
      dos::Result<std::size_t> n =
          port_file_->write_within(pending_.data() + done, pending_.size() - done, wait.look_ms());
      if (!n.ok()) {
        fail(Failure::kWrite, n.status());
        break;
      }
      if (*n > 0) {
        done += *n;
        wait.moved();
      } else if (!wait.still()) {
        break;
      }
    }
  }
  pending_.clear();
}

// What reached the capture goes on to its PDF.
void PrintRun::capture(const char* bytes, std::size_t count) {
  pdf_->feed(bytes, count);
  captured_ += static_cast<std::int64_t>(count);
}

// A program behind the port (a script) is waited for as long as a port
// is, and stopped when the run gives it up.
void PrintRun::close_port() {
  if (failed_) {
    port_file_->abandon();
    return;
  }
  Wait wait(*this);
  for (;;) {
    dos::Result<bool> ended = port_file_->close_within(wait.look_ms());
    if (!ended.ok()) fail(Failure::kWrite, ended.status());
    if (!ended.ok() || *ended) return;
    if (!wait.still()) {
      port_file_->abandon();
      return;
    }
  }
}

PrintRun::Outcome PrintRun::finish() {
  Outcome out;
  flush();
  ended_ = true;
  app_.printer.run_open = false;
  out.reached = port_file_ != nullptr;
  if (!out.reached) return out;
  close_port();
  port_file_.reset();
  // ---- The PDF of a captured run, beside its capture file, of what the
  // file holds (also when the run failed part-way): rendered as it was
  // written, finished here. The capture itself is never touched.
  if (pdf_) out.pdf = told(pdf_->finish());
  pdf_.reset();
  // ----
  return out;
}

bool PrintRun::end() {
  if (ended_) return !failed_;
  Outcome out = finish();
  // The PDFs' paper, when the system names one not known: said once.
  if (std::string paper = pdf::unknown_paper_notice(); !paper.empty()) {
    paper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(paper[0])));
    app_.tell(paper + ".", 40);
  }
  if (!out.reached) {
    app_.tell(dos::with_message("The printer " + port_ + " could not be reached.\nNothing was printed.", cause_), 40);
    return false;
  }
  std::string no_pdf = out.pdf.ok() ? "" : "\nNo PDF of the run was made.";
  if (failed_) {
    std::string why = failure();
    why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
    app_.tell(dos::with_message(why + "\nWhat was printed may be incomplete." + no_pdf, cause_), 40);
    return false;
  }
  if (!out.pdf.ok())
    app_.tell("Everything reached " + port_ + ", but no PDF of the run was made: " + pdf::pdf_failure(out.pdf) + ".",
              40);
  return true;
}

bool PrintRun::failed() {
  flush();
  return failed_;
}

std::string PrintRun::failure() const {
  switch (failure_) {
    case Failure::kTimedOut: {
      auto seconds = std::chrono::ceil<std::chrono::seconds>(app_.printer.port_timeout).count();
      return "the printer " + port_ + " took nothing for " + std::to_string(seconds) +
             (seconds == 1 ? " second." : " seconds.");
    }
    case Failure::kGivenUp: return "printing to " + port_ + " was stopped with Esc.";
    default: return "the printer " + port_ + " could not be written.";
  }
}

void PrintRun::write(const char* bytes, std::size_t count) {
  if (!port_file_ || failed_) {
    failed_ = true;
    return;
  }
  pending_.append(bytes, count);
  printed_ += static_cast<std::int64_t>(count);
  if (pending_.size() >= kPrinterBlock) flush();
}

void PrintRun::print(const char* format, ...) {
  if (!port_file_ || failed_) {
    failed_ = true;
    return;
  }
  va_list args;
  va_start(args, format);
  const std::size_t before = pending_.size();
  append_formatted(pending_, format, args);
  va_end(args);
  printed_ += static_cast<std::int64_t>(pending_.size() - before);
  if (pending_.size() >= kPrinterBlock) flush();
}

}  // namespace billing
