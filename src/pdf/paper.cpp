/*
 * Finds the paper size by asking the environment first and files second, taking a file's first
 * word as the name. The first source that answers ends the search, even when its name is unknown.
 */
#include "pdf/paper.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pdf {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool blank_char(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && blank_char(s[a])) ++a;
  while (b > a && blank_char(s[b - 1])) --b;
  return s.substr(a, b - a);
}

bool read_text(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

}  // namespace

Paper paper_named(const std::string& name) {
  std::string n = lower(trimmed(name));
  // 210 by 297 mm in points: 210 / 25.4 * 72 = 595.2756.
  if (n == "a4") return {"a4", 595.2756, 841.8898};
  if (n == "legal") return {"legal", 612, 1008};
  return {"letter", 612, 792};
}

std::string paper_name_in(const std::string& file_text) {
  std::istringstream in(file_text);
  for (std::string line; std::getline(in, line);) {
    // Trimming also drops the CR that getline leaves on a CRLF line.
    std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') continue;
    std::size_t end = 0;
    while (end < t.size() && !blank_char(t[end])) ++end;
    return t.substr(0, end);
  }
  return "";
}

Paper system_paper(const char* papersize, const char* paperconf, const std::string& system_file) {
  // An empty variable counts as unset, while an unknown name such as "a5" gives letter without a
  // look at the files.
  if (papersize && *papersize) return paper_named(papersize);
  std::string text;
  // A file that cannot be opened passes the search on to system_file; one that opens but holds no
  // name settles it as letter.
  if (paperconf && *paperconf && read_text(paperconf, text)) return paper_named(paper_name_in(text));
  if (read_text(system_file, text)) return paper_named(paper_name_in(text));
  return paper_named("");
}

Paper system_paper() { return system_paper(std::getenv("PAPERSIZE"), std::getenv("PAPERCONF")); }

}  // namespace pdf
