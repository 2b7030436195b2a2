#include "screen/help.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace screen {

namespace {

bool is_section_mark(const std::string& line) { return line.size() >= 2 && line[0] == '%' && line[1] == '%'; }

// "%d,%d:%d" with missing numbers read as 0.
void parse_index_line(const std::string& line, int& chapter, int& paragraph, int& message) {
  chapter = paragraph = message = 0;
  std::sscanf(line.c_str(), "%d,%d:%d", &chapter, &paragraph, &message);
}

// The number of a full-stop line, or 0 when it is not a number of 1 or more.
int message_number(const std::string& line) {
  if (line.empty() || line[0] != '.') return -1;
  char* end = nullptr;
  long n = std::strtol(line.c_str() + 1, &end, 10);
  if (end == line.c_str() + 1) return 0;
  return n > 0 && n < 65536 ? static_cast<int>(n) : 0;
}

}  // namespace

// A line as fgets with 99 bytes reads it: up to 98 bytes, or through the new-line.
bool Help::read_line(std::string& line) {
  line.clear();
  char c;
  while (line.size() < 98) {
    long n = file_->read(&c, 1);
    if (n <= 0) return !line.empty();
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
  std::string line;
  file_->seek(0);
  for (;;) {
    if (!read_line(line)) return 3;
    if (is_section_mark(line)) break;
  }
  std::int64_t index_start = file_->tell();
  int highest_chapter = 0;
  highest_paragraph_ = 0;
  highest_message_ = 0;
  for (;;) {
    if (!read_line(line)) return 3;
    if (is_section_mark(line)) break;
    int ch, para, msg;
    parse_index_line(line, ch, para, msg);
    if (ch > 1000 || para > 1000) continue;  // a line that names no sensible cell
    highest_chapter = std::max(highest_chapter, ch);
    highest_paragraph_ = std::max(highest_paragraph_, para);
    highest_message_ = std::max(highest_message_, msg);
  }
  std::int64_t messages_start = file_->tell();
  index_.assign(static_cast<std::size_t>(highest_chapter) + 1,
                std::vector<std::uint16_t>(static_cast<std::size_t>(highest_paragraph_) + 1, 0));
  file_->seek(index_start);
  for (;;) {
    if (!read_line(line) || is_section_mark(line)) break;
    int ch, para, msg;
    parse_index_line(line, ch, para, msg);
    if (ch < 1 || para < 0 || ch > highest_chapter || para > highest_paragraph_ || msg < 0 || msg > 65535) continue;
    index_[static_cast<std::size_t>(ch)][static_cast<std::size_t>(para)] = static_cast<std::uint16_t>(msg);
  }
  positions_.assign(static_cast<std::size_t>(highest_message_) + 1, -1);
  file_->seek(messages_start);
  met_last_ = 0;
  while (read_line(line)) {
    int n = message_number(line);
    if (n >= 1 && n <= highest_message_) {
      positions_[static_cast<std::size_t>(n)] = file_->tell();
      met_last_ = n;
      break;
    }
  }
  open_ = true;
  return 0;
}

int Help::lookup(int chapter, int paragraph) const {
  if (!open_ || chapter < 1 || chapter >= static_cast<int>(index_.size())) return 0;
  const auto& row = index_[static_cast<std::size_t>(chapter)];
  if (paragraph < 1 || paragraph > highest_paragraph_ || row[static_cast<std::size_t>(paragraph)] < 1) paragraph = 0;
  int n = row[static_cast<std::size_t>(paragraph)];
  return n < 1 ? 0 : n;
}

bool Help::load(int n) {
  if (!open_ || n < 1) return false;
  if (n == current_) return true;
  std::string line;
  if (n > met_last_ || n >= static_cast<int>(positions_.size()) || positions_[static_cast<std::size_t>(n)] < 0) {
    if (met_last_ > 0) {
      file_->seek(positions_[static_cast<std::size_t>(met_last_)]);
    }
    bool found = false;
    while (read_line(line)) {
      int k = message_number(line);
      if (k >= 1) {
        if (static_cast<std::size_t>(k) >= positions_.size()) positions_.resize(static_cast<std::size_t>(k) + 1, -1);
        positions_[static_cast<std::size_t>(k)] = file_->tell();
        if (k > met_last_) met_last_ = k;
        if (k == n) {
          found = true;
          break;
        }
      }
    }
    if (!found) return false;
  }
  file_->seek(positions_[static_cast<std::size_t>(n)]);
  auto end_line = [](std::string& l) {
    if (l.size() >= 2 && l[l.size() - 2] == '\r' && l.back() == '\n') {
      l.resize(l.size() - 2);
      l.push_back('\n');
    }
  };
  if (!read_line(line)) return false;
  end_line(line);
  title_ = line;
  text_.clear();
  std::size_t raw = 0;
  while (read_line(line)) {
    if (line[0] == '.') break;
    raw += line.size();
    if (raw >= static_cast<std::size_t>(limit_)) break;
    end_line(line);
    text_ += line;
  }
  current_ = n;
  return true;
}

int Help::show(int chapter, int paragraph) {
  int n = lookup(chapter, paragraph);
  if (n < 1 || !load(n)) return 0;
  Kit& k = *kit_;
  Cells saved = k.screen().cells();
  bool cursor = k.screen().cursor_on();
  Screen& s = k.screen();
  s.fill(0, 0, kRows, kCols, ' ', look_.text);
  std::string title = title_;
  if (!title.empty() && title.back() == '\n') title.pop_back();
  s.text(0, 0, title, look_.frame);
  s.fill(1, 0, 1, kCols, 0xC4, look_.frame);
  s.fill(23, 0, 1, kCols, 0xC4, look_.frame);
  s.text(24, 0, "Press Esc to leave help, Backspace for previous help screen.", look_.frame);
  int row = 2;
  std::size_t start = 0;
  while (row < 23 && start < text_.size()) {
    std::size_t nl = text_.find('\n', start);
    std::string line = text_.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    s.text(row++, 0, line.substr(0, kCols), look_.text);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  s.show_cursor(false);
  while (k.read_key() != kEsc) {
  }
  s.restore(saved);
  s.show_cursor(cursor);
  return 1;
}

}  // namespace screen
