// What the labels and the reports share: the paper prompts, the padding of
// the page layouts, the double-width titles, the reading of whole records
// and a guard that closes the customer file on every way out of a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dos/platform.h"

namespace billing {

struct App;
class PrintRun;

// Formatted text in memory, for lines that are written to work files.
std::string text_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A centred message box that waits for Esc.
void paper_prompt(App& app, const std::string& text);

// Prints "\n\r" until the run's print_line_count reaches `count`, counting each line.
void pad_lines_to(PrintRun& prn, int count);

// The text with its first character replaced by SO (byte 14), which the
// printer takes as double width to the end of the line.
std::string double_width(std::string text);

// Reads one whole record. False at the end, on a tail shorter than a record
// (a torn last write is never taken for a record) and on a read error,
// which sets *failed when it is given: an error is not the end.
bool read_record(dos::File& file, void* record, std::size_t size, bool* failed = nullptr);

// The numeric value of a text's leading digits, as the index lines carry
// customer numbers; -1 when it does not begin with a number.
std::int32_t leading_number(const std::string& text);

// The data folder of a run, found once. The files the program names in it
// itself (all capitals: 000123.CUR, 95000123.HIS) are opened by that
// spelling with no lookup of their own; a name not found so is looked for
// without regard to case, as App::path finds any name.
class DataFolder {
 public:
  explicit DataFolder(App& app);
  // The native path, from the root, of a file of the folder as
  // current_ledger_path and history_ledger_path spell it, unlooked-for;
  // empty for a path elsewhere, or when the folder's path is not from the root.
  std::string spelled(const std::string& path) const;
  // That spelling when there is one, else the path as given (for
  // read_last_balance, which opens a path from the root as it stands).
  std::string spelled_or_given(const std::string& path) const {
    std::string s = spelled(path);
    return s.empty() ? path : s;
  }
  // Opens such a path (or any other, looked up) for reading; null when it cannot be.
  std::unique_ptr<dos::File> open(const std::string& path) const;

 private:
  App& app_;
  std::string dos_;     // data_dir as the configuration gives it
  std::string native_;  // its native path, ending in "/"
};

// Closes the customer file when the run ends, whichever way it ends.
class CustomerFileGuard {
 public:
  explicit CustomerFileGuard(App& app) : app_(app) {}
  ~CustomerFileGuard();
  CustomerFileGuard(const CustomerFileGuard&) = delete;
  CustomerFileGuard& operator=(const CustomerFileGuard&) = delete;

 private:
  App& app_;
};

}  // namespace billing
