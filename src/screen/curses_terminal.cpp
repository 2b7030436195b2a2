// The only file that sees curses.h. Curses draws; the keys are read here
// from standard input and decoded by KeyDecoder, so that every encoding is
// known whatever TERM says, and so that the end of the terminal is seen.
#include "screen/curses_terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>

// curses names a struct "screen", as this kit names its namespace.
#define screen curses_screen
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#undef screen

#include "dos/cp437.h"
#include "dos/exit_codes.h"
#include "screen/key_decoder.h"
#include "screen/keys.h"

namespace screen {

namespace {

// DOS colour numbers to curses colour numbers.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_hung_up = 0;
volatile sig_atomic_t g_stop_asked = 0;  // SIGTSTP from outside (kill -TSTP)
volatile sig_atomic_t g_continued = 0;   // SIGCONT: the screen may have been drawn over

void on_resize(int) { g_resized = 1; }
void on_hangup(int) { g_hung_up = 1; }
void on_stop(int) { g_stop_asked = 1; }
void on_continue(int) { g_continued = 1; }

void catch_signal(int signal, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Other calls go on; the wait for a key (ppoll) wakes all the same.
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

bool ignored(int signal) {
  struct sigaction now{};
  sigaction(signal, nullptr, &now);
  return now.sa_handler == SIG_IGN;
}

bool usable_capability(const char* s) { return s != nullptr && s != reinterpret_cast<char*>(-1) && *s; }

// The sequences TERM's description gives for the keys the programs use.
KeyTable terminfo_keys() {
  static const struct {
    const char* name;
    int key;
  } kNames[] = {
      {"kcuu1", kUp},     {"kcud1", kDown},   {"kcub1", kLeft}, {"kcuf1", kRight}, {"khome", kHome},
      {"kend", kEnd},     {"kich1", kInsert}, {"kdch1", kDelete}, {"kpp", kPgUp},  {"knp", kPgDn},
      {"kcbt", kShiftTab}, {"kent", kEnter},  {"kbs", kBackspace}, {"kf1", kF1},    {"kf2", kF2},
      {"kf3", kF3},       {"kf4", kF4},       {"kf5", kF5},     {"kf6", kF6},      {"kf7", kF7},
      {"kf8", kF8},       {"kf9", kF9},       {"kf10", kF10},   {"kf11", kF11},    {"kf12", kF12},
      {"kEND5", kCtrlEnd},  // an extended name: Ctrl-End where the description has it
  };
  KeyTable table;
  for (const auto& n : kNames) {
    const char* s = tigetstr(n.name);
    // Single bytes (Backspace as ^H or ^?) are known without it.
    if (usable_capability(s) && s[0] == '\x1b' && s[1]) table.emplace(s, n.key);
  }
  return table;
}

// How a code page 437 character is put on a terminal whose locale cannot
// show it: the line-drawing set for lines and blocks, plain letters else.
chtype drawing_character(unsigned char c) {
  switch (c) {
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return ACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return ACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return ACS_LRCORNER;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return ACS_LTEE;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return ACS_RTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
    case 0xC5: case 0xCE: case 0xD8: case 0xD7: return ACS_PLUS;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return ACS_BLOCK;
    case 0x18: case 0x1E: return ACS_UARROW;
    case 0x19: case 0x1F: return ACS_DARROW;
    case 0x1A: case 0x10: return ACS_RARROW;
    case 0x1B: case 0x11: return ACS_LARROW;
    case 0x07: case 0xF9: case 0xFA: case 0xFE: return ACS_BULLET;
    case 0x04: return ACS_DIAMOND;
    case 0xF8: return ACS_DEGREE;
    case 0xF1: return ACS_PLMINUS;
    case 0xF2: return ACS_GEQUAL;
    case 0xF3: return ACS_LEQUAL;
    case 0xE3: return ACS_PI;
    case 0x9C: return ACS_STERLING;
    default: break;
  }
  // The letters with accents (0x80 to 0xA5) without them.
  static const char kPlain[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";
  if (c >= 0x80 && c <= 0xA5) return static_cast<chtype>(kPlain[c - 0x80]);
  char32_t u = dos::cp437_to_unicode(c);
  return u < 0x7F ? static_cast<chtype>(u) : static_cast<chtype>('?');
}

class CursesTerminal : public Terminal {
 public:
  ~CursesTerminal() override { suspend(); }

  void present(const Screen& s) override {
    start();
    last_ = s.cells();
    cursor_row_ = s.cursor_row(), cursor_col_ = s.cursor_col(), cursor_on_ = s.cursor_on();
    if (!follow_size()) draw();
  }

  int read_key() override {
    start();
    for (;;) {
      int key = decoder_.decode(input_);
      if (key == kCtrlZ) {
        stop_for_the_shell();
        continue;
      }
      follow_size();
      // Nobody sees what a key would do on a screen that is not shown.
      if (too_small()) {
        if (key == kCtrlC)
          end_now(dos::kExitLeftWhileTooSmall, "The program was ended with Ctrl-C; what was not saved is lost.\n");
        beep();
        continue;
      }
      if (key == kNoKey || key == kCtrlC) {
        beep();
        continue;
      }
      return key;
    }
  }

  int poll_key() override {
    start();
    after_signals();
    // No key acts while the screen cannot be seen.
    if (too_small()) return 0;
    nodelay(stdscr, TRUE);
    wint_t ch;
    int rc = get_wch(&ch);
    nodelay(stdscr, FALSE);
    if (rc == ERR) return 0;
    if (rc == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) draw();
      return 0;
    }
    if (ch == 26) stop_for_the_shell();
    // Only Esc means something while the program works; other keys are dropped.
    return ch == 27 ? kEsc : 0;
  }

  void beep() override {
    if (started_) ::beep();
  }

  void console(const std::string& text) override {
    suspend();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }

  void suspend() override {
    if (started_ && !isendwin()) {
      endwin();
    }
  }

  bool monochrome() const override {
    if (!started_) const_cast<CursesTerminal*>(this)->start();
    return !colour_;
  }

 private:
  // Standard input, waited on with the signals that matter let in only
  // during the wait, so that none is missed between a test and the wait.
  class Input : public ByteSource {
   public:
    explicit Input(CursesTerminal& owner) : owner_(owner) {}

    int next(int wait_ms) override {
      using Clock = std::chrono::steady_clock;
      auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms < 0 ? 0 : wait_ms);
      for (;;) {
        if (at_ < bytes_.size()) return static_cast<unsigned char>(bytes_[at_++]);
        owner_.between_waits();
        int left_ms = -1;
        if (wait_ms >= 0) {
          auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
          if (left <= 0) return -1;
          left_ms = static_cast<int>(left);
        }
        int ready = wait(left_ms);
        if (ready == 0) return -1;
        if (ready > 0) fill();
      }
    }

   private:
    // 1 when there is input, 0 at the end of the wait, -1 after a signal.
    int wait(int left_ms) {
      sigset_t block, before;
      sigemptyset(&block);
      sigaddset(&block, SIGWINCH);
      sigaddset(&block, SIGHUP);
      sigaddset(&block, SIGTSTP);
      sigaddset(&block, SIGCONT);
      pthread_sigmask(SIG_BLOCK, &block, &before);
      if (g_resized || g_hung_up || g_stop_asked || g_continued) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return -1;
      }
      struct pollfd p{STDIN_FILENO, POLLIN, 0};
      struct timespec ts{left_ms / 1000, (left_ms % 1000) * 1000000L};
      int rc = ppoll(&p, 1, left_ms < 0 ? nullptr : &ts, &before);
      int error = errno;
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
      if (rc < 0) {
        if (error == EINTR || error == EAGAIN) return -1;
        owner_.terminal_gone();
      }
      if (rc == 0) return 0;
      // The other end closed: what it sent before is not acted on blind.
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) owner_.terminal_gone();
      return 1;
    }

    void fill() {
      char buf[256];
      ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0) {
        bytes_.assign(buf, static_cast<std::size_t>(n));
        at_ = 0;
        return;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
      owner_.terminal_gone();  // the end of input, or the terminal is gone
    }

    CursesTerminal& owner_;
    std::string bytes_;
    std::size_t at_ = 0;
  };

  void start() {
    if (started_) {
      if (isendwin()) {
        refresh();
        g_resized = 1;  // it may have changed while another program had the terminal
      }
      return;
    }
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    nonl();
    // The keys' application forms, which the terminal's description names.
    keypad(stdscr, TRUE);
    // Each screen is drawn whole even while keys wait to be read.
    typeahead(-1);
    // NO_COLOR (set and not empty): the monochrome display, as on a mono card.
    const char* no_colour = std::getenv("NO_COLOR");
    colour_ = has_colors() && !(no_colour && *no_colour);
    if (colour_) {
      start_color();
      use_default_colors();
    }
    decoder_ = KeyDecoder(terminfo_keys());
    catch_signal(SIGWINCH, on_resize);
    if (!ignored(SIGHUP)) catch_signal(SIGHUP, on_hangup);
    // A shell without job control starts its programs with SIGTSTP ignored:
    // there Ctrl-Z suspends nothing, as in other curses programs.
    job_control_ = !ignored(SIGTSTP);
    if (job_control_) catch_signal(SIGTSTP, on_stop);
    catch_signal(SIGCONT, on_continue);
    for (int c = 0; c < 256; ++c) shown_as_is_[c] = locale_can_show(dos::cp437_to_unicode(static_cast<unsigned char>(c)));
    started_ = true;
  }

  static bool locale_can_show(char32_t u) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, static_cast<wchar_t>(u), &state) != static_cast<std::size_t>(-1);
  }

  void between_waits() {
    if (g_hung_up) terminal_gone();
    after_signals();
    follow_size();
  }

  void after_signals() {
    if (g_stop_asked) stop_for_the_shell();
    if (g_continued) {
      // Stopped and continued from outside (kill -STOP, kill -CONT): the
      // terminal's modes and what it shows may have been changed meanwhile.
      g_continued = 0;
      endwin();
      start();
    }
  }

  // Ctrl-Z, or SIGTSTP: the terminal given back to the shell as the program
  // found it, the whole job stopped as the terminal's own Ctrl-Z stops it,
  // and, once continued (fg), the terminal taken again and the screen drawn
  // whole. Where nobody could continue it (no job control), nothing stops.
  void stop_for_the_shell() {
    g_stop_asked = 0;
    if (!job_control_) {
      beep();
      return;
    }
    endwin();
    std::fflush(stdout);
    catch_signal(SIGTSTP, SIG_DFL);
    sigset_t tstp, before;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &tstp, &before);
    kill(0, SIGTSTP);
    // Here again after SIGCONT.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    catch_signal(SIGTSTP, on_stop);
    g_continued = 0;
    start();  // the program's terminal modes back, and the screen drawn at its size
    follow_size();
  }

  // Takes a new size of the window; true when it has drawn again.
  bool follow_size() {
    if (!g_resized || !started_ || isendwin()) return false;
    g_resized = 0;
    struct winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS))
      resizeterm(ws.ws_row, ws.ws_col);
    draw();
    return true;
  }

  // The end of input, a hangup, the terminal gone: the program ends here as
  // it would after a kill, with nothing that was not confirmed taken for
  // saved; the data folder's lock goes with the process.
  [[noreturn]] void terminal_gone() { end_now(dos::kExitTerminalGone, ""); }

  [[noreturn]] void end_now(int code, const char* last_words) {
    suspend();  // gives the terminal back, when there still is one
    if (*last_words && isatty(STDERR_FILENO)) {
      ssize_t ignored_result = ::write(STDERR_FILENO, last_words, std::strlen(last_words));
      (void)ignored_result;
    }
    _exit(code);
  }

  bool too_small() const { return LINES < kRows || COLS < kCols; }

  attr_t attributes(unsigned char dos, short& pair) {
    pair = 0;
    attr_t a = A_NORMAL;
    if (!colour_) {
      if ((dos >> 4) & 0x07) a |= A_REVERSE;
      if (dos & 0x08) a |= A_BOLD;
      return a;
    }
    int fg = dos & 0x0F, bg = (dos >> 4) & 0x0F;
    short cfg = kCursesColour[fg & 7], cbg = kCursesColour[bg & 7];
    if (fg & 8) {
      if (COLORS >= 16) cfg = static_cast<short>(cfg + 8);
      else a |= A_BOLD;
    }
    if ((bg & 8) && COLORS >= 16) cbg = static_cast<short>(cbg + 8);
    int key = (cfg << 8) | cbg;
    auto it = pairs_.find(key);
    if (it == pairs_.end()) {
      int next = static_cast<int>(pairs_.size()) + 1;
      if (next >= COLOR_PAIRS) return a;
      init_pair(static_cast<short>(next), cfg, cbg);
      it = pairs_.emplace(key, static_cast<short>(next)).first;
    }
    pair = it->second;
    return a;
  }

  void draw() {
    erase();
    if (too_small()) {
      mvaddstr(0, 0, "Please make this window at least 80 columns wide and 25 rows high.");
      mvaddstr(2, 0, "Until then no key is taken. Ctrl-C ends the program at once,");
      mvaddstr(3, 0, "without saving.");
      curs_set(0);
      refresh();
      return;
    }
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        const Cell& cell = last_[r][c];
        short pair;
        attr_t a = attributes(cell.attr, pair);
        wchar_t text[2] = {static_cast<wchar_t>(dos::cp437_to_unicode(cell.ch)), 0};
        if (!shown_as_is_[cell.ch]) {
          chtype drawn = drawing_character(cell.ch);
          text[0] = static_cast<wchar_t>(drawn & A_CHARTEXT);
          a |= static_cast<attr_t>(drawn & A_ATTRIBUTES);  // the line-drawing set, where the terminal has one
        }
        cchar_t cc;
        setcchar(&cc, text, a, pair, nullptr);
        mvadd_wch(r, c, &cc);
      }
    }
    if (cursor_on_) {
      curs_set(1);
      move(cursor_row_, cursor_col_);
    } else {
      curs_set(0);
      move(kRows - 1, kCols - 1);
    }
    refresh();
  }

  bool started_ = false;
  bool colour_ = false;       // the terminal has colours and NO_COLOR does not refuse them
  bool job_control_ = false;  // a shell can continue the program after Ctrl-Z
  Cells last_{};
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_on_ = false;
  std::map<int, short> pairs_;
  bool shown_as_is_[256] = {};
  KeyDecoder decoder_;
  Input input_{*this};
};

}  // namespace

std::unique_ptr<Terminal> make_curses_terminal() { return std::make_unique<CursesTerminal>(); }

int refuse_unfit_terminal(const std::string& program) {
  std::string why;
  int code = 0;
  if (!isatty(STDIN_FILENO)) {
    why = program + " reads its keys from a terminal,\nand its standard input is not one.\n"
                    "Start it in a terminal window, without redirecting its input.\n";
    code = dos::kExitNoTerminal;
  } else if (!isatty(STDOUT_FILENO)) {
    why = program + " shows its screens on a terminal,\nand its standard output is not one.\n"
                    "Start it in a terminal window, without redirecting its output.\n";
    code = dos::kExitNoTerminal;
  } else {
    const char* term = std::getenv("TERM");
    std::string name = term && *term ? term : "";
    int found = 0;
    bool fit = !name.empty() && setupterm(name.c_str(), STDOUT_FILENO, &found) == OK && found == 1 &&
               usable_capability(tigetstr("cup")) && tigetflag("hc") <= 0;
    if (cur_term) del_curterm(cur_term);
    if (!fit) {
      why = (name.empty() ? std::string("The terminal type is not set (TERM is empty)")
                          : "The terminal type \"" + name + "\" (TERM) is unknown here or cannot place text") +
            ",\nso " + program + " cannot show its screens.\n"
            "Start it in a terminal window such as xterm, or set TERM to the name\n"
            "of the terminal (for example TERM=xterm-256color).\n";
      code = dos::kExitTerminalUnfit;
    }
  }
  if (code) std::fputs(why.c_str(), stderr);
  return code;
}

}  // namespace screen
