#include "dos/drives.h"

#include <algorithm>
#include <cctype>

namespace dos {

namespace {

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

}  // namespace

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string to_upper(std::string s) {
  for (char& c : s) c = upper(c);
  return s;
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
  std::size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Drives::Drives(Platform& platform, std::string start_folder)
    : platform_(platform), start_folder_(std::move(start_folder)) {
  while (start_folder_.size() > 1 && start_folder_.back() == '/') start_folder_.pop_back();
}

bool Drives::is_dos_path(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

std::string Drives::native(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return resolve_components("", path.substr(1));
  if (is_dos_path(path)) {
    std::string up = to_upper(slashes(path));
    std::string prog = to_upper(slashes(program_dir_));
    if (!prog.empty() && prog.back() != '/') prog.push_back('/');
    // Inside the program folder: the start folder stands for it.
    if (is_dos_path(prog) && prog.size() > 3 && up.size() >= prog.size() - 1 &&
        up.compare(0, prog.size() - 1, prog, 0, prog.size() - 1) == 0 &&
        (up.size() == prog.size() - 1 || up[prog.size() - 1] == '/')) {
      std::string rest = slashes(path).substr(std::min(path.size(), prog.size()));
      return resolve_components(start_folder_, rest);
    }
    std::string rest = slashes(path.substr(2));
    while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    char drive = upper(path[0]);
    if (drive == 'C') return resolve_components(start_folder_, rest);
    std::string drive_folder = resolve_components(start_folder_, std::string(1, drive));
    return resolve_components(drive_folder, rest);
  }
  std::string rest = slashes(path);
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  return resolve_components(start_folder_, rest);
}

std::string Drives::resolve_components(const std::string& base, const std::string& rest) const {
  std::string out = base;
  std::size_t i = 0;
  bool trailing = !rest.empty() && rest.back() == '/';
  while (i < rest.size()) {
    std::size_t j = rest.find('/', i);
    if (j == std::string::npos) j = rest.size();
    std::string part = rest.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    std::string candidate = out + "/" + part;
    if (part != ".." && !platform_.exists(candidate)) {
      std::vector<DirEntry> entries;
      if (platform_.list_directory(out.empty() ? "/" : out, entries)) {
        for (const DirEntry& e : entries) {
          if (equal_ignoring_case(e.name, part)) {
            candidate = out + "/" + e.name;
            break;
          }
        }
      }
    }
    out = candidate;
  }
  if (out.empty()) out = "/";
  if (trailing && out.back() != '/') out.push_back('/');
  return out;
}

std::vector<std::string> Drives::find(const std::string& folder, const std::string& pattern) const {
  std::vector<std::string> names;
  std::vector<DirEntry> entries;
  if (!platform_.list_directory(native(folder), entries)) return names;
  for (const DirEntry& e : entries)
    if (!e.is_directory && wildcard_match(pattern, e.name)) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dos
