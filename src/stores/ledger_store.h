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

  // The file's size in bytes, a torn tail included; opens the ledger for
  // reading when it is not open.
  dos::Status size(std::int64_t& bytes);

  // Writes the entry after the last whole one, opening the ledger for
  // appending when it is not. With `durable` the entry and the file's name
  // are synced to the disk before it returns, for an entry the caller goes
  // on to report as made; without, the caller syncs when it chooses.
  dos::Status append(const LedgerEntry& entry, bool durable = false);

  // Replaces the whole ledger with the entries: written beside, synced and
  // renamed over it (see Rewrite). A handle open on the old file is closed.
  dos::Status replace(const std::vector<LedgerEntry>& entries);

 private:
  // The path as found, asked of the finder at most once.
  void find();

  dos::Platform& platform_;
  std::string path_;
  NameFinder finder_;
  std::unique_ptr<dos::File> file_;
  Mode mode_ = Mode::kRead;
};

}  // namespace billing
