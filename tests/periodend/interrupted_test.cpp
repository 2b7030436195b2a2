// A month-end stopped at every step (a kill or a failed operation) and run
// again leaves the same files as a run that was never stopped.
#include <gtest/gtest.h>

#include "period_support.h"
#include "periodend/handlers.h"
#include "periodend/period_end.h"
#include "session/session.h"

using namespace period_support;

namespace {

struct Month {
  int month;
  void fill(Shop& s) const {
    s.put("000007.CUR", entry_bytes("11/02/95", "Payment", 0, 1500, 500) + entry_bytes("11/15/95", "Lawn Care", 3000, 0, 3500));
    s.put("000012.CUR", "");
    s.put("000031.CUR", entry_bytes("11/03/95", "Mulch", 4000, 0, 4000, 'Y') + entry_bytes("", "Tax Charged", 240, 0, 4240) +
                            entry_bytes("11/20/95", "Payment", 0, 4240, 0));
    s.put("95000007.HIS", entry_bytes("10/15/95", "Lawn Care", 2000, 0, 2000) + "torn");
    s.put("95000031.HIS", entry_bytes("10/15/95", "Lawn Care", 2500, 0, 2500));
    s.put("95000050.HIS", entry_bytes("10/15/95", "Lawn Care", 1800, 0, 1800));  // no month file: only carried
    s.put("96000031.HIS", entry_bytes("01/01/96", "Balance carried forward from 95", 0, 0, 2500));  // an earlier close
  }
};

using Files = std::map<std::string, std::string>;

Files uninterrupted(const Month& m) {
  Shop s(1995, m.month, 14);
  m.fill(s);
  s.escapes(10);
  billing::month_end_update(*s.app);
  return s.files();
}

// Runs the month-end once under the armed platform; true when it fired.
bool stopped_run(Shop& s) {
  s.escapes(10);
  try {
    billing::month_end_update(*s.app);
  } catch (const testing_support::Crash&) {
  }
  return s.faults.fired();
}

Files finish(Shop& s) {
  s.restart();
  s.escapes(10);
  billing::month_end_update(*s.app);
  return s.files();
}

// Each history file holds its old entries and then either nothing of the
// month (its .CUR file still there) or the whole month (the .CUR file gone).
void expect_no_half_months(Shop& s, const Month& m, int k) {
  Shop before(1995, m.month, 14);
  m.fill(before);
  for (const char* customer : {"000007", "000012", "000031"}) {
    std::string cur = std::string(customer) + ".CUR", his = std::string("95") + customer + ".HIS";
    std::string old = before.has(his) ? before.get(his) : "";
    old.resize(old.size() / 62 * 62);
    std::string now = s.has(his) ? s.get(his) : "";
    if (s.has(cur)) {
      EXPECT_EQ(s.get(cur), before.get(cur)) << k << " " << cur;
      EXPECT_EQ(now.substr(0, old.size()), old) << k << " " << his;
      EXPECT_LE(now.size(), before.has(his) ? before.get(his).size() : 0u) << k << " " << his;
    } else {
      EXPECT_EQ(now, old + before.get(cur)) << k << " " << his;
    }
  }
}

TEST(InterruptedMonthEnd, AKillAtAnyStepAndARerunGiveTheFilesOfOneWholeRun) {
  // Batches of one and two files put kills between batches too.
  for (std::size_t batch : {std::size_t{1000}, std::size_t{2}, std::size_t{1}}) {
    billing::month_end_batch_files = batch;
    for (const Month m : {Month{11}, Month{12}}) {
      const Files expected = uninterrupted(m);
      ASSERT_FALSE(expected.count("000007.CUR"));
      int k = 1;
      for (;; ++k) {
        Shop s(1995, m.month, 14);
        m.fill(s);
        s.faults.arm(FaultPlatform::Mode::kCrash, k, FaultPlatform::kChanges | FaultPlatform::kSync);
        if (!stopped_run(s)) break;
        EXPECT_EQ(finish(s), expected) << "killed at step " << k << " in month " << m.month << ", batch " << batch;
      }
      EXPECT_GT(k, 15) << "the run has fewer steps than the fixture needs";
    }
  }
  billing::month_end_batch_files = 1000;
}

TEST(InterruptedMonthEnd, AMonthTypedAfterAKillIsAddedOnTopOfTheClosedOne) {
  // Killed after a customer's month went in; the program is started again and
  // the next month's first payment typed for him before the month-end is rerun.
  const Month m{11};
  Files expected = uninterrupted(m);
  const std::string typed = entry_bytes("12/01/95", "Payment", 0, 500, 3000);
  expected["95000007.HIS"] += typed;
  int typed_runs = 0;
  for (int k = 1;; ++k) {
    Shop s(1995, m.month, 14);
    m.fill(s);
    s.faults.arm(FaultPlatform::Mode::kCrash, k, FaultPlatform::kChanges | FaultPlatform::kSync);
    if (!stopped_run(s)) break;
    if (s.has("000007.CUR")) continue;
    ++typed_runs;
    s.put("000007.CUR", typed);
    EXPECT_EQ(finish(s), expected) << "killed at step " << k;
  }
  EXPECT_GT(typed_runs, 2);
}

TEST(InterruptedMonthEnd, AKillDuringTheRerunIsSettledToo) {
  const Month m{11};
  const Files expected = uninterrupted(m);
  for (int k = 1;; ++k) {
    Shop s(1995, m.month, 14);
    m.fill(s);
    s.faults.arm(FaultPlatform::Mode::kCrash, k, FaultPlatform::kChanges);
    if (!stopped_run(s)) break;
    // The second run is killed too, at each of its own steps.
    Files after_first = s.files();
    for (int j = 1;; ++j) {
      for (const auto& [name, bytes] : after_first) s.put(name, bytes);
      for (const auto& [name, bytes] : s.files())
        if (!after_first.count(name)) std::filesystem::remove(s.data(name));
      s.restart();
      s.faults.arm(FaultPlatform::Mode::kCrash, j, FaultPlatform::kChanges);
      if (!stopped_run(s)) break;
      ASSERT_EQ(finish(s), expected) << "killed at steps " << k << " and " << j;
    }
  }
}

TEST(InterruptedMonthEnd, AFailedOperationAnywhereKeepsWholeMonthsAndARerunFinishes) {
  const Month m{12};
  const Files expected = uninterrupted(m);
  for (int k = 1;; ++k) {
    Shop s(1995, m.month, 14);
    m.fill(s);
    s.faults.arm(FaultPlatform::Mode::kFail, k, ~0u);
    if (!stopped_run(s)) break;
    // What the stop left part-way is put back by the next start.
    s.restart();
    expect_no_half_months(s, m, k);
    EXPECT_EQ(finish(s), expected) << "failed at step " << k;
  }
}

}  // namespace

namespace {

const std::string old_entry = entry_bytes("10/15/95", "Lawn Care", 2000, 0, 2000);
const std::string m1 = entry_bytes("11/02/95", "Payment", 0, 1500, 500);
const std::string m2 = entry_bytes("11/15/95", "Lawn Care", 3000, 0, 3500);
const std::string next_month = entry_bytes("12/01/95", "Payment", 0, 500, 3000);

TEST(InterruptedMonthEnd, TheJournalSaysWhatTheHistoryHolds) {
  struct Case {
    const char* what;
    std::string journal, history, cur, expected_history;
    bool cur_left;
  } cases[] = {
      // Stopped while adding: the part added is taken out and the file added whole.
      {"adding", "A\n000007.CUR\n95000007.HIS\n62\n124\n", old_entry + m1 + m2.substr(0, 20), m1 + m2,
       old_entry + m1 + m2, false},
      // Added but not yet deleted: only the delete is left to do.
      {"added", "B\n000007.CUR\n95000007.HIS\n62\n124\n", old_entry + m1 + m2, m1 + m2, old_entry + m1 + m2, false},
      // Added and deleted, and the user has typed a new month since: that is a new file.
      {"a new month", "B\n000007.CUR\n95000007.HIS\n62\n124\n", old_entry + m1 + m2, next_month,
       old_entry + m1 + m2 + next_month, false},
      // A journal that cannot be read stops the run before anything changes.
      {"unreadable", "B\n000007.CUR\n", old_entry + m1, m2, old_entry + m1, true},
  };
  for (const Case& c : cases) {
    Shop s(1995, 11, 20);
    s.put(billing::kMonthEndJournal, c.journal);
    s.put("95000007.HIS", c.history);
    s.put("000007.CUR", c.cur);
    s.escapes(3);
    billing::month_end_update(*s.app);
    EXPECT_EQ(s.get("95000007.HIS"), c.expected_history) << c.what;
    EXPECT_EQ(s.has("000007.CUR"), c.cur_left) << c.what;
    EXPECT_EQ(s.has(billing::kMonthEndJournal), c.cur_left) << c.what;
    EXPECT_EQ(s.app->exit_code, c.cur_left ? -1 : 255) << c.what;
  }
}

TEST(InterruptedMonthEnd, TheStartSaysWhetherWhatTheStopLeftWasPutInOrder) {
  const std::string adding = "A\n000007.CUR\n95000007.HIS\n62\n124\n";
  const std::string part_month = old_entry + m1 + m2.substr(0, 20);
  struct Case {
    const char* what;
    std::string journal;
    bool cut_fails;
    int size_fails;  // asks of the history's length that fail
    std::string history_after_start;
    const char* reason;  // null: put in order
  } cases[] = {
      {"put in order", adding, false, 0, old_entry, nullptr},
      {"a journal that cannot be read", "B\n000007.CUR\n", false, 0, part_month,
       "The journal MONTHEND.JNL in the data folder cannot be read (not a journal of the month-end)"},
      {"a history that cannot be cut", adding, true, 0, part_month,
       "The history file 95000007.HIS could not be put back as it was before 000007.CUR was added"},
      // Its length is what the cut back is held against: unknown, nothing is cut.
      {"a history whose length cannot be learnt", adding, false, 1, part_month,
       "The history file 95000007.HIS cannot be read. Nothing was changed (Input/output error)."},
  };
  for (const Case& c : cases) {
    Shop s(1995, 11, 20);
    s.put(billing::kMonthEndJournal, c.journal);
    s.put("95000007.HIS", part_month);
    s.put("000007.CUR", m1 + m2);
    s.fresh();
    if (c.cut_fails) s.faults.arm(FaultPlatform::Mode::kFail, 1, FaultPlatform::kTruncate, true);
    s.faults.files = {.picks = FaultPlatform::named("95000007.HIS"), .size_fails = c.size_fails};
    s.office.terminal.keep_snapshots = true;
    s.office.terminal.keys({'x', 'Q', screen::kEnter});  // the notice, then leave
    EXPECT_EQ(billing::run_billing(*s.app), 0) << c.what;
    EXPECT_EQ(s.office.terminal.keys_left(), 0u) << c.what;
    EXPECT_TRUE(seen(s.office.terminal, "The last End of month update did not get to its end.")) << c.what;
    EXPECT_TRUE(seen(s.office.terminal, "the ledgers, the bills and the reports wait")) << c.what;
    EXPECT_EQ(seen(s.office.terminal, "could not be put in order yet"), c.reason != nullptr) << c.what;
    if (c.reason) {
      EXPECT_TRUE(seen(s.office.terminal, c.reason)) << c.what;
    }
    EXPECT_EQ(s.get("95000007.HIS"), c.history_after_start) << c.what;
    EXPECT_EQ(s.get("000007.CUR"), m1 + m2) << c.what;
  }
}

}  // namespace
