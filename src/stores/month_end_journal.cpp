/*
 * Turns a month-end record into text and back, and reads, replaces and removes the file that holds
 * it. read() takes in the whole file and hands it to the parser, which checks each line before
 * anything reaches the caller; write() goes the other way, through the text builder and a
 * whole-file replacement. Builder and parser must keep the same order of lines, or a journal just
 * written is refused as corrupt.
 */
#include "stores/month_end_journal.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "dos/path_names.h"
#include "stores/ledger_names.h"
#include "stores/records.h"
#include "stores/rewrite.h"
#include "stores/file_io.h"

namespace billing {

const char* const kMonthEndJournal = "MONTHEND.JNL";

namespace {

// Both lengths given for a file must be multiples of this, so 1860 passes as 30 entries of 62
// bytes and 1861 is refused.
constexpr std::int64_t kEntry = static_cast<std::int64_t>(kLedgerEntrySize);

std::string journal_text(const MonthEndJournal::Record& j) {
  std::string text(1, j.phase);
  text += "\n";
  for (const MonthEndJournal::Entry& e : j.entries) {
    // Room for two numbers of at most 20 characters, their line ends and the closing zero: 43
    // bytes.
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%lld\n%lld\n", static_cast<long long>(e.base),
                  static_cast<long long>(e.size));
    text += e.cur_name + "\n" + e.history_name + "\n" + numbers;
  }
  return text;
}

bool parse_journal(const std::string& text, MonthEndJournal::Record& j) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) return false;  // always written whole
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  // One phase line and four lines for each file, with at least one file: 5 or 9 lines pass, 1 or 7
  // do not.
  if (lines.size() < 5 || (lines.size() - 1) % 4 != 0 || (lines[0] != "A" && lines[0] != "B")) return false;
  j.phase = lines[0][0];
  j.entries.clear();
  std::set<std::string> histories;
  for (std::size_t at = 1; at < lines.size(); at += 4) {
    MonthEndJournal::Entry e;
    const std::string& cur = lines[at];
    const std::string& his = lines[at + 1];
    // The history file of the month file's own customer and nothing else: a
    // broken journal must not name another file to cut back, nor one twice.
    if (!is_current_month_name(cur) || !is_history_name(his, his.substr(0, 2)) || his.compare(2, 6, cur, 0, 6) != 0 ||
        !histories.insert(his).second)
      return false;
    char* end = nullptr;
    long long base = std::strtoll(lines[at + 2].c_str(), &end, 10);
    // strtoll gives 0 for an empty line and leaves end on its closing zero, so emptiness is tested
    // apart from trailing characters.
    if (lines[at + 2].empty() || *end != '\0' || base < 0 || base % kEntry != 0) return false;
    long long size = std::strtoll(lines[at + 3].c_str(), &end, 10);
    if (lines[at + 3].empty() || *end != '\0' || size < 0 || size % kEntry != 0) return false;
    e.cur_name = cur;
    e.history_name = his;
    e.base = base;
    e.size = size;
    j.entries.push_back(e);
  }
  return true;
}

}  // namespace

dos::Status MonthEndJournal::read(Record& out) const {
  dos::Result<std::string> text = file_io::read_whole(platform_, path_);
  // Whatever cause is given, a journal that is not there is none.
  if (!text.ok() && !platform_.exists(path_)) return dos::Status::not_found(path_);
  if (!text.ok()) return text.status();
  Record j;
  if (!parse_journal(*text, j)) return dos::Status::corruption(path_, "not a journal of the month-end");
  // Set only now, so a failed read leaves the caller's record as it was.
  out = std::move(j);
  return {};
}

dos::Status MonthEndJournal::write(const Record& record) {
  return replace_whole_file(platform_, path_, journal_text(record));
}

dos::Status MonthEndJournal::remove() {
  if (dos::Status s = platform_.remove_file(path_); !s.ok()) {
    if (!platform_.exists(path_)) return dos::Status::not_found(path_);
    return s;
  }
  return platform_.sync_directory(dos::folder_of(path_));
}

void MonthEndJournal::drop_unfinished_write() {
  const std::string beside = path_ + ".new";
  // One that stays is made afresh by the next write all the same.
  if (platform_.exists(beside)) static_cast<void>(platform_.remove_file(beside));
}

}  // namespace billing
