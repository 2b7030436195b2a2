#include <gtest/gtest.h>

#include "frame/month_end_gate.h"
#include "period_support.h"
#include "periodend/handlers.h"
#include "periodend/period_end.h"

using namespace period_support;

namespace {

TEST(YearEnd, EachNonZeroClosingBalanceIsCarriedInOneUnpaddedEntry) {
  struct Case {
    const char* history;
    std::int32_t closing;
    const char* old_next;  // a next-year file left by an earlier December close, or null
  } cases[] = {
      {"95000123.HIS", 4567, nullptr},
      {"95000124.HIS", -500, nullptr},         // a credit is carried like any balance
      {"95000125.HIS", 0, "96000125.HIS"},     // closed at 0: the earlier carried balance goes
      {"95000126.HIS", 0, nullptr},
      {"95000127.his", 900, "96000127.HIS"},   // the earlier file holds only the new entry
  };
  // One Shop and one run serve every case, so the customer numbers must differ.
  Shop s(1995, 12, 14);
  for (const Case& c : cases) {
    // The first entry is due 1 and only the last holds the closing balance, so a carry from the
    // wrong entry would show as 1.
    s.put(c.history, entry_bytes("11/15/95", "Lawn Care", 1000, 0, 1) + entry_bytes("12/01/95", "Adjust", 0, 0, c.closing));
    // The old file has a wrong balance and a two-byte tail; appending to it, or overwriting only
    // its start, would fail the exact comparison for customer 127.
    if (c.old_next) s.put(c.old_next, entry_bytes("01/01/96", "Balance carried forward from 95", 0, 0, 7777) + "xx");
  }
  s.put("95000128.HIS", entry_bytes("11/15/95", "Lawn Care", 1200, 0, 1200) + "stray");  // a torn tail is no entry
  s.office.terminal.keep_snapshots = true;
  // A run without failures takes two keys; tests that expect a notice queue a third.
  s.escapes(2);
  billing::create_next_year_history(*s.app);

  std::string expected = entry_bytes("01/01/96", "Balance carried forward from 95", 0, 0, 4567);
  EXPECT_EQ(s.get("96000123.HIS"), expected);
  // Byte for byte: date and description end in their NUL, nothing padded.
  billing::LedgerEntry e = parse(expected, 0);
  EXPECT_STREQ(e.date, "01/01/96");
  EXPECT_STREQ(e.description, "Balance carried forward from 95");
  EXPECT_EQ(std::string(e.description).size(), 31u);
  EXPECT_EQ(due(s.get("96000124.HIS"), 0), -500);
  EXPECT_FALSE(s.has("96000125.HIS"));
  EXPECT_FALSE(s.has("96000126.HIS"));
  EXPECT_EQ(s.get("96000127.HIS"), entry_bytes("01/01/96", "Balance carried forward from 95", 0, 0, 900));
  EXPECT_EQ(due(s.get("96000128.HIS"), 0), 1200);
  EXPECT_EQ(s.files().count("96000123.HIS.new"), 0u);
  EXPECT_TRUE(seen(s.office.terminal, "Please wait until December 31st"));
  EXPECT_TRUE(seen(s.office.terminal, "directory  C:\\$DATA\\."));
  EXPECT_TRUE(seen(s.office.terminal, "MONTH END"));
}

// The second run must take back what the first one wrote: the last entry is now due 0, so the 3000
// carried before may not remain.
TEST(YearEnd, AnyNumberOfDecemberClosesGivesTheFilesOfTheLast) {
  Shop s(1995, 12, 14);
  s.put("95000123.HIS", entry_bytes("12/01/95", "Lawn Care", 3000, 0, 3000));
  s.escapes(2);
  billing::create_next_year_history(*s.app);
  ASSERT_EQ(due(s.get("96000123.HIS"), 0), 3000);
  // Paid in full, then closed again.
  s.put("95000123.HIS", entry_bytes("12/01/95", "Lawn Care", 3000, 0, 3000) + entry_bytes("12/20/95", "Payment", 0, 3000, 0));
  s.escapes(2);
  billing::create_next_year_history(*s.app);
  EXPECT_FALSE(s.has("96000123.HIS"));
}

// The year wraps in the file name and in the entry's date, 99 to 00, while the description still
// names 99.
TEST(YearEnd, TheYearAfter99Is00) {
  Shop s(2099, 12, 5);
  s.put("99000123.HIS", entry_bytes("12/01/99", "Lawn Care", 3000, 0, 3000));
  s.escapes(2);
  billing::create_next_year_history(*s.app);
  EXPECT_EQ(s.get("00000123.HIS"), entry_bytes("01/01/00", "Balance carried forward from 99", 0, 0, 3000));
}

TEST(YearEnd, StrayNamesAreLeftAloneAndNamed) {
  Shop s(1995, 12, 14);
  for (const char* stray : {"95000123 (copy).HIS", "9500012.HIS", "95ABCDEF.HIS"})
    s.put(stray, entry_bytes("12/01/95", "Lawn Care", 3000, 0, 3000));
  // Comparing the whole set of files also shows that the stray files themselves are unchanged.
  auto before = s.files();
  s.office.terminal.keep_snapshots = true;
  s.escapes(3);
  billing::create_next_year_history(*s.app);
  EXPECT_EQ(s.files(), before);  // no 96 files for customers 123, 12 or 0
  EXPECT_TRUE(seen(s.office.terminal, "95000123 (copy).HIS"));
}

TEST(YearEnd, ABalanceThatCannotBeCarriedIsNamedAndTheOldFileKept) {
  // The current year cannot be read, or the new file cannot be written.
  struct Case {
    unsigned kinds;
  } cases[] = {{FaultPlatform::kRead}, {FaultPlatform::kWrite}};
  for (const Case& c : cases) {
    Shop s(1995, 12, 14);
    // This year closes at 0, which normally removes the next-year file. A failed read must not be
    // mistaken for that, or the 2500 carried earlier would be lost.
    s.put("95000123.HIS", entry_bytes("12/01/95", "Lawn Care", 3000, 0, 0));
    const std::string old_next = entry_bytes("01/01/96", "Balance carried forward from 95", 0, 0, 2500);
    s.put("96000123.HIS", old_next);
    s.put("95000124.HIS", entry_bytes("12/01/95", "Lawn Care", 3000, 0, 3000));
    s.office.terminal.keep_snapshots = true;
    s.escapes(3);
    // Only the first operation of the kind fails. In the read case that hits customer 123, and 124
    // is still carried. In the write case 123 has nothing to write, so its old file goes as usual
    // and the failure falls on 124.
    s.faults.arm(FaultPlatform::Mode::kFail, 1, c.kinds);
    billing::create_next_year_history(*s.app);
    EXPECT_TRUE(s.faults.fired());
    EXPECT_TRUE(seen(s.office.terminal, "could not be carried")) << c.kinds;
    if (c.kinds == FaultPlatform::kRead) {
      EXPECT_EQ(s.get("96000123.HIS"), old_next);  // not taken for a year closed at 0
      EXPECT_EQ(due(s.get("96000124.HIS"), 0), 3000);
    } else {
      EXPECT_FALSE(s.has("96000123.HIS"));
      EXPECT_FALSE(s.has("96000124.HIS"));
      EXPECT_FALSE(s.has("96000124.HIS.new"));
    }
  }
}

// A sync that fails puts none of the new files in place: one that would
// replace an old file is taken away and the old one kept, one written
// where there was none is taken away too, and every customer is named.
TEST(YearEnd, AFailedSyncCarriesNoBalanceAndKeepsTheOldFiles) {
  Shop s(1995, 12, 14);
  s.put("95000123.HIS", entry_bytes("12/01/95", "Lawn Care", 3000, 0, 3000));
  const std::string old_next = entry_bytes("01/01/96", "Balance carried forward from 95", 0, 0, 2500);
  s.put("96000123.HIS", old_next);
  s.put("95000124.HIS", entry_bytes("12/01/95", "Lawn Care", 3000, 0, 4000));
  s.put("95000125.HIS", entry_bytes("12/01/95", "Lawn Care", 3000, 0, 5000));
  s.office.terminal.keep_snapshots = true;
  s.escapes(3);
  s.faults.arm(FaultPlatform::Mode::kFail, 1, FaultPlatform::kSync);
  EXPECT_FALSE(billing::create_next_year_history(*s.app));
  EXPECT_TRUE(s.faults.fired());
  EXPECT_EQ(s.get("96000123.HIS"), old_next);
  for (const char* gone : {"96000123.HIS.new", "96000124.HIS", "96000125.HIS"}) EXPECT_FALSE(s.has(gone)) << gone;
  EXPECT_TRUE(seen(s.office.terminal, "could not be carried to next year: 123, 124, 125"));
}

TEST(YearEnd, ABalanceNotCarriedLeavesTheMonthEndUnfinishedUntilARunCarriesIt) {
  Shop s(1995, 12, 14);
  s.put("000123.CUR", entry_bytes("12/01/95", "Lawn Care", 3000, 0, 3000));
  s.office.terminal.keep_snapshots = true;
  s.escapes(3);  // the notice, help, the advice
  // The fault is armed only when the next-year file is opened, so the month itself is posted
  // normally and just the carry fails. The search also matches a longer name such as
  // 96000123.HIS.new.
  s.faults.on_open = [&](const std::string& path, unsigned) {
    if (path.find("96000123.HIS") != std::string::npos) s.faults.arm(FaultPlatform::Mode::kFail, 1, FaultPlatform::kWrite);
  };
  billing::month_end_update(*s.app);
  EXPECT_TRUE(s.faults.fired());
  EXPECT_TRUE(seen(s.office.terminal, "could not be carried"));
  EXPECT_FALSE(s.has("96000123.HIS"));
  EXPECT_TRUE(billing::month_end_unfinished(*s.app));

  // Left in place, the hook would make the second run fail in the same way.
  s.faults.on_open = nullptr;
  s.restart();
  s.escapes(2);
  billing::month_end_update(*s.app);
  EXPECT_EQ(due(s.get("96000123.HIS"), 0), 3000);
  // The history holds one entry, not two: the rerun carries the balance without posting the month
  // again.
  EXPECT_EQ(s.get("95000123.HIS"), entry_bytes("12/01/95", "Lawn Care", 3000, 0, 3000));
  EXPECT_FALSE(billing::month_end_unfinished(*s.app));
}

}  // namespace
