#include "stores/ledger_store.h"

#include "dos/path_names.h"
#include "stores/file_io.h"
#include "stores/rewrite.h"

namespace billing {

namespace {

constexpr std::int64_t kEntry = static_cast<std::int64_t>(kLedgerEntrySize);

}  // namespace

Ledger::Ledger(dos::Platform& platform, std::string path, NameFinder finder)
    : platform_(platform), path_(std::move(path)), finder_(std::move(finder)) {}

// Dropping the finder after its one call makes later calls do nothing, and tells open() that path_
// is settled.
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
  auto opened = file_io::open(platform_, path_, finder_ ? flags : making);
  if (!opened.ok() && finder_) {
    if (!opened.status().is_not_found()) return opened.status();
    const std::string spelled = path_;
    find();
    if (path_ == spelled && mode == Mode::kRead) return opened.status();
    opened = file_io::open(platform_, path_, making);
  }
  if (!opened.ok()) return opened.status();
  file_ = std::move(opened).value();
  mode_ = mode;
  at_start_ = true;
  known_end_ = -1;
  return {};
}

dos::Status Ledger::close() {
  if (!file_) return {};
  dos::Status s = file_->close();
  file_.reset();
  return s;
}

dos::Status Ledger::next(LedgerEntry& out) {
  if (!file_)
    if (dos::Status s = open(Mode::kRead); !s.ok()) return s;
  at_start_ = false;
  known_end_ = -1;
  LedgerEntry e;
  dos::Result<std::size_t> got = file_io::read_full(*file_, &e, sizeof e);
  if (!got.ok()) return got.status();
  if (*got < sizeof e) return dos::Status::not_found(path_, "no more entries");
  out = e;
  return {};
}

dos::Status Ledger::entries(std::vector<LedgerEntry>& out) {
  out.clear();
  if (!file_)
    if (dos::Status s = open(Mode::kRead); !s.ok()) return s;
  // A ledger just opened for reading stands at its start and knows its
  // length: it is read in one call, with no second look for its end.
  if (const std::int64_t whole = just_opened_size(); whole >= 0) {
    at_start_ = false;
    out.resize(static_cast<std::size_t>((whole + kEntry - 1) / kEntry));
    dos::Result<std::size_t> got = file_io::read_full(*file_, out.data(), static_cast<std::size_t>(whole));
    if (!got.ok()) {
      out.clear();
      return got.status();
    }
    out.resize(*got / sizeof(LedgerEntry));
  } else {
    if (!at_start_)
      if (dos::Status s = file_->seek(0); !s.ok()) return s;
    if (dos::Status s = read_entries(-1, out); !s.ok()) return s;
  }
  // Read to the end: an append goes after these entries, with no look at the size.
  known_end_ = static_cast<std::int64_t>(out.size()) * kEntry;
  return {};
}

dos::Status Ledger::read_entries(std::int64_t most, std::vector<LedgerEntry>& out) {
  at_start_ = false;
  known_end_ = -1;
  // Straight into the entries, many at a time; a torn last entry is no
  // entry, as next() has it.
  constexpr std::int64_t kBlock = 64;
  for (std::int64_t left = most; left != 0;) {
    const std::size_t n = static_cast<std::size_t>(left < 0 ? kBlock : std::min(left, kBlock));
    const std::size_t have = out.size();
    out.resize(have + n);
    dos::Result<std::size_t> got = file_io::read_full(*file_, out.data() + have, n * sizeof(LedgerEntry));
    if (!got.ok()) {
      out.resize(have);
      return got.status();
    }
    out.resize(have + *got / sizeof(LedgerEntry));
    if (*got < n * sizeof(LedgerEntry)) break;
    if (left > 0) left -= static_cast<std::int64_t>(n);
  }
  return {};
}

dos::Result<std::int64_t> Ledger::open_size() {
  if (!file_)
    if (dos::Status s = open(Mode::kRead); !s.ok()) return s;
  // Just opened: the length the open saw, with no second look.
  if (const std::int64_t known = just_opened_size(); known >= 0) return known;
  return file_->size();
}

dos::Status Ledger::last_balance(std::int32_t& balance) {
  balance = 0;
  dos::Result<std::int64_t> size = open_size();
  if (!size.ok()) return size.status();
  at_start_ = false;
  known_end_ = -1;
  std::int64_t whole = *size / kEntry;
  if (whole == 0) return {};
  if (dos::Status s = file_->seek((whole - 1) * kEntry); !s.ok()) return s;
  LedgerEntry e;
  dos::Result<std::size_t> got = file_io::read_full(*file_, &e, sizeof e);
  if (!got.ok()) return got.status();
  // Shorter than the size said: cut while it was read.
  if (*got < sizeof e) return dos::Status::io_error(path_, 0, dos::Status::Op::kRead);
  balance = e.balance_due;
  return {};
}

dos::Status Ledger::entries_from(std::int64_t first, std::int64_t count, std::vector<LedgerEntry>& out) {
  out.clear();
  if (!file_)
    if (dos::Status s = open(Mode::kRead); !s.ok()) return s;
  at_start_ = false;
  known_end_ = -1;
  if (dos::Status s = file_->seek(first * kEntry); !s.ok()) return s;
  return count > 0 ? read_entries(count, out) : dos::Status();
}

std::int64_t Ledger::just_opened_size() const {
  return file_ && at_start_ && mode_ == Mode::kRead ? file_->opened_size() : -1;
}

dos::Status Ledger::size(std::int64_t& bytes) {
  bytes = 0;
  dos::Result<std::int64_t> size = open_size();
  if (!size.ok()) return size.status();
  bytes = *size;
  return {};
}

bool Ledger::exists() {
  if (file_ || platform_.exists(path_)) return true;
  const std::string spelled = path_;
  // A ledger found under another spelling also moves path_ there, so later calls work on that
  // file.
  find();
  return path_ != spelled && platform_.exists(path_);
}

dos::Status Ledger::append(const LedgerEntry& entry, bool durable) { return append_bytes(&entry, sizeof entry, durable); }

dos::Status Ledger::append(const std::vector<LedgerEntry>& entries, bool durable) {
  return append_bytes(entries.data(), entries.size() * sizeof(LedgerEntry), durable);
}

dos::Status Ledger::append_bytes(const void* bytes, std::size_t count, bool durable) {
  if (!file_ || mode_ != Mode::kAppend)
    if (dos::Status s = open(Mode::kAppend); !s.ok()) return s;
  std::int64_t end = known_end_;
  known_end_ = -1;
  at_start_ = false;
  if (end < 0) {
    dos::Result<std::int64_t> size = file_->size();
    if (!size.ok()) return size.status();
    end = *size / kEntry * kEntry;
  }
  if (dos::Status s = file_->seek(end); !s.ok()) return s;
  if (count > 0)
    if (dos::Status s = file_->write(bytes, count); !s.ok()) return s;
  known_end_ = end + static_cast<std::int64_t>(count);
  if (!durable) return {};
  if (dos::Status s = file_->sync(); !s.ok()) return s;
  // A file made by this call, or by an earlier one of the run, needs its name on the disk too.
  return platform_.sync_directory(dos::folder_of(path_));
}

dos::Status Ledger::cut_back(std::int64_t length) {
  std::int64_t now = 0;
  dos::Status s = size(now);
  if (s.is_not_found()) return {};
  if (!s.ok()) return s;
  if (dos::Status closed = close(); !closed.ok()) return closed;
  // No longer than that: nothing to cut.
  if (now <= length) return {};
  auto opened = file_io::open(platform_, path_, dos::kRead | dos::kWrite);
  if (!opened.ok()) return opened.status();
  dos::File& f = **opened;
  dos::Status cut = f.truncate(length);
  if (cut.ok()) cut = f.sync();
  if (dos::Status closed = f.close(); cut.ok()) cut = std::move(closed);
  return cut;
}

dos::Status Ledger::remove() {
  static_cast<void>(close());
  dos::Status s = platform_.remove_file(path_);
  // Whatever cause is given, a ledger that is not there is none to remove.
  if (!s.ok() && !s.is_not_found() && !platform_.exists(path_)) return dos::Status::not_found(path_);
  return s;
}

dos::Status Ledger::stage(const std::vector<LedgerEntry>& entries) {
  static_cast<void>(close());
  staged_beside_ = exists();
  const std::string at = staged_path();
  // Beside the old one it is private until given the old one's mode.
  const int kept = staged_beside_ ? platform_.permissions(path_) : -1;
  auto opened = platform_.open(at, dos::kWrite | dos::kFresh | (kept >= 0 ? dos::kPrivate : 0u));
  if (!opened.ok()) return opened.status();
  dos::File& f = **opened;
  const std::size_t count = entries.size() * sizeof(LedgerEntry);
  dos::Status s;
  if (kept >= 0) s = f.set_permissions(static_cast<unsigned>(kept) & 0777u);
  if (s.ok() && count > 0) s = f.write(entries.data(), count);
  if (dos::Status closed = f.close(); s.ok()) s = std::move(closed);
  // What stays of it is made afresh by the next stage, and never put in place.
  if (!s.ok()) static_cast<void>(platform_.remove_file(at));
  return s;
}

dos::Status Ledger::put_in_place() {
  if (!staged_beside_) return {};
  dos::Status s = platform_.rename_file(path_ + ".new", path_);
  if (!s.ok()) static_cast<void>(platform_.remove_file(path_ + ".new"));
  return s;
}

void Ledger::discard() {
  const std::string at = staged_path();
  // One that stays is made afresh by the next stage all the same.
  if (platform_.exists(at)) static_cast<void>(platform_.remove_file(at));
}

dos::Status Ledger::replace(const std::vector<LedgerEntry>& entries) {
  // Whatever closing the old handle says, the new file is what counts.
  static_cast<void>(close());
  // Settles the path first, so that the rename replaces the ledger found and does not make a
  // second one beside it in other letters.
  find();
  Rewrite rewrite(platform_, path_);
  dos::Status s = rewrite.begin();
  if (s.ok() && !entries.empty()) s = rewrite.write(entries.data(), entries.size() * sizeof(LedgerEntry));
  if (s.ok()) s = rewrite.commit();
  return s;
}

}  // namespace billing
