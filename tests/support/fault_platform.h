// A platform that fails or "crashes" at a chosen operation, over any other
// platform: for showing that a run stopped anywhere (kill, power cut, full
// disk, bad sector) leaves the files sound.
//
// Counted operations are numbered from 1 after arm(). A failure makes the
// operation report an error as the real one would (a write may have put
// part of its bytes down first); a crash throws Crash, so that nothing of
// the program runs after it, as when the process is killed. A crashing
// write puts down half of its bytes first: a torn write.
//
// A full disk (Mode::kFullDisk) fills up at the n-th operation and stays
// full, block by block as a real one: from then on a write that needs a
// block its file does not have yet puts down what fits in the file's last
// block and fails (ENOSPC); opening, making an empty file, renaming,
// removing, cutting a file shorter and syncing still work. Blocks freed
// meanwhile are taken at once (another program fills the disk).
//
// Apart from the count, `files` spoils chosen files whenever they are used:
// their opens, their reads past a byte, their writes past a byte, renames
// onto them, the first asks of their size or their listing fail (a disk with a bad sector, a file the system will not let
// at). It counts the bytes read from each file, and lets a test look on at
// every open, write and rename.
//
// It also keeps account of what a power cut would lose at this moment: the
// files written since they were last synced, and the names made, renamed or
// removed in a folder since that folder was last synced.
//
// Its calls may come from several threads at once, as the real platform's
// may (the reports read ledgers in threads): each is done under one lock,
// so counts and tallies stay whole; which of two threads' operations is
// the n-th is then theirs to settle.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "dos/forwarding_platform.h"
#include "dos/platform.h"

namespace testing_support {

struct Crash {};

class FaultPlatform : public dos::ForwardingPlatform {
 public:
  enum Kind : unsigned {
    kOpenForWriting = 1u,  // an open that may create or change a file
    kWrite = 2u,
    kRename = 4u,
    kRemove = 8u,
    kMakeDirectory = 16u,
    kSync = 32u,
    kOpenForReading = 64u,
    kRead = 128u,
    kTruncate = 256u,
  };
  static constexpr unsigned kChanges = kOpenForWriting | kWrite | kRename | kRemove | kMakeDirectory | kTruncate;

  enum class Mode { kOff, kFail, kCrash, kFullDisk };

  explicit FaultPlatform(dos::Platform& real) : ForwardingPlatform(real) {}

  // The n-th operation of the given kinds fails or crashes; with sticky,
  // every later one of those kinds fails too (a full disk stays full).
  void arm(Mode mode, int n, unsigned kinds = kChanges, bool sticky = false);
  void disarm() { mode_ = Mode::kOff; }
  // Operations of the armed kinds seen since arm().
  int count() const { return count_; }
  bool fired() const { return fired_; }
  // The block of the full disk's files.
  std::int64_t block_size = 4096;
  bool disk_full() const { return mode_ == Mode::kFullDisk && fired_; }

  // Faults of chosen files, whatever arm() counts; each is off unless set.
  struct FileFaults {
    std::function<bool(const std::string& path)> picks;  // which files (ending_with, named)
    unsigned opens = 0;               // kOpenForReading, kOpenForWriting: such opens of them fail
    std::int64_t reads_after = -1;    // once this many bytes were read from one, every read of it fails
    std::int64_t writes_after = -1;   // what one handle takes: a write that would go past fails, nothing written
    bool renames = false;             // a rename onto one fails
    int size_fails = 0;               // the first this many asks of their size fail
    bool lists = false;               // listing one (a folder) fails
  };
  FileFaults files;
  // Choosers for FileFaults::picks: the native path ends with a text, or
  // its last component is a name in any case.
  static std::function<bool(const std::string&)> ending_with(const std::string& tail);
  static std::function<bool(const std::string&)> named(const std::string& name);
  // Bytes read so far from the file at a path, through all its handles.
  std::int64_t bytes_read(const std::string& path) const;

  // Called for every open, before it is done (to look at the screen, say).
  std::function<void(const std::string& path, unsigned flags)> on_open;
  // Called before every write to a file (its path lexically normal) and every rename.
  std::function<void(const std::string& path)> on_write;
  std::function<void(const std::string& from, const std::string& to)> on_rename;
  // Files that never fail and are not counted (the help file, say).
  std::function<bool(const std::string& path)> exempt;
  // The errno an injected failure reports (ENOSPC for a full disk, say); a
  // call that really failed reports what the real platform says.
  int error_number = EIO;

  dos::Result<std::unique_ptr<dos::File>> open(const std::string& path, unsigned flags) override;
  dos::Status make_directory(const std::string& p) override;
  dos::Status remove_file(const std::string& p) override;
  dos::Status rename_file(const std::string& a, const std::string& b) override;
  dos::Status sync_directory(const std::string& p) override;
  dos::Status sync_file_system(const std::string& p) override;
  dos::Result<std::vector<dos::DirEntry>> list_directory(const std::string& p) override;
  dos::Result<std::vector<dos::DirEntry>> list_names(const std::string& p) override;
  // Through open() and list_names() here, so that the folder's files and
  // names meet the faults as any others.
  dos::Result<std::unique_ptr<dos::Folder>> open_folder(const std::string& p) override {
    return dos::Platform::open_folder(p);
  }
  // A test starts a fresh program over the folder while the stopped one
  // still lives: no locks here.
  dos::Result<std::unique_ptr<dos::Lock>> lock(const std::string& p, dos::LockMode mode, int tag) override {
    return dos::Platform::lock(p, mode, tag);
  }
  int lock_tags(const std::string& p) override { return dos::Platform::lock_tags(p); }
  // Names are looked up afresh every time, so no kept listing hides a change.
  std::int64_t change_stamp(const std::string&) override { return -1; }

  // Native paths, lexically normal, that a power cut now could lose.
  struct Unsynced {
    std::set<std::string> contents;  // files written or emptied, not synced since
    std::set<std::string> names;     // made, renamed or removed; their folder not synced since
  };
  const Unsynced& unsynced() const { return unsynced_; }
  void forget_unsynced() {
    unsynced_ = {};
    images_.clear();
  }
  // The power goes: every file written since it was last synced gets back
  // the content it had then (a file made since is removed). Names renamed
  // or removed are taken as done.
  void power_cut();

  // Whether this operation is to fail: false to go on; throws Crash in crash mode.
  bool hit(Kind kind);
  // What an injected failure reports: error_number, for the file and what was done.
  dos::Status injected(dos::Status::Op op, const std::string& path) const {
    return dos::Status::from_errno(op, path, error_number);
  }
  // The tally of bytes read from a file, kept for its handles.
  std::int64_t& read_tally(const std::string& path) { return bytes_read_[path]; }
  // Kept up by the files it hands out.
  void note_written(const std::string& path) {
    keep_image(path);
    unsynced_.contents.insert(path);
  }
  void note_synced(const std::string& path) {
    unsynced_.contents.erase(path);
    images_.erase(path);
  }
  static std::string normal(const std::string& path);
  // For a write about to fail or crash: how many bytes to put down first.
  static std::size_t torn(std::size_t count) { return count / 2; }
  Mode mode() const { return mode_; }
  // Held over each operation, by the files it hands out too.
  std::unique_lock<std::recursive_mutex> held() const { return std::unique_lock<std::recursive_mutex>(lock_); }

 private:
  mutable std::recursive_mutex lock_;
  Mode mode_ = Mode::kOff;
  unsigned kinds_ = 0;
  int target_ = 0;
  int count_ = 0;
  bool sticky_ = false;
  bool fired_ = false;
  Unsynced unsynced_;
  // What each unsynced file held when it was last synced (none: it was not there).
  std::map<std::string, std::optional<std::string>> images_;
  std::map<std::string, std::int64_t> bytes_read_;  // by lexically normal path
  void keep_image(const std::string& path);
};

}  // namespace testing_support
