// A built program run in a pseudo-terminal of 80x25, its screen read back
// through libvterm, for the end-to-end tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace testing_support {

// How the program's terminal is set up.
struct PtyOptions {
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";
  // As under nohup: the program is not ended by the hangup signal.
  bool ignore_hangup = false;
  // Standard output to /dev/null (standard error stays on the terminal).
  bool output_elsewhere = false;
  // After the program's name.
  std::vector<std::string> arguments;
  // Set for the program, over what the test has.
  std::vector<std::pair<std::string, std::string>> environment;
  // The terminal keeps a second screen for full-screen programs (xterm's
  // alternate screen), so that the shell's lines come back when they leave it.
  bool alternate_screen = false;
};

class PtyProgram {
 public:
  // Starts program (a path) with the folder as its current directory.
  PtyProgram(const std::string& program, const std::string& folder, int rows = 25, int cols = 80,
             const PtyOptions& options = {});
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void send(const std::string& bytes);
  // Reads output until the text appears on the screen; false on timeout.
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits for the program to end: its exit code, or -1 on timeout or a signal.
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::string row(int r) const;
  // What a cell shows, as a Unicode code point (0 for an empty cell).
  char32_t cell(int r, int c) const;
  // Whether a cell has a colour of its own (foreground or background), or is shown reversed.
  bool coloured(int r, int c) const;
  bool reversed(int r, int c) const;
  std::string screen_text() const;
  // Everything the program wrote, raw.
  const std::string& output() const { return output_; }
  // Sends the signal (SIGKILL: the program stops dead, between any two of
  // its instructions) and waits until it has ended. False when it had ended before.
  bool kill(int signal);
  // Whether the program has ended, without waiting.
  bool running();
  void resize(int rows, int cols);
  // Closes the terminal's other end, as when its window is closed.
  void hang_up();
  pid_t pid() const { return pid_; }

  static constexpr const char* kEsc = "\x1b";
  static constexpr const char* kEnter = "\r";
  static constexpr const char* kF1 = "\x1bOP";
  static constexpr const char* kDown = "\x1b[B";
  static constexpr const char* kUp = "\x1b[A";

 private:
  void pump(int timeout_ms);

  pid_t pid_ = -1;
  int fd_ = -1;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_, cols_;
  std::string output_;
  int status_ = -1;
  bool exited_ = false;
};

// A program started with standard input from /dev/null and its output into
// a pipe; killed when it has not ended within the time.
struct PlainRun {
  int exit_code = -1;  // -1: killed at the time limit, or ended by a signal
  std::string output;  // standard output and standard error
};
PlainRun run_without_terminal(const std::string& program, const std::string& folder,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace testing_support
