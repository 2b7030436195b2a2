// DOS paths on Linux. billing.ini names folders the DOS way (C:\KESTRAL\DATA\);
// Drives turns such a path, or a native one, into a native path:
// - "C:" is the start folder (the folder holding billing.ini);
// - any other letter "X:" is the sub-folder X of the start folder;
// - a path inside program_dir is taken inside the start folder, so a folder
//   copied from a DOS machine keeps working;
// - a name without a drive is relative to the start folder;
// - a path beginning with "/" is used as it is.
// Names are matched without regard to case; a new file is spelled as given.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "dos/platform.h"

namespace dos {

class Drives {
 public:
  Drives(Platform& platform, std::string start_folder);

  const std::string& start_folder() const { return start_folder_; }
  void set_program_dir(const std::string& dos_program_dir) { program_dir_ = dos_program_dir; }

  // The native path for a DOS or native path, each existing component
  // matched without regard to case.
  std::string native(const std::string& path) const;
  // The same for a native path from the root, most often one the caller
  // spelled and did not find (a ledger's): a name that its folder's kept
  // listing holds in no spelling is not there, which costs only a look at
  // the folder's stamp.
  std::string native_missing(const std::string& path) const;

  // The caller holds a folder still: a lock of its own keeps every other
  // writer out, and it writes nothing there itself (a command that only
  // reads). Until it lets go, a listing of the folder taken meanwhile tells
  // what is not there with no look at the disk at all.
  void hold_still(const std::string& folder);
  void let_go(const std::string& folder);
  // True when nothing is at `path` (native, from the root) in any spelling
  // by what a folder held still has told since: known without a look at
  // the disk. False when that is not known.
  bool surely_missing(const std::string& path) const;
  // True when the path names a drive letter (the DOS form).
  static bool is_dos_path(const std::string& path);

  // Names in a folder matching a DOS wildcard ("*.cur", "95*.HIS"),
  // without regard to case, sorted by name; a folder that cannot be listed
  // fails (its names are not none).
  Result<std::vector<std::string>> find(const std::string& folder, const std::string& pattern) const;

  Platform& platform() const { return platform_; }

 private:
  // What a listing of a folder taught: its names that are neither all
  // upper nor all lower case (the others are found by trying those two
  // spellings), by their upper-case form; and every name's upper-case form
  // as a hash, sorted, which tells a name that is there in no spelling
  // without a look at the disk (4 bytes a name).
  struct FolderNames {
    std::int64_t stamp = -1;
    std::chrono::steady_clock::time_point listed{};
    std::chrono::steady_clock::duration cost{};
    std::unordered_map<std::string, std::string> mixed_case;
    std::vector<std::uint32_t> every_name;
    // The folder had not changed for a while when it was listed, so that a
    // change since would have moved its stamp: only then do the hashes say
    // what is not there.
    bool settled = false;
    bool held = false;         // held still by the caller
    bool listed_held = false;  // listed while held: the hashes stand without the stamp
  };

  std::string resolve_components(const std::string& base, const std::string& rest) const;
  // The name in a folder that equals part without regard to case; empty when none.
  std::string match_name(const std::string& folder, const std::string& part) const;
  // True when the folder's kept listing holds no name of that upper-case
  // form, and still stands: taken while the folder is held still, or
  // settled and (with `may_look`) at the stamp the folder has now.
  bool listed_without(const std::string& folder, const std::string& upper_part, bool may_look) const;

  Platform& platform_;
  std::string start_folder_;
  std::string program_dir_;
  // Paths are found from several threads at once (the reports' readers).
  mutable std::mutex folders_lock_;
  mutable std::unordered_map<std::string, FolderNames> folders_;
};

// DOS wildcard match (* and ?), without regard to case.
bool wildcard_match(const std::string& pattern, const std::string& name);
bool equal_ignoring_case(const std::string& a, const std::string& b);
bool ends_with_ignoring_case(const std::string& s, const std::string& end);
std::string to_upper(std::string s);

}  // namespace dos
