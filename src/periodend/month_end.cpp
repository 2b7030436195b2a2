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
#include "frame/month_end_gate.h"
#include "frame/screen_frame.h"
#include "ledgers/ledger_file.h"
#include "periodend/handlers.h"
#include "periodend/period_end.h"
#include "stores/ledger_store.h"
#include "stores/month_end_journal.h"

namespace billing {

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

using JournalEntry = MonthEndJournal::Entry;
using Journal = MonthEndJournal::Record;
using Entries = std::vector<LedgerEntry>;

// The same entries, byte for byte.
bool same_start(const Entries& whole, const Entries& start) {
  return start.size() <= whole.size() &&
         (start.empty() || std::memcmp(whole.data(), start.data(), start.size() * sizeof(LedgerEntry)) == 0);
}

std::int64_t bytes_of(const Entries& entries) { return static_cast<std::int64_t>(entries.size() * sizeof(LedgerEntry)); }

class MonthEnd {
 public:
  explicit MonthEnd(App& app)
      : app_(app),
        p_(app.platform),
        data_native_(app.office.data_folder()),
        journal_(app.office.month_end_journal()) {}

  // Settles an earlier run that was stopped; false when this run cannot go on.
  bool recover();
  // Why the run stopped; empty when it did not.
  const std::string& stopped() const { return stopped_; }
  // The whole month is in the history (and in December the year-end done):
  // the journal goes, and with it the mark of a month-end not yet finished.
  void finish() { static_cast<void>(journal_.remove()); }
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
    Entries month;      // the whole entries of the .CUR file
    dos::Status added;  // how appending it to the history went
  };
  bool close_batch(std::vector<Planned>& batch);
  bool settle(const JournalEntry& e, char phase, bool& deleted);
  bool fits(const JournalEntry& e);
  // A ledger of the data folder by the name the folder gives it.
  Ledger ledger(const std::string& name) { return app_.office.ledger_named(name); }
  // The whole entries' bytes of a ledger; a missing one has none.
  dos::Status whole_size(const std::string& name, std::int64_t& size);
  // The month written after the history's whole entries (over a torn tail);
  // not synced here: the batch syncs every history at once.
  dos::Status append(const std::string& history_name, const Entries& month);
  dos::Status cut_back(const std::string& history_name, std::int64_t base) {
    return ledger(history_name).cut_back(base);
  }
  // A month file left whole, with why and the cause the system gave.
  void keep(const std::string& name, const std::string& why, const dos::Status& cause) {
    kept_.push_back(name + " (" + why + (cause.ok() ? "" : ": " + cause.to_string()) + ")");
  }
  void stop(const std::string& why, const dos::Status& cause = {}) { stopped_ = dos::with_cause(why, cause); }
  bool cut_back_or_stop(const JournalEntry& e);

  App& app_;
  dos::Platform& p_;
  std::string data_native_;
  MonthEndJournal journal_;
  std::vector<std::string> strays_, kept_;
  std::string stopped_;
};

dos::Status MonthEnd::whole_size(const std::string& name, std::int64_t& size) {
  dos::Status s = ledger(name).size(size);
  if (s.is_not_found()) return {};
  size = size / kEntry * kEntry;
  return s;
}

// Written at the history's whole length, which the journal recorded just
// before: nothing else writes the history meanwhile.
dos::Status MonthEnd::append(const std::string& history_name, const Entries& month) {
  Ledger history = ledger(history_name);
  dos::Status s = history.append(month);
  dos::Status closed = history.close();
  return s.ok() ? closed : s;
}

bool MonthEnd::cut_back_or_stop(const JournalEntry& e) {
  dos::Status s = cut_back(e.history_name, e.base);
  if (s.ok()) return true;
  stop("The history file " + e.history_name + " could not be put back as it was before " + e.cur_name +
           " was added. Nothing after it was done.",
       s);
  return false;
}

// Whether an "adding" entry may be cut back: a stopped run added at most
// the month (or left an old torn tail), and what would be cut away must be
// the start of this month's entries, as the stopped run wrote them.
bool MonthEnd::fits(const JournalEntry& e) {
  Ledger cur = ledger(e.cur_name);
  if (!cur.exists()) return true;
  // A history that is not there has no length; one whose length cannot be
  // learnt is not one of length 0: what is cut back is measured by it.
  std::int64_t his_size = 0;
  if (dos::Status s = ledger(e.history_name).size(his_size); !s.ok() && !s.is_not_found()) {
    stop("The history file " + e.history_name + " cannot be read. Nothing was changed.", s);
    return false;
  }
  const std::string misfit = std::string("The journal ") + kMonthEndJournal +
                             " in the data folder does not fit the history file " + e.history_name +
                             ", so the last month-end cannot be checked. Nothing was changed.";
  if (his_size - e.base > std::max<std::int64_t>(e.size, kEntry - 1)) {
    stop(misfit);
    return false;
  }
  Entries month, tail;
  std::int64_t his_whole = 0;
  dos::Status read = cur.entries(month);
  if (read.ok()) read = whole_size(e.history_name, his_whole);
  if (!read.ok()) {
    stop("The file " + e.cur_name + " or its history cannot be read. Nothing was changed.", read);
    return false;
  }
  if (his_whole > e.base) {
    if (!ledger(e.history_name).entries_from(e.base / kEntry, (his_whole - e.base) / kEntry, tail).ok() ||
        !same_start(month, tail)) {
      stop(misfit);
      return false;
    }
  }
  return true;
}

// Settles one file the journal names; false when the run cannot go on.
bool MonthEnd::settle(const JournalEntry& e, char phase, bool& deleted) {
  Ledger cur = ledger(e.cur_name);
  // Settled, the journal stays until the run's end: it marks a month-end
  // that has not got there yet.
  if (!cur.exists()) return true;
  if (phase == 'A') {
    // Part of the file may be in the history: take it out; the scan adds it whole.
    if (dos::Status s = cut_back(e.history_name, e.base); !s.ok()) {
      stop("The history file " + e.history_name + " could not be put back as it was before " + e.cur_name +
               " was added. Nothing else was changed.",
           s);
      return false;
    }
    return true;
  }
  Entries month, added;
  if (dos::Status s = cur.entries(month); !s.ok()) {
    stop("The file " + e.cur_name + " cannot be read. Nothing else was changed.", s);
    return false;
  }
  // Only a recorded length that is the month's can be what the history
  // received; any other is not read, whatever number the journal holds.
  if (bytes_of(month) != e.size) return true;
  if (dos::Status s = ledger(e.history_name).entries_from(e.base / kEntry, e.size / kEntry, added); !s.ok()) {
    stop("The history file " + e.history_name + " cannot be read. Nothing else was changed.", s);
    return false;
  }
  if (bytes_of(added) == e.size && same_start(month, added)) {
    if (dos::Status s = cur.remove(); !s.ok()) {
      stop("The file " + e.cur_name + ", already added to the history, could not be deleted.", s);
      return false;
    }
    deleted = true;
  }
  return true;
}

bool MonthEnd::recover() {
  journal_.drop_unfinished_write();
  if (!journal_.exists()) return true;
  Journal j;
  if (dos::Status s = journal_.read(j); !s.ok()) {
    stop(std::string("The journal ") + kMonthEndJournal + " in the data folder cannot be read (" + s.to_string() +
         "), so the last month-end cannot be checked. Nothing was changed.");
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
  if (dos::Status s = deleted ? p_.sync_directory(data_native_) : dos::Status(); !s.ok() && ok) {
    stop("The data folder could not be made safe on the disk. Nothing else was changed.", s);
    ok = false;
  }
  return ok;
}

bool MonthEnd::close_batch(std::vector<Planned>& batch) {
  Journal j;
  for (const Planned& p : batch) j.entries.push_back(p.entry);
  if (dos::Status s = journal_.write(j); !s.ok()) {
    for (const Planned& p : batch) keep(p.entry.cur_name, "the data folder could not be written", s);
    return true;
  }
  for (Planned& p : batch) p.added = append(p.entry.history_name, p.month);
  // Every history of the batch on the disk before any of its .CUR files goes.
  if (dos::Status s = p_.sync_file_system(data_native_); !s.ok()) {
    stop("The history files could not be made safe on the disk.", s);
    return false;
  }
  Journal added;
  added.phase = 'B';
  for (Planned& p : batch) {
    if (p.added.ok()) {
      added.entries.push_back(p.entry);
      continue;
    }
    // The month stays in the .CUR file: take it out of the history again.
    if (!cut_back_or_stop(p.entry)) return false;
    keep(p.entry.cur_name, "its history file " + p.entry.history_name + " could not be written", p.added);
  }
  if (added.entries.empty()) return true;
  if (dos::Status s = journal_.write(added); !s.ok()) {
    stop(std::string("The journal ") + kMonthEndJournal + " could not be written.", s);
    return false;
  }
  for (const JournalEntry& e : added.entries) {
    dos::Status s = ledger(e.cur_name).remove();
    if (s.ok()) continue;
    if (!cut_back_or_stop(e)) return false;
    keep(e.cur_name, "could not be deleted", s);
  }
  // The deletes go on the disk before the next batch's journal replaces this one.
  if (dos::Status s = p_.sync_directory(data_native_); !s.ok()) {
    stop("The data folder could not be made safe on the disk.", s);
    return false;
  }
  return true;
}

bool MonthEnd::close_files() {
  bool left = true;
  // A data folder that cannot be listed is not one without month files.
  DataListing listing;
  if (dos::Status s = app_.office.list_current_months(listing); !s.ok()) {
    stop("The month files in the data folder could not be found. Nothing was changed.", s);
    return false;
  }
  strays_.insert(strays_.end(), listing.strays.begin(), listing.strays.end());
  std::vector<std::string> names;
  for (const LedgerFile& f : listing.ledgers) names.push_back(f.name);
  std::vector<Planned> batch;
  std::set<std::string> histories;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i <= names.size(); ++i) {
    std::string history_name;
    std::int32_t customer = 0;
    if (i < names.size()) {
      customer = listing.ledgers[i].customer;
      history_name = OfficePaths::history_name(app_.date.current_year2, customer);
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
    std::snprintf(text, sizeof text, "%s %s", "Checking File ", OfficePaths::current_name(customer).c_str());
    app_.kit.notice(text, 18, left ? 5 : 45, 1, 30, screen::colour(screen::Colour::kWindow));
    left = !left;
    // A read error is not the end of the file: keep the file whole.
    dos::Status read = ledger(names[i]).entries(p.month);
    app_.kit.notice_clear();
    if (!read.ok()) {
      keep(names[i], "could not be read", read);
      continue;
    }
    p.entry.size = bytes_of(p.month);
    if (dos::Status s = whole_size(history_name, p.entry.base); !s.ok()) {
      keep(names[i], "its history file " + history_name + " could not be read", s);
      continue;
    }
    bytes += static_cast<std::size_t>(p.entry.size);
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
