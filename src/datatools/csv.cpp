#include "datatools/csv.h"

namespace datatools {

namespace {

// Whether a cell begins, after any apostrophes, as a formula does; how
// many apostrophes come first, else npos.
std::size_t formula_apostrophes(const std::string& text) {
  std::size_t n = text.find_first_not_of('\'');
  if (n == std::string::npos) return std::string::npos;
  return std::string_view("=+-@\t\r").find(text[n]) == std::string_view::npos ? std::string::npos : n;
}

}  // namespace

std::string spreadsheet_text(std::string text) {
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

CsvResult parse_csv(std::string_view text) {
  CsvResult r;
  std::size_t at = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
  int line = 1;
  // A line end at `at` (CR LF, LF or CR): its length, else 0.
  auto line_end = [&](std::size_t i) -> std::size_t {
    if (i >= text.size()) return 0;
    if (text[i] == '\n') return 1;
    if (text[i] == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    return 0;
  };
  while (at < text.size()) {
    CsvRow row;
    row.line = line;
    for (;;) {
      std::string field;
      if (at < text.size() && text[at] == '"') {
        int opened = line;
        ++at;
        for (;;) {
          if (at >= text.size()) {
            r.error_line = opened;
            r.error = "a quoted field that is never closed";
            return r;
          }
          if (text[at] == '"') {
            if (at + 1 < text.size() && text[at + 1] == '"') {
              field.push_back('"');
              at += 2;
              continue;
            }
            ++at;
            break;
          }
          if (std::size_t n = line_end(at)) {
            field.push_back('\n');
            at += n;
            ++line;
            continue;
          }
          field.push_back(text[at++]);
        }
        if (at < text.size() && text[at] != ',' && line_end(at) == 0) {
          r.error_line = line;
          r.error = "text after the closing quote of a field";
          return r;
        }
      } else {
        while (at < text.size() && text[at] != ',' && line_end(at) == 0) field.push_back(text[at++]);
      }
      row.fields.push_back(std::move(field));
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      break;
    }
    if (std::size_t n = line_end(at)) {
      at += n;
      ++line;
    }
    r.rows.push_back(std::move(row));
  }
  r.ok = true;
  return r;
}

}  // namespace datatools
