/*
 * Writes CSV rows and reads them back from a source that hands over bytes in blocks. The reader
 * looks ahead through peek, which refills the buffer when needed, and next builds one row from it.
 * A failed read looks like the end of the input to peek's callers, so next asks failed() before it
 * hands out a row. The first error is kept with its line, and reading stops there.
 */
#include "datatools/csv.h"

#include <algorithm>

namespace datatools {

namespace {

// The text is taken from its source this much at a time.
constexpr std::size_t kReadBlock = 64 * 1024;

// Whether a cell begins, after any apostrophes, as a formula does; how
// many apostrophes come first, else npos.
std::size_t formula_apostrophes(const std::string& text) {
  std::size_t n = text.find_first_not_of('\'');
  if (n == std::string::npos) return std::string::npos;
  return std::string_view("=+-@\t\r").find(text[n]) == std::string_view::npos ? std::string::npos : n;
}

}  // namespace

std::string spreadsheet_text(std::string text) {
  // Text that already has apostrophes before a formula gets one more, so typed_text can take
  // exactly one off: '=1 is written ''=1 and comes back as '=1. An apostrophe before ordinary
  // text, as in 'abc, is left alone both ways.
  if (formula_apostrophes(text) != std::string::npos) text.insert(0, 1, '\'');
  return text;
}

std::string typed_text(std::string cell) {
  std::size_t n = formula_apostrophes(cell);
  if (n != std::string::npos && n > 0) cell.erase(0, 1);
  return cell;
}

void append_csv_row(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    const std::string& f = fields[i];
    if (f.find_first_of(",\"\r\n") == std::string::npos) {
      out += f;
      continue;
    }
    out.push_back('"');
    for (char c : f) {
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
  }
  out += "\r\n";
}

bool SheetRows::fail(int line, const std::string& why) {
  // A later failure is often a result of the first, so only the first is kept. The false returned
  // lets a caller fail and return in one statement.
  if (error_.empty()) {
    error_line_ = line;
    error_ = why;
  }
  return false;
}

CsvReader::CsvReader(Source source, char separator) : source_(std::move(source)), separator_(separator) {}

int CsvReader::peek(std::size_t ahead) {
  while (at_ + ahead >= held_.size() && !ended_) {
    // Bytes already consumed are dropped before the buffer grows, so it holds only what is still
    // to be read. The loop repeats because a source may give fewer bytes than asked.
    held_.erase(0, at_);
    at_ = 0;
    std::size_t had = held_.size();
    held_.resize(had + kReadBlock);
    long n = source_(held_.data() + had, kReadBlock);
    held_.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n <= 0) ended_ = true;
    if (n < 0) fail(line_, "the file could not be read");
  }
  return at_ + ahead < held_.size() ? static_cast<unsigned char>(held_[at_ + ahead]) : -1;
}

std::size_t CsvReader::line_end() {
  int c = peek();
  if (c == '\n') return 1;
  if (c == '\r') return peek(1) == '\n' ? 2 : 1;
  return 0;
}

// Counts the candidates outside quotes in the first row without consuming it. A tie goes to the
// earlier candidate, and a row with none gives the comma; a;b,c;d has two semicolons to one comma,
// so the semicolon wins.
char CsvReader::find_separator() {
  std::size_t counts[3] = {0, 0, 0};
  const char candidates[3] = {',', ';', '\t'};
  bool quoted = false;
  for (std::size_t i = 0; i < kMostRowBytes; ++i) {
    int c = peek(i);
    if (c < 0 || (!quoted && (c == '\n' || c == '\r'))) break;
    if (c == '"') quoted = !quoted;
    for (int k = 0; k < 3; ++k)
      if (!quoted && c == candidates[k]) ++counts[k];
  }
  int best = 0;
  for (int k = 1; k < 3; ++k)
    if (counts[k] > counts[best]) best = k;
  return candidates[best];
}

bool CsvReader::next(CsvRow& row) {
  if (!started_) {
    started_ = true;
    // The byte order mark must go first, or it would become part of the first field and hide an
    // opening quote.
    if (peek(0) == 0xEF && peek(1) == 0xBB && peek(2) == 0xBF) skip(3);
    if (separator_ == kFindSeparator) separator_ = find_separator();
  }
  row.fields.clear();
  // Taken before the fields are read, since line breaks inside quotes move line_ on.
  row.line = line_;
  if (failed() || peek() < 0) return false;
  std::size_t bytes = 0;
  auto take = [&](std::string& field, char c) {
    field.push_back(c);
    return ++bytes <= kMostRowBytes;
  };
  const std::string too_long = "a row longer than " + std::to_string(kMostRowBytes / (1024 * 1024)) + " MB";
  for (;;) {
    std::string& field = row.fields.emplace_back();
    if (peek() == '"') {
      int opened = line_;
      skip(1);
      for (;;) {
        int c = peek();
        // After a failed read the error is already recorded, and the missing quote is only its
        // consequence.
        if (c < 0) return failed() ? false : fail(opened, "a quoted field that is never closed");
        if (c == '"') {
          if (peek(1) == '"') {
            skip(2);
            if (!take(field, '"')) return fail(row.line, too_long);
            continue;
          }
          skip(1);
          break;
        }
        if (std::size_t n = line_end()) {
          skip(n);
          ++line_;
          // A line break inside quotes is stored as a single \n, whichever form the input used.
          if (!take(field, '\n')) return fail(row.line, too_long);
          continue;
        }
        skip(1);
        if (!take(field, static_cast<char>(c))) return fail(row.line, too_long);
      }
      if (peek() >= 0 && peek() != separator_ && line_end() == 0)
        return fail(line_, "text after the closing quote of a field");
    } else {
      // A quote further inside an unquoted field is an ordinary character here.
      for (int c; (c = peek()) >= 0 && c != separator_ && line_end() == 0;) {
        skip(1);
        if (!take(field, static_cast<char>(c))) return fail(row.line, too_long);
      }
    }
    // Without this a row cut short by a failed read would pass as complete.
    if (failed()) return false;
    if (peek() == separator_) {
      skip(1);
      // Every field costs a string, even an empty one.
      bytes += sizeof(std::string);
      if (bytes > kMostRowBytes) return fail(row.line, too_long);
      // Going round again after a separator gives a, two fields, the second empty.
      continue;
    }
    break;
  }
  // The last row may lack its line break. A blank line is a row with one empty field.
  if (std::size_t n = line_end()) {
    skip(n);
    ++line_;
  }
  return !failed();
}

CsvReader::Source text_source(std::string_view text) {
  // The closure holds a view, not a copy, so the text must outlive the reader. Once all is given,
  // n is 0, which peek takes as the end.
  return [text, given = std::size_t{0}](char* buffer, std::size_t size) mutable {
    std::size_t n = std::min(size, text.size() - given);
    std::copy_n(text.data() + given, n, buffer);
    given += n;
    return static_cast<long>(n);
  };
}

CsvResult parse_csv(std::string_view text, char separator) {
  CsvReader reader(text_source(text), separator);
  CsvResult r;
  for (CsvRow row; reader.next(row);) r.rows.push_back(std::move(row));
  if (reader.failed()) {
    // Rows read before the error stay in r.rows, with ok false.
    r.error_line = reader.error_line();
    r.error = reader.error();
    return r;
  }
  r.ok = true;
  return r;
}

}  // namespace datatools
