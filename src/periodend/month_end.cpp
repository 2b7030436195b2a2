// End of month update: every current-month file is added to the customer's
// history file of the year and deleted.
//
// A run may be stopped anywhere (kill, power cut) and run again; every
// history file must then hold each month exactly once. The files go in
// batches, so that a run costs a few syncs per batch instead of several per
// customer. For each batch:
// 1. the journal MONTHEND.JNL in the data folder records, for every .CUR
//    file of the batch, its history file, how many whole bytes the history
//    had and how many the month adds ("A", adding);
// 2. each month is written after the history's whole entries;
// 3. the file system is synced once: every history of the batch is on the
//    disk;
// 4. the journal says so ("B", added);
// 5. the .CUR files are deleted and the folder synced, before the next
//    batch's journal takes the place of this one.
// Every change of the journal is atomic (written beside, synced, renamed).
// The journal stays from the first batch of a run to the end of the run
// (the year-end included), so that a month-end stopped part-way is known at
// the next start, which settles it at once (settle_month_end), as a new run
// does first, file by file:
// - the .CUR file is gone: its entries are in the history; nothing to do;
// - "A" and the .CUR file is there: the history is cut back to its
//   recorded length (its old self again) and the scan adds the file again,
//   whole;
// - "B" and the .CUR file is there, holding just what the history received:
//   it is deleted; holding anything else, it is a new month's file and
//   the scan adds it.
// Ledger files keep their format; the journal is the only new file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "dos/commands.h"
#include "dos/exit_codes.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/screen_frame.h"
#include "ledgers/ledger_file.h"
#include "periodend/handlers.h"
#include "periodend/period_end.h"

namespace billing {

const char* const kMonthEndJournal = "MONTHEND.JNL";
std::size_t month_end_batch_files = 1000;

namespace {

constexpr std::int64_t kEntry = static_cast<std::int64_t>(kLedgerEntrySize);
// A batch ends at month_end_batch_files files or once its months hold this
// many bytes (they are held in memory from the journal to the appends).
constexpr std::size_t kBatchBytes = 16u << 20;

const char* const kBackupAdvice =
    "Please backup the data files at this time.\n   The steps you should take are as follows:\n"
    "     1. Quit the Tallowby Program.\n     2. Refer to your DOS manual for the instructions\n"
    "\trequired to  backup all files in the\n\tdirectory  %s    \n   Press Esc(ape) to continue.\n";

struct JournalEntry {
  std::string cur_name;      // as found in the data folder
  std::string history_name;  // as the year's name gives it
  std::int64_t base = 0;     // whole bytes of the history file before
  std::int64_t size = 0;     // bytes added (the whole entries of the .CUR file)
};

struct Journal {
  char phase = 'A';
  std::vector<JournalEntry> entries;
};

std::string journal_text(const Journal& j) {
  std::string text(1, j.phase);
  text += "\n";
  for (const JournalEntry& e : j.entries) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%lld\n%lld\n", static_cast<long long>(e.base),
                  static_cast<long long>(e.size));
    text += e.cur_name + "\n" + e.history_name + "\n" + numbers;
  }
  return text;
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
  if (lines.size() < 5 || (lines.size() - 1) % 4 != 0 || (lines[0] != "A" && lines[0] != "B")) return false;
  j.phase = lines[0][0];
  j.entries.clear();
  std::set<std::string> histories;
  for (std::size_t at = 1; at < lines.size(); at += 4) {
    JournalEntry e;
    const std::string& cur = lines[at];
    const std::string& his = lines[at + 1];
    // The history file of the month file's own customer and nothing else: a
    // broken journal must not name another file to cut back, nor one twice.
    if (!is_current_month_name(cur) || !is_history_name(his, his.substr(0, 2)) || his.compare(2, 6, cur, 0, 6) != 0 ||
        !histories.insert(his).second)
      return false;
    char* end = nullptr;
    long long base = std::strtoll(lines[at + 2].c_str(), &end, 10);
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
  // Why the run stopped; empty when it did not.
  const std::string& stopped() const { return stopped_; }
  // The whole month is in the history (and in December the year-end done):
  // the journal goes, and with it the mark of a month-end not yet finished.
  void finish() { drop_journal(); }
  // The scan; false when it stopped part-way.
  bool close_files();
  // After a stop: what the journal names is settled as far as it can be
  // now (the next run or start does the rest); the reason told stays.
  void settle_after_stop() {
    std::string why = stopped_;
    recover();
    stopped_ = why;
  }
  // The notices of files left alone, kept or not settled; true when every
  // current-month file went into the history.
  bool tell_results();

 private:
  // A month file of a batch and what was read of it.
  struct Planned {
    JournalEntry entry;
    std::string month;  // the whole entries of the .CUR file
    bool added = false;
  };
  bool close_batch(std::vector<Planned>& batch);
  bool settle(const JournalEntry& e, char phase, bool& deleted);
  bool fits(const JournalEntry& e);
  bool read_file(const std::string& native, std::string& out);
  bool whole_size(const std::string& native, std::int64_t& size);
  bool read_slice(const std::string& native, std::int64_t from, std::int64_t count, std::string& out);
  bool append_at(const std::string& native, std::int64_t base, const std::string& month);
  bool cut_back(const std::string& native, std::int64_t base);
  bool write_journal(const Journal& j) { return dos::replace_file_atomically(p_, journal_, journal_text(j)); }
  void drop_journal() {
    if (p_.remove_file(journal_)) p_.sync_directory(data_native_);
  }
  std::string native(const std::string& name) { return app_.path(data_dir_ + name); }
  void keep(const std::string& name, const std::string& why) { kept_.push_back(name + " (" + why + ")"); }
  void stop(const std::string& why) { stopped_ = why; }
  bool cut_back_or_stop(const JournalEntry& e);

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

// The month written after the history's whole entries (over a torn tail);
// not synced here: the batch syncs every history at once.
bool MonthEnd::append_at(const std::string& native, std::int64_t base, const std::string& month) {
  auto f = p_.open(native, dos::kRead | dos::kWrite | dos::kCreate);
  if (!f) return false;
  bool ok = month.empty() || (f->seek(base) && f->write(month.data(), month.size()) == static_cast<long>(month.size()));
  return f->close() && ok;
}

// Puts a history file back to its first base bytes. Cut in place and
// synced: a disk too full to take the month must still take this (nothing
// is written beside), and a cut is done or not done, never half.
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
  auto f = p_.open(native, dos::kRead | dos::kWrite);
  if (!f) return false;
  bool ok = f->truncate(base) && f->sync();
  return f->close() && ok;
}

bool MonthEnd::cut_back_or_stop(const JournalEntry& e) {
  if (cut_back(native(e.history_name), e.base)) return true;
  stop("The history file " + e.history_name + " could not be put back as it was before " + e.cur_name +
       " was added. Nothing after it was done.");
  return false;
}

// Whether an "adding" entry may be cut back: a stopped run added at most
// the month (or left an old torn tail), and what would be cut away must be
// the start of this month's entries, as the stopped run wrote them.
bool MonthEnd::fits(const JournalEntry& e) {
  std::string cur = native(e.cur_name), his = native(e.history_name);
  if (!p_.exists(cur)) return true;
  std::int64_t his_size = 0;
  if (auto f = p_.open(his, dos::kRead)) his_size = f->size();
  const std::string misfit = std::string("The journal ") + kMonthEndJournal +
                             " in the data folder does not fit the history file " + e.history_name +
                             ", so the last month-end cannot be checked. Nothing was changed.";
  if (his_size - e.base > std::max<std::int64_t>(e.size, kEntry - 1)) {
    stop(misfit);
    return false;
  }
  std::string month, tail;
  std::int64_t his_whole = 0;
  if (!read_file(cur, month) || !whole_size(his, his_whole)) {
    stop("The file " + e.cur_name + " or its history cannot be read. Nothing was changed.");
    return false;
  }
  if (his_whole > e.base) {
    if (!read_slice(his, e.base, his_whole - e.base, tail) || tail.size() > month.size() ||
        month.compare(0, tail.size(), tail) != 0) {
      stop(misfit);
      return false;
    }
  }
  return true;
}

// Settles one file the journal names; false when the run cannot go on.
bool MonthEnd::settle(const JournalEntry& e, char phase, bool& deleted) {
  std::string cur = native(e.cur_name), his = native(e.history_name);
  // Settled, the journal stays until the run's end: it marks a month-end
  // that has not got there yet.
  if (!p_.exists(cur)) return true;
  if (phase == 'A') {
    // Part of the file may be in the history: take it out; the scan adds it whole.
    if (!cut_back(his, e.base)) {
      stop("The history file " + e.history_name + " could not be put back as it was before " + e.cur_name +
           " was added. Nothing else was changed.");
      return false;
    }
    return true;
  }
  std::string month, added;
  if (!read_file(cur, month)) {
    stop("The file " + e.cur_name + " cannot be read. Nothing else was changed.");
    return false;
  }
  month.resize(month.size() / kLedgerEntrySize * kLedgerEntrySize);
  // Only a recorded length that is the month's can be what the history
  // received; any other is not read, whatever number the journal holds.
  if (static_cast<std::int64_t>(month.size()) != e.size) return true;
  if (!read_slice(his, e.base, e.size, added)) {
    stop("The history file " + e.history_name + " cannot be read. Nothing else was changed.");
    return false;
  }
  if (month == added && static_cast<std::int64_t>(added.size()) == e.size) {
    if (!p_.remove_file(cur)) {
      stop("The file " + e.cur_name + ", already added to the history, could not be deleted.");
      return false;
    }
    deleted = true;
  }
  return true;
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
  // Every entry is checked before any history is cut.
  if (j.phase == 'A')
    for (const JournalEntry& e : j.entries)
      if (!fits(e)) return false;
  bool deleted = false, ok = true;
  for (const JournalEntry& e : j.entries)
    if (!(ok = settle(e, j.phase, deleted))) break;
  // The deletes go on the disk before a new journal can take this one's place.
  if (deleted && !p_.sync_directory(data_native_) && ok) {
    stop("The data folder could not be made safe on the disk. Nothing else was changed.");
    ok = false;
  }
  return ok;
}

bool MonthEnd::close_batch(std::vector<Planned>& batch) {
  Journal j;
  for (const Planned& p : batch) j.entries.push_back(p.entry);
  if (!write_journal(j)) {
    for (const Planned& p : batch) keep(p.entry.cur_name, "the data folder could not be written");
    return true;
  }
  for (Planned& p : batch) p.added = append_at(native(p.entry.history_name), p.entry.base, p.month);
  // Every history of the batch on the disk before any of its .CUR files goes.
  if (!p_.sync_file_system(data_native_)) {
    stop("The history files could not be made safe on the disk.");
    return false;
  }
  Journal added;
  added.phase = 'B';
  for (Planned& p : batch) {
    if (p.added) {
      added.entries.push_back(p.entry);
      continue;
    }
    // The month stays in the .CUR file: take it out of the history again.
    if (!cut_back_or_stop(p.entry)) return false;
    keep(p.entry.cur_name, "its history file " + p.entry.history_name + " could not be written");
  }
  if (added.entries.empty()) return true;
  if (!write_journal(added)) {
    stop(std::string("The journal ") + kMonthEndJournal + " could not be written.");
    return false;
  }
  for (const JournalEntry& e : added.entries) {
    if (p_.remove_file(native(e.cur_name))) continue;
    if (!cut_back_or_stop(e)) return false;
    keep(e.cur_name, "could not be deleted");
  }
  // The deletes go on the disk before the next batch's journal replaces this one.
  if (!p_.sync_directory(data_native_)) {
    stop("The data folder could not be made safe on the disk.");
    return false;
  }
  return true;
}

bool MonthEnd::close_files() {
  bool left = true;
  std::vector<std::string> names;
  for (const std::string& name : app_.drives.find(data_dir_, "*.cur")) {
    if (is_current_month_name(name)) names.push_back(name);
    else strays_.push_back(name);
  }
  std::vector<Planned> batch;
  std::set<std::string> histories;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i <= names.size(); ++i) {
    std::string history_name;
    std::int32_t customer = 0;
    if (i < names.size()) {
      customer = customer_from_current_name(names[i]);
      history_name = history_ledger_path(app_, app_.date.current_year2, customer).substr(data_dir_.size());
    }
    // Two month files of one customer (names that differ in case only) go
    // in different batches: each is added after the other.
    bool full = batch.size() >= std::max<std::size_t>(month_end_batch_files, 1) || bytes >= kBatchBytes ||
                histories.count(history_name) > 0;
    if (!batch.empty() && (i == names.size() || full)) {
      if (!close_batch(batch)) return false;
      batch.clear();
      histories.clear();
      bytes = 0;
    }
    if (i == names.size()) break;

    Planned p;
    p.entry.cur_name = names[i];
    p.entry.history_name = history_name;
    char text[48];
    std::snprintf(text, sizeof text, "%s %06ld%s", "Checking File ", static_cast<long>(customer), ".CUR");
    app_.kit.notice(text, 18, left ? 5 : 45, 1, 30, screen::colour(screen::Colour::kWindow));
    left = !left;
    // A read error is not the end of the file: keep the file whole.
    bool read = read_file(native(names[i]), p.month);
    app_.kit.notice_clear();
    if (!read) {
      keep(names[i], "could not be read");
      continue;
    }
    p.month.resize(p.month.size() / kLedgerEntrySize * kLedgerEntrySize);
    p.entry.size = static_cast<std::int64_t>(p.month.size());
    if (!whole_size(native(history_name), p.entry.base)) {
      keep(names[i], "its history file " + history_name + " could not be read");
      continue;
    }
    bytes += p.month.size();
    histories.insert(history_name);
    batch.push_back(std::move(p));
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

bool waits_for_month_end(App& app, const std::string& nothing_done) {
  if (!month_end_unfinished(app)) return false;
  app.tell("The last End of month update did not get to its end, so the history files are not complete. Run it "
           "again first. " + nothing_done,
           40);
  return true;
}

std::string settle_month_end(App& app) {
  if (!month_end_unfinished(app)) return "";
  MonthEnd run(app);
  if (run.recover()) return "";
  return run.stopped();
}

void tell_unfinished_month_end(App& app, const std::string& unsettled) {
  if (!month_end_unfinished(app)) return;
  std::string text = "The last End of month update did not get to its end. Run it again now: Month end programs, "
                     "End of month update.";
  if (!unsettled.empty()) text += " What it left could not be put in order yet: " + unsettled;
  app.tell(text + " Until it is done, the ledgers, the bills and the reports wait.", 40);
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

MenuResult month_end_update(App& app) {
  MonthEnd run(app);
  bool recovered = run.recover();
  bool finished = recovered && run.close_files();
  // A batch stopped part-way is not left with part of a month in a history.
  if (recovered && !finished) run.settle_after_stop();
  // A month that is not wholly in the history is not closed: no year-end,
  // no backup advice, and the menu comes back for another run.
  if (!run.tell_results() || !finished) {
    draw_screen_frame(app);
    return kStayInMenu;
  }
  if (app.date.is_december) {
    // A balance not carried leaves the month-end unfinished: the journal
    // stays, and the run again carries it.
    if (create_next_year_history(app)) run.finish();
    draw_screen_frame(app);
    return kStayInMenu;
  }
  run.finish();
  app.help.show(9, 1);
  char advice[512];
  std::snprintf(advice, sizeof advice, kBackupAdvice, dos::slot_text(app.config.record.data_dir).c_str());
  app.kit.notice(expand_tabs(advice), 4, 10, 7, 55, screen::colour(screen::Colour::kWindow));
  app.kit.read_key();
  app.kit.notice_clear();
  app.kit.clear_screen(screen::colour(screen::Colour::kScreen));
  return app.end_program(dos::kExitAfterMonthEnd);
}

}  // namespace billing
