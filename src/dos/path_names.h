// The two halves of a native path, for the places that sync a file's
// folder or name a file in a message, and a path made of them.
#pragma once

#include <string>

namespace dos {

// The folder a file's path names: "." for a bare name, "/" for one at the root.
inline std::string folder_of(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

// The file's own name, after the last '/'.
inline std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A name in a folder as one path ("" is the working folder).
inline std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace dos
