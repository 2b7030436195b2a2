// One ledger file (a customer's 000123.CUR or 95000123.HIS) as an object:
// whole 62-byte entries, oldest first, no header. A tail shorter than an
// entry (a write cut short) is no entry, and the next append writes over it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "dos/status.h"
#include "stores/records.h"

namespace billing {

// Where a file is when it is not at the path the program spelled (a name
// copied from DOS in other letters): OfficePaths::finder().
using NameFinder = std::function<std::string(const std::string& spelled)>;

class Ledger {
 public:
  // `path` is the ledger's native path; nothing is opened yet. With a
  // finder, a ledger not at `path` is looked for once before it counts as
  // missing or a new one is made, and the ledger is then where it was found.
  Ledger(dos::Platform& platform, std::string path, NameFinder finder = {});

  enum class Mode {
    kRead,    // not found when there is no file
    kAppend,  // reading and appending; an empty file is made when there is none
  };
  // A handle already open is closed first.
  dos::Status open(Mode mode);
  // A failed close after writes is an I/O error.
  dos::Status close();
  bool is_open() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

  // The reading calls open the ledger for reading when it is not open.
  // The next whole entry from where the reading stands; not found at the end.
  dos::Status next(LedgerEntry& out);
  // Every whole entry from the start; the reading then stands at the end.
  dos::Status entries(std::vector<LedgerEntry>& out);
  // balance_due of the last whole entry, 0 when there is none. Reads only
  // that entry, however long the ledger; the reading then stands at the end.
  dos::Status last_balance(std::int32_t& balance);

  // Up to `count` whole entries from entry number `first` on (fewer at the
  // end); the reading then stands after them.
  dos::Status entries_from(std::int64_t first, std::int64_t count, std::vector<LedgerEntry>& out);
  // The ledger's length in bytes, a torn tail included; not found when it is not there.
  dos::Status size(std::int64_t& bytes);
  // Whether it is there.
  bool exists();

  // Writes the entry after the last whole one, opening the ledger for
  // appending when it is not. With `durable` the entry and the file's name
  // are synced to the disk before it returns, for an entry the caller goes
  // on to report as made; without, the caller syncs when it chooses.
  dos::Status append(const LedgerEntry& entry, bool durable = false);
  // The same for many entries in one write; the ledger is made when it is
  // not there, also for none.
  dos::Status append(const std::vector<LedgerEntry>& entries, bool durable = false);

  // Cuts the ledger back to its first `length` bytes, in place, and syncs
  // it: no free space is needed (a disk too full to take a month still
  // takes this), and a cut is done or not done, never half. Nothing to do
  // when it is not there or not longer.
  dos::Status cut_back(std::int64_t length);
  dos::Status remove();

  // Replaces the whole ledger with the entries: written beside, synced and
  // renamed over it (see Rewrite). A handle open on the old file is closed.
  dos::Status replace(const std::vector<LedgerEntry>& entries);

  // A replacement for a batch run that replaces many ledgers at one sync:
  // stage() writes the entries, not synced, beside the ledger (<path>.new,
  // made afresh) when there is one, else at the path itself (cut short
  // there, it holds no whole entry, which reads as no ledger); a link at
  // either name is removed, never written through. Once the caller has
  // synced the file system, put_in_place() renames a ledger staged beside
  // over the old one. discard() removes what was staged, or what a stopped
  // run left beside the ledger.
  dos::Status stage(const std::vector<LedgerEntry>& entries);
  // Whether stage() wrote beside an old ledger (so put_in_place() renames).
  bool staged_beside() const { return staged_beside_; }
  dos::Status put_in_place();
  void discard();

 private:
  // The path as found, asked of the finder at most once.
  void find();
  dos::Status append_bytes(const void* bytes, std::size_t count, bool durable);
  // Up to `most` whole entries (all, when negative) from where the reading stands, onto `out`.
  dos::Status read_entries(std::int64_t most, std::vector<LedgerEntry>& out);
  std::string staged_path() const { return staged_beside_ ? path_ + ".new" : path_; }
  // Opens it for reading when it is not open; its length then.
  dos::Result<std::int64_t> open_size();

  dos::Platform& platform_;
  std::string path_;
  NameFinder finder_;
  std::unique_ptr<dos::File> file_;
  Mode mode_ = Mode::kRead;
  // Its length as opened while it was opened for reading and nothing was
  // read yet (the same as asking the system then); -1 otherwise.
  std::int64_t just_opened_size() const;

  bool at_start_ = false;       // the reading stands at the start: just opened
  std::int64_t known_end_ = -1;  // the whole entries' end, once entries() or an append met it
  bool staged_beside_ = true;   // until stage() finds no ledger to write beside
};

}  // namespace billing
