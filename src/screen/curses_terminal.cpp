// The only file that sees curses.h.
#include "screen/curses_terminal.h"

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <map>

// curses names a struct "screen", as this kit names its namespace.
#define screen curses_screen
#include <ncursesw/curses.h>
#undef screen

#include "dos/cp437.h"
#include "screen/keys.h"

namespace screen {

namespace {

// DOS colour numbers to curses colour numbers.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class CursesTerminal : public Terminal {
 public:
  ~CursesTerminal() override { suspend(); }

  void present(const Screen& s) override {
    start();
    last_ = s.cells();
    cursor_row_ = s.cursor_row(), cursor_col_ = s.cursor_col(), cursor_on_ = s.cursor_on();
    draw();
  }

  int read_key() override {
    start();
    for (;;) {
      wint_t ch;
      int rc = get_wch(&ch);
      if (rc == ERR) continue;
      if (rc == KEY_CODE_YES) {
        switch (ch) {
          case KEY_RESIZE: draw(); continue;
          case KEY_UP: return kUp;
          case KEY_DOWN: return kDown;
          case KEY_LEFT: return kLeft;
          case KEY_RIGHT: return kRight;
          case KEY_HOME: return kHome;
          case KEY_END: return kEnd;
          case KEY_PPAGE: return kPgUp;
          case KEY_NPAGE: return kPgDn;
          case KEY_IC: return kInsert;
          case KEY_DC: return kDelete;
          case KEY_BTAB: return kShiftTab;
          case KEY_BACKSPACE: return kBackspace;
          case KEY_ENTER: return kEnter;
          default:
            if (ch == static_cast<wint_t>(KEY_F(1))) return kF1;
            continue;
        }
      }
      switch (ch) {
        case 27: return kEsc;
        case '\n':
        case '\r': return kEnter;
        case '\t': return kTab;
        case 8:
        case 127: return kBackspace;
        default: break;
      }
      if (too_small()) continue;
      int b = dos::unicode_to_cp437(static_cast<char32_t>(ch));
      if (b < 32) {
        beep();  // a character the stored texts cannot hold
        continue;
      }
      return char_key(static_cast<unsigned char>(b));
    }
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
    return !has_colors();
  }

 private:
  void start() {
    if (started_) {
      if (isendwin()) refresh();
      return;
    }
    std::setlocale(LC_ALL, "");
    set_escdelay(25);  // Esc answers at once
    initscr();
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    if (has_colors()) {
      start_color();
      use_default_colors();
    }
    started_ = true;
  }

  bool too_small() const { return LINES < kRows || COLS < kCols; }

  attr_t attributes(unsigned char dos, short& pair) {
    pair = 0;
    attr_t a = A_NORMAL;
    if (!has_colors()) {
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
  Cells last_{};
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_on_ = false;
  std::map<int, short> pairs_;
};

}  // namespace

std::unique_ptr<Terminal> make_curses_terminal() { return std::make_unique<CursesTerminal>(); }

}  // namespace screen
