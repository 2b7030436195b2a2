#include "support/fault_platform.h"

namespace testing_support {

namespace {

class FaultFile : public dos::File {
 public:
  FaultFile(std::unique_ptr<dos::File> inner, FaultPlatform& p) : inner_(std::move(inner)), p_(p) {}

  long read(void* buffer, std::size_t count) override {
    if (p_.hit(FaultPlatform::kRead)) return -1;
    return inner_->read(buffer, count);
  }
  long write(const void* buffer, std::size_t count) override {
    bool fail = false;
    try {
      fail = p_.hit(FaultPlatform::kWrite);
    } catch (const Crash&) {
      inner_->write(buffer, FaultPlatform::torn(count));
      throw;
    }
    if (fail) {
      inner_->write(buffer, FaultPlatform::torn(count));
      return -1;
    }
    return inner_->write(buffer, count);
  }
  bool seek(std::int64_t position) override { return inner_->seek(position); }
  std::int64_t tell() override { return inner_->tell(); }
  std::int64_t size() override { return inner_->size(); }
  bool sync() override {
    if (p_.hit(FaultPlatform::kSync)) return false;
    return inner_->sync();
  }
  bool close() override { return inner_->close(); }

 private:
  std::unique_ptr<dos::File> inner_;
  FaultPlatform& p_;
};

}  // namespace

void FaultPlatform::arm(Mode mode, int n, unsigned kinds, bool sticky) {
  mode_ = mode;
  target_ = n;
  kinds_ = kinds;
  sticky_ = sticky;
  count_ = 0;
  fired_ = false;
}

bool FaultPlatform::hit(Kind kind) {
  if (mode_ == Mode::kOff || !(kinds_ & kind)) return false;
  ++count_;
  if (count_ < target_) return false;
  if (count_ > target_ && !sticky_) return false;
  fired_ = true;
  if (mode_ == Mode::kCrash) {
    // Nothing runs after a crash: later operations must not fire again.
    mode_ = Mode::kOff;
    throw Crash{};
  }
  return true;
}

std::unique_ptr<dos::File> FaultPlatform::open(const std::string& path, unsigned flags) {
  if (on_open) on_open(path, flags);
  if (exempt && exempt(path)) return real_.open(path, flags);
  bool writing = flags & (dos::kWrite | dos::kCreate | dos::kTruncate | dos::kAppend);
  if (hit(writing ? kOpenForWriting : kOpenForReading)) return nullptr;
  auto f = real_.open(path, flags);
  if (!f) return f;
  return std::make_unique<FaultFile>(std::move(f), *this);
}

bool FaultPlatform::make_directory(const std::string& p) { return !hit(kMakeDirectory) && real_.make_directory(p); }
bool FaultPlatform::remove_file(const std::string& p) { return !hit(kRemove) && real_.remove_file(p); }
bool FaultPlatform::rename_file(const std::string& a, const std::string& b) {
  return !hit(kRename) && real_.rename_file(a, b);
}
bool FaultPlatform::sync_directory(const std::string& p) { return !hit(kSync) && real_.sync_directory(p); }

}  // namespace testing_support
