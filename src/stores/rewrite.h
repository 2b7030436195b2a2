// A file replaced whole: the new content is written beside it as
// <path>.new, synced, and renamed over it, so that at every moment the file
// holds its old content or its new one, never a part of either. Every store
// that replaces a file does it this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dos/platform.h"
#include "dos/status.h"

namespace billing {

class Rewrite {
 public:
  // `path` is the native path of the file to replace; a Status names it.
  Rewrite(dos::Platform& platform, std::string path);
  // A rewrite not committed is abandoned.
  ~Rewrite();
  Rewrite(const Rewrite&) = delete;
  Rewrite& operator=(const Rewrite&) = delete;

  // Makes <path>.new anew: what a stopped rewrite left there, or a link
  // planted at the name, is removed first and never written through.
  dos::Status begin();
  // The same, for a new file that is to have these permission bits in
  // place (those of the file it replaces): it is its owner's alone while
  // it is written, and given them before the rename.
  dos::Status begin(unsigned permissions);
  dos::Status write(const void* data, std::size_t size);
  // Later writes go from this offset of the new file (to write again over
  // what a failed write may have left half done).
  dos::Status seek(std::int64_t offset);
  // Syncs and closes the new file and renames it over the old one. After a
  // failure the old file stands as it was and the new one is gone.
  dos::Status commit();
  // After a failed commit: the new file was whole on the disk and only the
  // rename failed (something at the name will not be replaced, say).
  bool failed_at_rename() const { return failed_at_rename_; }
  // Removes the new file; the old one stands as it was.
  void abandon();

  const std::string& path() const { return path_; }

 private:
  dos::Status start(int permissions);

  dos::Platform& platform_;
  std::string path_;
  std::string beside_;
  std::unique_ptr<dos::File> file_;
  int permissions_ = -1;  // -1: as the new file was made
  bool failed_at_rename_ = false;
};

// Replaces the file's content with `content` as a Rewrite does.
dos::Status replace_whole_file(dos::Platform& platform, const std::string& path, const std::string& content);

}  // namespace billing
