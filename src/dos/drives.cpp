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

std::uint32_t name_hash(const std::string& upper_name) {
  return static_cast<std::uint32_t>(std::hash<std::string>{}(upper_name));
}

// How long a folder must have stood unchanged before its listing may tell
// what is not in it: longer than the coarsest stamps a folder keeps (FAT's
// two seconds), so that a name made just after the listing moves the stamp.
constexpr std::int64_t kSettledNanoseconds = 3'000'000'000;

std::int64_t wall_nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

bool ends_with_ignoring_case(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && equal_ignoring_case(s.substr(s.size() - end.size()), end);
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

namespace {

// A native path from the root as its folder and its last name; false for
// one that has none to look up.
bool folder_and_name(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash + 1 >= path.size()) return false;
  folder = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
  return name != "." && name != "..";
}

}  // namespace

std::string Drives::native_missing(const std::string& path) const {
  std::string folder, name;
  if (folder_and_name(path, folder, name) && listed_without(folder, to_upper(name), true)) return path;
  return native(path);
}

bool Drives::surely_missing(const std::string& path) const {
  std::string folder, name;
  return folder_and_name(path, folder, name) && listed_without(folder, to_upper(name), false);
}

void Drives::hold_still(const std::string& folder) {
  std::lock_guard<std::mutex> held(folders_lock_);
  FolderNames& names = folders_[folder];
  names.held = true;
  // What was listed before it was held may have changed since.
  names.listed_held = false;
}

void Drives::let_go(const std::string& folder) {
  std::lock_guard<std::mutex> held(folders_lock_);
  if (auto it = folders_.find(folder); it != folders_.end()) it->second.held = it->second.listed_held = false;
}

bool Drives::listed_without(const std::string& folder, const std::string& upper_part, bool may_look) const {
  const std::uint32_t hash = name_hash(upper_part);
  auto lacks = [hash](const FolderNames& names) {
    return !std::binary_search(names.every_name.begin(), names.every_name.end(), hash);
  };
  {
    std::lock_guard<std::mutex> held(folders_lock_);
    auto it = folders_.find(folder);
    if (it == folders_.end() || it->second.listed == std::chrono::steady_clock::time_point{}) return false;
    const FolderNames& names = it->second;
    if (names.held && names.listed_held) return lacks(names);
    if (!may_look || !names.settled) return false;
  }
  const std::int64_t stamp = platform_.change_stamp(folder);
  if (stamp < 0) return false;
  std::lock_guard<std::mutex> held(folders_lock_);
  auto it = folders_.find(folder);
  return it != folders_.end() && it->second.settled && it->second.stamp == stamp &&
         it->second.listed != std::chrono::steady_clock::time_point{} && lacks(it->second);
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
  // A listing that still stands answers a name that is not there at once.
  if (listed_without(folder, upper_part, true)) return "";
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
  const std::int64_t stamp = platform_.change_stamp(folder);
  std::lock_guard<std::mutex> held(folders_lock_);
  FolderNames& names = folders_[folder];
  clock::time_point now = clock::now();
  bool never = names.listed == clock::time_point{};
  bool changed = stamp < 0 || stamp != names.stamp;
  // A folder held still is listed afresh once it is held.
  bool unheld = names.held && !names.listed_held;
  if (never || unheld || (changed && now - names.listed >= 10 * names.cost)) {
    names.mixed_case.clear();
    names.every_name.clear();
    const std::int64_t listed_at = wall_nanoseconds();
    // Its names alone (a look at each of thousands of files would cost more
    // than the lookup it serves), a batch at a time, of which only the
    // mixed-case ones are kept whole: a data folder of any size is never
    // held. A folder that cannot be listed has no other spellings to offer.
    bool listed = false;
    if (Result<std::unique_ptr<Folder>> opened = platform_.open_folder(folder); opened.ok()) {
      for (std::vector<DirEntry> batch;;) {
        if (!(*opened)->next_names(batch).ok()) break;
        if (batch.empty()) {
          listed = true;
          break;
        }
        for (const DirEntry& e : batch) {
          std::string up = to_upper(e.name);
          names.every_name.push_back(name_hash(up));
          std::string low = e.name;
          for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          if (up != e.name && low != e.name) names.mixed_case.emplace(std::move(up), e.name);
        }
      }
    }
    std::sort(names.every_name.begin(), names.every_name.end());
    names.every_name.shrink_to_fit();
    names.settled = listed && stamp >= 0 && listed_at - stamp > kSettledNanoseconds;
    names.listed_held = listed && names.held;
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
