#include "reports/printer.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/app.h"
#include "pdf/pdf_file.h"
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

void start_run(App& app) {
  PrintState& p = app.print;
  p.run_active = true;
  p.failed = false;
  p.failure = PortFailure::kNone;
  p.pending.clear();
  p.capture_path.clear();
  p.port = printer_port_for(app.config.active_printer_port);
  std::string entry = app.path(p.port);
  dos::Platform& os = app.platform;
  switch (os.file_kind(entry)) {
    case dos::FileKind::kMissing:
      os.make_directory(entry);
      [[fallthrough]];
    case dos::FileKind::kDirectory:
      p.capture_path = capture_name(app, entry);
      p.prn = os.open(p.capture_path, dos::kWrite | dos::kCreate | dos::kExclusive);
      break;
    case dos::FileKind::kDevice: p.prn = os.open(entry, dos::kWrite | dos::kNoWait); break;
    case dos::FileKind::kRegular:
      if (os.is_executable(entry)) p.prn = os.open_pipe(entry, {entry});
      break;
    default: break;
  }
  if (!p.prn) p.failed = true;
}

// Bytes go to the port in large blocks: one write a line would make the
// system calls cost more than the printing itself.
constexpr std::size_t kPrinterBlock = 64 * 1024;

void set_failure(PrintState& p, PortFailure why) {
  p.failed = true;
  if (p.failure == PortFailure::kNone) p.failure = why;
}

using Clock = std::chrono::steady_clock;

// While a run waits for its port to take bytes (or its program to end):
// Esc gives the run up, and so does kPrinterPortTimeout without progress;
// after kPrinterWaitShown a window says what the run waits for. The window
// goes again, the screen as it was, once the port moves.
class PortWait {
 public:
  explicit PortWait(App& app) : app_(app), since_(Clock::now()) {}
  ~PortWait() { moved(); }
  PortWait(const PortWait&) = delete;
  PortWait& operator=(const PortWait&) = delete;

  // How long one look at the port may wait before Esc is looked for again.
  int look_ms() const {
    auto look = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(100), app_.print.port_timeout);
    return static_cast<int>(look.count());
  }
  void moved() {
    since_ = Clock::now();
    if (!window_.shown) return;
    app_.kit.close_window(window_);
    app_.kit.terminal().present(app_.kit.screen());
  }
  // After a look that found the port still: false, with the failure set, when the run gives up.
  bool still() {
    PrintState& p = app_.print;
    if (app_.kit.terminal().poll_key() == screen::kEsc) {
      set_failure(p, PortFailure::kGivenUp);
      return false;
    }
    auto idle = Clock::now() - since_;
    if (idle >= p.port_timeout) {
      set_failure(p, PortFailure::kTimedOut);
      return false;
    }
    if (!window_.shown && idle >= std::min<Clock::duration>(kPrinterWaitShown, p.port_timeout / 2)) show();
    return true;
  }

 private:
  void show() {
    const std::string lines[] = {"Waiting for the printer " + app_.print.port + ".", "Press Esc to stop printing."};
    window_ = app_.kit.open_window(17, -1, 2, 40, 7, screen::Border::kDouble);
    for (int i = 0; i < 2; ++i)
      app_.kit.screen().text(window_.row + 1 + i, window_.col + 2, lines[i], 7);
    app_.kit.terminal().present(app_.kit.screen());
  }

  App& app_;
  Clock::time_point since_;
  screen::Window window_;
};

void flush_pending(App& app) {
  PrintState& p = app.print;
  if (p.pending.empty()) return;
  if (!p.prn || p.failed) {
    set_failure(p, PortFailure::kWrite);
  } else {
    // A port that stops taking bytes must not hold the program: it is
    // written in steps that each wait a short while, looking for Esc between.
    PortWait wait(app);
    for (std::size_t done = 0; done < p.pending.size();) {
      long n = p.prn->write_within(p.pending.data() + done, p.pending.size() - done, wait.look_ms());
      if (n < 0) {
        set_failure(p, PortFailure::kWrite);
        break;
      }
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        wait.moved();
      } else if (!wait.still()) {
        break;
      }
    }
  }
  p.pending.clear();
}

// Closes the port; a program behind it (a script) is waited for as long as
// a port is, and stopped when the run gives it up.
void close_port(App& app) {
  PrintState& p = app.print;
  if (p.failed) {
    p.prn->abandon();
    return;
  }
  PortWait wait(app);
  for (;;) {
    int ended = p.prn->close_within(wait.look_ms());
    if (ended == 0) set_failure(p, PortFailure::kWrite);
    if (ended >= 0) return;
    if (!wait.still()) {
      p.prn->abandon();
      return;
    }
  }
}

bool end_run(App& app) {
  PrintState& p = app.print;
  flush_pending(app);
  p.run_active = false;
  bool reached = p.prn != nullptr;
  if (p.prn) {
    close_port(app);
    p.prn.reset();
  }
  if (!reached) {
    app.tell("The printer " + p.port + " could not be reached.\nNothing was printed.", 30);
    return false;
  }
  // ---- The PDF of a captured run, beside its capture file, of what the
  // file holds (also when the run failed part-way). The capture itself is
  // never touched.
  std::string pdf_error;
  bool pdf_made = p.capture_path.empty() ||
                  pdf::write_capture_pdf(app.platform, p.capture_path, app.platform.now(), pdf_error);
  std::string no_pdf = pdf_made ? "" : "\nNo PDF of the run was made.";
  // ----
  if (p.failed) {
    std::string why = printer_failure(app);
    why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
    app.tell(why + "\nWhat was printed may be incomplete." + no_pdf, 30);
    return false;
  }
  if (!pdf_made) app.tell("Everything reached " + p.port + ", but no PDF of the run was made: " + pdf_error + ".", 40);
  return true;
}

}  // namespace

bool toggle_printer_port(App& app) {
  if (!app.print.run_active) {
    start_run(app);
    return !app.print.failed;
  }
  return end_run(app);
}

bool printer_failed(App& app) {
  flush_pending(app);
  return app.print.failed;
}

std::string printer_failure(const App& app) {
  const PrintState& p = app.print;
  switch (p.failure) {
    case PortFailure::kTimedOut: {
      auto seconds = std::chrono::ceil<std::chrono::seconds>(p.port_timeout).count();
      return "the printer " + p.port + " took nothing for " + std::to_string(seconds) +
             (seconds == 1 ? " second." : " seconds.");
    }
    case PortFailure::kGivenUp: return "printing to " + p.port + " was stopped with Esc.";
    default: return "the printer " + p.port + " could not be written.";
  }
}

void prn_write(App& app, const std::string& bytes) { prn_write(app, bytes.data(), bytes.size()); }

void prn_write(App& app, const char* bytes, std::size_t count) {
  PrintState& p = app.print;
  if (!p.prn || p.failed) {
    p.failed = true;
    return;
  }
  p.pending.append(bytes, count);
  if (p.pending.size() >= kPrinterBlock) flush_pending(app);
}

void prn_printf(App& app, const char* format, ...) {
  PrintState& p = app.print;
  if (!p.prn || p.failed) {
    p.failed = true;
    return;
  }
  // A line is formatted once, on the stack, and goes straight to the
  // pending block; only a longer one is formatted again at its size.
  char line[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof line) {
    p.pending.append(line, static_cast<std::size_t>(n));
  } else if (n > 0) {
    std::size_t at = p.pending.size();
    p.pending.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(p.pending.data() + at, static_cast<std::size_t>(n) + 1, format, again);
    p.pending.resize(at + static_cast<std::size_t>(n));
  }
  va_end(again);
  if (p.pending.size() >= kPrinterBlock) flush_pending(app);
}

void blank_control_bytes(char* text, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127) text[i] = ' ';
  }
}

std::string printable(std::string text) {
  blank_control_bytes(text.data(), text.size());
  return text;
}

namespace {

// "%s\r\n" without the formatting: the text up to a NUL, then CR LF. The
// heading lines come from billing.ini.
void print_line(App& app, const std::string& text) {
  std::string line = printable(text.substr(0, std::strlen(text.c_str())));
  prn_write(app, line.data(), line.size());
  prn_write(app, "\r\n", 2);
}

}  // namespace

void print_heading(App& app) {
  const ConfigState& c = app.config;
  prn_write(app, "\n\r\n\n\r", 5);
  print_line(app, c.heading_name_line);
  app.print.print_line_count = 4;
  print_line(app, c.heading_street1_line);
  app.print.print_line_count += 1;
  if (!c.heading_street2_line.empty()) {
    print_line(app, c.heading_street2_line);
    app.print.print_line_count += 1;
  }
  print_line(app, c.heading_city_line);
  char flag = c.record.country_on_invoice[0];
  if (flag == 'Y' || flag == 'y') {
    print_line(app, c.heading_country_line);
    app.print.print_line_count += 1;
  }
  print_line(app, c.heading_phone_line);
  app.print.print_line_count += 1;
}

namespace {

// The digits of amount_text, written backwards from `end`; the first byte used.
char* put_amount(std::int64_t cents, char* end) {
  std::uint64_t m = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  char* p = end;
  // The cents always, the dollars only when there are any: "$.05", "$12.34".
  for (int place = 0; place < 2; ++place, m /= 10) *--p = static_cast<char>('0' + m % 10);
  *--p = '.';
  for (; m > 0; m /= 10) *--p = static_cast<char>('0' + m % 10);
  *--p = '$';
  return p;
}

}  // namespace

std::string amount_text(std::int64_t cents) {
  if (cents == 0) return "";
  char buf[32];
  char* start = put_amount(cents, buf + sizeof buf);
  return std::string(start, buf + sizeof buf);
}

std::size_t put_amount_column(char* out, std::int64_t cents) {
  // The longest amount is 22 bytes ("$" and 20 digits and the point).
  char buf[24];
  char* end = buf + sizeof buf;
  char* start = cents == 0 ? end : put_amount(cents, end);
  std::size_t digits = static_cast<std::size_t>(end - start);
  std::size_t pad = digits < 9 ? 9 - digits : 0;
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, start, digits);
  std::memcpy(out + pad + digits, cents < 0 ? " CR" : "   ", 3);
  return pad + digits + 3;
}

std::string amount_column(std::int64_t cents) {
  char buf[kAmountColumnRoom];
  return std::string(buf, put_amount_column(buf, cents));
}

std::int64_t parse_amount(const std::string& text) {
  std::string s = text.substr(0, 59);
  std::size_t blank = s.find(' ');
  if (blank != std::string::npos) s.resize(blank);
  std::size_t dollar = s.find('$');
  if (dollar != std::string::npos) s[dollar] = '0';
  std::size_t dot = s.find('.');
  if (dot != std::string::npos)
    s = s.substr(0, dot) + s.substr(dot + 1, 2);
  else
    s += "00";
  return std::strtoll(s.c_str(), nullptr, 10);
}

}  // namespace billing
