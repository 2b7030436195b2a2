// A file replaced whole: the new content is written beside it as
// <path>.new, synced, renamed over it and the folder synced, so that at
// every moment the file holds its old content or its new one, never a part
// of either. The one write-beside of the system: the stores' files, the
// command interpreter's work files and the PDFs all go through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dos/platform.h"
#include "dos/status.h"

namespace dos {

class Rewrite {
 public:
  // `path` is the native path of the file to replace; a Status names it.
  Rewrite(Platform& platform, std::string path);
  // A rewrite not committed is abandoned.
  ~Rewrite();
  Rewrite(const Rewrite&) = delete;
  Rewrite& operator=(const Rewrite&) = delete;

  // Makes <path>.new anew: what a stopped rewrite left there, or a link
  // planted at the name, is removed first and never written through. It
  // gets the mode of the file it replaces (private while it is written);
  // a new file, what its folder gives (Platform::open).
  Status begin();
  // The same, for a new file that is to have these permission bits in
  // place (those of the file it replaces): it is its owner's alone while
  // it is written, and given them before the rename.
  Status begin(unsigned permissions);
  Status write(const void* data, std::size_t size);
  // Later writes go from this offset of the new file (to write again over
  // what a failed write may have left half done).
  Status seek(std::int64_t offset);
  // Syncs and closes the new file, renames it over the old one and syncs
  // the folder. After a failure the old file stands as it was and the new
  // one is gone; a failed rename is told by its Status (Op::kRename).
  Status commit();
  // Removes the new file; the old one stands as it was.
  void abandon();
  // Lets go of the new file as a stop would: its handle is dropped and the
  // file left where it is, with no call on the platform (for a destructor
  // that may run while an exception passes). The next begin() clears it.
  void leave() { file_.reset(); }

  const std::string& path() const { return path_; }
  // Where the new content of `path` is written: <path>.new.
  static std::string beside(const std::string& path) { return path + ".new"; }

 private:
  Status start(int permissions);

  Platform& platform_;
  std::string path_;
  std::string beside_;
  std::unique_ptr<File> file_;
  int permissions_ = -1;  // -1: as the new file was made
};

}  // namespace dos
