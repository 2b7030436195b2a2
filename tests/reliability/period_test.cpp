// Month-end, year-end and Delete history accounts stopped at every step:
// every history file is its old self or its new self right after the stop
// (the stopped-and-rerun comparison of the month-end has its own tests).
#include <gtest/gtest.h>

#include "frame/handlers.h"
#include "periodend/period_end.h"
#include "records.h"
#include "screen/keys.h"
#include "sweep.h"

using namespace reliability;

namespace {

void a_month(Rig& r) {
  r.put("000007.CUR", entry("11/02/95", "Payment", 0, 1500, 500) + entry("11/15/95", "Lawn Care", 3000, 0, 3500));
  r.put("000012.CUR", "");
  r.put("000031.CUR", entry("11/03/95", "Mulch", 4000, 0, 4000, "Y") + entry("", "Tax Charged", 240, 0, 4240) +
                          entry("11/20/95", "Payment", 0, 4240, 0));
  r.put("95000007.HIS", entry("10/15/95", "Lawn Care", 2000, 0, 2000) + "torn");
  r.put("95000031.HIS", entry("10/15/95", "Lawn Care", 2500, 0, 2500));
  r.put("95000050.HIS", entry("10/15/95", "Lawn Care", 1800, 0, 1800));
  r.put("96000031.HIS", entry("01/01/96", "Balance carried forward from 95", 0, 0, 2500));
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
    started.data_lock.reset();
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

TEST(PeriodFaults, DeletingAnEarlierYear) {
  Scenario s;
  s.name = "delete history accounts";
  s.fill = [](Rig& r) {
    for (const char* name : {"94000001.HIS", "94000002.HIS", "94000017.HIS", "93000001.HIS", "95000001.HIS"})
      r.put(name, entry("06/01/94", "Lawn Care", 2000, 0, 2000));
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
