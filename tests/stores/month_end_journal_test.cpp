#include "stores/month_end_journal.h"

#include <gtest/gtest.h>

#include "store_rig.h"

namespace {

using billing::MonthEndJournal;

MonthEndJournal::Record two_files() {
  MonthEndJournal::Record r;
  r.phase = 'B';
  r.entries.push_back({"000123.CUR", "95000123.HIS", 124, 186});
  r.entries.push_back({"000007.cur", "95000007.HIS", 0, 62});
  return r;
}

// The bytes a stopped run leaves are what the next run reads: they must not change.
TEST(MonthEndJournal, WrittenAsTextOneValueALineAndReadBack) {
  store_tests::Rig rig;
  MonthEndJournal journal(rig.faults, rig.path("MONTHEND.JNL"));
  EXPECT_FALSE(journal.exists());
  ASSERT_TRUE(journal.write(two_files()).ok());
  EXPECT_EQ(rig.get("MONTHEND.JNL"), "B\n000123.CUR\n95000123.HIS\n124\n186\n000007.cur\n95000007.HIS\n0\n62\n");
  EXPECT_FALSE(rig.has("MONTHEND.JNL.new"));
  MonthEndJournal::Record back;
  ASSERT_TRUE(journal.read(back).ok());
  EXPECT_EQ(back.phase, 'B');
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.entries[1].cur_name, "000007.cur");
  EXPECT_EQ(back.entries[0].history_name, "95000123.HIS");
  EXPECT_EQ(back.entries[0].base, 124);
  EXPECT_EQ(back.entries[0].size, 186);
  ASSERT_TRUE(journal.remove().ok());
  EXPECT_FALSE(journal.exists());
  EXPECT_TRUE(journal.read(back).is_not_found());
}

// A journal this program did not write is never acted on.
TEST(MonthEndJournal, OneThatBreaksItsRulesIsNone) {
  const char* broken[] = {
      "",
      "A\n",                                             // no file
      "C\n000123.CUR\n95000123.HIS\n0\n62\n",            // no such phase
      "A\n000123.CUR\n95000123.HIS\n0\n62",              // the last line unfinished
      "A\n000123.CUR\n95000123.HIS\n0\n",                // a value missing
      "A\nCUSTOMER.DAT\n95000123.HIS\n0\n62\n",          // no month file
      "A\n000123.CUR\n95000124.HIS\n0\n62\n",            // another customer's history
      "A\n000123.CUR\n..\\MAIN.HLP\n0\n62\n",            // no history at all
      "A\n000123.CUR\n95000123.HIS\n0\n61\n",            // not whole entries
      "A\n000123.CUR\n95000123.HIS\n-62\n62\n",          // a negative length
      "A\n000123.CUR\n95000123.HIS\n0x3E\n62\n",         // not a decimal number
      "A\n000123.CUR\n95000123.HIS\n0\n62\n000123.cur\n95000123.HIS\n62\n62\n",  // one history twice
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    store_tests::Rig rig;
    rig.put("MONTHEND.JNL", text);
    MonthEndJournal::Record back;
    EXPECT_TRUE(MonthEndJournal(rig.faults, rig.path("MONTHEND.JNL")).read(back).is_corruption());
  }
}

TEST(MonthEndJournal, AWriteCutShortLeavesTheOldJournalAndItsLeftoverGoes) {
  store_tests::expect_old_or_new("MONTHEND.JNL", "A\n000007.CUR\n95000007.HIS\n0\n62\n",
                                 "B\n000123.CUR\n95000123.HIS\n124\n186\n000007.cur\n95000007.HIS\n0\n62\n",
                                 [](store_tests::Rig& rig) {
                                   static_cast<void>(
                                       MonthEndJournal(rig.faults, rig.path("MONTHEND.JNL")).write(two_files()));
                                 });
  store_tests::Rig rig;
  rig.put("MONTHEND.JNL.new", "A\n000");
  MonthEndJournal(rig.faults, rig.path("MONTHEND.JNL")).drop_unfinished_write();
  EXPECT_FALSE(rig.has("MONTHEND.JNL.new"));
}

}  // namespace
