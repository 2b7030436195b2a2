// End of month update: every current-month file is added to the customer's
// history file of the year and deleted.
//
// A run may be stopped anywhere (kill, power cut) and run again; every
// history file must then hold each month exactly once. Before a history
// file is touched, the journal MONTHEND.JNL in the data folder records
// which .CUR file goes into which history file and how many whole bytes
// the history file had ("A", adding). The history with the month added is
// written beside the old one and renamed over it (synced), so that it is
// never a part month. Then the journal says so ("B", added), and only then
// is the .CUR file deleted. Every change of the journal is atomic (written
// beside, synced, renamed). The journal stays from the first file of a run
// to the end of the run (the year-end included), so that a month-end
// stopped part-way is known at the next start. A new run first settles
// what the journal names:
// - the .CUR file is gone: its entries are in the history; nothing to do;
// - "A" and the .CUR file is there: the history is cut back to its
//   recorded length and the file is added again by the scan, whole;
// - "B" and the .CUR file is there, holding just what the history received:
//   it is deleted; holding anything else, it is a new month's file and
//   the scan adds it.
// Ledger files keep their format; the journal is the only new file.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dos/commands.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/handlers.h"
#include "frame/screen_frame.h"
#include "ledgers/ledger_file.h"
#include "periodend/period_end.h"

namespace billing {

const char* const kMonthEndJournal = "MONTHEND.JNL";

namespace {

constexpr std::int64_t kEntry = static_cast<std::int64_t>(kLedgerEntrySize);

const char* const kBackupAdvice =
    "Please backup the data files at this time.\n   The steps you should take are as follows:\n"
    "     1. Quit the Tallowby Program.\n     2. Refer to your DOS manual for the instructions\n"
    "\trequired to  backup all files in the\n\tdirectory  %s    \n   Press Esc(ape) to continue.\n";

struct Journal {
  char phase = 'A';
  std::string cur_name;      // as found in the data folder
  std::string history_name;  // as the year's name gives it
  std::int64_t base = 0;     // whole bytes of the history file before
  std::int64_t size = 0;     // bytes added (the whole entries of the .CUR file)
};

std::string journal_text(const Journal& j) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%lld\n%lld\n", static_cast<long long>(j.base),
                static_cast<long long>(j.size));
  return std::string(1, j.phase) + "\n" + j.cur_name + "\n" + j.history_name + "\n" + numbers;
}

bool parse_journal(const std::string& text, Journal& j) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) return false;  // always written whole
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  if (lines.size() != 5 || (lines[0] != "A" && lines[0] != "B")) return false;
  // The history file of the month file's own customer and nothing else: a
  // broken journal must not name another file to cut back.
  if (!is_current_month_name(lines[1]) || !is_history_name(lines[2], lines[2].substr(0, 2)) ||
      lines[2].compare(2, 6, lines[1], 0, 6) != 0)
    return false;
  char* end = nullptr;
  long long base = std::strtoll(lines[3].c_str(), &end, 10);
  if (lines[3].empty() || *end != '\0' || base < 0 || base % kEntry != 0) return false;
  long long size = std::strtoll(lines[4].c_str(), &end, 10);
  if (lines[4].empty() || *end != '\0' || size < 0 || size % kEntry != 0) return false;
  j.phase = lines[0][0];
  j.cur_name = lines[1];
  j.history_name = lines[2];
  j.base = base;
  j.size = size;
  return true;
}

enum class Outcome { kDone, kKept, kStop };

class MonthEnd {
 public:
  explicit MonthEnd(App& app)
      : app_(app),
        p_(app.platform),
        data_dir_(dos::slot_text(app.config.record.data_dir)),
        data_native_(app.path(data_dir_)),
        journal_(app.path(data_dir_ + kMonthEndJournal)) {}

  // Settles an earlier run that was stopped; false when this run cannot go on.
  bool recover();
  // The whole month is in the history (and in December the year-end done):
  // the journal goes, and with it the mark of a month-end not yet finished.
  void finish() { drop_journal(); }
  // The scan; false when it stopped part-way.
  bool close_files();
  // The notices of files left alone, kept or not settled; true when every
  // current-month file went into the history.
  bool tell_results();

 private:
  Outcome close_one(const std::string& name);
  bool read_file(const std::string& native, std::string& out);
  bool whole_size(const std::string& native, std::int64_t& size);
  bool read_slice(const std::string& native, std::int64_t from, std::int64_t count, std::string& out);
  bool cut_back(const std::string& native, std::int64_t base);
  bool write_journal(const Journal& j) { return dos::replace_file_atomically(p_, journal_, journal_text(j)); }
  void drop_journal() {
    if (p_.remove_file(journal_)) p_.sync_directory(data_native_);
  }
  bool delete_month_file(const std::string& native) {
    if (!p_.remove_file(native)) return false;
    // The next journal may only follow once the delete is on the disk.
    p_.sync_directory(data_native_);
    return true;
  }
  void keep(const std::string& name, const std::string& why) { kept_.push_back(name + " (" + why + ")"); }
  void stop(const std::string& why) { stopped_ = why; }

  App& app_;
  dos::Platform& p_;
  std::string data_dir_, data_native_, journal_;
  std::vector<std::string> strays_, kept_;
  std::string stopped_;
};

bool MonthEnd::read_file(const std::string& native, std::string& out) {
  return dos::read_whole_file(p_, native, out);
}

// The whole entries' bytes of a file; a missing file has none.
bool MonthEnd::whole_size(const std::string& native, std::int64_t& size) {
  size = 0;
  auto f = p_.open(native, dos::kRead);
  if (!f) return !p_.exists(native);
  std::int64_t n = f->size();
  if (n < 0) return false;
  size = n / kEntry * kEntry;
  return true;
}

bool MonthEnd::read_slice(const std::string& native, std::int64_t from, std::int64_t count, std::string& out) {
  out.assign(static_cast<std::size_t>(count), '\0');
  auto f = p_.open(native, dos::kRead);
  if (!f || !f->seek(from)) return false;
  std::int64_t done = 0;
  while (done < count) {
    long n = f->read(out.data() + done, static_cast<std::size_t>(count - done));
    if (n < 0) return false;
    if (n == 0) break;
    done += n;
  }
  out.resize(static_cast<std::size_t>(done));
  return true;
}

// Puts a history file back to its first base bytes, atomically.
bool MonthEnd::cut_back(const std::string& native, std::int64_t base) {
  std::int64_t raw = 0;
  {
    auto f = p_.open(native, dos::kRead);
    if (!f) return !p_.exists(native);
    raw = f->size();
  }
  if (raw < 0) return false;
  // No longer than recorded: nothing of the month is in it.
  if (raw <= base) return true;
  std::string head;
  if (!read_slice(native, 0, base, head) || static_cast<std::int64_t>(head.size()) != base) return false;
  return dos::replace_file_atomically(p_, native, head);
}

bool MonthEnd::recover() {
  std::string stale = journal_ + ".new";
  if (p_.exists(stale)) p_.remove_file(stale);
  if (!p_.exists(journal_)) return true;
  std::string text;
  Journal j;
  if (!read_file(journal_, text) || !parse_journal(text, j)) {
    stop(std::string("The journal ") + kMonthEndJournal +
         " in the data folder cannot be read, so the last month-end cannot be checked. Nothing was changed.");
    return false;
  }
  std::string cur = app_.path(data_dir_ + j.cur_name);
  std::string his = app_.path(data_dir_ + j.history_name);
  // Settled, the journal stays until the run's end: it marks a month-end
  // that has not got there yet.
  if (!p_.exists(cur)) return true;
  if (j.phase == 'A') {
    // A stopped run added at most the month (or left an old torn tail): a
    // journal that would cut more than that away does not fit the history.
    std::int64_t his_size = 0;
    if (auto f = p_.open(his, dos::kRead)) his_size = f->size();
    if (his_size - j.base > std::max<std::int64_t>(j.size, kEntry - 1)) {
      stop(std::string("The journal ") + kMonthEndJournal + " in the data folder does not fit the history file " +
           j.history_name + ", so the last month-end cannot be checked. Nothing was changed.");
      return false;
    }
    // What would be cut away must be the start of this month's entries, as
    // the stopped run copied them; anything else is not ours to remove.
    std::string month, tail;
    std::int64_t his_whole = 0;
    if (!read_file(cur, month) || !whole_size(his, his_whole)) {
      stop("The file " + j.cur_name + " or its history cannot be read. Nothing was changed.");
      return false;
    }
    if (his_whole > j.base) {
      if (!read_slice(his, j.base, his_whole - j.base, tail) || month.compare(0, tail.size(), tail) != 0 ||
          tail.size() > month.size()) {
        stop(std::string("The journal ") + kMonthEndJournal + " in the data folder does not fit the history file " +
             j.history_name + ", so the last month-end cannot be checked. Nothing was changed.");
        return false;
      }
    }
    // Part of the file may be in the history: take it out; the scan adds it whole.
    if (!cut_back(his, j.base)) {
      stop("The history file " + j.history_name + " could not be put back as it was before " + j.cur_name +
           " was added. Nothing else was changed.");
      return false;
    }
    return true;
  }
  std::string month, added;
  if (!read_file(cur, month)) {
    stop("The file " + j.cur_name + " cannot be read. Nothing else was changed.");
    return false;
  }
  month.resize(month.size() / kLedgerEntrySize * kLedgerEntrySize);
  // Only a recorded length that is the month's can be what the history
  // received; any other is not read, whatever number the journal holds.
  if (static_cast<std::int64_t>(month.size()) == j.size) {
    if (!read_slice(his, j.base, j.size, added)) {
      stop("The history file " + j.history_name + " cannot be read. Nothing else was changed.");
      return false;
    }
    if (month == added && static_cast<std::int64_t>(added.size()) == j.size) {
      if (!delete_month_file(cur)) {
        stop("The file " + j.cur_name + ", already added to the history, could not be deleted.");
        return false;
      }
    }
  }
  return true;
}

Outcome MonthEnd::close_one(const std::string& name) {
  std::int32_t customer = customer_from_current_name(name);
  std::string history_name = history_ledger_path(app_, app_.date.current_year2, customer).substr(data_dir_.size());
  std::string history = data_dir_ + history_name;
  std::string cur = app_.path(data_dir_ + name);
  std::string his = app_.path(history);

  std::string month;
  // A read error is not the end of the file: keep the file whole.
  if (!read_file(cur, month)) {
    keep(name, "could not be read");
    return Outcome::kKept;
  }
  month.resize(month.size() / kLedgerEntrySize * kLedgerEntrySize);

  Journal j;
  j.cur_name = name;
  j.history_name = history_name;
  j.size = static_cast<std::int64_t>(month.size());
  if (!whole_size(his, j.base)) {
    keep(name, "its history file " + history_name + " could not be read");
    return Outcome::kKept;
  }
  if (!write_journal(j)) {
    keep(name, "the data folder could not be written");
    return Outcome::kKept;
  }

  // The history with the month added is written beside it and renamed over
  // it: the history is its old self or its new self, never a part month.
  std::string head;
  bool ok = j.base == 0 || (read_slice(his, 0, j.base, head) && static_cast<std::int64_t>(head.size()) == j.base);
  if (ok) ok = dos::replace_file_atomically(p_, his, head + month);
  j.phase = 'B';
  if (ok) ok = write_journal(j);
  if (ok && delete_month_file(cur)) return Outcome::kDone;

  // The month stays in the .CUR file: take it out of the history again.
  if (!cut_back(his, j.base)) {
    stop("The history file " + history_name + " could not be put back as it was before " + name +
         " was added. Nothing after it was done.");
    return Outcome::kStop;
  }
  keep(name, ok ? "could not be deleted" : "its history file " + history_name + " could not be written");
  return Outcome::kKept;
}

bool MonthEnd::close_files() {
  bool left = true;
  for (const std::string& name : app_.drives.find(data_dir_, "*.cur")) {
    if (!is_current_month_name(name)) {
      strays_.push_back(name);
      continue;
    }
    std::int32_t customer = customer_from_current_name(name);
    char text[48];
    std::snprintf(text, sizeof text, "%s %06ld%s", "Checking File ", static_cast<long>(customer), ".CUR");
    app_.kit.notice(text, 18, left ? 5 : 45, 1, 30, 7);
    left = !left;
    Outcome o = close_one(name);
    app_.kit.notice_clear();
    if (o == Outcome::kStop) return false;
  }
  return true;
}

bool MonthEnd::tell_results() {
  if (!strays_.empty())
    app_.tell("These files are not month files of a customer and were left alone: " + name_list(strays_) + ".", 50);
  if (!kept_.empty())
    app_.tell("These month files were kept whole; their entries were not added to the history: " +
                  name_list(kept_) + ". Put it right and run the End of month update again.",
              50);
  if (!stopped_.empty())
    app_.tell("The End of month update stopped. " + stopped_ + " Run the End of month update again.", 50);
  return kept_.empty() && stopped_.empty();
}

}  // namespace

bool month_end_unfinished(App& app) {
  return app.platform.exists(app.path(dos::slot_text(app.config.record.data_dir) + kMonthEndJournal));
}

bool is_current_month_name(const std::string& name) {
  if (name.size() != 10 || !dos::equal_ignoring_case(name.substr(6), ".CUR")) return false;
  return std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_history_name(const std::string& name, const std::string& year2) {
  if (name.size() != 12 || year2.size() != 2 || name.compare(0, 2, year2) != 0) return false;
  if (!dos::equal_ignoring_case(name.substr(8), ".HIS")) return false;
  return std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
}

std::string expand_tabs(const std::string& text) {
  std::string out;
  std::size_t column = 0;
  for (char c : text) {
    if (c == '\t') {
      do {
        out.push_back(' ');
        ++column;
      } while (column % 8 != 0);
    } else {
      out.push_back(c);
      column = c == '\n' ? 0 : column + 1;
    }
  }
  return out;
}

std::string name_list(const std::vector<std::string>& names) {
  constexpr std::size_t kShown = 6;
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) out += (i ? ", " : "") + names[i];
  if (names.size() > kShown) out += " and " + std::to_string(names.size() - kShown) + " more";
  return out;
}

int month_end_update(App& app) {
  MonthEnd run(app);
  bool finished = run.recover() && run.close_files();
  // A month that is not wholly in the history is not closed: no year-end,
  // no backup advice, and the menu comes back for another run.
  if (!run.tell_results() || !finished) {
    draw_screen_frame(app);
    return 0;
  }
  if (app.date.is_december) {
    create_next_year_history(app);
    run.finish();
    draw_screen_frame(app);
    return 0;
  }
  run.finish();
  app.help.show(9, 1);
  char advice[512];
  std::snprintf(advice, sizeof advice, kBackupAdvice, dos::slot_text(app.config.record.data_dir).c_str());
  app.kit.notice(expand_tabs(advice), 4, 10, 7, 55, 7);
  app.kit.read_key();
  app.kit.notice_clear();
  app.kit.clear_screen(7);
  return app.end_program(255);
}

}  // namespace billing
