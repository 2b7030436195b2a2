#include "dos/rewrite.h"

#include <cerrno>

#include "dos/path_names.h"

namespace dos {

Rewrite::Rewrite(Platform& platform, std::string path)
    : platform_(platform), path_(std::move(path)), beside_(beside(path_)) {}

Rewrite::~Rewrite() { abandon(); }

Status Rewrite::begin() {
  // The file it replaces keeps its mode; a new one is made as its folder lets it be.
  const int kept = platform_.file_kind(path_) == FileKind::kRegular ? platform_.permissions(path_) : -1;
  return start(kept >= 0 ? kept & 0777 : -1);
}

Status Rewrite::begin(unsigned permissions) { return start(static_cast<int>(permissions)); }

Status Rewrite::start(int permissions) {
  abandon();
  permissions_ = permissions;
  // Made afresh: whatever stands at the name (a stopped rewrite's file, a
  // link planted there) is removed, never written through.
  auto opened = platform_.open(beside_, kWrite | kFresh | (permissions >= 0 ? kPrivate : 0u));
  if (!opened.ok()) return Status(opened.status()).about(path_);
  file_ = std::move(opened).value();
  return {};
}

Status Rewrite::write(const void* data, std::size_t size) {
  if (!file_) return Status::io_error(path_, EBADF, Status::Op::kWrite);
  return file_->write(data, size).about(path_);
}

Status Rewrite::seek(std::int64_t offset) {
  if (!file_) return Status::io_error(path_, EBADF, Status::Op::kSeek);
  return file_->seek(offset).about(path_);
}

Status Rewrite::commit() {
  if (!file_) return Status::io_error(path_, EBADF, Status::Op::kSync);
  Status s;
  if (permissions_ >= 0) s = file_->set_permissions(static_cast<unsigned>(permissions_));
  if (s.ok()) s = file_->sync();
  if (Status closed = file_->close(); s.ok()) s = std::move(closed);
  file_.reset();
  if (s.ok()) s = platform_.rename_file(beside_, path_);
  if (!s.ok()) {
    // What is left beside is made afresh by the next rewrite all the same.
    static_cast<void>(platform_.remove_file(beside_));
    return std::move(s).about(path_);
  }
  // The new content is in place once the rename is done. A folder that then
  // will not sync is no reason to tell the caller it was not written: an
  // Add told so would add its customer a second time.
  static_cast<void>(platform_.sync_directory(folder_of(path_)));
  return s;
}

void Rewrite::abandon() {
  if (!file_) return;
  // Given up: how the close and the removal go changes nothing for the old file.
  static_cast<void>(file_->close());
  file_.reset();
  static_cast<void>(platform_.remove_file(beside_));
}

Status replace_file_atomically(Platform& platform, const std::string& path, const std::string& content) {
  Rewrite rewrite(platform, path);
  Status s = rewrite.begin();
  if (s.ok()) s = rewrite.write(content.data(), content.size());
  if (s.ok()) s = rewrite.commit();
  return s;
}

}  // namespace dos
