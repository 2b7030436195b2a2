// Month-end, year-end and Delete history accounts stopped at every step:
// every history file is its old self or its new self right after the stop
// (the stopped-and-rerun comparison of the month-end has its own tests).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "frame/month_end_gate.h"
#include "ledgers/handlers.h"
#include "periodend/handlers.h"
#include "periodend/period_end.h"
#include "records.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "screen/memory_terminal.h"
#include "session/session.h"
#include "sweep.h"

using namespace reliability;

namespace {

void a_month(Rig& r) {
  r.put("000007.CUR", entry_bytes("11/02/95", "Payment", 0, 1500, 500) + entry_bytes("11/15/95", "Lawn Care", 3000, 0, 3500));
  r.put("000012.CUR", "");
  r.put("000031.CUR", entry_bytes("11/03/95", "Mulch", 4000, 0, 4000, 'Y') + entry_bytes("", "Tax Charged", 240, 0, 4240) +
                          entry_bytes("11/20/95", "Payment", 0, 4240, 0));
  r.put("95000007.HIS", entry_bytes("10/15/95", "Lawn Care", 2000, 0, 2000) + "torn");
  r.put("95000031.HIS", entry_bytes("10/15/95", "Lawn Care", 2500, 0, 2500));
  r.put("95000050.HIS", entry_bytes("10/15/95", "Lawn Care", 1800, 0, 1800));
  r.put("96000031.HIS", entry_bytes("01/01/96", "Balance carried forward from 95", 0, 0, 2500));
}

TEST(PeriodFaults, MonthEndAndYearEnd) {
  for (int month : {11, 12}) {
    Scenario s;
    s.name = month == 12 ? "month-end with year-end" : "month-end";
    s.month = month;
    s.fill = a_month;
    s.keys = [](Rig& r) { r.escapes(6); };
    s.run = [](billing::App& app) { billing::month_end_update(app); };
    s.batch = true;
    s.told = {"stopped", "were kept whole", "could not be carried"};
    EXPECT_GT(sweep(s), 20) << s.name;
  }
}

// Killed part-way, the month-end leaves some months closed and others not:
// the next start says so, and no bill run may charge the closed ones again
// until the month-end has been run to its end.
TEST(PeriodFaults, AMonthEndStoppedPartWayIsToldAtStartAndKeepsTheBillsBack) {
  std::string customers;
  for (int n = 0; n < 40; ++n) customers += customer("Customer " + std::to_string(n), "Y", 2500);
  for (int k = 1;; ++k) {
    Rig r(1995, 11, 20, testing_support::sample_config(), true);
    a_month(r);
    r.put("CUSTOMER.DAT", customers);
    r.escapes(6);
    r.faults.arm(FaultPlatform::Mode::kCrash, k, FaultPlatform::kChanges | FaultPlatform::kSync);
    try {
      billing::month_end_update(*r.app);
    } catch (const testing_support::Crash&) {
    }
    ASSERT_TRUE(r.faults.fired()) << "no stop left one month closed and another open";
    // Wanted: customer 7's month closed, customer 31's not.
    if (testing_support::file_exists(r.data("000007.CUR")) || !testing_support::file_exists(r.data("000031.CUR")))
      continue;
    r.office.terminal.keep_snapshots = true;

    billing::App started(r.faults, r.office.kit, r.office.folder.path());
    r.office.terminal.snapshots.clear();
    r.office.terminal.keys({'x', 'Q', screen::kEnter});  // the notice; leave
    EXPECT_EQ(billing::run_billing(started), 0);
    EXPECT_TRUE(r.seen("The last End of month update did not get to its end.")) << k;
    started.office.unlock();
    // The start has settled what the stop left; the bill run changes nothing of it.
    const Files settled = r.files();

    r.restart();
    r.office.terminal.snapshots.clear();
    r.escapes(6);
    billing::print_bills(*r.app);
    EXPECT_TRUE(r.seen("No bills were printed.")) << k;
    EXPECT_EQ(r.files(), settled) << k;

    // Run to its end, the month-end lets the bills go on again.
    r.restart();
    r.escapes(6);
    billing::month_end_update(*r.app);
    EXPECT_EQ(r.app->exit_code, 255);
    EXPECT_FALSE(billing::month_end_unfinished(*r.app));
    r.restart();
    r.office.terminal.snapshots.clear();
    r.escapes(6);
    billing::print_bills(*r.app);
    EXPECT_FALSE(r.seen("did not get to its end")) << k;
    EXPECT_TRUE(testing_support::file_exists(r.data("000007.CUR")));
    return;
  }
}

// A year of n entries ending with the balance `due`.
std::string year_of(int n, std::int32_t due) {
  std::string out;
  for (int i = 0; i < n; ++i) out += entry_bytes("10/15/95", "Lawn Care", 0, 0, due);
  return out;
}

// Histories a little short of a new block of the disk (4,096 bytes): 65
// entries are 4,030 bytes, so that a month of two entries gets one of them
// and 4 bytes of the other in before the disk is full.
void months_near_a_block(Rig& r) {
  r.put("000001.CUR", entry_bytes("11/02/95", "Payment", 0, 1500, -500) + entry_bytes("11/15/95", "Lawn Care", 3000, 0, 2500));
  r.put("95000001.HIS", year_of(65, 1000));
  r.put("000002.CUR", entry_bytes("11/15/95", "Lawn Care", 2000, 0, 4000));  // fits in the last block
  r.put("95000002.HIS", year_of(65, 2000));
  r.put("96000002.HIS", entry_bytes("01/01/96", "Balance carried forward from 95", 0, 0, 2000));  // an earlier close
  r.put("000003.CUR", entry_bytes("11/03/95", "Mulch", 4000, 0, 4000, 'Y') + entry_bytes("", "Tax Charged", 240, 0, 4240) +
                          entry_bytes("11/20/95", "Payment", 0, 4240, 0));  // a new history: its first block
  r.put("000004.CUR", entry_bytes("11/15/95", "Lawn Care", 3000, 0, 7000) + entry_bytes("11/16/95", "Edging", 500, 0, 7500));
  r.put("95000004.HIS", year_of(65, 4000) + "xx");  // a torn tail: the month is written over it
  r.put("000005.CUR", "");
  r.put("95000005.HIS", year_of(65, 0));
  r.put("000006.CUR", entry_bytes("11/15/95", "Lawn Care", 3000, 0, 4000));
  r.put("95000006.HIS", year_of(66, 1000));  // 4 bytes short: only a torn tail gets in
  r.put("95000009.HIS", year_of(66, 900));  // no month: only carried in December
  std::string customers;
  for (int n = 0; n < 10; ++n) customers += customer("Customer " + std::to_string(n), "Y", 2500);
  r.put("CUSTOMER.DAT", customers);
}

// Everything that reads the histories, and what it must not have done while it waits.
struct Reader {
  const char* name;
  billing::MenuResult (*run)(billing::App&);
};
const Reader kHistoryReaders[] = {
    {"Current month files", billing::current_ledger_edit}, {"Historical files", billing::history_ledger_view},
    {"Bills", billing::print_bills},                       {"Maintainer report", billing::maintainer_report},
    {"Accounting report", billing::accounting_report},     {"Income report", billing::income_report},
};

// The data files and the journal whose states differ (a torn tail is no record).
std::vector<std::string> differing(const Files& a, const Files& b) {
  std::set<std::string> paths;
  for (const Files* f : {&a, &b})
    for (const auto& [path, bytes] : *f) paths.insert(path);
  std::vector<std::string> out;
  for (const std::string& path : paths) {
    Kind k = kind_of(path);
    if (k != Kind::kIgnored && k != Kind::kWork && state_of(a, path) != state_of(b, path)) out.push_back(path);
  }
  return out;
}

void drain(Rig& r) {
  while (r.office.terminal.keys_left() > 0) r.office.terminal.read_key();
  r.office.terminal.snapshots.clear();
  r.office.terminal.keep_snapshots = true;
}

bool month_end_run(billing::App& app) {
  try {
    billing::month_end_update(app);
  } catch (const screen::KeyScriptEnded&) {
    return false;
  }
  return true;
}

// The disk fills up at every step of a month-end over histories just short
// of a new block, and stays full. Whatever the stop leaves: no history holds
// part of a month, even before the disk has room again; while the journal
// says the month-end is unfinished, everything that reads the histories
// says why it waits and does nothing; a start on the full disk says so; and
// with room again, the month-end run again gives the files of a run on a
// disk that never filled.
TEST(PeriodFaults, AMonthEndOnAFullDiskLeavesNoPartMonthAndFinishesWithRoom) {
  const unsigned kinds = FaultPlatform::kChanges | FaultPlatform::kSync;
  for (std::size_t batch : {std::size_t{1000}, std::size_t{2}}) {
    billing::month_end_batch_files = batch;
    for (int month : {11, 12}) {
      const std::string run = "month " + std::to_string(month) + ", batches of " + std::to_string(batch);
      Files before, after;
      {
        Rig r(1995, month, 20, testing_support::sample_config(), true);
        months_near_a_block(r);
        before = r.files();
        drain(r);
        r.escapes(6);
        ASSERT_TRUE(month_end_run(*r.app));
        after = r.files();
        ASSERT_FALSE(after.count("$DATA/000001.CUR")) << run;
      }
      int stops = 0, told = 0, waited = 0;
      for (int k = 1;; ++k) {
        const std::string where = run + ", the disk full from step " + std::to_string(k);
        Rig r(1995, month, 20, testing_support::sample_config(), true);
        months_near_a_block(r);
        r.faults.forget_unsynced();
        drain(r);
        r.escapes(6);
        r.faults.arm(FaultPlatform::Mode::kFullDisk, k, kinds);
        ASSERT_TRUE(month_end_run(*r.app)) << where;
        if (!r.faults.fired()) break;
        ++stops;
        const Files stopped = r.files();
        const bool unfinished = stopped.count("$DATA/MONTHEND.JNL") > 0;
        // Cut back in place while the disk is still full: no part month anywhere.
        expect_old_or_new(before, after, stopped, where, true);
        if (!differing(stopped, after).empty()) {
          EXPECT_TRUE(r.seen("the End of month update again")) << where << ": stopped short without a word";
          ++told;
        }
        if (!unfinished) {
          EXPECT_TRUE(differing(stopped, before).empty() || differing(stopped, after).empty())
              << where << ": part of the month-end done and nothing marks it";
        }

        // The same session, the disk with room again: the readers wait.
        r.faults.disarm();
        waited += unfinished;
        for (const Reader& reader : kHistoryReaders) {
          if (!unfinished) break;
          drain(r);
          r.escapes(6);
          try {
            reader.run(*r.app);
          } catch (const screen::KeyScriptEnded&) {
            ADD_FAILURE() << where << ": " << reader.name << " asked for more keys";
          }
          EXPECT_TRUE(r.seen("The last End of month update did not get to its end")) << where << ": " << reader.name;
          EXPECT_EQ(differing(r.files(), stopped), std::vector<std::string>()) << where << ": " << reader.name;
          EXPECT_TRUE(r.printed().empty()) << where << ": " << reader.name << " printed";
        }

        // Started again on the full disk: settled and told.
        r.faults.arm(FaultPlatform::Mode::kFullDisk, 1, kinds);
        billing::App started(r.faults, r.office.kit, r.office.folder.path());
        drain(r);
        // The notice that billing.ini could not be saved, the month-end's notice, leave.
        r.office.terminal.keys({'x', 'x', 'Q', screen::kEnter});
        EXPECT_EQ(billing::run_billing(started), 0) << where;
        EXPECT_EQ(r.seen("The last End of month update did not get to its end"), unfinished) << where;
        expect_old_or_new(before, after, r.files(), where + ", started again", true);

        // With room, run again: the files of a run on a disk that never filled.
        r.restart();
        drain(r);
        r.escapes(6);
        ASSERT_TRUE(month_end_run(*r.app)) << where;
        EXPECT_EQ(differing(r.files(), after), std::vector<std::string>()) << where << ", after the rerun";
      }
      if (std::getenv("SWEEP_VERBOSE")) std::printf("month-end on a full disk, %s: %d steps\n", run.c_str(), stops);
      EXPECT_GT(stops, 15) << run;
      EXPECT_GT(told, 3) << run << ": the disk never stopped the run";
      EXPECT_GT(waited, 3) << run << ": no stop left the month-end unfinished";
    }
  }
  billing::month_end_batch_files = 1000;
}

TEST(PeriodFaults, DeletingAnEarlierYear) {
  Scenario s;
  s.name = "delete history accounts";
  s.fill = [](Rig& r) {
    for (const char* name : {"94000001.HIS", "94000002.HIS", "94000017.HIS", "93000001.HIS", "95000001.HIS"})
      r.put(name, entry_bytes("06/01/94", "Lawn Care", 2000, 0, 2000));
  };
  s.keys = [](Rig& r) {
    r.office.terminal.type("94");
    r.office.terminal.key(screen::kEsc);
  };
  s.run = [](billing::App& app) { billing::delete_prior_history(app); };
  s.batch = true;  // asked again, it deletes what is left
  s.told = {"could not be deleted"};
  EXPECT_GT(sweep(s), 2);
}

}  // namespace
