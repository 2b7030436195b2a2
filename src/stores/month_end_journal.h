// MONTHEND.JNL, the month-end's journal in the data folder. While a
// month-end is under way it names, for each .CUR file of the batch at
// work, the history file it goes into, how many whole bytes that history
// had before and how many the month adds, and whether the batch is being
// added ("A") or has been ("B"). Its being there marks a month-end not yet
// finished; what it says is how a stopped run is put back in order.
//
// Text, one value a line, each ending in "\n": the phase, then for each
// file its .CUR name, its history's name, the history's length before and
// the month's length, in bytes. It is always written whole (beside,
// synced, renamed), so a journal that breaks these rules is none this
// program wrote, and nothing is done on its word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "dos/status.h"

namespace billing {

// Its name in the data folder.
extern const char* const kMonthEndJournal;

class MonthEndJournal {
 public:
  struct Entry {
    std::string cur_name;      // as found in the data folder
    std::string history_name;  // as the year's name gives it
    std::int64_t base = 0;     // whole bytes of the history file before
    std::int64_t size = 0;     // bytes added (the whole entries of the .CUR file)
  };
  struct Record {
    char phase = 'A';
    std::vector<Entry> entries;
  };

  // `path` is the journal's native path; nothing is opened yet.
  MonthEndJournal(dos::Platform& platform, std::string path) : platform_(platform), path_(std::move(path)) {}

  bool exists() const { return platform_.exists(path_); }
  // Not found when there is none. Corruption when it is not a journal this
  // program writes: a line missing or unfinished, a phase but A or B, a
  // .CUR name that is no current-month name, a history that is not that
  // customer's or is named twice, a length that is not whole entries.
  dos::Status read(Record& out) const;
  // Replaces the journal whole: written beside, synced and renamed.
  dos::Status write(const Record& record);
  // Removes the journal, the folder synced after it.
  dos::Status remove();
  // Removes what a stopped write left beside the journal.
  void drop_unfinished_write();

  const std::string& path() const { return path_; }

 private:
  dos::Platform& platform_;
  std::string path_;
};

}  // namespace billing
