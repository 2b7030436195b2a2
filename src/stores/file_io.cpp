#include "stores/file_io.h"

#include <cerrno>

namespace billing::file_io {

dos::Result<std::unique_ptr<dos::File>> open(dos::Platform& platform, const std::string& path, unsigned flags) {
  dos::Result<std::unique_ptr<dos::File>> opened = platform.open(path, flags);
  if (opened.ok() || opened.status().is_not_found() || platform.exists(path)) return opened;
  return dos::Status::from_errno(dos::Status::Op::kOpen, path, ENOENT);
}

dos::Result<std::size_t> read_full(dos::File& file, void* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    dos::Result<std::size_t> n = file.read(static_cast<char*>(buffer) + got, count - got);
    if (!n.ok()) return n;
    if (*n == 0) break;
    got += *n;
  }
  return got;
}

}  // namespace billing::file_io
