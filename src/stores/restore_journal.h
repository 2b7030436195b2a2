// RESTORE.JNL in the program folder: a restore's journal, and what keeps
// every other program off the office while a restore is at work on it.
//
// A restore stages the office it puts back beside the one in place (the
// data folder as <data>.restoring-<token>, billing.ini and INDXSRTD as
// <name>.restoring-<token> in the program folder) and then renames it into
// place. Before it stages anything the journal names these; once all that
// is staged is on the disk it says so ("staged"). From there on the
// restore is finished, never undone: whoever meets the journal next (the
// restore itself, the billing program's start, any tallowby command
// through the office) does the renames still to be done, each of which
// it tells done or not from the names that are there; so at every moment
// the office is the old one or, once the journal is gone, the new one,
// billing.ini, the data folder and INDXSRTD together. A journal without
// "staged" put nothing in place: what it staged is removed.
//
// The restore holds the journal's lock while it runs: another restore
// waits for it or refuses, and the billing program and every command find
// it held and keep off (and the office gives no lock of the data folder
// while a journal is there, Office::lock).
//
// Text, a line each, each ending in "\n"; the head is written in one go,
// "staged" appended after it, so a write cut short leaves a last line
// without its end, which is not read:
//   tallowby restore 1
//   data   the data folder: from the program folder when inside it
//   token  digits and dashes
//   config billing.ini's name in the program folder before, or nothing
//   index  INDXSRTD's name in the program folder
//   keep   1: the data folder holds an office, kept as <data>.before-restore-<token>
//   made   1: the restore made the data folder, empty, to hold its lock
//   staged
#pragma once

#include <memory>
#include <string>

#include "dos/platform.h"
#include "dos/status.h"

namespace billing {

// Its name in the program folder.
extern const char* const kRestoreJournal;

class RestoreJournal {
 public:
  struct Record {
    std::string data;    // as the journal says it
    std::string token;
    std::string config;  // empty: there was none
    std::string index;
    bool keep = false;
    bool made = false;
    bool staged = false;
  };

  // The journal of the office whose program folder is `program_folder`.
  RestoreJournal(dos::Platform& platform, std::string program_folder);
  ~RestoreJournal();
  RestoreJournal(RestoreJournal&&) noexcept;
  RestoreJournal(const RestoreJournal&) = delete;
  RestoreJournal& operator=(const RestoreJournal&) = delete;

  const std::string& path() const { return path_; }
  bool exists() const { return platform_.exists(path_); }

  // ---- the names a record gives, native ----

  // The record's data folder, as the journal names it: from the program
  // folder when it lies there.
  std::string data_for_journal(const std::string& native) const;
  std::string data_folder(const Record& r) const;
  std::string staged_data(const Record& r) const { return data_folder(r) + ".restoring-" + r.token; }
  std::string kept_data(const Record& r) const { return data_folder(r) + ".before-restore-" + r.token; }
  std::string config_file() const;
  std::string old_config(const Record& r) const { return in_program_folder(r.config); }
  std::string staged_config(const Record& r) const { return config_file() + ".restoring-" + r.token; }
  std::string kept_config(const Record& r) const { return config_file() + ".before-restore-" + r.token; }
  std::string index_file(const Record& r) const { return in_program_folder(r.index); }
  std::string staged_index(const Record& r) const { return index_file(r) + ".restoring-" + r.token; }

  // ---- the restore's own ----

  // The journal made (or one a restore cut off left, found) and locked,
  // asked for again for up to `wait_seconds` while another restore holds
  // it: busy then. What a journal found there names is settled first.
  dos::Status hold(int wait_seconds);
  // Whether the journal held was left by a restore cut off.
  bool found_one() const { return found_; }
  // The head written into the journal held (emptied first) and synced.
  dos::Status begin(const Record& record);
  // Everything staged is on the disk: "staged" appended and synced.
  dos::Status mark_staged();
  // The journal removed, the folder synced and the lock let go; with
  // `keep`, only the lock let go (a restore that could not finish: the
  // next start does).
  dos::Status end(bool keep = false);

  // ---- anyone's ----

  // The whole journal; not found when there is none; corruption when it is
  // no restore's journal (nothing is done on its word).
  dos::Status read(Record& out) const;
  // The renames still to be done of a staged record, each folder synced;
  // a failure leaves the rest for the next try.
  dos::Status finish(const Record& r);
  // What a record that was not staged left: its staged names removed, and
  // the data folder it made when nothing is in it; the first failure, after
  // removing what it can.
  dos::Status clear_away(const Record& r);
  // Brings an office a restore was cut off in to its old self or its new
  // one, and removes the journal: busy while a restore is at work on it
  // (asked again for up to `wait_seconds`); `finished` (when given) says
  // whether a restore was finished.
  dos::Status settle(bool* finished = nullptr, int wait_seconds = 0);

 private:
  std::string in_program_folder(const std::string& name) const;
  dos::Status settle_held(bool* finished);

  dos::Platform& platform_;
  std::string program_folder_;
  std::string path_;
  std::unique_ptr<dos::Lock> lock_;
  std::unique_ptr<dos::File> file_;
  bool found_ = false;
};

// The name index of a staged data folder made anew from its customer file
// (names found in any letter case), as Index build makes it: its
// CUSTINDX.DAT, and the sorted copy at `sorted`. A folder without a
// customer file gets empty ones. CUSTINDX.DAT keeps its mode, or takes the
// customer file's; the sorted copy gets `sorted_mode` (none: -1).
dos::Status rebuild_staged_index(dos::Platform& platform, const std::string& data_folder, const std::string& sorted,
                                 int sorted_mode);

}  // namespace billing
