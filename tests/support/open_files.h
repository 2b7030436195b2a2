// Whether this process still holds a file open: a handler that ends must
// have closed what it opened.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace testing_support {

// True when one of this process's open file descriptors leads to `path`.
inline bool held_open(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, ec);
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code link_ec;
    const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), link_ec);
    if (!link_ec && target == wanted) return true;
  }
  return false;
}

}  // namespace testing_support
