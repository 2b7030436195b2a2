/*
 * Does the work of the DOS commands SORT, DEL, COPY and MD. Paths go through drives.native and the
 * work is done by the platform behind `drives`. Sorting and copying hold the whole file in memory
 * and then put the result in place with replace_file_atomically. Failures come back as a Status,
 * except from del, which gives only a count.
 */
#include "dos/commands.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "dos/collate.h"

namespace dos {

namespace {

// Columns count from 1, and 0 is taken as 1. Column 3 of "abcd" gives "cd"; column 5 gives an
// empty key, which sorts first. The line end is left out so that a last line without one compares
// like the others.
std::string_view line_key(std::string_view line, std::size_t column) {
  std::size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  std::size_t start = column > 0 ? column - 1 : 0;
  if (start >= end) return {};
  return line.substr(start, end - start);
}

// The separator stays with the folder, so a bare drive is kept as one: "C:*.BAK" becomes "C:" and
// "*.BAK".
std::pair<std::string, std::string> split_folder(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/:");
  if (cut == std::string::npos) return {"", path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

}  // namespace

std::string sort_lines(const std::string& input, std::size_t column) {
  // These are views into `input`, line ends included; no line is copied until the result is put
  // together.
  std::vector<std::string_view> lines;
  std::string_view all(input);
  std::size_t i = 0;
  while (i < all.size()) {
    std::size_t nl = all.find('\n', i);
    std::size_t end = nl == std::string_view::npos ? all.size() : nl + 1;
    lines.push_back(all.substr(i, end - i));
    i = end;
  }
  const std::vector<std::uint32_t> order =
      collated_order(lines.size(), [&](std::size_t n) { return line_key(lines[n], column); });
  std::string out;
  // The 2 is room for the CR LF an unfinished last line is given.
  out.reserve(input.size() + 2);
  for (std::uint32_t n : order) {
    const std::string_view l = lines[n];
    out.append(l);
    // A last line without its end gets one, as the filter writes whole lines.
    if (l.empty() || l.back() != '\n') out.append("\r\n");
  }
  return out;
}

Status sort_file(Drives& drives, const std::string& in, const std::string& out, std::size_t column) {
  Result<std::string> content = read_whole_file(drives.platform(), drives.native(in), kNoFollow);
  if (!content.ok()) return content.status();
  // The input has been read whole by now, so `in` and `out` may name the same file.
  return replace_file_atomically(drives.platform(), drives.native(out), sort_lines(*content, column));
}

// A file that cannot be removed is left out of the count and does not end the loop. Wildcards work
// only in the last part of the path.
int del(Drives& drives, const std::string& path) {
  auto [folder, pattern] = split_folder(path);
  int removed = 0;
  std::string native_folder = drives.native(folder.empty() ? "." : folder);
  if (pattern.find_first_of("*?") == std::string::npos) {
    return drives.platform().remove_file(drives.native(path)).ok() ? 1 : 0;
  }
  // A folder that cannot be listed holds nothing DEL can remove.
  for (const std::string& name : drives.find(folder.empty() ? "." : folder, pattern).value_or({}))
    if (drives.platform().remove_file(native_folder + "/" + name).ok()) ++removed;
  return removed;
}

Status copy(Drives& drives, const std::string& from, const std::string& to) {
  Result<std::string> content = read_whole_file(drives.platform(), drives.native(from));
  if (!content.ok()) return content.status();
  return replace_file_atomically(drives.platform(), drives.native(to), *content);
}

Status md(Drives& drives, const std::string& path) {
  std::string native = drives.native(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  Platform& p = drives.platform();
  if (p.is_directory(native)) return {};
  // Make the missing parents too, as a user copying a folder would expect.
  std::size_t slash = native.rfind('/');
  // A bare name has no parent here and "/a" has only the root, so neither recurses.
  if (slash != std::string::npos && slash > 0) {
    std::string parent = native.substr(0, slash);
    if (!p.is_directory(parent))
      if (Status s = md(drives, parent); !s.ok()) return s;
  }
  Status made = p.make_directory(native);
  // Made meanwhile by another: there all the same.
  if (!made.ok() && p.is_directory(native)) return {};
  return made;
}

}  // namespace dos
