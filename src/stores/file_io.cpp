#include "stores/file_io.h"

#include <cerrno>

namespace billing::file_io {

dos::Status open_failure(dos::Platform& platform, const std::string& path) {
  const int error = platform.last_error();
  // ENOTDIR: a folder on the way is a file, so the file cannot be there either.
  if (error == ENOENT || error == ENOTDIR) return dos::Status::not_found(path);
  // Whatever the cause given, a file that is not there reads as missing, as
  // it always has: only one that is there and will not open is an error.
  if (!platform.exists(path)) return dos::Status::not_found(path);
  return dos::Status::io_error(path, error);
}

dos::Status file_failure(const dos::File& file, const std::string& path) {
  return dos::Status::io_error(path, file.last_error());
}

dos::Status platform_failure(const dos::Platform& platform, const std::string& path) {
  return dos::Status::io_error(path, platform.last_error());
}

long read_full(dos::File& file, void* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    long n = file.read(static_cast<char*>(buffer) + got, count - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

}  // namespace billing::file_io
