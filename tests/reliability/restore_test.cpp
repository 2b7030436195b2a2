// tallowby restore --force stopped at every step: killed (a crash at each
// change and sync), the power gone right after that, or each step failing
// once. Every time, once the next start has met what the stop left (a
// command of the tool, or the billing program), the office is the one
// before or the one restored, billing.ini, the data folder and INDXSRTD
// together, and nothing staged is left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "datatools/tool.h"
#include "dos/exit_codes.h"
#include "records.h"
#include "session/session.h"
#include "stores/restore_journal.h"
#include "support/fault_platform.h"
#include "support/fixture.h"
#include "stores/office.h"
#include "tools/command.h"

namespace {

namespace fs = std::filesystem;
using reliability::customer;
using testing_support::Crash;
using testing_support::FaultPlatform;
using testing_support::read_file;
using testing_support::write_file;
using Tree = std::map<std::string, std::string>;

// Every name below a folder (a folder's ends in "/"), with a file's bytes.
Tree tree_of(const std::string& root) {
  Tree t;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (e.is_directory()) t[rel + "/"] = "";
    else t[rel] = read_file(e.path().string());
  }
  return t;
}

// The first name where two trees differ, for the message.
std::string first_difference(const Tree& a, const Tree& b) {
  for (const auto& [name, bytes] : a) {
    auto it = b.find(name);
    if (it == b.end()) return name + " is gone";
    if (it->second != bytes) return name + " differs";
  }
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) return name + " is new";
  return "";
}

int run_tool(dos::Platform& p, const std::string& program, const std::vector<std::string>& line) {
  std::ostringstream out, err;
  datatools::ToolContext c{p, program, out, err, false};
  return tools::run_tool(line, c);
}

billing::ConfigRecord config_of(const std::string& business) {
  billing::ConfigRecord r = testing_support::sample_config();
  dos::set_slot(r.business_name, business);
  return r;
}

// A program folder with an office in it: billing.ini, the help file,
// INDXSRTD and a data folder.
void write_office(const std::string& program, const std::string& business, int customers) {
  write_file(program + "/billing.ini", testing_support::config_bytes(config_of(business)));
  write_file(program + "/MAIN.HLP", read_file(testing_support::shipped_help_path()));
  std::string records;
  for (int n = 0; n < customers; ++n) records += customer(business + " customer " + std::to_string(n), "Y", 2500);
  write_file(program + "/$DATA/CUSTOMER.DAT", records);
  std::string counter = " 0000" + std::to_string(10000 + customers);
  counter.resize(12, '\0');
  write_file(program + "/$DATA/INVOCNUM.DAT", counter);
  write_file(program + "/$DATA/000001.CUR", reliability::entry_bytes("11/02/95", business, 2500, 0, 2500));
  write_file(program + "/$DATA/95000001.HIS", reliability::entry_bytes("10/02/95", "Lawn Care", 2500, 0, 2500));
  // The index, as Index build leaves it.
  testing_support::TestPlatform p;
  billing::Office office(p, program);
  ASSERT_TRUE(office.open().ok());
  billing::CustomerFile file = office.customer_file();
  ASSERT_TRUE(file.open_for_reading().ok());
  ASSERT_TRUE(office.rebuild_index(file).ok());
}

struct RestoreSweep : ::testing::Test {
  testing_support::TempFolder root;
  std::string program = root / "office", before_folder = root / "before", archive;
  // A folder that is not there yet, restored into.
  std::string new_folder = root / "new";
  testing_support::TestPlatform platform;
  Tree before, after, after_new;

  void SetUp() override {
    write_office(root / "other", "Other Lawn Care", 3);
    fs::create_directories(root / "backups");
    ASSERT_EQ(run_tool(platform, root / "other", {"backup", root / "backups"}), 0);
    archive = fs::directory_iterator(root / "backups")->path().string();
    write_office(before_folder, "Old Lawn Care", 2);
    before = tree_of(before_folder);
    fresh();
    ASSERT_EQ(run_tool(platform, program, {"restore", archive, "--force"}), 0);
    after = tree_of(program);
    ASSERT_NE(after, before);
    ASSERT_EQ(read_file(program + "/billing.ini"), read_file(root / "other/billing.ini"));
    ASSERT_EQ(run_tool(platform, program, {"restore", archive, "--into", new_folder}), 0);
    after_new = tree_of(new_folder);
  }

  void fresh() {
    fs::remove_all(program);
    fs::copy(before_folder, program, fs::copy_options::recursive);
  }

  // The next start over the folder, as the user makes it.
  void start_again(bool billing_program) {
    if (!billing_program) {
      EXPECT_NE(run_tool(platform, program, {"check"}), 2) << "check reads the office";
      return;
    }
    screen::MemoryTerminal terminal;
    screen::Kit kit(terminal);
    terminal.keys({'x', 'x'});  // a notice that the restore was finished, as it may be
    billing::App app(platform, kit, program);
    EXPECT_EQ(billing::start_billing(app), -1) << "the billing program reaches its menu";
  }

  // Restore stopped at each step in turn, over the office or into a new
  // folder; the number of steps.
  int sweep(FaultPlatform::Mode mode, bool power_cut, bool into_new = false) {
    const std::string what = std::string(power_cut ? "power cut" : mode == FaultPlatform::Mode::kCrash ? "crash" : "failure") +
                             (into_new ? " into a new folder" : "");
    const char* name = what.c_str();
    const std::string target = into_new ? new_folder : program;
    // Before: the office, or no folder (an empty one left is none either).
    const Tree old = into_new ? Tree{} : before, restored = into_new ? after_new : after;
    const std::vector<std::string> line = into_new ? std::vector<std::string>{"restore", archive, "--into", new_folder}
                                                   : std::vector<std::string>{"restore", archive, "--force"};
    for (int n = 1;; ++n) {
      fresh();
      fs::remove_all(new_folder);
      FaultPlatform faults(platform);
      faults.arm(mode, n, FaultPlatform::kChanges | FaultPlatform::kSync);
      int status = -1;
      try {
        status = run_tool(faults, program, line);
      } catch (const Crash&) {
      }
      if (!faults.fired()) {
        EXPECT_EQ(status, 0) << name;
        EXPECT_TRUE(tree_of(target) == restored) << name << ": " << first_difference(restored, tree_of(target));
        return n - 1;
      }
      if (power_cut) faults.power_cut();
      const bool journal_left = fs::exists(target + "/" + billing::kRestoreJournal);
      if (into_new && fs::exists(new_folder))
        static_cast<void>(run_tool(platform, new_folder, {"check"}));  // there may be no office to check
      else if (!into_new)
        start_again(n % 2 == 0);
      const Tree now = fs::exists(target) ? tree_of(target) : Tree{};
      EXPECT_TRUE(now == old || now == restored)
          << name << " at step " << n << ": " << first_difference(old, now) << " / " << first_difference(restored, now);
      // A failure is told as it is: done, or nothing done unless the
      // journal was left for the next start to finish.
      if (status == 0) {
        EXPECT_TRUE(now == restored) << name << " at step " << n << ": " << first_difference(restored, now);
      }
      if (status == 1 && !journal_left) {
        EXPECT_TRUE(now == old) << name << " at step " << n << ": " << first_difference(old, now);
      }
    }
  }
};

TEST_F(RestoreSweep, TheOfficeIsTheOldOneOrTheNewOneAtEveryStop) {
  const int crash = sweep(FaultPlatform::Mode::kCrash, false);
  const int power = sweep(FaultPlatform::Mode::kCrash, true);
  const int failure = sweep(FaultPlatform::Mode::kFail, false);
  const int crash_new = sweep(FaultPlatform::Mode::kCrash, false, true);
  const int power_new = sweep(FaultPlatform::Mode::kCrash, true, true);
  const int failure_new = sweep(FaultPlatform::Mode::kFail, false, true);
  if (std::getenv("SWEEP_VERBOSE"))
    std::printf("restore --force: crash %d, power cut %d, failure %d; into a new folder: %d, %d, %d\n", crash, power,
                failure, crash_new, power_new, failure_new);
  EXPECT_GT(crash, 20);
  EXPECT_EQ(power, crash);
  EXPECT_EQ(failure, crash);
  EXPECT_GT(crash_new, 20);
}

// While a restore is at work on the office, the billing program keeps off.
TEST_F(RestoreSweep, NoBillingProgramStartsOnAnOfficeBeingRestored) {
  fresh();
  billing::RestoreJournal at_work(platform, program);
  ASSERT_TRUE(at_work.hold(0).ok());
  screen::MemoryTerminal terminal;
  screen::Kit kit(terminal);
  terminal.keep_snapshots = true;
  terminal.keys({'x'});
  billing::App app(platform, kit, program);
  EXPECT_EQ(billing::start_billing(app), dos::kExitDataInUse);
  std::string shown;
  for (const screen::Cells& cells : terminal.snapshots)
    for (const auto& row : cells)
      for (const screen::Cell& c : row) shown.push_back(static_cast<char>(c.ch));
  EXPECT_NE(shown.find("A restore is at work"), std::string::npos);
  EXPECT_EQ(tree_of(program).size(), before.size() + 1) << "nothing but the restore's journal";
}

}  // namespace
