#include <gtest/gtest.h>

#include "period_support.h"
#include "periodend/handlers.h"
#include "periodend/period_end.h"
#include "session/session.h"

using namespace period_support;
using testing_support::write_file;

namespace {

const std::string a1 = entry_bytes("11/02/95", "Payment", 0, 2500, 1000);
const std::string a2 = entry_bytes("11/15/95", "Lawn Care", 3000, 0, 4000);
const std::string b1 = entry_bytes("11/15/95", "Lawn Care", 2000, 0, 2000);
const std::string old_year = entry_bytes("10/15/95", "Lawn Care", 3500, 0, 3500);

TEST(MonthEnd, TwoCustomersGoIntoTheirHistoriesWithTheNoticesLeftThenRight) {
  Shop r(1995, 11, 20);
  r.put("000123.CUR", a1 + a2);
  r.put("000045.CUR", b1);
  r.put("95000123.HIS", old_year);
  std::vector<std::string> notices;
  r.faults.on_open = [&](const std::string& path, unsigned flags) {
    if (path.size() > 4 && path.substr(path.size() - 4) == ".CUR" && (flags & ~dos::kRegularOnly) == dos::kRead)
      notices.push_back(r.office.terminal.row(19));
  };
  r.office.terminal.keep_snapshots = true;
  r.escapes(2);  // help 9,1 and the backup advice
  EXPECT_NE(billing::month_end_update(*r.app), 0);
  EXPECT_EQ(r.app->exit_code, 255);

  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].substr(6, 25), "Checking File  000045.CUR");
  EXPECT_EQ(notices[0].substr(46, 25), std::string(25, ' '));
  EXPECT_EQ(notices[1].substr(46, 25), "Checking File  000123.CUR");
  EXPECT_EQ(notices[1].substr(6, 25), std::string(25, ' '));

  EXPECT_FALSE(r.has("000123.CUR"));
  EXPECT_FALSE(r.has("000045.CUR"));
  EXPECT_EQ(r.get("95000123.HIS"), old_year + a1 + a2);
  EXPECT_EQ(r.get("95000045.HIS"), b1);
  EXPECT_FALSE(r.has(billing::kMonthEndJournal));

  EXPECT_TRUE(seen(r.office.terminal, "MONTH END"));  // help 9,1
  EXPECT_TRUE(seen(r.office.terminal, "Please backup the data files at this time."));
  EXPECT_TRUE(seen(r.office.terminal, "        directory  C:\\$DATA\\"));
  EXPECT_EQ(r.office.terminal.keys_left(), 0u);
}

// A data folder whose names cannot be listed is not one without month
// files: the run stops with the cause instead of ending as if all were done.
TEST(MonthEnd, ADataFolderThatCannotBeListedStopsItWithTheCause) {
  Shop r(1995, 11, 20);
  r.put("000123.CUR", a1 + a2);
  r.put("95000123.HIS", old_year);
  const std::string data = testing_support::FaultPlatform::normal(r.data(""));
  r.faults.files = {.picks = [data](const std::string& p) { return testing_support::FaultPlatform::normal(p) == data; },
                    .lists = true};
  r.office.terminal.keep_snapshots = true;
  r.escapes(3);
  billing::month_end_update(*r.app);
  EXPECT_TRUE(seen(r.office.terminal, "The month files in the data folder could not be found. Nothing was changed "
                                      "(Input/output error)."));
  EXPECT_NE(r.app->exit_code, 255);
  EXPECT_EQ(r.get("000123.CUR"), a1 + a2);
  EXPECT_EQ(r.get("95000123.HIS"), old_year);
}

TEST(MonthEnd, OddFilesAreHandledSoundly) {
  Shop r(1995, 11, 20);
  r.put("000300.CUR", "");                       // empty: the history is made, gains nothing
  r.put("000301.cur", a1);                       // any case
  r.put("000302.CUR", a1 + a2 + "0123456789");   // a torn tail of the month file is no entry
  r.put("95000302.HIS", old_year + "xxxxxxxxxx");  // nor of the history: the next entry goes over it
  const std::string strays[] = {"ABC.CUR", "000123-old.cur", "1234567.CUR", "12345.CUR"};
  for (const std::string& s : strays) r.put(s, b1);
  r.office.terminal.keep_snapshots = true;
  r.escapes(3);  // the notice of the strays, help, advice
  EXPECT_NE(billing::month_end_update(*r.app), 0);
  EXPECT_EQ(r.app->exit_code, 255);

  EXPECT_TRUE(r.has("95000300.HIS"));
  EXPECT_EQ(r.get("95000300.HIS"), "");
  EXPECT_EQ(r.get("95000301.HIS"), a1);
  EXPECT_EQ(r.get("95000302.HIS"), old_year + a1 + a2);
  for (const char* gone : {"000300.CUR", "000301.cur", "000302.CUR"}) EXPECT_FALSE(r.has(gone)) << gone;
  for (const std::string& s : strays) EXPECT_EQ(r.get(s), b1) << s;
  EXPECT_FALSE(r.has("95000000.HIS"));
  EXPECT_FALSE(r.has("95001234.HIS"));
  EXPECT_TRUE(seen(r.office.terminal, "ABC.CUR"));
  EXPECT_TRUE(seen(r.office.terminal, "000123-old.cur"));
}

TEST(MonthEnd, TwoMonthFilesOfOneCustomerBothGoIn) {
  // Names that differ in case only are two files here: neither month may
  // be written over the other in the history.
  Shop r(1995, 11, 20);
  r.put("000007.CUR", a1);
  r.put("000007.cur", b1);
  r.put("95000007.HIS", old_year);
  r.escapes(2);
  billing::month_end_update(*r.app);
  EXPECT_EQ(r.app->exit_code, 255);
  std::string history = r.get("95000007.HIS");
  EXPECT_TRUE(history == old_year + a1 + b1 || history == old_year + b1 + a1);
  EXPECT_FALSE(r.has("000007.CUR"));
  EXPECT_FALSE(r.has("000007.cur"));
}

TEST(MonthEnd, ASecondRunFindsNothingAndOnlyAdvises) {
  Shop r(1995, 11, 20);
  r.put("000123.CUR", a1 + a2);
  r.escapes(2);
  billing::month_end_update(*r.app);
  auto after_first = r.files();
  r.restart();
  r.office.terminal.keep_snapshots = true;
  r.escapes(2);
  EXPECT_NE(billing::month_end_update(*r.app), 0);
  EXPECT_EQ(r.app->exit_code, 255);
  EXPECT_EQ(r.files(), after_first);
  EXPECT_TRUE(seen(r.office.terminal, "Please backup the data files at this time."));
}

TEST(MonthEnd, AMonthFileThatCannotBeReadIsKeptWholeAndTheMonthStaysOpen) {
  // The first read fails, or the read after the data (an error is not the
  // end), which a month file whose length is not known as it is opened
  // needs to meet its end.
  for (int failing_read : {1, 2}) {
    Shop r(1995, 11, 20);
    r.put("000124.CUR", a1 + a2);
    r.put("95000124.HIS", old_year);
    r.office.terminal.keep_snapshots = true;
    r.escapes(1);
    if (failing_read == 2) r.faults.files = {.picks = FaultPlatform::ending_with("000124.CUR"), .size_fails = 1};
    r.faults.arm(FaultPlatform::Mode::kFail, failing_read, FaultPlatform::kRead);
    EXPECT_EQ(billing::month_end_update(*r.app), 0) << failing_read;
    EXPECT_TRUE(r.faults.fired());
    EXPECT_EQ(r.app->exit_code, -1);  // no advice, no end: the menu comes back
    EXPECT_EQ(r.get("000124.CUR"), a1 + a2);
    EXPECT_EQ(r.get("95000124.HIS"), old_year);
    EXPECT_TRUE(seen(r.office.terminal, "000124.CUR"));
    EXPECT_FALSE(seen(r.office.terminal, "Please backup"));
  }
}

TEST(MonthEnd, AFailedWriteKeepsTheMonthFileAndPutsTheHistoryBack) {
  // The month's write at the end of the history fails: once, or for good (a
  // full disk). Either way the history is cut back at once, in place, which
  // writes nothing.
  for (bool full : {false, true}) {
    Shop r(1995, 11, 20);
    r.put("000123.CUR", a1 + a2);
    r.put("95000123.HIS", old_year);
    r.office.terminal.keep_snapshots = true;
    r.escapes(1);
    int opens = 0;
    r.faults.on_open = [&](const std::string& path, unsigned) {
      // Its size is read, then the month is written at its end.
      if (path.find("95000123.HIS") != std::string::npos && ++opens == 2)
        r.faults.arm(FaultPlatform::Mode::kFail, 1, FaultPlatform::kWrite, full);
    };
    EXPECT_EQ(billing::month_end_update(*r.app), 0);
    ASSERT_TRUE(r.faults.fired());
    EXPECT_EQ(r.app->exit_code, -1);
    EXPECT_EQ(r.get("000123.CUR"), a1 + a2);
    EXPECT_EQ(r.get("95000123.HIS"), old_year) << full;
    EXPECT_TRUE(seen(r.office.terminal,
                     "were kept whole; their entries were not added to the history: 000123.CUR (its history file "
                     "95000123.HIS could not be written: Input/output error)"))
        << full;
    r.faults.on_open = nullptr;
    r.faults.disarm();
    r.restart();
    EXPECT_EQ(r.get("95000123.HIS"), old_year) << full;
    r.escapes(2);
    billing::month_end_update(*r.app);
    EXPECT_EQ(r.app->exit_code, 255);
    EXPECT_EQ(r.get("95000123.HIS"), old_year + a1 + a2) << full;
    EXPECT_FALSE(r.has("000123.CUR"));
  }
}

TEST(MonthEnd, DecemberRunsTheYearEndAndComesBackToTheMenu) {
  Shop r(1995, 12, 14);
  r.put("000123.CUR", a1 + a2);
  r.office.terminal.keep_snapshots = true;
  r.escapes(2);  // help 9,1 and the year-end advice
  EXPECT_EQ(billing::month_end_update(*r.app), 0);
  EXPECT_EQ(r.app->exit_code, -1);
  EXPECT_EQ(r.get("95000123.HIS"), a1 + a2);
  std::string next = r.get("96000123.HIS");
  ASSERT_EQ(next.size(), 62u);
  EXPECT_EQ(due(next, 0), 4000);
  EXPECT_TRUE(seen(r.office.terminal, "Please wait until December 31st"));
  EXPECT_FALSE(seen(r.office.terminal, "Please backup the data files at this time."));
  EXPECT_NE(r.office.kit.screen().row_text(0).find("Billing Program"), std::string::npos);
}

TEST(MonthEnd, TheProgramEndsWithCode255) {
  Shop r(1995, 11, 20);
  r.put("000123.CUR", a1);
  r.fresh();
  // Month/Year end menu, End of month update, then help and the advice.
  r.office.terminal.keys({'M', screen::kEnter, screen::kEsc, screen::kEsc});
  EXPECT_EQ(billing::run_billing(*r.app), 255);
  EXPECT_EQ(r.get("95000123.HIS"), a1);
}

TEST(MonthEnd, NamesAreTakenOnlyInTheirExactForm) {
  EXPECT_TRUE(billing::is_current_month_name("000123.CUR"));
  EXPECT_TRUE(billing::is_current_month_name("999999.cur"));
  for (const char* n : {"ABC.CUR", "00012.CUR", "0001234.CUR", "000123-old.cur", "00012a.CUR", "000123.CURX"})
    EXPECT_FALSE(billing::is_current_month_name(n)) << n;
  EXPECT_TRUE(billing::is_history_name("95000123.HIS", "95"));
  EXPECT_TRUE(billing::is_history_name("95000123.his", "95"));
  for (const char* n : {"96000123.HIS", "9500012.HIS", "95000123 (copy).HIS", "95ABCDEF.HIS", "950001234.HIS"})
    EXPECT_FALSE(billing::is_history_name(n, "95")) << n;
}

}  // namespace
