/*
 * Puts faults between a program and the real platform, and keeps the books that let a test undo
 * unsynced writes. An operation takes the platform's lock, runs the test's hook if there is one,
 * asks whether it is to fail, calls the inner platform, and records its effect on the unsynced
 * sets and images. Opened files come back wrapped in FaultFile, which shares the platform's
 * counter, tallies and books through a reference, so the platform must outlive its files. An image
 * has to be kept before the content changes, while names and syncs are recorded only after the
 * inner call succeeded.
 */
#include "support/fault_platform.h"

#include <filesystem>

#include "dos/drives.h"

namespace testing_support {

namespace {

using Op = dos::Status::Op;

class FaultFile : public dos::ForwardingFile {
 public:
  // The path must already be normalized, since it is the key of the tally and the books.
  // read_so_far_ is looked up with path_, not with the moved-from argument, so path_ has to stay
  // declared before it. The reference stays valid because inserting into a std::map does not move
  // its other elements.
  FaultFile(std::unique_ptr<dos::File> inner, FaultPlatform& p, std::string path, bool append, bool picked)
      : ForwardingFile(std::move(inner)),
        p_(p),
        path_(std::move(path)),
        append_(append),
        picked_(picked),
        read_so_far_(p.read_tally(path_)) {}

  dos::Result<std::size_t> read(void* buffer, std::size_t count) override {
    auto guard = p_.held();
    // The limit looks at what was read before this call. With reads_after at 100 and nothing read
    // yet, a read of 4096 bytes passes whole and the next one fails. Such a refusal is not counted
    // by hit().
    if (picked_ && p_.files.reads_after >= 0 && read_so_far_ >= p_.files.reads_after) return failed(Op::kRead);
    if (p_.hit(FaultPlatform::kRead)) return failed(Op::kRead);
    dos::Result<std::size_t> n = inner_->read(buffer, count);
    if (n.ok()) read_so_far_ += static_cast<std::int64_t>(*n);
    return n;
  }
  dos::Status write(const void* buffer, std::size_t count) override {
    auto guard = p_.held();
    if (p_.on_write) p_.on_write(path_);
    if (picked_ && p_.files.writes_after >= 0) {
      // The whole write must fit: with a limit of 10 and 8 bytes written, 3 more are refused and 2
      // more pass. A refused write returns before the books and the counter are touched.
      if (written_ + static_cast<std::int64_t>(count) > p_.files.writes_after) return failed(Op::kWrite);
      written_ += static_cast<std::int64_t>(count);
    }
    // Comes before hit(), because even a failing or crashing write changes the file, and the image
    // must show it as it was before.
    p_.note_written(path_);
    bool fail = false;
    try {
      fail = p_.hit(FaultPlatform::kWrite);
    } catch (const Crash&) {
      // The crash is held up just long enough to put down the first half, 2 bytes of 5, and then
      // goes on its way.
      static_cast<void>(inner_->write(buffer, FaultPlatform::torn(count)));
      throw;
    }
    if (fail) {
      static_cast<void>(inner_->write(buffer, FaultPlatform::torn(count)));
      return failed(Op::kWrite);
    }
    // hit() answers false when the disk fills up, so the full disk is asked about here. The write
    // that filled it is therefore the first to feel it.
    if (p_.disk_full()) {
      std::size_t room = room_in_last_block();
      if (count > room) {
        // With blocks of 4096 and a file of 5000 bytes written at its end, 3192 bytes of room are
        // left: a write of 4000 puts down 3192 and fails.
        if (room > 0) static_cast<void>(inner_->write(buffer, room));
        return failed(Op::kWrite);  // the refusal reports error_number, as an armed failure does
      }
    }
    return inner_->write(buffer, count);
  }
  dos::Result<std::int64_t> size() override {
    auto guard = p_.held();
    if (picked_ && p_.files.size_fails > 0) {
      --p_.files.size_fails;
      return failed(Op::kSize);
    }
    return inner_->size();
  }
  // A file whose size asks fail cannot tell its length either.
  std::int64_t opened_size() override {
    auto guard = p_.held();
    // Does not use up one of the failures; only size() counts them down.
    if (picked_ && p_.files.size_fails > 0) return -1;
    return inner_->opened_size();
  }
  dos::Status truncate(std::int64_t length) override {
    auto guard = p_.held();
    // Noted before the cut, while the bytes about to be lost can still be read into the image.
    p_.note_written(path_);
    if (p_.hit(FaultPlatform::kTruncate)) return failed(Op::kTruncate);
    return inner_->truncate(length);
  }
  dos::Status sync() override {
    auto guard = p_.held();
    if (p_.hit(FaultPlatform::kSync)) return failed(Op::kSync);
    if (dos::Status s = inner_->sync(); !s.ok()) return s;
    // Reached only after a real sync. A failed one leaves the file on the books, so a power cut
    // still takes its writes back.
    p_.note_synced(path_);
    return {};
  }
  // A port opened through here is written as a file: every write is
  // counted and may fail, none waits.
  dos::Result<std::size_t> write_within(const void* buffer, std::size_t count, int) override {
    if (dos::Status s = write(buffer, count); !s.ok()) return s;
    return count;
  }
  dos::Result<bool> close_within(int) override {
    if (dos::Status s = close(); !s.ok()) return s;
    return true;
  }
  void abandon() override { static_cast<void>(close()); }

 private:
  dos::Status failed(Op op) const { return p_.injected(op, path_); }
  // Bytes a write here can put down without a new block.
  std::size_t room_in_last_block() {
    dos::Result<std::int64_t> size = inner_->size();
    if (!size.ok()) return 0;
    // An appending write lands at the end of the file wherever the position stands, so there the
    // size is the place to measure from.
    dos::Result<std::int64_t> at = append_ ? size : inner_->tell();
    if (!at.ok()) return 0;
    // Rounds the size up to whole blocks: 5000 becomes 8192, 4096 stays 4096, and an empty file
    // has no block and thus no room.
    std::int64_t allocated = (*size + p_.block_size - 1) / p_.block_size * p_.block_size;
    return *at < allocated ? static_cast<std::size_t>(allocated - *at) : 0;
  }

  FaultPlatform& p_;
  std::string path_;
  bool append_;
  bool picked_;
  std::int64_t& read_so_far_;
  // Counted for each handle, unlike the bytes read, so a file opened again starts with its full
  // allowance.
  std::int64_t written_ = 0;
};

}  // namespace

// Starts a fresh count and clears fired(). The faults set in files are separate and stay as they
// are.
void FaultPlatform::arm(Mode mode, int n, unsigned kinds, bool sticky) {
  auto guard = held();
  mode_ = mode;
  target_ = n;
  kinds_ = kinds;
  sticky_ = sticky;
  count_ = 0;
  fired_ = false;
}

// Called with the lock held. Only armed kinds move the count; with n at 3, two matching operations
// pass, the third fires, and later ones pass again unless sticky is set.
bool FaultPlatform::hit(Kind kind) {
  if (mode_ == Mode::kOff || !(kinds_ & kind)) return false;
  ++count_;
  if (count_ < target_) return false;
  if (mode_ == Mode::kFullDisk) {
    // Full from here on; only a write that needs a new block fails.
    fired_ = true;
    return false;
  }
  if (count_ > target_ && !sticky_) return false;
  fired_ = true;
  if (mode_ == Mode::kCrash) {
    // Nothing runs after a crash: later operations must not fire again.
    mode_ = Mode::kOff;
    throw Crash{};
  }
  return true;
}

std::function<bool(const std::string&)> FaultPlatform::ending_with(const std::string& tail) {
  // The tail is captured by value, so the chooser can outlive the argument. The length check keeps
  // the subtraction from wrapping round on a shorter path.
  return [tail](const std::string& path) {
    return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  };
}

std::function<bool(const std::string&)> FaultPlatform::named(const std::string& name) {
  // Without a slash rfind() gives npos, and npos + 1 is 0, so the whole path is compared.
  return [name](const std::string& path) { return dos::equal_ignoring_case(path.substr(path.rfind('/') + 1), name); };
}

std::int64_t FaultPlatform::bytes_read(const std::string& path) const {
  auto guard = held();
  auto it = bytes_read_.find(normal(path));
  return it == bytes_read_.end() ? 0 : it->second;
}

std::string FaultPlatform::normal(const std::string& path) {
  // Works on the text alone and follows no links: /a/b/../c/ becomes /a/c. The trailing slash has
  // to go by hand, or one folder would have two keys.
  std::string n = std::filesystem::path(path).lexically_normal().string();
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  return n;
}

dos::Result<std::unique_ptr<dos::File>> FaultPlatform::open(const std::string& path, unsigned flags) {
  auto guard = held();
  if (on_open) on_open(path, flags);
  // Hands out the inner file unwrapped, so its reads, writes and syncs also stay out of the counts
  // and the books.
  if (exempt && exempt(path)) return inner_.open(path, flags);
  bool writing = flags & (dos::kWrite | dos::kCreate | dos::kTruncate | dos::kAppend);
  const Kind kind = writing ? kOpenForWriting : kOpenForReading;
  const Op op = flags & (dos::kCreate | dos::kFresh) ? Op::kCreate : Op::kOpen;
  const bool picked = files.picks && files.picks(path);
  if ((picked && (files.opens & kind)) || hit(kind)) return injected(op, path);
  // Asked before the open, which may itself create the file.
  bool existed = inner_.exists(path);
  // A file made afresh over an old one empties it as far as a power cut can tell.
  const bool emptied = existed && (flags & (dos::kTruncate | dos::kFresh));
  if (emptied) keep_image(normal(path));
  auto f = inner_.open(path, flags);
  if (!f.ok()) return f;
  std::string n = normal(path);
  if (!existed) {
    unsynced_.names.insert(n);
    // No content stands for a file that was not there, and power_cut() removes it.
    if (!images_.count(n)) images_[n] = std::nullopt;
  }
  if (emptied) unsynced_.contents.insert(n);
  return std::make_unique<FaultFile>(std::move(f).value(), *this, n, (flags & dos::kAppend) != 0, picked);
}

dos::Status FaultPlatform::make_directory(const std::string& p) {
  auto guard = held();
  if (hit(kMakeDirectory)) return injected(Op::kMakeFolder, p);
  if (dos::Status s = inner_.make_directory(p); !s.ok()) return s;
  unsynced_.names.insert(normal(p));
  return {};
}

dos::Status FaultPlatform::remove_file(const std::string& p) {
  auto guard = held();
  if (hit(kRemove)) return injected(Op::kRemove, p);
  if (dos::Status s = inner_.remove_file(p); !s.ok()) return s;
  std::string n = normal(p);
  unsynced_.names.insert(n);
  unsynced_.contents.erase(n);
  images_.erase(n);
  return {};
}

dos::Status FaultPlatform::rename_file(const std::string& a, const std::string& b) {
  auto guard = held();
  if (on_rename) on_rename(a, b);
  // The chooser is asked about the target, and a chosen target fails without being counted.
  if ((files.renames && files.picks && files.picks(b)) || hit(kRename))
    return dos::Status::rename_failed(a, b, error_number);
  if (dos::Status s = inner_.rename_file(a, b); !s.ok()) return s;
  std::string from = normal(a), to = normal(b);
  unsynced_.names.insert(from);
  unsynced_.names.insert(to);
  // The content goes with the file; whatever stood at `to` is gone.
  bool dirty = unsynced_.contents.erase(from) > 0;
  unsynced_.contents.erase(to);
  if (dirty) unsynced_.contents.insert(to);
  auto image = images_.find(from);
  images_.erase(to);
  if (image != images_.end()) {
    // The image travels with the content. If X.new was made and renamed to X without a sync, X
    // inherits the empty image and a power cut removes it; had X.new been synced first, there
    // would be no image and X would keep the new content.
    images_[to] = image->second;
    images_.erase(image);
  }
  return {};
}

dos::Status FaultPlatform::sync_directory(const std::string& p) {
  auto guard = held();
  if (hit(kSync)) return injected(Op::kSync, p);
  if (dos::Status s = inner_.sync_directory(p); !s.ok()) return s;
  std::string folder = normal(p);
  for (auto it = unsynced_.names.begin(); it != unsynced_.names.end();) {
    // Only names directly in the folder are settled; those in its subfolders wait for a sync of
    // their own folder.
    if (std::filesystem::path(*it).parent_path().string() == folder) it = unsynced_.names.erase(it);
    else ++it;
  }
  return {};
}

dos::Status FaultPlatform::sync_file_system(const std::string& p) {
  auto guard = held();
  if (hit(kSync)) return injected(Op::kSync, p);
  if (dos::Status s = inner_.sync_file_system(p); !s.ok()) return s;
  // The tests' folders all stand on one file system.
  unsynced_ = {};
  images_.clear();
  return {};
}

dos::Result<std::vector<dos::DirEntry>> FaultPlatform::list_directory(const std::string& p) {
  auto guard = held();
  if (files.lists && files.picks && files.picks(p)) return injected(Op::kList, p);
  return inner_.list_directory(p);
}

dos::Result<std::vector<dos::DirEntry>> FaultPlatform::list_names(const std::string& p) {
  auto guard = held();
  if (files.lists && files.picks && files.picks(p)) return injected(Op::kList, p);
  return inner_.list_names(p);
}

void FaultPlatform::keep_image(const std::string& path) {
  // The first image since the last sync wins. Replacing it at a second write would save bytes that
  // never reached the disk for certain.
  if (images_.count(path)) return;
  dos::Result<std::string> bytes = dos::read_whole_file(inner_, path);
  if (bytes.ok()) images_[path] = std::move(bytes).value();
  else images_[path] = std::nullopt;
}

void FaultPlatform::power_cut() {
  auto guard = held();
  for (const auto& [path, image] : images_) {
    if (!image) {
      // The file may be gone already, so its kind is asked first. All the work here goes through
      // the inner platform, where no fault can fire.
      if (inner_.file_kind(path) == dos::FileKind::kRegular) static_cast<void>(inner_.remove_file(path));
      continue;
    }
    // The disk put back as it was: the test's own folder, which takes it.
    if (auto f = inner_.open(path, dos::kWrite | dos::kCreate | dos::kTruncate); f.ok()) {
      static_cast<void>((*f)->write(image->data(), image->size()));
      static_cast<void>((*f)->close());
    }
  }
  unsynced_ = {};
  images_.clear();
}

}  // namespace testing_support
