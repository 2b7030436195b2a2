/*
 * Opens and reads store files through the platform, with any failure on a name that does not exist
 * turned into not found.
 */
#include "stores/file_io.h"

#include <cerrno>

namespace billing::file_io {

namespace {

// What the system answered, but a failure on a name that is not there is not found.
template <typename T>
dos::Result<T> missing_is_not_found(dos::Result<T> answer, dos::Platform& platform, const std::string& path) {
  // The existence check runs only after some other failure, so a file that is there keeps its own
  // error.
  if (answer.ok() || answer.status().is_not_found() || platform.exists(path)) return answer;
  return dos::Status::from_errno(dos::Status::Op::kOpen, path, ENOENT);
}

}  // namespace

dos::Result<std::unique_ptr<dos::File>> open(dos::Platform& platform, const std::string& path, unsigned flags) {
  return missing_is_not_found(platform.open(path, flags | dos::kRegularOnly), platform, path);
}

dos::Result<std::string> read_whole(dos::Platform& platform, const std::string& path) {
  return missing_is_not_found(dos::read_whole_file(platform, path, dos::kRegularOnly), platform, path);
}

dos::Result<std::size_t> read_full(dos::File& file, void* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    // One read may give fewer bytes than asked, so the loop goes on from `got` until the count is
    // reached or a read gives zero.
    dos::Result<std::size_t> n = file.read(static_cast<char*>(buffer) + got, count - got);
    if (!n.ok()) return n;
    if (*n == 0) break;
    got += *n;
  }
  return got;
}

}  // namespace billing::file_io
