#include "pdf/emulator.h"

#include <algorithm>
#include <array>

#include "dos/cp437.h"

namespace pdf {

bool Page::blank() const {
  for (const auto& line : lines)
    if (!line.empty()) return false;
  return true;
}

int line_width(const std::vector<Mark>& line) {
  int w = 0;
  for (const Mark& m : line) w = std::max(w, m.column + (m.wide ? 2 : 1));
  return w;
}

int Page::width() const {
  int w = 0;
  for (const auto& line : lines) w = std::max(w, line_width(line));
  return w;
}

std::vector<std::u32string> Page::text() const {
  struct Cell {
    char32_t ch = 0;  // 0: nothing starts here
    bool wide = false;
  };
  std::vector<std::u32string> out;
  std::vector<Cell> cells;
  std::vector<char> standing;
  for (const auto& line : lines) {
    cells.assign(static_cast<std::size_t>(kMaxColumns) + 1, Cell{});
    standing_marks(line, standing);
    for (std::size_t i = 0; i < line.size(); ++i)
      if (standing[i]) cells[static_cast<std::size_t>(line[i].column)] = {line[i].ch, line[i].wide};
    // A word starts at its column; the letters of a wide word follow one
    // another, and the room they leave comes after the word.
    std::u32string s;
    for (std::size_t col = 0; col < cells.size();) {
      if (cells[col].ch == 0) {
        ++col;
        continue;
      }
      if (s.size() < col) s.resize(col, U' ');
      while (col < cells.size() && cells[col].ch != 0) {
        s.push_back(cells[col].ch);
        col += cells[col].wide ? 2 : 1;
      }
    }
    out.push_back(std::move(s));
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

void standing_marks(const std::vector<Mark>& line, std::vector<char>& standing) {
  standing.assign(line.size(), 1);
  // Most lines are printed once, left to right: nothing lands on anything.
  int end = 0;
  bool overprinted = false;
  for (const Mark& m : line) {
    overprinted |= m.column < end;
    end = m.column + (m.wide ? 2 : 1);
  }
  if (!overprinted) return;
  std::vector<char> held(static_cast<std::size_t>(kMaxColumns) + 1, 0);
  for (std::size_t i = 0; i < line.size(); ++i) {
    auto at = static_cast<std::size_t>(line[i].column);
    bool wide = line[i].wide;
    if (held[at] || (wide && held[at + 1])) {
      standing[i] = 0;
      continue;
    }
    held[at] = 1;
    if (wide) held[at + 1] = 1;
  }
}

namespace {

constexpr unsigned char kEsc = 27;

// The parameter bytes of the fixed-length ESC sequences of Epson's ESC/P
// that this printer does not act on; a command missing here has none.
int fixed_parameters(unsigned char command) {
  switch (command) {
    case '!': case '-': case '3': case 'A': case 'J': case 'j': case 'N': case 'Q': case 'l': case 'R':
    case 'S': case 'U': case 'W': case 'w': case 'x': case 'k': case 'p': case 'q': case 'a': case 't':
    case 'r': case 's': case 'i': case '/': case ' ': case 0x19: case '+': case '%': case 'I': case 'm':
      return 1;
    case '$': case '\\': case 'c': case 'e': case 'f':
      return 2;
    case 'X': case ':':
      return 3;
    default:
      return 0;
  }
}

// Bytes of image data per column for ESC * m.
std::uint32_t image_bytes_per_column(unsigned char mode) {
  if (mode >= 64) return 6;
  if (mode >= 32) return 3;
  return 1;
}

}  // namespace

Emulator::Emulator(PageSink& sink) : sink_(sink) {}

bool Emulator::feed(const char* bytes, std::size_t count) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < count && !stopped_;) {
    if (escape_ != Escape::kNone) {
      escape(b[i++]);
    } else if (b[i] < 32) {
      control(b[i++]);
    } else {
      // Most of a stream is text between control bytes: put as a run.
      std::size_t end = i + 1;
      while (end < count && b[end] >= 32) ++end;
      put_run(b + i, end - i);
      i = end;
    }
  }
  return !stopped_;
}

bool Emulator::finish() {
  if (stopped_) return false;
  if (!page_.blank()) end_page();
  if (pages_ == 0 && !stopped_) end_page();
  return !stopped_;
}

namespace {

// Code page 437 as Unicode, looked up inline: a run of text is most of a
// stream's bytes.
const std::array<char32_t, 256> kUnicode = [] {
  std::array<char32_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = dos::cp437_to_unicode(static_cast<unsigned char>(c));
  return t;
}();

}  // namespace

void Emulator::put_run(const unsigned char* bytes, std::size_t count) {
  // One width for the whole run: only control bytes change it.
  const int width = wide_ ? 2 : 1;
  // The line the marks go on, found at the first mark and again after a
  // line feed.
  std::vector<Mark>* line = nullptr;
  int* reach = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char byte = bytes[i];
    if (byte == 127) continue;
    if (column_ + width > kMaxColumns) {
      column_ = 0;
      line_feed();
      if (stopped_) return;
      line = nullptr;
    }
    const char32_t ch = kUnicode[byte];
    const int at = column_;
    column_ += width;
    if (ch == U' ' || ch == U'\u00A0') continue;
    if (!line) {
      if (page_.lines.size() <= static_cast<std::size_t>(line_)) {
        page_.lines.resize(static_cast<std::size_t>(line_) + 1);
        reach_.resize(page_.lines.size(), 0);
      }
      line = &page_.lines[static_cast<std::size_t>(line_)];
      reach = &reach_[static_cast<std::size_t>(line_)];
    }
    const Mark m{at, wide_, ch};
    // Only a mark that lands where the line has been printed can repeat one.
    if (at < *reach && std::find(line->begin(), line->end(), m) != line->end()) continue;
    if (line->size() >= kMaxMarksPerLine) continue;
    line->push_back(m);
    *reach = std::max(*reach, column_);
  }
}

void Emulator::control(unsigned char byte) {
  switch (byte) {
    case '\r': column_ = 0; break;
    case '\n':
    case '\v':
      wide_ = false;
      line_feed();
      break;
    case '\f':
      wide_ = false;
      column_ = 0;
      end_page();
      break;
    case 14: wide_ = true; break;   // SO
    case 20: wide_ = false; break;  // DC4
    case '\b': column_ = std::max(0, column_ - (wide_ ? 2 : 1)); break;
    case '\t': column_ = std::min(kMaxColumns, (column_ / 8 + 1) * 8); break;
    case kEsc: escape_ = Escape::kCommand; break;
    default: break;  // no other control byte moves or marks anything
  }
}

void Emulator::escape(unsigned char b) {
  switch (escape_) {
    case Escape::kCommand:
      command_ = b;
      gathered_ = 0;
      skip_ = 0;
      escape_ = Escape::kNone;
      switch (b) {
        case 'C': escape_ = Escape::kPageLength; break;
        case 14: wide_ = true; break;  // ESC SO, as SO
        case 'K': case 'L': case 'Y': case 'Z': case '^': case '*': case '(':
          escape_ = Escape::kImageCount;
          break;
        case 'D': case 'B': case 'b': escape_ = Escape::kUntilNul; break;
        default:
          skip_ = static_cast<std::uint32_t>(fixed_parameters(b));
          if (skip_ > 0) escape_ = Escape::kSkip;
          break;
      }
      break;
    case Escape::kSkip:
      if (--skip_ == 0) escape_ = Escape::kNone;
      break;
    case Escape::kUntilNul:
      // Tab stops and the like: a NUL ends them, and so does their longest
      // list. ESC b first names its channel, which may be 0.
      if (command_ == 'b' && gathered_ == 0) {
        ++gathered_;
        break;
      }
      if (b == 0 || ++gathered_ >= 64) escape_ = Escape::kNone;
      break;
    case Escape::kPageLength:
      escape_ = Escape::kNone;
      if (b == 0)
        escape_ = Escape::kPageInches;
      else if (b <= 127)
        set_length(b);
      break;
    case Escape::kPageInches:
      escape_ = Escape::kNone;
      if (b >= 1 && b <= 22) set_length(6 * b);
      break;
    case Escape::kImageCount: {
      // ESC K/L/Y/Z n1 n2 and ESC ( c n1 n2 are followed by n1 + 256 n2
      // bytes; ESC * m n1 n2 and ESC ^ m n1 n2 by that many columns.
      bool with_mode = command_ == '*' || command_ == '^' || command_ == '(';
      std::uint32_t at = gathered_++;
      if (with_mode && at == 0) {
        mode_ = b;
        break;
      }
      std::uint32_t index = with_mode ? at - 1 : at;
      if (index == 0) {
        skip_ = b;
        break;
      }
      std::uint32_t n = skip_ + 256u * b;
      if (command_ == '*') n *= image_bytes_per_column(mode_);
      if (command_ == '^') n *= 2;
      skip_ = n;
      escape_ = n > 0 ? Escape::kSkip : Escape::kNone;
      break;
    }
    case Escape::kNone: break;
  }
}

void Emulator::line_feed() {
  if (++line_ >= page_.length) {
    end_page();
    line_ = 0;
  }
}

void Emulator::end_page() {
  // A page with nothing on it right after another is folded into it: a
  // run of form feeds (or of line feeds) makes one blank page, not one a
  // byte, so that no stream makes a document out of all measure.
  const bool blank = page_.blank();
  if (!blank || !last_blank_) {
    page_.number = ++pages_;
    if (!sink_.page(page_)) stopped_ = true;
  }
  last_blank_ = blank;
  // The lines keep their room for the next page.
  for (auto& line : page_.lines) line.clear();
  std::fill(reach_.begin(), reach_.end(), 0);
  line_ = 0;
}

void Emulator::set_length(int lines) {
  // The current line becomes the top of the form; a page printed on so far
  // ends first, at the length it was begun with.
  if (!page_.blank()) end_page();
  page_.length = lines;
  // A shorter page has no room for the lines kept from a longer one.
  if (page_.lines.size() > static_cast<std::size_t>(lines)) {
    page_.lines.resize(static_cast<std::size_t>(lines));
    reach_.resize(page_.lines.size());
  }
  line_ = 0;
}

}  // namespace pdf
