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
  bool trailing = !rest.empty() && rest.back() == '/';
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < rest.size();) {
    std::size_t j = rest.find('/', i);
    if (j == std::string::npos) j = rest.size();
    std::string part = rest.substr(i, j - i);
    i = j + 1;
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
  }
  auto finish = [&](std::string out) {
    if (out.empty()) out = "/";
    if (trailing && out.back() != '/') out.push_back('/');
    return out;
  };
  // Most paths are spelled as they stand on the disk: one look settles them.
  std::string out = base;
  for (const std::string& part : parts) out += "/" + part;
  if (parts.empty() || platform_.exists(out)) return finish(out);
  // A folder there as spelled leaves only the last name to look for (a
  // file not made yet, or a name spelled in other letters).
  if (parts.size() > 1 && parts.back() != "..") {
    std::string folder = out.substr(0, out.size() - parts.back().size() - 1);
    if (platform_.exists(folder)) {
      std::string found = match_name(folder, parts.back());
      return finish(folder + "/" + (found.empty() ? parts.back() : found));
    }
  }

  out = base;
  for (const std::string& part : parts) {
    std::string candidate = out + "/" + part;
    if (part != ".." && !platform_.exists(candidate)) {
      std::string found = match_name(out.empty() ? "/" : out, part);
      if (!found.empty()) candidate = out + "/" + found;
    }
    out = candidate;
  }
  return finish(out);
}

std::string Drives::match_name(const std::string& folder, const std::string& part) const {
  std::string upper_part = to_upper(part);
  std::string lower_part = part;
  for (char& c : lower_part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Names copied from DOS are all capitals or all small letters.
  for (const std::string* spelling : {&upper_part, &lower_part})
    if (*spelling != part && platform_.exists(folder + "/" + *spelling)) return *spelling;
  if (upper_part == lower_part) return "";

  // Any other spelling needs the folder's names. A listing is kept while
  // the folder's stamp stays the same. When the folder changes again and
  // again (a run that creates a file per customer), it is listed again no
  // more often than keeps the listing under a tenth of the time: a
  // mixed-case name that another program made in the last moments may then
  // be missed, while every name this program spells is found above.
  using clock = std::chrono::steady_clock;
  std::lock_guard<std::mutex> held(folders_lock_);
  FolderNames& names = folders_[folder];
  std::int64_t stamp = platform_.change_stamp(folder);
  clock::time_point now = clock::now();
  bool never = names.listed == clock::time_point{};
  bool changed = stamp < 0 || stamp != names.stamp;
  if (never || (changed && now - names.listed >= 10 * names.cost)) {
    names.mixed_case.clear();
    // Its names alone (a look at each of thousands of files would cost more
    // than the lookup it serves), a batch at a time, of which only the
    // mixed-case ones are kept: a data folder of any size is never held. A
    // folder that cannot be listed has no other spellings to offer.
    if (Result<std::unique_ptr<Folder>> opened = platform_.open_folder(folder); opened.ok()) {
      for (std::vector<DirEntry> batch; (*opened)->next_names(batch).ok() && !batch.empty();)
        for (const DirEntry& e : batch) {
          std::string up = to_upper(e.name);
          std::string low = e.name;
          for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          if (up != e.name && low != e.name) names.mixed_case.emplace(std::move(up), e.name);
        }
    }
    names.stamp = stamp;
    names.listed = clock::now();
    names.cost = names.listed - now;
  }
  auto it = names.mixed_case.find(upper_part);
  if (it == names.mixed_case.end()) return "";
  if (platform_.exists(folder + "/" + it->second)) return it->second;
  // Gone since the listing: learn the folder again next time.
  names.listed = clock::time_point{};
  return "";
}

Result<std::vector<std::string>> Drives::find(const std::string& folder, const std::string& pattern) const {
  std::vector<std::string> names;
  Result<std::vector<DirEntry>> entries = platform_.list_directory(native(folder));
  if (!entries.ok()) return entries.status();
  for (const DirEntry& e : *entries)
    if (!e.is_directory && wildcard_match(pattern, e.name)) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dos
