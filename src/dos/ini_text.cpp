/*
 * Reads ini text line by line into sections, each holding its settings in the order written.
 * Section names and keys are stored trimmed and in lower case, and the lookups lower the wanted
 * name to match. Where a name occurs twice, the lookups return the first. The pointers they return
 * point into the caller's sections, so they last only while those stay unchanged.
 */
#include "dos/ini_text.h"

#include <cctype>

namespace dos {

std::string ini_trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  // Dropping \r as well lets lines ending in \r\n parse like those ending in \n.
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

std::string ini_lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

namespace {

std::string trim(const std::string& s) { return ini_trim(s); }
std::string lower(const std::string& s) { return ini_lower(s); }

}  // namespace

const IniSection* IniText::section(const std::string& name) const {
  const std::string wanted = lower(name);
  for (const IniSection& s : sections)
    if (s.name == wanted) return &s;
  return nullptr;
}

const IniSetting* setting(const IniSection& section, const std::string& key) {
  const std::string wanted = lower(key);
  for (const IniSetting& s : section.settings)
    if (s.key == wanted) return &s;
  return nullptr;
}

// On failure, out keeps what was read before the bad line; problem is set only then.
bool parse_ini(const std::string& text, IniText& out, std::string& problem) {
  out = IniText{};
  int number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(at, end - at));
    at = end + 1;
    ++number;
    // Only a mark that starts the line makes a comment; a later # or ; stays in the value.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) {
        problem = "line " + std::to_string(number) + ": a section is written [name], not " + line;
        return false;
      }
      out.sections.push_back({lower(trim(line.substr(1, line.size() - 2))), number, {}});
      continue;
    }
    // The first = splits the line, so "a = b=c" gives the value "b=c"; a value may be empty, a key
    // may not.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || trim(line.substr(0, eq)).empty()) {
      problem = "line " + std::to_string(number) + ": a setting is written key = value, not " + line;
      return false;
    }
    if (out.sections.empty()) {
      problem = "line " + std::to_string(number) + ": a setting stands under a section, as [mail]";
      return false;
    }
    out.sections.back().settings.push_back({lower(trim(line.substr(0, eq))), trim(line.substr(eq + 1)), number});
  }
  return true;
}

}  // namespace dos
