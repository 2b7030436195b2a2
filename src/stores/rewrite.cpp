#include "stores/rewrite.h"

#include <cerrno>

#include "dos/path_names.h"
#include "stores/file_io.h"

namespace billing {

Rewrite::Rewrite(dos::Platform& platform, std::string path)
    : platform_(platform), path_(std::move(path)), beside_(path_ + ".new") {}

Rewrite::~Rewrite() { abandon(); }

dos::Status Rewrite::begin() { return start(-1); }

dos::Status Rewrite::begin(unsigned permissions) { return start(static_cast<int>(permissions)); }

dos::Status Rewrite::start(int permissions) {
  abandon();
  failed_at_rename_ = false;
  permissions_ = permissions;
  // Made afresh: whatever stands at the name (a stopped rewrite's file, a
  // link planted there) is removed, never written through.
  file_ = platform_.open(beside_, dos::kWrite | dos::kFresh | (permissions >= 0 ? dos::kPrivate : 0u));
  if (!file_) return file_io::platform_failure(platform_, path_);
  return {};
}

dos::Status Rewrite::write(const void* data, std::size_t size) {
  if (!file_) return dos::Status::io_error(path_, EBADF);
  if (file_->write(data, size) != static_cast<long>(size)) return file_io::file_failure(*file_, path_);
  return {};
}

dos::Status Rewrite::seek(std::int64_t offset) {
  if (!file_) return dos::Status::io_error(path_, EBADF);
  if (!file_->seek(offset)) return file_io::file_failure(*file_, path_);
  return {};
}

dos::Status Rewrite::commit() {
  if (!file_) return dos::Status::io_error(path_, EBADF);
  dos::Status s;
  if (permissions_ >= 0 && !file_->set_permissions(static_cast<unsigned>(permissions_)))
    s = file_io::file_failure(*file_, path_);
  if (s.ok() && !file_->sync()) s = file_io::file_failure(*file_, path_);
  if (!file_->close() && s.ok()) s = file_io::file_failure(*file_, path_);
  file_.reset();
  if (s.ok() && !platform_.rename_file(beside_, path_)) {
    s = file_io::platform_failure(platform_, path_);
    failed_at_rename_ = true;
  }
  if (!s.ok()) {
    platform_.remove_file(beside_);
    return s;
  }
  // The new content is in place once the rename is done. A folder that then
  // will not sync is no reason to tell the caller it was not written: an
  // Add told so would add its customer a second time.
  platform_.sync_directory(dos::folder_of(path_));
  return s;
}

void Rewrite::abandon() {
  if (!file_) return;
  file_->close();
  file_.reset();
  platform_.remove_file(beside_);
}

dos::Status replace_whole_file(dos::Platform& platform, const std::string& path, const std::string& content) {
  Rewrite rewrite(platform, path);
  dos::Status s = rewrite.begin();
  if (s.ok()) s = rewrite.write(content.data(), content.size());
  if (s.ok()) s = rewrite.commit();
  return s;
}

}  // namespace billing
