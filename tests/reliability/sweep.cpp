/*
 * Runs a scenario once without faults to learn its starting files, its end files and its print,
 * then repeats it with a fault at step 1, 2, 3 and on in each mode and compares the outcome with
 * that first run. Each repetition gets a fresh Rig whose folder is filled before the fault is
 * armed, and the folder is read before a restarted program can settle what the stop left. The
 * comparisons go through kind_of and state_of, which decide how strictly a file is held to its old
 * or new bytes. Runs on one Rig share its keys, its screen snapshots and its fault platform, so
 * run_once clears the first two and restart disarms the third.
 */
#include "sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "dos/drives.h"
#include "reports/bill_run.h"
#include "screen/keys.h"
#include "screen/memory_terminal.h"
#include "session/session.h"

namespace reliability {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
  // toupper is undefined for a negative char, hence the cast through unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool ends_with(const std::string& s, const std::string& tail) {
  // The length test comes first: with a tail longer than s the subtraction would wrap and compare
  // would throw.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Bytes per record, 512 for the customer file and 62 for a ledger; state_of cuts a torn tail with
// it, so it must follow the record layouts.
std::size_t record_size(const std::string& path) { return ends_with(upper(path), "CUSTOMER.DAT") ? 512 : 62; }

// The counter's number, -1 when the file is not one the bills wrote.
long counter_value(const std::optional<std::string>& bytes) {
  if (!bytes) return 10000;  // no counter: the next bill is 10001
  const std::string& b = *bytes;
  // A good counter is a blank, nine digits and two NULs. Anything else gives -1, which falls below
  // any real count and so fails the "went back" check.
  if (b.size() != 12 || b[0] != ' ' || b[10] != '\0' || b[11] != '\0') return -1;
  for (int i = 1; i < 10; ++i)
    if (!std::isdigit(static_cast<unsigned char>(b[i]))) return -1;
  // strtol skips the blank and stops at the first NUL, so " 000010002" gives 10002.
  return std::strtol(b.c_str(), nullptr, 10);
}

// Makes screen text and a sought text comparable: blanks, line ends, NULs and bytes from 0xB0 up
// become one blank, and none is kept at the start. Both sides must pass through here, or a text
// wrapped inside a box would not be found.
std::string collapsed(const std::string& text) {
  std::string out;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '\n' || c >= 0xB0 || c == 0) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

// Walking the names of all the trees, not just one, is what brings a created or a removed file
// into the comparison.
std::set<std::string> union_of(const std::vector<const Files*>& all) {
  std::set<std::string> names;
  for (const Files* f : all)
    for (const auto& [name, bytes] : *f) names.insert(name);
  return names;
}

bool is_data(Kind k) { return k == Kind::kRecords || k == Kind::kRaw || k == Kind::kCounter; }

// False when either side is missing. An empty head fits any text that is there, so a ledger that
// did not exist before, which state_of reads as empty, passes as a start.
bool starts_with(const std::optional<std::string>& s, const std::optional<std::string>& head) {
  return s && head && s->compare(0, head->size(), *head) == 0;
}

// The history files a month-end journal names while it is adding months:
// until the next start settles them, each may hold part of its month.
std::set<std::string> being_added(const Files& now) {
  std::set<std::string> out;
  for (const auto& [path, bytes] : now) {
    // Only a journal whose first line is "A" excuses a partly filled history.
    if (upper(fs::path(path).filename().string()) != "MONTHEND.JNL" || bytes.rfind("A\n", 0) != 0) continue;
    std::vector<std::string> lines;
    // A line counts only once its newline is there, so a torn last line names no file.
    for (std::size_t at = 0, nl; (nl = bytes.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(bytes.substr(at, nl - at));
    for (std::size_t i = 2; i < lines.size(); i += 4) out.insert((fs::path(path).parent_path() / lines[i]).string());
  }
  return out;
}

}  // namespace

void expect_old_or_new(const Files& before, const Files& after, const Files& now, const std::string& where,
                       bool settled) {
  // Once settled, the set is empty and a partly added month is an error like any other mix.
  const std::set<std::string> adding = settled ? std::set<std::string>() : being_added(now);
  for (const std::string& path : union_of({&before, &after, &now})) {
    Kind k = kind_of(path);
    if (k == Kind::kCounter) {
      long v = counter_value(state_of(now, path));
      EXPECT_GE(v, counter_value(state_of(before, path))) << where << ": " << path << " went back";
      // Ahead of the clean run's by at most the unused numbers of one block.
      EXPECT_LE(v, counter_value(state_of(after, path)) + billing::InvoiceNumbers::kBlock) << where << ": " << path;
    } else if (is_data(k)) {
      auto s = state_of(now, path);
      // The old state must begin the present one, and the present one must begin the new one. With
      // two entries before and five after, the first two, three, four or five of those five pass;
      // a changed or foreign entry does not.
      if (adding.count(path) && starts_with(s, state_of(before, path)) && starts_with(state_of(after, path), s))
        continue;
      EXPECT_TRUE(s == state_of(before, path) || s == state_of(after, path))
          << where << ": " << path << " is neither its old nor its new self";
    }
  }
}

namespace {

// Nothing but the index and the work files may change in a report.
void expect_unchanged_but_index(const Files& before, const Files& now, const std::string& where) {
  for (const std::string& path : union_of({&before, &now})) {
    std::string name = upper(fs::path(path).filename().string());
    // The two index files would count as kRaw, hence as data, so they have to be passed over by
    // name.
    if (name == "CUSTINDX.DAT" || name == "INDXSRTD" || !is_data(kind_of(path))) continue;
    EXPECT_EQ(state_of(now, path), state_of(before, path)) << where << ": a report changed " << path;
  }
}

// The files but the index's.
Files without_index(Files files) {
  // Works on the parameter's own copy, so the caller's files stay whole. Start-up may rebuild an
  // index into bytes that are neither old nor new; the sweep checks it with index_matches instead.
  std::erase_if(files, [](const auto& f) {
    std::string name = upper(fs::path(f.first).filename().string());
    return name == "CUSTINDX.DAT" || name == "INDXSRTD";
  });
  return files;
}

bool differs(const Files& a, const Files& b, const std::string& path) { return state_of(a, path) != state_of(b, path); }

// One way of stopping a run: `kinds` picks the operations that count as steps, and `sticky` keeps
// the fault on after it first strikes.
struct Mode {
  const char* name;
  FaultPlatform::Mode mode;
  unsigned kinds;
  bool sticky;
  bool power_cut;  // after the crash, what was not synced is lost
};

// The crash modes count only changes and syncs, since a crash at a read leaves the disk as the
// next change would find it. Plain failure counts every kind of operation, because a failed read
// must be handled too.
const Mode kModes[] = {
    {"crash", FaultPlatform::Mode::kCrash, FaultPlatform::kChanges | FaultPlatform::kSync, false, false},
    {"power cut", FaultPlatform::Mode::kCrash, FaultPlatform::kChanges | FaultPlatform::kSync, false, true},
    {"failure", FaultPlatform::Mode::kFail, ~0u, false, false},
    {"full disk", FaultPlatform::Mode::kFail, FaultPlatform::kChanges | FaultPlatform::kSync, true, false},
};

// One run of the operation on the rig; false when it threw what no stop explains.
bool run_once(const Scenario& s, Rig& r, const std::string& where) {
  // Keys a stopped run left unread are not typed into the next one.
  while (r.office.terminal.keys_left() > 0) r.office.terminal.read_key();
  // seen() searches these snapshots, so a notice left from the stopped run would otherwise be
  // taken for one of the rerun.
  r.office.terminal.snapshots.clear();
  r.office.terminal.keep_snapshots = true;
  s.keys(r);
  // A stop may leave a notice that takes a key, and Esc leaves every question safely.
  r.escapes(6);
  // A Crash is the expected end of a stopped run and still returns true; the caller asks
  // faults.fired() whether a stop took place.
  try {
    s.run(*r.app);
  } catch (const testing_support::Crash&) {
  } catch (const screen::KeyScriptEnded&) {
    std::string screen;
    for (int row = 0; row < screen::kRows; ++row) screen += r.office.terminal.row(row) + "\n";
    ADD_FAILURE() << where << ": the run asked for more keys than the user gave; the screen:\n" << screen;
    return false;
  }
  return true;
}

}  // namespace

// The order of the tests matters: a file being replaced, such as CUSTOMER.DAT.NEW, must be ignored
// before the record names are tried. A name that fits nothing falls to kRaw, the strict comparison
// of all its bytes.
Kind kind_of(const std::string& path) {
  std::string p = upper(path);
  if (p.rfind("LPT", 0) == 0) return Kind::kIgnored;
  std::string name = upper(fs::path(path).filename().string());
  if (name == "MAIN.HLP" || ends_with(name, ".NEW")) return Kind::kIgnored;
  for (const char* work : {"TEMP.DAT", "INSORT.DAT", "OUTSORT.DAT", "SORTOUT.DAT", "YESINDX.DAT", "NOINDX.DAT"})
    if (name == work) return Kind::kWork;
  if (name == "MONTHEND.JNL") return Kind::kJournal;
  if (name == "INVOCNUM.DAT") return Kind::kCounter;
  if (name == "CUSTOMER.DAT" || ends_with(name, ".CUR") || ends_with(name, ".HIS")) return Kind::kRecords;
  return Kind::kRaw;
}

// What a reader would make of the file, not its raw bytes. Apart from the record files, a missing
// file (nullopt) differs from an empty one.
std::optional<std::string> state_of(const Files& files, const std::string& path) {
  auto it = files.find(path);
  if (kind_of(path) == Kind::kRecords) {
    // A missing record file and an empty one read alike everywhere.
    if (it == files.end()) return std::string();
    std::size_t n = record_size(path);
    // Integer division drops a torn tail: a ledger of 130 bytes holds 130 / 62 = 2 records, so 124
    // bytes are kept.
    return it->second.substr(0, it->second.size() / n * n);
  }
  if (it == files.end()) return std::nullopt;
  return it->second;
}

Rig::Rig(int year, int month, int day, const billing::ConfigRecord& config, bool start_up)
    : office(config), start(start_up) {
  office.platform.set_date(year, month, day);
  // The help file is read key by key; its reads are no step of a run.
  faults.exempt = [](const std::string& path) {
    return path.size() >= 8 && dos::equal_ignoring_case(path.substr(path.size() - 8), "MAIN.HLP");
  };
  // Comes last, because start-up already runs on the fault platform and needs the date and the
  // exemption in place.
  restart();
}

billing::App& Rig::restart() {
  // Disarmed first, so that a fault still armed cannot strike start-up.
  faults.disarm();
  app = std::make_unique<billing::App>(faults, office.kit, office.folder.path());
  // -1 means the menu was reached. After a stop the sweep catches this exception and reports it as
  // a failure of that step.
  if (start && billing::start_billing(*app) != -1) throw std::runtime_error("start-up did not reach the menu");
  return *app;
}

void Rig::put(const std::string& name, const std::string& bytes) const { testing_support::write_file(data(name), bytes); }

Files Rig::files() const {
  Files out;
  const fs::path top(office.folder.path());
  for (const auto& e : fs::recursive_directory_iterator(top))
    if (e.is_regular_file()) out[fs::relative(e.path(), top).string()] = testing_support::read_file(e.path().string());
  return out;
}

std::vector<std::string> Rig::printed() const {
  std::vector<std::string> names, out;
  std::error_code ec;
  // With the error code, a folder that is not there gives an empty loop instead of an exception:
  // nothing was printed.
  for (const auto& e : fs::directory_iterator(file("LPT1"), ec))
    if (e.is_regular_file() && testing_support::is_capture_file(e.path().string())) names.push_back(e.path().string());
  // A folder is listed in no set order, so the names are sorted to put the captures in sequence.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) out.push_back(testing_support::read_file(n));
  return out;
}

bool Rig::seen(const std::string& text) const {
  std::string wanted = collapsed(text);
  for (const screen::Cells& cells : office.terminal.snapshots) {
    std::string all;
    for (const auto& row : cells) {
      for (const screen::Cell& c : row) all.push_back(static_cast<char>(c.ch));
      // The blank keeps the last word of one row apart from the first word of the next;
      // collapsed() then merges any extra ones.
      all.push_back(' ');
    }
    if (collapsed(all).find(wanted) != std::string::npos) return true;
  }
  return false;
}

void Rig::escapes(int n) {
  for (int i = 0; i < n; ++i) office.terminal.key(screen::kEsc);
}

std::vector<std::string> durability_gaps(const Rig& r) {
  std::vector<std::string> gaps;
  // The closing slash keeps out a neighbour whose name merely starts the same, as "office2" does
  // beside "office".
  const std::string top = FaultPlatform::normal(r.office.folder.path()) + "/";
  const Files now = r.files();
  auto relative = [&](const std::string& native) -> std::optional<std::string> {
    if (native.compare(0, top.size(), top) != 0) return std::nullopt;
    return native.substr(top.size());
  };
  // Contents and names are tracked apart: a file's bytes may be on the disk while its creation,
  // renaming or removal is not.
  for (const std::string& native : r.faults.unsynced().contents) {
    auto rel = relative(native);
    if (!rel || fs::is_directory(native)) continue;
    Kind k = kind_of(*rel);
    if (is_data(k) || k == Kind::kJournal) gaps.push_back("the content of " + *rel);
  }
  for (const std::string& native : r.faults.unsynced().names) {
    auto rel = relative(native);
    if (!rel || fs::is_directory(native)) continue;
    Kind k = kind_of(*rel);
    if (!is_data(k) && k != Kind::kJournal) continue;
    bool there = now.count(*rel) > 0;
    // An empty ledger lost is no ledger: every reader takes the two alike.
    if (there && k == Kind::kRecords && state_of(now, *rel) == std::string()) continue;
    gaps.push_back((there ? "the name of " : "the removal of ") + *rel);
  }
  return gaps;
}

// Each mode ends at the first k whose fault does not strike. An operation with 7 counted steps is
// stopped at k = 1 to 7, and passes untouched at k = 8.
int sweep(const Scenario& s) {
  auto rig = [&] {
    auto r = std::make_unique<Rig>(s.year, s.month, s.day, s.config, s.start);
    if (s.fill) s.fill(*r);
    // The office as it was filled is on the disk.
    r->faults.forget_unsynced();
    return r;
  };

  // The run without faults: the new state, what it printed, and nothing left unsynced.
  Files before, after;
  std::vector<std::string> clean_print;
  {
    auto r = rig();
    before = r->files();
    r->faults.forget_unsynced();
    if (!run_once(s, *r, s.name + " without faults")) return 0;
    after = r->files();
    clean_print = r->printed();
    std::vector<std::string> gaps = durability_gaps(*r);
    EXPECT_TRUE(gaps.empty()) << s.name << ": a power cut after the run would lose " << ::testing::PrintToString(gaps);
    for (const std::string& t : s.told) EXPECT_FALSE(r->seen(t)) << s.name << ": told \"" << t << "\" without a fault";
    if (s.report) {
      expect_unchanged_but_index(before, after, s.name + " without faults");
      EXPECT_FALSE(clean_print.empty()) << s.name << ": nothing printed";
    } else {
      // A scenario that changes no data would pass the old-or-new checks without proving anything,
      // so that is itself a failure.
      bool changed = false;
      for (const std::string& path : union_of({&before, &after})) changed |= is_data(kind_of(path)) && differs(before, after, path);
      EXPECT_TRUE(changed) << s.name << ": the run without faults changed nothing";
    }
  }
  // The files this operation is meant to change; the all_saved and none_saved tests below look at
  // these alone.
  std::set<std::string> changed;
  for (const std::string& path : union_of({&before, &after}))
    if (is_data(kind_of(path)) && differs(before, after, path)) changed.insert(path);

  int crash_points = 0;
  for (const Mode& m : kModes) {
    for (int k = 1;; ++k) {
      const std::string where = s.name + ", " + m.name + " at step " + std::to_string(k);
      auto r = rig();
      r->faults.arm(m.mode, k, m.kinds, m.sticky);
      if (!run_once(s, *r, where)) break;
      if (!r->faults.fired()) {
        if (std::getenv("SWEEP_VERBOSE")) std::printf("%s: %s: %d steps\n", s.name.c_str(), m.name, k - 1);
        break;
      }
      // Only the plain crash mode is counted, so the same stop points are not counted again for
      // the power cut.
      if (m.mode == FaultPlatform::Mode::kCrash && !m.power_cut) ++crash_points;
      // Must come before the files are read, so that `stopped` is what the disk kept.
      if (m.power_cut) r->faults.power_cut();
      const Files stopped = r->files();
      const std::vector<std::string> printed = r->printed();
      const std::size_t printed_before_rerun = printed.size();
      expect_old_or_new(before, after, stopped, where);

      bool told = false;
      for (const std::string& t : s.told) told |= r->seen(t);
      // With two changed files, one new and one still old, both flags end false. For asked input
      // that fails whether or not a notice was shown, so a half-saved input cannot pass.
      bool all_saved = true, none_saved = true;
      for (const std::string& path : changed) {
        // A counter ahead of the clean run's has only skipped numbers: nothing to tell.
        if (kind_of(path) == Kind::kCounter)
          all_saved &= counter_value(state_of(stopped, path)) >= counter_value(state_of(after, path));
        else
          all_saved &= !differs(stopped, after, path);
        none_saved &= !differs(stopped, before, path);
      }
      // A crashed program can show no notice, so telling is judged only in the failure modes.
      if (m.mode != FaultPlatform::Mode::kCrash) {
        // If the question was never reached, the user had given nothing that could be lost.
        if (!s.asked.empty() && r->seen(s.asked)) {
          EXPECT_TRUE(all_saved || told) << where << ": the input was not saved and nothing said so";
          EXPECT_TRUE(!told || none_saved) << where << ": a notice said it was not saved, but it was";
        }
        if (s.batch) {
          EXPECT_TRUE(all_saved || told) << where << ": the run stopped short and nothing said so";
        }
        if (s.report) {
          // The captures are joined, so only the printed text counts here, not how it was divided
          // among them.
          std::string all;
          for (const std::string& p : printed) all += p;
          std::string clean;
          for (const std::string& p : clean_print) clean += p;
          EXPECT_TRUE(all == clean || told) << where << ": the print is not the whole report and nothing said so";
        }
      }
      if (s.report) expect_unchanged_but_index(before, stopped, where);
      for (const std::string& p : printed)
        EXPECT_EQ(p.find("Stale"), std::string::npos) << where << ": a work file of an earlier run was printed";

      // Started again over the same folder: start-up copes with whatever the stop left.
      try {
        r->restart();
      } catch (const std::exception& e) {
        ADD_FAILURE() << where << ": " << e.what();
        continue;
      }
      // Start-up has put back what a stopped month-end left part-way, and
      // made anew an index that does not match the customer file.
      expect_old_or_new(without_index(before), without_index(after), without_index(r->files()),
                        where + ", started again", true);
      for (auto which : {billing::Office::Index::kByNumber, billing::Office::Index::kSorted}) {
        dos::Result<bool> fits = r->app->office.index_matches(which);
        // No index at all is accepted; one that is there must be readable and match.
        EXPECT_TRUE(fits.status().is_not_found() || (fits.ok() && *fits))
            << where << ", started again: " << r->app->office.index_file(which) << " does not match the customer file";
      }
      // Other operations end here: they are not run again, and after_rerun is not called for them.
      if (!s.batch && !s.report) continue;
      if (!run_once(s, *r, where + ", run again")) continue;
      const Files rerun = r->files();
      if (s.batch) {
        for (const std::string& path : union_of({&after, &rerun})) {
          Kind kind = kind_of(path);
          if (kind == Kind::kCounter) {
            // Numbers drawn before the stop stay used, and the rerun draws its own on top. From
            // 10000, with a clean run ending at 10005 and a stop at 10020, 20 were drawn and the
            // rerun must end at 10025.
            long drawn = counter_value(state_of(stopped, path)) - counter_value(state_of(before, path));
            EXPECT_EQ(counter_value(state_of(rerun, path)), counter_value(state_of(after, path)) + drawn)
                << where << ": " << path << " after the rerun";
          } else if (is_data(kind) || kind == Kind::kJournal) {
            EXPECT_EQ(state_of(rerun, path), state_of(after, path)) << where << ": " << path << " after the rerun";
          }
        }
      }
      if (s.report) {
        std::vector<std::string> again = r->printed();
        // Drops the captures from before the rerun. If the stop left one and the rerun adds two,
        // the last two are compared with the clean print, capture by capture.
        again.erase(again.begin(), again.begin() + static_cast<long>(std::min(printed_before_rerun, again.size())));
        EXPECT_EQ(again, clean_print) << where << ": the report run again";
      }
      if (s.after_rerun) s.after_rerun(*r, before, stopped, k);
    }
  }
  return crash_points;
}

}  // namespace reliability
