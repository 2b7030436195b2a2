// The fault sweep: one operation run again and again over the same folder,
// stopped at its first, second, third ... operation on the platform, until
// a run passes its last one. A stop is a crash (nothing of the program runs
// after it, as when the process is killed; a write in progress is torn), a
// failed operation (a bad sector, an I/O error) or a disk that fills up and
// stays full. After each stop:
// - every data file holds its state from before the run or its state after
//   a run without faults, never a mix;
// - a batch run again by a fresh program gives the files of a run without
//   faults;
// - input the user gave that was not saved was told in a notice, and a
//   notice that says so is never shown over input that was saved.
// A run without faults leaves nothing unsynced that a power cut could take.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/app.h"
#include "frame/config.h"
#include "support/fault_platform.h"
#include "support/fixture.h"

namespace reliability {

using testing_support::FaultPlatform;
using Files = std::map<std::string, std::string>;  // path under the start folder, bytes

// How the sweep looks at a file, by its name.
enum class Kind {
  kIgnored,  // the help file, printer captures, files ending .new beside one being replaced
  kWork,     // a run's scratch file, rewritten before it is read
  kJournal,  // the month-end journal: settled by the next run
  kCounter,  // INVOCNUM.DAT: may run ahead (a block of numbers drawn), never back
  kRecords,  // CUSTOMER.DAT and the ledgers: their whole records (a torn tail is no record)
  kRaw,      // everything else: its bytes
};
Kind kind_of(const std::string& path);

// An office at a date whose billing program stands on a fault platform.
struct Rig {
  Rig(int year, int month, int day, const billing::ConfigRecord& config, bool start);

  testing_support::Office office;
  FaultPlatform faults{office.platform};
  std::unique_ptr<billing::App> app;
  bool start;

  // A fresh program over the same folder, as when the user starts it again
  // (started up to its menu unless the scenario runs without that).
  billing::App& restart();
  std::string data(const std::string& name) const { return office.data(name); }
  std::string file(const std::string& name) const { return office.file(name); }
  void put(const std::string& name, const std::string& bytes) const;  // under $DATA
  Files files() const;  // every file under the start folder
  // What the printer received in this folder, run by run, in order.
  std::vector<std::string> printed() const;
  // Whether any screen the user was asked a key on showed the text (words
  // wrapped over a window's lines count; box lines and runs of blanks are one blank).
  bool seen(const std::string& text) const;
  void escapes(int n);
};

struct Scenario {
  std::string name;
  int year = 1995, month = 12, day = 14;
  billing::ConfigRecord config = testing_support::sample_config();
  bool start = true;  // start-up before the operation (the installer has none)
  std::function<void(Rig&)> fill;                  // the folder before the run
  std::function<void(Rig&)> keys;                  // the user's keys for one run
  std::function<void(billing::App&)> run;          // the operation
  bool batch = false;   // run again after a stop, it must finish the work
  bool report = false;  // prints; writes only work files and the index
  // On screen once the user has given the input the run is to save; empty
  // when the operation saves no input of the user's.
  std::string asked;
  // Texts of the notices that say the work was not (all) done.
  std::vector<std::string> told;
  // More checks of a batch stopped at `k` and run again.
  std::function<void(Rig&, const Files& before, const Files& stopped, int k)> after_rerun;
};

// Runs the whole sweep; failures are reported through gtest. The number
// of stop points seen in crash mode (so a caller can tell the run is long
// enough to mean something).
int sweep(const Scenario& s);

// Parts of the checks, for tests of their own.
std::optional<std::string> state_of(const Files& files, const std::string& path);
// Every data file of `now` holds its state of `before` or of `after`; a
// history a stopped month-end is adding to may also hold its old entries
// and the start of the month, unless `settled`.
void expect_old_or_new(const Files& before, const Files& after, const Files& now, const std::string& where,
                       bool settled = false);
// What a power cut right after the run would lose of the data files.
std::vector<std::string> durability_gaps(const Rig& r);

}  // namespace reliability
