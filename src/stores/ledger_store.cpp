#include "stores/ledger_store.h"

#include "stores/file_io.h"
#include "stores/rewrite.h"

namespace billing {

namespace {

constexpr std::int64_t kEntry = static_cast<std::int64_t>(kLedgerEntrySize);

}  // namespace

Ledger::Ledger(dos::Platform& platform, std::string path, NameFinder finder)
    : platform_(platform), path_(std::move(path)), finder_(std::move(finder)) {}

void Ledger::find() {
  if (!finder_) return;
  path_ = finder_(path_);
  finder_ = nullptr;
}

dos::Status Ledger::open(Mode mode) {
  if (dos::Status s = close(); !s.ok()) return s;
  const unsigned flags = mode == Mode::kRead ? dos::kRead : dos::kRead | dos::kWrite;
  const unsigned making = mode == Mode::kRead ? flags : flags | dos::kCreate;
  // One that is to be found elsewhere is looked for before a new one is made.
  file_ = platform_.open(path_, finder_ ? flags : making);
  if (!file_ && finder_) {
    dos::Status missing = file_io::open_failure(platform_, path_);
    if (!missing.is_not_found()) return missing;
    const std::string spelled = path_;
    find();
    if (path_ == spelled && mode == Mode::kRead) return missing;
    file_ = platform_.open(path_, making);
  }
  if (!file_) return file_io::open_failure(platform_, path_);
  mode_ = mode;
  return {};
}

dos::Status Ledger::close() {
  if (!file_) return {};
  dos::Status s;
  if (!file_->close()) s = file_io::file_failure(*file_, path_);
  file_.reset();
  return s;
}

dos::Status Ledger::next(LedgerEntry& out) {
  if (!file_)
    if (dos::Status s = open(Mode::kRead); !s.ok()) return s;
  LedgerEntry e;
  long got = file_io::read_full(*file_, &e, sizeof e);
  if (got < 0) return file_io::file_failure(*file_, path_);
  if (got < static_cast<long>(sizeof e)) return dos::Status::not_found(path_, "no more entries");
  out = e;
  return {};
}

dos::Status Ledger::entries(std::vector<LedgerEntry>& out) {
  out.clear();
  if (!file_)
    if (dos::Status s = open(Mode::kRead); !s.ok()) return s;
  if (!file_->seek(0)) return file_io::file_failure(*file_, path_);
  for (;;) {
    LedgerEntry e;
    dos::Status s = next(e);
    if (s.is_not_found()) return {};
    if (!s.ok()) return s;
    out.push_back(e);
  }
}

dos::Status Ledger::last_balance(std::int32_t& balance) {
  balance = 0;
  if (!file_)
    if (dos::Status s = open(Mode::kRead); !s.ok()) return s;
  std::int64_t size = file_->size();
  if (size < 0) return file_io::file_failure(*file_, path_);
  std::int64_t whole = size / kEntry;
  if (whole == 0) return {};
  if (!file_->seek((whole - 1) * kEntry)) return file_io::file_failure(*file_, path_);
  LedgerEntry e;
  long got = file_io::read_full(*file_, &e, sizeof e);
  if (got < 0) return file_io::file_failure(*file_, path_);
  // Shorter than the size said: cut while it was read.
  if (got < static_cast<long>(sizeof e)) return dos::Status::io_error(path_, 0);
  balance = e.balance_due;
  return {};
}

dos::Status Ledger::size(std::int64_t& bytes) {
  bytes = 0;
  if (!file_)
    if (dos::Status s = open(Mode::kRead); !s.ok()) return s;
  bytes = file_->size();
  if (bytes < 0) {
    bytes = 0;
    return file_io::file_failure(*file_, path_);
  }
  return {};
}

dos::Status Ledger::append(const LedgerEntry& entry, bool durable) {
  if (!file_ || mode_ != Mode::kAppend)
    if (dos::Status s = open(Mode::kAppend); !s.ok()) return s;
  std::int64_t size = file_->size();
  if (size < 0) return file_io::file_failure(*file_, path_);
  if (!file_->seek(size / kEntry * kEntry)) return file_io::file_failure(*file_, path_);
  if (file_->write(&entry, sizeof entry) != static_cast<long>(sizeof entry)) return file_io::file_failure(*file_, path_);
  if (!durable) return {};
  if (!file_->sync()) return file_io::file_failure(*file_, path_);
  // A file made by this call, or by an earlier one of the run, needs its name on the disk too.
  if (!platform_.sync_directory(file_io::folder_of(path_))) return file_io::platform_failure(platform_, path_);
  return {};
}

dos::Status Ledger::replace(const std::vector<LedgerEntry>& entries) {
  // Whatever closing the old handle says, the new file is what counts.
  static_cast<void>(close());
  find();
  Rewrite rewrite(platform_, path_);
  dos::Status s = rewrite.begin();
  if (s.ok() && !entries.empty()) s = rewrite.write(entries.data(), entries.size() * sizeof(LedgerEntry));
  if (s.ok()) s = rewrite.commit();
  return s;
}

}  // namespace billing
