/*
 * Makes chosen file operations fail, crash or meet a full disk, and remembers what a power cut
 * would undo. Counted operations ask hit(), which decides by mode, kind and count; open() hands
 * out a FaultFile whose reads, writes, truncations and syncs ask the same hit(). Handles and
 * platform share one account: a file's last synced content is kept before its first change,
 * dropped once it is synced, moved along by a rename and put back by power_cut(). Handles refer
 * back to the platform, so it must outlive them.
 */
#include "support/fault_platform.h"

#include <filesystem>

#include "dos/drives.h"

namespace testing_support {

namespace {

class FaultFile : public dos::ForwardingFile {
 public:
  FaultFile(std::unique_ptr<dos::File> inner, FaultPlatform& p, std::string path, bool append, bool picked)
      : ForwardingFile(std::move(inner)),
        p_(p),
        path_(std::move(path)),
        append_(append),
        picked_(picked),
        read_so_far_(p.read_tally(path_)) {}

  long read(void* buffer, std::size_t count) override {
    // Tested before the read, so the read that passes the limit still succeeds: with reads_after
    // 100 and reads of 64 bytes, two give 128 bytes and the third fails. Such a failure is not
    // counted by hit().
    if (picked_ && p_.files.reads_after >= 0 && read_so_far_ >= p_.files.reads_after) return failed();
    if ((injected_ = p_.hit(FaultPlatform::kRead))) return -1;
    long n = inner_->read(buffer, count);
    if (n > 0) read_so_far_ += n;
    return n;
  }
  long write(const void* buffer, std::size_t count) override {
    if (p_.on_write) p_.on_write(path_);
    if (picked_ && p_.files.writes_after >= 0) {
      // The whole write is refused, not cut short. With writes_after 10, a write of 6 passes,
      // another 6 would make 12 and fails, and a later 4 still fits.
      if (written_ + static_cast<std::int64_t>(count) > p_.files.writes_after) return failed();
      written_ += static_cast<std::int64_t>(count);
    }
    // Must come before any byte goes down, since it reads the old content from the disk for
    // power_cut().
    p_.note_written(path_);
    bool fail = false;
    try {
      fail = p_.hit(FaultPlatform::kWrite);
    } catch (const Crash&) {
      // Half the bytes reach the file before the crash goes on to the caller: of 5 bytes, 2 are
      // written.
      inner_->write(buffer, FaultPlatform::torn(count));
      throw;
    }
    injected_ = fail;
    if (fail) {
      inner_->write(buffer, FaultPlatform::torn(count));
      return -1;
    }
    // Asked after hit(), so the very write that fills the disk is already held to the room left in
    // the last block.
    if (p_.disk_full()) {
      std::size_t room = room_in_last_block();
      if (count > room) {
        if (room > 0) inner_->write(buffer, room);
        injected_ = true;  // the refusal reports error_number, as an armed failure does
        return -1;
      }
    }
    return inner_->write(buffer, count);
  }
  bool truncate(std::int64_t length) override {
    p_.note_written(path_);
    if (p_.hit(FaultPlatform::kTruncate)) return false;
    return inner_->truncate(length);
  }
  bool sync() override {
    if ((injected_ = p_.hit(FaultPlatform::kSync))) return false;
    if (!inner_->sync()) return false;
    // Only a real sync that succeeded drops the kept content; after a failed one a power cut still
    // brings the old bytes back.
    p_.note_synced(path_);
    return true;
  }
  int last_error() const override { return injected_ ? p_.error_number : inner_->last_error(); }
  // A port opened through here is written as a file: every write is
  // counted and may fail, none waits.
  long write_within(const void* buffer, std::size_t count, int) override { return write(buffer, count); }
  int close_within(int) override { return close() ? 1 : 0; }
  void abandon() override { close(); }

 private:
  long failed() {
    injected_ = true;
    return -1;
  }
  // Bytes a write here can put down without a new block.
  std::size_t room_in_last_block() {
    // An appending handle writes at the end of the file wherever its position stands.
    std::int64_t size = inner_->size(), at = append_ ? size : inner_->tell();
    if (size < 0 || at < 0) return 0;
    // Size rounded up to whole blocks: 5000 bytes in blocks of 4096 take 8192, so a write at 5000
    // has room for 3192 bytes. A file of exactly 4096 has none at its end.
    std::int64_t allocated = (size + p_.block_size - 1) / p_.block_size * p_.block_size;
    return at < allocated ? static_cast<std::size_t>(allocated - at) : 0;
  }

  FaultPlatform& p_;
  std::string path_;
  bool append_;
  bool picked_;
  bool injected_ = false;
  // Refers into the platform's map, so handles on one path add to one tally. Entries of a std::map
  // stay in place when others are added, which keeps the reference valid.
  std::int64_t& read_so_far_;
  std::int64_t written_ = 0;
};

}  // namespace

// Count and fired() start afresh; the read tallies and the account of unsynced files carry on.
void FaultPlatform::arm(Mode mode, int n, unsigned kinds, bool sticky) {
  mode_ = mode;
  target_ = n;
  kinds_ = kinds;
  sticky_ = sticky;
  count_ = 0;
  fired_ = false;
}

bool FaultPlatform::hit(Kind kind) {
  injected_ = false;
  if (mode_ == Mode::kOff || !(kinds_ & kind)) return false;
  ++count_;
  if (count_ < target_) return false;
  if (mode_ == Mode::kFullDisk) {
    // Full from here on; only a write that needs a new block fails.
    fired_ = true;
    return false;
  }
  // With n = 2 the first operation goes on, the second fails and the third goes on again, unless
  // sticky makes it fail too.
  if (count_ > target_ && !sticky_) return false;
  fired_ = true;
  if (mode_ == Mode::kCrash) {
    // Nothing runs after a crash: later operations must not fire again.
    mode_ = Mode::kOff;
    throw Crash{};
  }
  injected_ = true;
  return true;
}

std::function<bool(const std::string&)> FaultPlatform::ending_with(const std::string& tail) {
  return [tail](const std::string& path) {
    return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  };
}

std::function<bool(const std::string&)> FaultPlatform::named(const std::string& name) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is compared.
  return [name](const std::string& path) { return dos::equal_ignoring_case(path.substr(path.rfind('/') + 1), name); };
}

std::int64_t FaultPlatform::bytes_read(const std::string& path) const {
  auto it = bytes_read_.find(normal(path));
  return it == bytes_read_.end() ? 0 : it->second;
}

std::string FaultPlatform::normal(const std::string& path) {
  // The normal form keeps a closing slash; it is cut off so that "/d/a/" and "/d/a" share one key.
  // The root keeps its own.
  std::string n = std::filesystem::path(path).lexically_normal().string();
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  return n;
}

std::unique_ptr<dos::File> FaultPlatform::open(const std::string& path, unsigned flags) {
  if (on_open) on_open(path, flags);
  if (exempt && exempt(path)) {
    injected_ = false;
    // The bare file is returned, so its reads and writes are neither counted nor entered in the
    // account.
    return inner_.open(path, flags);
  }
  bool writing = flags & (dos::kWrite | dos::kCreate | dos::kTruncate | dos::kAppend);
  const Kind kind = writing ? kOpenForWriting : kOpenForReading;
  const bool picked = files.picks && files.picks(path);
  if (picked && (files.opens & kind)) {
    spoil();
    return nullptr;
  }
  if (hit(kind)) return nullptr;
  // Asked before the open, which may itself create the file.
  bool existed = inner_.exists(path);
  // A file made afresh over an old one empties it as far as a power cut can tell.
  const bool emptied = existed && (flags & (dos::kTruncate | dos::kFresh));
  if (emptied) keep_image(normal(path));
  auto f = inner_.open(path, flags);
  if (!f) return f;
  std::string n = normal(path);
  if (!existed) {
    unsynced_.names.insert(n);
    if (!images_.count(n)) images_[n] = std::nullopt;
  }
  if (emptied) unsynced_.contents.insert(n);
  return std::make_unique<FaultFile>(std::move(f), *this, n, (flags & dos::kAppend) != 0, picked);
}

bool FaultPlatform::make_directory(const std::string& p) {
  if (hit(kMakeDirectory) || !inner_.make_directory(p)) return false;
  unsynced_.names.insert(normal(p));
  return true;
}

bool FaultPlatform::remove_file(const std::string& p) {
  if (hit(kRemove) || !inner_.remove_file(p)) return false;
  std::string n = normal(p);
  unsynced_.names.insert(n);
  unsynced_.contents.erase(n);
  // A removal is taken as done: without this, power_cut() would write the file back.
  images_.erase(n);
  return true;
}

bool FaultPlatform::rename_file(const std::string& a, const std::string& b) {
  if (on_rename) on_rename(a, b);
  if (files.renames && files.picks && files.picks(b)) return spoil();
  if (hit(kRename) || !inner_.rename_file(a, b)) return false;
  std::string from = normal(a), to = normal(b);
  unsynced_.names.insert(from);
  unsynced_.names.insert(to);
  // The content goes with the file; whatever stood at `to` is gone.
  bool dirty = unsynced_.contents.erase(from) > 0;
  unsynced_.contents.erase(to);
  if (dirty) unsynced_.contents.insert(to);
  // The kept state follows the file. A new file renamed without a sync carries "was not there" to
  // its new name, so power_cut() removes it there, and a forgotten sync before the rename shows
  // up.
  auto image = images_.find(from);
  images_.erase(to);
  if (image != images_.end()) {
    images_[to] = image->second;
    images_.erase(image);
  }
  return true;
}

bool FaultPlatform::sync_directory(const std::string& p) {
  if (hit(kSync) || !inner_.sync_directory(p)) return false;
  std::string folder = normal(p);
  for (auto it = unsynced_.names.begin(); it != unsynced_.names.end();) {
    // Only names directly in this folder are settled; those in folders below wait for their own
    // sync.
    if (std::filesystem::path(*it).parent_path().string() == folder) it = unsynced_.names.erase(it);
    else ++it;
  }
  return true;
}

bool FaultPlatform::sync_file_system(const std::string& p) {
  if (hit(kSync) || !inner_.sync_file_system(p)) return false;
  // The tests' folders all stand on one file system.
  unsynced_ = {};
  images_.clear();
  return true;
}

void FaultPlatform::keep_image(const std::string& path) {
  // The first image since the last sync stands; a later one would hold bytes that were never
  // synced.
  if (images_.count(path)) return;
  std::string bytes;
  if (dos::read_whole_file(inner_, path, bytes)) images_[path] = bytes;
  else images_[path] = std::nullopt;
}

void FaultPlatform::power_cut() {
  for (const auto& [path, image] : images_) {
    if (!image) {
      if (inner_.file_kind(path) == dos::FileKind::kRegular) inner_.remove_file(path);
      continue;
    }
    // Written through the inner platform, so that putting files back is neither counted nor made
    // to fail by an armed fault.
    if (auto f = inner_.open(path, dos::kWrite | dos::kCreate | dos::kTruncate)) {
      f->write(image->data(), image->size());
      f->close();
    }
  }
  unsynced_ = {};
  images_.clear();
}

}  // namespace testing_support
