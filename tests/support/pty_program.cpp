/*
 * Runs a built program on a pseudo-terminal and feeds what it writes into a libvterm screen model
 * that tests can query. Output arrives through pump, which hands the same bytes to the raw log and
 * to the model, so the cell queries show only what has been pumped so far and a test waits before
 * it looks. The method that sees the child end reaps it and records that in exited_, because a
 * reaped process id must not be waited for or signalled again. run_without_terminal stands apart:
 * it has no screen, only a pipe.
 */
#include "support/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern "C" {
#include <vterm.h>
}

namespace testing_support {

PtyProgram::PtyProgram(const std::string& program, const std::string& folder, int rows, int cols,
                       const PtyOptions& options)
    : rows_(rows), cols_(cols) {
  struct winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  // The child gets the terminal's near end as its standard streams; the parent keeps the other end
  // in fd_.
  pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    // Exit code 126 means the set-up failed and 127 that the program could not be executed. _exit
    // skips the exit handlers and buffers copied from the test process.
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("TERM", options.term.c_str(), 1);
    setenv("LANG", options.locale.c_str(), 1);
    setenv("LC_ALL", options.locale.c_str(), 1);
    // An ignored signal stays ignored across execv, whereas a handler would be reset.
    if (options.ignore_hangup) signal(SIGHUP, SIG_IGN);
    if (options.output_elsewhere) {
      int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, 1) < 0) _exit(126);
    }
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  if (options.alternate_screen) vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtyProgram::~PtyProgram() {
  // Once the child has been reaped its id may belong to another process, so only an unreaped one
  // is killed.
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
  if (vt_) vterm_free(vt_);
}

void PtyProgram::send(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // The terminal may take only part of the bytes, so the loop goes on from where the last write
    // stopped.
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Give a lone Esc time to be read as Esc, not as the start of a sequence.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

void PtyProgram::pump(int timeout_ms) {
  if (fd_ < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return;
  }
  struct pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buf[8192];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n > 0) {
    // Read errors and end of output add nothing here; callers notice an end through waitpid
    // instead.
    output_.append(buf, static_cast<std::size_t>(n));
    vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
  }
}

bool PtyProgram::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (screen_text().find(text) != std::string::npos) {
      // Let the rest of the same screen arrive before the caller reads it.
      std::size_t seen;
      // Pumps until a round of up to 80 ms brings no new bytes, which can take the call past its
      // timeout.
      do {
        seen = output_.size();
        pump(80);
      } while (output_.size() != seen);
      return true;
    }
    pump(50);
  }
  // The last pump may have brought the text just as the time ran out, so look once more.
  return screen_text().find(text) != std::string::npos;
}

int PtyProgram::wait_exit(std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!exited_ && std::chrono::steady_clock::now() < end) {
    // Pumping while waiting keeps the program from blocking on a full terminal buffer and never
    // reaching its end.
    pump(20);
    int st;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      exited_ = true;
      status_ = st;
    }
  }
  // Drain what is left.
  for (int i = 0; i < 5; ++i) pump(10);
  if (!exited_) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

bool PtyProgram::kill(int signal) {
  // running() also reaps a child that has already ended, so the signal cannot go to a stale id.
  if (!running()) return false;
  ::kill(pid_, signal);
  int st;
  // Waits without a time limit, so a signal the program survives blocks the test here; an
  // interrupted wait is simply repeated.
  while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
  }
  exited_ = true;
  status_ = st;
  for (int i = 0; i < 3; ++i) pump(5);
  return true;
}

bool PtyProgram::running() {
  if (exited_) return false;
  int st;
  if (waitpid(pid_, &st, WNOHANG) == pid_) {
    exited_ = true;
    status_ = st;
  }
  return !exited_;
}

std::string PtyProgram::row(int r) const {
  std::string s;
  // Each cell gives exactly one character, so an index into the string is also the screen column,
  // even where a glyph became '#'.
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell;
    VTermPos pos{r, c};
    if (!vterm_screen_get_cell(screen_, pos, &cell)) {
      s.push_back(' ');
      continue;
    }
    uint32_t ch = cell.chars[0];
    if (ch == 0) s.push_back(' ');
    else if (ch < 128) s.push_back(static_cast<char>(ch));
    else s.push_back('#');  // box drawing and other glyphs
  }
  return s;
}

char32_t PtyProgram::cell(int r, int c) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell)) return 0;
  return cell.chars[0];
}

bool PtyProgram::coloured(int r, int c) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell)) return false;
  return !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
}

bool PtyProgram::reversed(int r, int c) const {
  VTermScreenCell cell;
  return vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell) && cell.attrs.reverse;
}

std::string PtyProgram::screen_text() const {
  std::string s;
  // The newline after each row means wait_for cannot match text that wraps from one row to the
  // next.
  for (int r = 0; r < rows_; ++r) s += row(r) + "\n";
  return s;
}

void PtyProgram::resize(int rows, int cols) {
  struct winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(fd_, TIOCSWINSZ, &ws);
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  ::kill(pid_, SIGWINCH);
}

void PtyProgram::hang_up() {
  if (fd_ >= 0) close(fd_);
  // With -1 here pump only sleeps, and the destructor does not close the descriptor a second time.
  fd_ = -1;
}

PlainRun run_without_terminal(const std::string& program, const std::string& folder,
                              std::chrono::milliseconds timeout) {
  PlainRun result;
  int out[2];
  if (pipe(out) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    // Standard output and standard error share the one pipe, so the result holds both in the order
    // written.
    if (null < 0 || dup2(null, 0) < 0 || dup2(out[1], 1) < 0 || dup2(out[1], 2) < 0) _exit(126);
    close(out[0]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setsid();  // no controlling terminal either
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent's copy of the write end must go, or the final read loop would never see the end of
  // the pipe.
  close(out[1]);
  auto end = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  bool ended = false;
  while (!ended) {
    struct pollfd p{out[0], POLLIN, 0};
    // Reading during the wait keeps a program with much output from stalling on a full pipe.
    if (poll(&p, 1, 20) > 0) {
      char buf[4096];
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n > 0) result.output.append(buf, static_cast<std::size_t>(n));
    }
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended && std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      // Collects the killed child; the result keeps the output so far and the exit code -1.
      waitpid(pid, &status, 0);
      close(out[0]);
      return result;
    }
  }
  char buf[4096];
  // The program may have written more between the last read and its end, and that is still in the
  // pipe.
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace testing_support
