// A store's file replaced whole, written beside it, synced and renamed
// over it: the platform's one write-beside (dos/rewrite.h), under the name
// every store uses.
#pragma once

#include <string>

#include "dos/platform.h"
#include "dos/rewrite.h"
#include "dos/status.h"

namespace billing {

using Rewrite = dos::Rewrite;

// Replaces the file's content with `content` as a Rewrite does.
inline dos::Status replace_whole_file(dos::Platform& platform, const std::string& path, const std::string& content) {
  return dos::replace_file_atomically(platform, path, content);
}

}  // namespace billing
