// Month-end, year-end and Delete history accounts stopped at every step:
// every history file is its old self or its new self right after the stop
// (the stopped-and-rerun comparison of the month-end has its own tests).
#include <gtest/gtest.h>

#include "frame/handlers.h"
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
