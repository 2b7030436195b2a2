#include "screen/help.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <new>

namespace screen {

namespace {

// Index cells hold 16-bit message numbers; chapters and paragraphs past
// these bounds name no sensible cell and are left out.
constexpr int kMaxMessage = 65535;
constexpr int kMaxChapter = 999;
constexpr int kMaxParagraph = 999;
constexpr std::size_t kBufferBytes = 4096;
constexpr char kPrompt[] = "Press Esc to leave help, Backspace for previous help screen.";

bool is_section_mark(const std::string& line) { return line.size() >= 2 && line[0] == '%' && line[1] == '%'; }

// One "%d" of sscanf: blanks skipped, a sign, digits; false when no digit.
// Large values saturate instead of overflowing.
bool scan_int(const std::string& s, std::size_t& i, int& out) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  std::size_t start = i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) {
    i = start;
    return false;
  }
  long long v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    v = std::min<long long>(v * 10 + (s[i] - '0'), INT_MAX);
    ++i;
  }
  out = static_cast<int>(negative ? -v : v);
  return true;
}

// "%d,%d:%d" with the numbers that are missing read as 0.
void parse_index_line(const std::string& line, int& chapter, int& paragraph, int& message) {
  chapter = paragraph = message = 0;
  std::size_t i = 0;
  if (!scan_int(line, i, chapter) || i >= line.size() || line[i++] != ',') return;
  if (!scan_int(line, i, paragraph) || i >= line.size() || line[i++] != ':') return;
  scan_int(line, i, message);
}

bool index_line_usable(int chapter, int paragraph, int message) {
  return chapter >= 1 && chapter <= kMaxChapter && paragraph >= 0 && paragraph <= kMaxParagraph && message >= 0 &&
         message <= kMaxMessage;
}

// The number of a full-stop line: -1 when the line does not begin with a
// full stop, 0 when its number is 0, negative, too large or not a number.
int message_number(const std::string& line) {
  if (line.empty() || line[0] != '.') return -1;
  std::size_t i = 1;
  int n = 0;
  if (!scan_int(line, i, n)) return 0;
  return n >= 1 && n <= kMaxMessage ? n : 0;
}

// A line as read ends in CR LF; it becomes a single new-line. A line broken
// by the 99-byte read, or the last line without an end, stays as it is.
void end_line(std::string& line) {
  if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n') {
    line.resize(line.size() - 2);
    line.push_back('\n');
  }
}

// One character of a text line and the link it belongs to (-1 for none).
struct Glyph {
  char ch;
  int link;
};

// Turns one text line into glyphs: links become their text, "@@" and "%%"
// one sign each, tabs blanks, other control characters blanks.
void parse_line(const std::string& line, std::vector<Glyph>& out, std::vector<HelpLink>& links) {
  auto plain = [&](char c, int link) {
    if (c == '\t') {
      do out.push_back({' ', link});
      while (out.size() % 8 != 0);
      return;
    }
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    out.push_back({c, link});
  };
  // Text between markers, with the doubled signs made single.
  auto unescape = [](const std::string& s, std::size_t from, std::size_t to) {
    std::string r;
    for (std::size_t i = from; i < to; ++i) {
      if ((s[i] == '@' || s[i] == '%') && i + 1 < to && s[i + 1] == s[i]) ++i;
      r.push_back(s[i]);
    }
    return r;
  };
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if ((c == '%' || c == '@') && i + 1 < line.size() && line[i + 1] == c) {
      plain(c, -1);
      i += 2;
      continue;
    }
    if (c == '@' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
      std::size_t j = i + 1;
      long long n = 0;
      while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) {
        n = std::min<long long>(n * 10 + (line[j] - '0'), kMaxMessage + 1);
        ++j;
      }
      std::size_t close = j < line.size() && line[j] == '[' ? line.find(']', j + 1) : std::string::npos;
      if (close != std::string::npos && n >= 1 && n <= kMaxMessage && close > j + 1) {
        HelpLink link;
        link.message = static_cast<int>(n);
        link.text = unescape(line, j + 1, close).substr(0, kCols);
        int id = static_cast<int>(links.size());
        links.push_back(link);
        for (char t : links.back().text) plain(t, id);
        i = close + 1;
        continue;
      }
    }
    plain(c, -1);
    ++i;
  }
}

}  // namespace

HelpPage lay_out_help_text(const std::string& text) {
  HelpPage page;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? text.size() : nl + 1;

    std::vector<Glyph> glyphs;
    parse_line(line, glyphs, page.links);
    // Break rows longer than the screen at a blank outside a link, else
    // just before a link, else at the edge.
    std::size_t from = 0;
    do {
      std::size_t cut = glyphs.size();
      std::size_t skip = 0;
      if (cut - from > static_cast<std::size_t>(kCols)) {
        std::size_t limit = from + kCols;
        cut = 0;
        for (std::size_t p = limit; p > from; --p)
          if (glyphs[p].ch == ' ' && glyphs[p].link < 0) {
            cut = p, skip = 1;
            break;
          }
        if (!cut)
          for (std::size_t p = limit; p > from; --p)
            if (glyphs[p].link < 0 || glyphs[p].link != glyphs[p - 1].link) {
              cut = p;
              break;
            }
        if (!cut) cut = limit;
      }
      int row = static_cast<int>(page.rows.size());
      std::string r;
      for (std::size_t p = from; p < cut; ++p) {
        int id = glyphs[p].link;
        if (id >= 0) {
          HelpLink& l = page.links[static_cast<std::size_t>(id)];
          if (l.width == 0) l.row = row, l.col = static_cast<int>(p - from), l.text.clear();
          // A link cut at the screen's edge keeps the part that is shown.
          if (l.row == row) ++l.width, l.text.push_back(glyphs[p].ch);
        }
        r.push_back(glyphs[p].ch);
      }
      page.rows.push_back(r);
      from = cut + skip;
    } while (from < glyphs.size());
  }
  return page;
}

Help::Help() : alive_(std::make_shared<int>(0)) {}

Help::~Help() = default;

void Help::seek(std::int64_t position) { position_ = position; }

// A line as fgets with a 99-byte buffer reads it: up to 99 bytes, or through
// the new-line. False at the end of the file (a read error counts as the end).
bool Help::read_line(std::string& line) {
  line.clear();
  while (line.size() < static_cast<std::size_t>(kLineBytes)) {
    std::int64_t offset = position_ - buffer_start_;
    if (offset < 0 || offset >= static_cast<std::int64_t>(buffer_.size())) {
      buffer_.resize(kBufferBytes);
      if (!file_->seek(position_).ok()) {
        buffer_.clear();
        return !line.empty();
      }
      dos::Result<std::size_t> n = file_->read(buffer_.data(), buffer_.size());
      buffer_.resize(n.value_or(0));
      buffer_start_ = position_;
      offset = 0;
      if (buffer_.empty()) return !line.empty();
    }
    char c = buffer_[static_cast<std::size_t>(offset)];
    ++position_;
    line.push_back(c);
    if (c == '\n') break;
  }
  return true;
}

int Help::open(std::unique_ptr<dos::File> file, Kit* viewer, int text_limit, const HelpLook& look) {
  if (!file || !viewer || open_) return 2;
  file_ = std::move(file);
  kit_ = viewer;
  limit_ = text_limit;
  look_ = look;
  buffer_.clear();
  int result;
  try {
    result = open_index();
  } catch (const std::bad_alloc&) {
    result = 1;
  }
  if (result != 0) {
    file_.reset();
    kit_ = nullptr;
    index_.clear();
    positions_.clear();
    return result;
  }
  open_ = true;
  std::weak_ptr<int> alive = alive_;
  kit_->help = [this, alive](int chapter, int paragraph) {
    if (alive.lock()) show(chapter, paragraph);
  };
  return 0;
}

int Help::open_index() {
  std::string line;
  seek(0);
  for (;;) {
    if (!read_line(line)) return 3;
    if (is_section_mark(line)) break;
  }
  std::int64_t index_start = position_;
  int highest_chapter = 0;
  highest_paragraph_ = 0;
  highest_message_ = 0;
  for (;;) {
    if (!read_line(line)) return 3;
    if (is_section_mark(line)) break;
    int ch, para, msg;
    parse_index_line(line, ch, para, msg);
    if (!index_line_usable(ch, para, msg)) continue;
    highest_chapter = std::max(highest_chapter, ch);
    highest_paragraph_ = std::max(highest_paragraph_, para);
    highest_message_ = std::max(highest_message_, msg);
  }
  messages_start_ = position_;
  index_.assign(static_cast<std::size_t>(highest_chapter) + 1,
                std::vector<std::uint16_t>(static_cast<std::size_t>(highest_paragraph_) + 1, 0));
  seek(index_start);
  while (read_line(line) && !is_section_mark(line)) {
    int ch, para, msg;
    parse_index_line(line, ch, para, msg);
    if (!index_line_usable(ch, para, msg)) continue;
    // A later line for the same cell replaces an earlier one.
    index_[static_cast<std::size_t>(ch)][static_cast<std::size_t>(para)] = static_cast<std::uint16_t>(msg);
  }
  positions_.assign(static_cast<std::size_t>(highest_message_) + 1, -1);
  met_last_ = 0;
  searched_to_end_ = false;
  current_ = 0;
  seek(messages_start_);
  for (;;) {
    if (!read_line(line)) {
      searched_to_end_ = true;
      break;
    }
    int n = message_number(line);
    if (n >= 1 && n <= highest_message_) {
      record(n, position_);
      met_last_ = n;
      break;
    }
  }
  return 0;
}

bool Help::record(int n, std::int64_t position) {
  try {
    if (static_cast<std::size_t>(n) >= positions_.size()) positions_.resize(static_cast<std::size_t>(n) + 1, -1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The first message of a number is the one shown.
  if (positions_[static_cast<std::size_t>(n)] < 0) positions_[static_cast<std::size_t>(n)] = position;
  return true;
}

std::int64_t Help::position_of(int n) const {
  return static_cast<std::size_t>(n) < positions_.size() ? positions_[static_cast<std::size_t>(n)] : -1;
}

int Help::lookup(int chapter, int paragraph) const {
  if (!open_ || chapter < 1 || chapter >= static_cast<int>(index_.size())) return 0;
  const auto& row = index_[static_cast<std::size_t>(chapter)];
  if (paragraph < 1 || paragraph > highest_paragraph_ || row[static_cast<std::size_t>(paragraph)] < 1) paragraph = 0;
  int n = row[static_cast<std::size_t>(paragraph)];
  return n < 1 ? 0 : n;
}

bool Help::load(int n) {
  if (!open_ || n < 1 || n > kMaxMessage) return false;
  if (n == current_) return true;
  std::string line;
  if (position_of(n) < 0) {
    // Not met yet: search on from the message met last.
    if (searched_to_end_) return false;
    seek(met_last_ > 0 ? position_of(met_last_) : messages_start_);
    bool found = false;
    while (!found) {
      if (!read_line(line)) {
        searched_to_end_ = true;
        break;
      }
      int k = message_number(line);
      if (k < 1) continue;
      if (!record(k, position_)) return false;
      met_last_ = k;
      found = k == n;
    }
    if (!found) return false;
  }
  seek(position_of(n));
  if (!read_line(line)) return false;
  end_line(line);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  title_ = line;
  text_.clear();
  std::size_t raw = 0;
  while (read_line(line)) {
    if (line[0] == '.') break;
    // The first line that brings the text to its limit ends it.
    raw += line.size();
    if (raw >= static_cast<std::size_t>(limit_)) break;
    end_line(line);
    text_ += line;
  }
  current_ = n;
  return true;
}

void Help::draw(const HelpPage& page, int top, int current_link) {
  Screen& s = kit_->screen();
  s.fill(0, 0, 1, kCols, ' ', look_.frame);
  s.text(0, 0, title_.substr(0, kCols), look_.frame);
  s.fill(1, 0, 1, kCols, 0xC4, look_.frame);
  s.fill(2, 0, kWindowRows, kCols, ' ', look_.text);
  for (int r = 0; r < kWindowRows; ++r) {
    int row = top + r;
    if (row >= static_cast<int>(page.rows.size())) break;
    s.text(2 + r, 0, page.rows[static_cast<std::size_t>(row)], look_.text);
  }
  for (std::size_t k = 0; k < page.links.size(); ++k) {
    const HelpLink& l = page.links[k];
    if (l.row < top || l.row >= top + kWindowRows) continue;
    unsigned char attr = static_cast<int>(k) == current_link ? look_.current_link : look_.link;
    s.text(2 + l.row - top, l.col, l.text, attr);
  }
  s.fill(23, 0, 1, kCols, 0xC4, look_.frame);
  s.fill(24, 0, 1, kCols, ' ', look_.frame);
  s.text(24, 0, kPrompt, look_.frame);
}

int Help::run_screen(bool history_empty) {
  HelpPage page = lay_out_help_text(text_);
  const std::vector<HelpLink>& links = page.links;
  int n = static_cast<int>(links.size());
  int current = 0, top = 0;
  for (;;) {
    if (n > 0) {
      // Keep the current link in the window.
      int row = links[static_cast<std::size_t>(current)].row;
      if (row < top) top = row;
      if (row >= top + kWindowRows) top = row - kWindowRows + 1;
    }
    draw(page, top, n > 0 ? current : -1);
    int key = kit_->read_key();
    if (key == kEsc) return 0;
    if (key == kBackspace) {
      if (n == 0 || !history_empty) return -1;
      continue;
    }
    if (n == 0) continue;
    const HelpLink& here = links[static_cast<std::size_t>(current)];
    if (key == kEnter) return here.message;
    if (key == kLeft) {
      current = (current + n - 1) % n;
    } else if (key == kRight) {
      current = (current + 1) % n;
    } else if (key == kHome) {
      current = 0;
    } else if (key == kEnd) {
      current = n - 1;
    } else if (key == kUp || key == kDown) {
      // The nearest row above or below that holds a link, and on it the
      // link nearest in column; past either end, the last or first link.
      int best = -1;
      for (int k = 0; k < n; ++k) {
        const HelpLink& l = links[static_cast<std::size_t>(k)];
        bool beyond = key == kUp ? l.row < here.row : l.row > here.row;
        if (!beyond) continue;
        if (best < 0) {
          best = k;
          continue;
        }
        const HelpLink& b = links[static_cast<std::size_t>(best)];
        bool nearer_row = key == kUp ? l.row > b.row : l.row < b.row;
        if (nearer_row || (l.row == b.row && std::abs(l.col - here.col) < std::abs(b.col - here.col))) best = k;
      }
      current = best >= 0 ? best : (key == kUp ? n - 1 : 0);
    } else if (unsigned char c = key_char(key)) {
      // The next link whose text begins with the letter.
      bool moved = false;
      for (int step = 1; step <= n && !moved; ++step) {
        int k = (current + step) % n;
        const std::string& t = links[static_cast<std::size_t>(k)].text;
        std::size_t p = t.find_first_not_of(' ');
        if (p != std::string::npos &&
            std::toupper(static_cast<unsigned char>(t[p])) == std::toupper(static_cast<unsigned char>(c))) {
          current = k;
          moved = true;
        }
      }
      if (!moved) kit_->beep();
    }
  }
}

int Help::show(int chapter, int paragraph) {
  if (!open_) return 0;
  int n = lookup(chapter, paragraph);
  if (n < 1) return 0;
  last_chapter_ = chapter;
  last_paragraph_ = paragraph;
  if (!load(n)) return 0;
  Screen& s = kit_->screen();
  Cells saved = s.cells();
  bool cursor = s.cursor_on();
  s.show_cursor(false);
  oldest_ = next_ = 0;
  for (;;) {
    int r = run_screen(oldest_ == next_);
    if (r == 0) break;
    int target;
    if (r < 0) {
      if (oldest_ == next_) continue;  // nothing to go back to: the same message again
      next_ = (next_ + kHistoryCells - 1) % kHistoryCells;
      target = history_[static_cast<std::size_t>(next_)];
    } else {
      history_[static_cast<std::size_t>(next_)] = static_cast<std::uint16_t>(current_);
      next_ = (next_ + 1) % kHistoryCells;
      if (next_ == oldest_) oldest_ = (oldest_ + 1) % kHistoryCells;  // the oldest is dropped
      target = r;
    }
    if (!load(target)) break;
  }
  s.restore(saved);
  s.show_cursor(cursor);
  kit_->terminal().present(s);
  return 1;
}

}  // namespace screen
