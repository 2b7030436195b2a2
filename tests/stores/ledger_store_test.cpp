#include "stores/ledger_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "store_rig.h"
#include "stores/ledger_date.h"

namespace {

using billing::Ledger;
using billing::LedgerEntry;
using store_tests::bytes_of;
using testing_support::entry;
using testing_support::FaultPlatform;

// The last number is the balance after the entry: a charge of 2500, then 2000 paid leaves 500, and
// 1000 refunded after that leaves -500. The balance tests below expect these values.
const LedgerEntry kCharge = entry("03/14/95", "Lawn Care for March", 2500, 0, 2500);
const LedgerEntry kPayment = entry("03/14/95", "Payment - thank you", 0, 2000, 500);
const LedgerEntry kCredit = entry("03/14/95", "Refund", 0, 1000, -500);

// Adds a whole list to the one-entry version from store_tests, so that an expected file can be
// written as the entries it holds, in order.
std::string bytes_of(const std::vector<LedgerEntry>& entries) {
  std::string out;
  for (const LedgerEntry& e : entries) out += bytes_of(e);
  return out;
}

TEST(Ledger, LastBalanceIsThatOfTheLastWholeEntry) {
  struct Case {
    const char* name;
    bool present;
    std::string bytes;
    dos::Status::Code code;
    std::int32_t balance;
  };
  // An entry takes 62 bytes, so 61 hold none and the balance is 0. Two entries and 10 stray bytes
  // make 134: the last whole entry starts at 62, not 62 bytes back from the end, and gives 500.
  const Case cases[] = {
      {"missing", false, "", dos::Status::Code::kNotFound, 0},
      {"empty", true, "", dos::Status::Code::kOk, 0},
      {"61 bytes", true, std::string(61, 'x'), dos::Status::Code::kOk, 0},
      {"two entries and 10 stray bytes", true, bytes_of({kCharge, kPayment}) + std::string(10, 'x'),
       dos::Status::Code::kOk, 500},
      {"a credit", true, bytes_of({kCharge, kCredit}), dos::Status::Code::kOk, -500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_tests::Rig rig;
    if (c.present) rig.put("000123.CUR", c.bytes);
    // No case expects 99, so last_balance must set the balance each time, to 0 even when it
    // returns not found.
    std::int32_t balance = 99;
    dos::Status s = Ledger(rig.faults, rig.path("000123.CUR")).last_balance(balance);
    EXPECT_EQ(s.code(), c.code);
    EXPECT_EQ(balance, c.balance);
  }
}

TEST(Ledger, EntriesAreTheWholeOnesInFileOrder) {
  store_tests::Rig rig;
  // Long ones too: they are read many entries at a time.
  for (int count : {63, 64, 129}) {
    std::vector<LedgerEntry> many;
    for (int n = 0; n < count; ++n) many.push_back(entry("03/14/95", "Charge", n, 0, n));
    rig.put("95000124.HIS", bytes_of(many) + std::string(61, 'x'));
    std::vector<LedgerEntry> all = {kCharge};
    ASSERT_TRUE(Ledger(rig.faults, rig.path("95000124.HIS")).entries(all).ok());
    EXPECT_EQ(bytes_of(all), bytes_of(many)) << count;
  }
  rig.put("95000123.HIS", bytes_of({kCharge, kPayment, kCredit}) + std::string(30, 'x'));
  Ledger ledger(rig.faults, rig.path("95000123.HIS"));
  std::vector<LedgerEntry> all;
  ASSERT_TRUE(ledger.entries(all).ok());
  EXPECT_EQ(bytes_of(all), bytes_of({kCharge, kPayment, kCredit}));
  // The same one at a time, from the start of a fresh opening.
  ASSERT_TRUE(ledger.open(Ledger::Mode::kRead).ok());
  std::string walked;
  LedgerEntry e;
  dos::Status s;
  while ((s = ledger.next(e)).ok()) walked += bytes_of(e);
  EXPECT_TRUE(s.is_not_found());
  EXPECT_EQ(walked, bytes_of({kCharge, kPayment, kCredit}));
  // Part-way through a walk, all of them again from the start.
  ASSERT_TRUE(ledger.open(Ledger::Mode::kRead).ok());
  ASSERT_TRUE(ledger.next(e).ok());
  ASSERT_TRUE(ledger.entries(all).ok());
  EXPECT_EQ(bytes_of(all), bytes_of({kCharge, kPayment, kCredit}));
}

// A ledger whose length is known as it is opened is read in one call; one
// whose length is not is read until a read meets its end.
TEST(Ledger, AReadErrorIsNoEnd) {
  struct Case {
    const char* name;
    int failing_read;
    bool length_known;
  } cases[] = {{"its one read", 1, true}, {"the first read", 1, false}, {"the read after the data", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_tests::Rig rig;
    rig.put("000123.CUR", bytes_of({kCharge, kPayment}));
    if (!c.length_known) rig.faults.files = {.picks = FaultPlatform::ending_with("000123.CUR"), .size_fails = 1};
    std::vector<LedgerEntry> all;
    rig.faults.arm(FaultPlatform::Mode::kFail, c.failing_read, FaultPlatform::kRead);
    dos::Status s = Ledger(rig.faults, rig.path("000123.CUR")).entries(all);
    EXPECT_TRUE(rig.faults.fired());
    EXPECT_TRUE(s.is_io_error());
    EXPECT_EQ(s.path(), rig.path("000123.CUR"));
  }
}

// An append lands after the last whole entry: over a torn tail, and in a
// file made for it when there is none.
TEST(Ledger, AppendGoesAfterTheLastWholeEntry) {
  struct Case {
    const char* name;
    bool present;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"missing", false, "", bytes_of({kPayment})},
      {"empty", true, "", bytes_of({kPayment})},
      {"torn tail", true, bytes_of({kCharge}) + std::string(20, 'x'), bytes_of({kCharge, kPayment})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_tests::Rig rig;
    if (c.present) rig.put("000123.CUR", c.before);
    Ledger ledger(rig.faults, rig.path("000123.CUR"));
    // No open comes first: append opens the ledger itself. With the torn tail the file is 82 bytes
    // long, and the entry goes in at 62, over the 20 stray bytes, for a length of 124.
    ASSERT_TRUE(ledger.append(kPayment).ok());
    ASSERT_TRUE(ledger.close().ok());
    EXPECT_EQ(rig.get("000123.CUR"), c.after);
  }
}

// The month-end's way: a month in one write; an empty month still makes the history.
TEST(Ledger, ManyEntriesGoAfterTheLastWholeOneAndNoneStillMakeTheLedger) {
  struct Case {
    const char* name;
    bool present;
    std::string before;
    std::vector<LedgerEntry> month;
    std::string after;
  };
  const Case cases[] = {
      {"missing, an empty month", false, "", {}, ""},
      {"missing", false, "", {kCharge, kPayment}, bytes_of({kCharge, kPayment})},
      {"torn tail", true, bytes_of({kCredit}) + std::string(20, 'x'), {kCharge, kPayment},
       bytes_of({kCredit, kCharge, kPayment})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_tests::Rig rig;
    if (c.present) rig.put("95000123.HIS", c.before);
    Ledger ledger(rig.faults, rig.path("95000123.HIS"));
    ASSERT_TRUE(ledger.append(c.month).ok());
    ASSERT_TRUE(ledger.close().ok());
    // Asked apart from the bytes, because the empty month expects a file of no length and not a
    // missing one.
    ASSERT_TRUE(rig.has("95000123.HIS"));
    EXPECT_EQ(rig.get("95000123.HIS"), c.after);
  }
}

TEST(Ledger, EntriesFromAPlaceAndTheLengthOfTheFile) {
  store_tests::Rig rig;
  rig.put("95000123.HIS", bytes_of({kCharge, kPayment, kCredit}) + std::string(7, 'x'));
  Ledger ledger(rig.faults, rig.path("95000123.HIS"));
  std::int64_t size = 0;
  ASSERT_TRUE(ledger.size(size).ok());
  EXPECT_EQ(size, 3 * 62 + 7);
  std::vector<LedgerEntry> got;
  ASSERT_TRUE(ledger.entries_from(1, 5, got).ok());  // fewer at the end; the tail is no entry
  EXPECT_EQ(bytes_of(got), bytes_of({kPayment, kCredit}));
  ASSERT_TRUE(ledger.entries_from(0, 1, got).ok());
  EXPECT_EQ(bytes_of(got), bytes_of({kCharge}));
  // Asked again once written to: its length now, not the one it was opened with.
  ASSERT_TRUE(ledger.append(kCredit).ok());
  ASSERT_TRUE(ledger.size(size).ok());
  EXPECT_EQ(size, 4 * 62);
  EXPECT_TRUE(Ledger(rig.faults, rig.path("000123.CUR")).size(size).is_not_found());
}

// A month taken back out of a history: in place, so that a full disk takes it too.
TEST(Ledger, CutBackInPlaceToALengthAndNoFurther) {
  const std::string three = bytes_of({kCharge, kPayment, kCredit});
  struct Case {
    const char* name;
    bool present;
    std::string before;
    std::int64_t length;
    std::string after;
  };
  // Lengths are in bytes, so 62 keeps the first of three entries and 186 keeps all three without
  // the "xyz". Asking 124 of a 62-byte file must not stretch it, and a missing ledger is ok and
  // stays missing.
  const Case cases[] = {
      {"longer", true, three, 62, three.substr(0, 62)},
      {"a torn tail", true, three + "xyz", 186, three},
      {"as long", true, three, 186, three},
      {"shorter", true, three.substr(0, 62), 124, three.substr(0, 62)},
      {"missing", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_tests::Rig rig;
    if (c.present) rig.put("95000123.HIS", c.before);
    // Clears what has been recorded so far, so that the sync check at the end speaks of the cut
    // alone.
    rig.faults.forget_unsynced();
    rig.faults.error_number = ENOSPC;
    rig.faults.arm(FaultPlatform::Mode::kFullDisk, 1, FaultPlatform::kWrite, true);
    ASSERT_TRUE(Ledger(rig.faults, rig.path("95000123.HIS")).cut_back(c.length).ok());
    EXPECT_EQ(rig.has("95000123.HIS"), c.present);
    if (c.present) {
      EXPECT_EQ(rig.get("95000123.HIS"), c.after);
    }
    EXPECT_FALSE(rig.has("95000123.HIS.new"));
    // Synced: a power cut now keeps the cut.
    EXPECT_EQ(rig.faults.unsynced().contents.count(FaultPlatform::normal(rig.path("95000123.HIS"))), 0u);
  }
}

// The year-end's way: each new ledger staged, one sync for all, then put in place.
TEST(Ledger, StagedBesideAnOldLedgerOrInPlaceOfNone) {
  const std::vector<LedgerEntry> carried = {kCredit};
  for (bool old : {true, false}) {
    SCOPED_TRACE(old ? "beside the old one" : "in place of none");
    store_tests::Rig rig;
    if (old) rig.put("96000123.HIS", bytes_of({kCharge, kPayment}));
    // The old one's mode goes to the one that replaces it.
    if (old) {
      ASSERT_EQ(::chmod(rig.path("96000123.HIS").c_str(), 0600), 0);
    }
    Ledger ledger(rig.faults, rig.path("96000123.HIS"));
    ASSERT_TRUE(ledger.stage(carried).ok());
    EXPECT_EQ(rig.get(old ? "96000123.HIS.new" : "96000123.HIS"), bytes_of(carried));
    if (old) {
      EXPECT_EQ(rig.get("96000123.HIS"), bytes_of({kCharge, kPayment}));
    }
    ASSERT_TRUE(ledger.put_in_place().ok());
    EXPECT_EQ(rig.get("96000123.HIS"), bytes_of(carried));
    EXPECT_FALSE(rig.has("96000123.HIS.new"));
    if (old) {
      EXPECT_EQ(rig.faults.permissions(rig.path("96000123.HIS")), 0600);
    }

    // Staged and then given up: the old ledger, or none, again.
    Ledger again(rig.faults, rig.path("96000123.HIS"));
    if (!old) std::remove(rig.path("96000123.HIS").c_str());
    ASSERT_TRUE(again.stage({kPayment}).ok());
    again.discard();
    EXPECT_EQ(rig.has("96000123.HIS"), old);
    EXPECT_FALSE(rig.has("96000123.HIS.new"));
  }
}

TEST(Ledger, AStagedLedgerIsNeverWrittenThroughALink) {
  for (const char* planted : {"96000123.HIS", "96000123.HIS.new"}) {
    SCOPED_TRACE(planted);
    store_tests::Rig rig;
    rig.put("elsewhere", "keep me");
    // The plain name has 12 characters, so a longer one is the .new name. That link matters when
    // an old ledger makes stage write beside it; for the plain name no ledger is put, since
    // symlink fails on a name already taken.
    if (std::string(planted).size() > 12) rig.put("96000123.HIS", bytes_of({kCharge}));
    ASSERT_EQ(::symlink(rig.path("elsewhere").c_str(), rig.path(planted).c_str()), 0);
    Ledger ledger(rig.faults, rig.path("96000123.HIS"));
    ASSERT_TRUE(ledger.stage({kCredit}).ok());
    ASSERT_TRUE(ledger.put_in_place().ok());
    EXPECT_EQ(rig.get("elsewhere"), "keep me");
    EXPECT_EQ(rig.get("96000123.HIS"), bytes_of({kCredit}));
  }
}

// The bill run's way: read whole, then the charge through the same handle.
TEST(Ledger, ReadThenAppendThroughOneOpening) {
  store_tests::Rig rig;
  rig.put("000123.CUR", bytes_of({kPayment}) + "xx");
  Ledger ledger(rig.faults, rig.path("000123.CUR"));
  int opens = 0;
  // Counts openings from here on. The count of 1 at the end shows that entries and append keep to
  // the handle open made, with neither opening its own.
  rig.faults.on_open = [&](const std::string&, unsigned) { ++opens; };
  ASSERT_TRUE(ledger.open(Ledger::Mode::kAppend).ok());
  std::vector<LedgerEntry> all;
  ASSERT_TRUE(ledger.entries(all).ok());
  EXPECT_EQ(all.size(), 1u);
  // Goes in at 62, over the "xx" that entries passed by; the next append follows at 124.
  ASSERT_TRUE(ledger.append(kCharge).ok());
  ASSERT_TRUE(ledger.append(kCredit).ok());
  // Read again after the appends, from the start: not from where the writing stands.
  ASSERT_TRUE(ledger.entries(all).ok());
  EXPECT_EQ(bytes_of(all), bytes_of({kPayment, kCharge, kCredit}));
  ASSERT_TRUE(ledger.close().ok());
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(rig.get("000123.CUR"), bytes_of({kPayment, kCharge, kCredit}));
}

TEST(Ledger, ADurableAppendIsOnTheDiskWhenItReturns) {
  for (bool durable : {false, true}) {
    SCOPED_TRACE(durable);
    store_tests::Rig rig;
    Ledger ledger(rig.faults, rig.path("000123.CUR"));
    ASSERT_TRUE(ledger.append(kCharge, durable).ok());
    const auto& unsynced = rig.faults.unsynced();
    const std::string normal = testing_support::FaultPlatform::normal(rig.path("000123.CUR"));
    // Looked at while the ledger is still open, so a close cannot have done the syncing. The file
    // is new, so its name in the folder must reach the disk as well as its contents; without the
    // name a power cut could lose the whole file.
    EXPECT_EQ(unsynced.contents.count(normal), durable ? 0u : 1u);
    EXPECT_EQ(unsynced.names.count(normal), durable ? 0u : 1u);
  }
}

TEST(Ledger, AFullDiskSaysSo) {
  store_tests::Rig rig;
  rig.put("000123.CUR", bytes_of({kCharge}));
  rig.faults.error_number = ENOSPC;
  rig.faults.arm(FaultPlatform::Mode::kFail, 1, FaultPlatform::kWrite);
  Ledger ledger(rig.faults, rig.path("000123.CUR"));
  // The status has to carry both the system's words for the error and the path, so that a caller
  // can say which ledger failed.
  dos::Status s = ledger.append(kPayment);
  EXPECT_EQ(s.to_string(), "No space left on device");
  EXPECT_EQ(s.path(), rig.path("000123.CUR"));
}

TEST(Ledger, ReplaceStoppedAnywhereLeavesTheOldLedgerOrTheNew) {
  const std::string old = bytes_of({kCharge, kPayment});
  const std::vector<LedgerEntry> fresh = {kCharge, kCredit, kPayment};
  // The two ledgers differ in length, 124 and 186 bytes, and part after the first entry, so a
  // mixture or a partly written file matches neither.
  store_tests::expect_old_or_new("000123.CUR", old, bytes_of(fresh), [&](store_tests::Rig& rig) {
    ASSERT_TRUE(Ledger(rig.faults, rig.path("000123.CUR")).replace(fresh).ok());
  });
}

// A ledger copied from DOS in small letters is found by the finder, once,
// and written where it was found: never a second ledger beside it.
TEST(Ledger, TheFinderIsAskedOnlyForALedgerNotWhereSpelled) {
  store_tests::Rig rig;
  rig.put("000123.cur", bytes_of({kCharge}));
  int asked = 0;
  billing::NameFinder finder = [&](const std::string& spelled) {
    ++asked;
    // Gives the spelling back unchanged when it knows nothing better, which Ledger must take as
    // not found elsewhere.
    return spelled == rig.path("000123.CUR") ? rig.path("000123.cur") : spelled;
  };

  Ledger found(rig.faults, rig.path("000123.CUR"), finder);
  std::int32_t balance = 0;
  ASSERT_TRUE(found.last_balance(balance).ok());
  EXPECT_EQ(balance, 2500);
  ASSERT_TRUE(found.append(kPayment).ok());
  ASSERT_TRUE(found.close().ok());
  // last_balance asked, and append reused the answer: the ledger keeps the found path, which
  // path() then returns.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(found.path(), rig.path("000123.cur"));
  EXPECT_EQ(rig.get("000123.cur"), bytes_of({kCharge, kPayment}));
  EXPECT_FALSE(rig.has("000123.CUR"));

  rig.put("000456.CUR", bytes_of({kCredit}));
  ASSERT_TRUE(Ledger(rig.faults, rig.path("000456.CUR"), finder).last_balance(balance).ok());
  EXPECT_EQ(asked, 1);  // spelled right: no lookup

  // Missing everywhere: not found for reading, made as spelled for appending.
  EXPECT_TRUE(Ledger(rig.faults, rig.path("000789.CUR"), finder).last_balance(balance).is_not_found());
  Ledger made(rig.faults, rig.path("000789.CUR"), finder);
  ASSERT_TRUE(made.append(kCharge).ok());
  ASSERT_TRUE(made.close().ok());
  // Here the finder gave back the same spelling, so append made the file under it.
  EXPECT_EQ(rig.get("000789.CUR"), bytes_of({kCharge}));

  // Replacing one found elsewhere replaces it there.
  ASSERT_TRUE(Ledger(rig.faults, rig.path("000123.CUR"), finder).replace({kCredit}).ok());
  EXPECT_EQ(rig.get("000123.cur"), bytes_of({kCredit}));
  EXPECT_FALSE(rig.has("000123.CUR"));
}

// The one date rule, MM/DD/YY as the program writes it or M/D/YY as typed.
TEST(LedgerDate, ARealDayInEitherFormAndNothingElse) {
  const struct {
    const char* text;
    bool four_digit_year;
    int year, month, day;  // year 0: no day
  } cases[] = {
      {"06/14/95", false, 1995, 6, 14},  {" 06/14/95  ", false, 1995, 6, 14}, {"6/4/95", false, 1995, 6, 4},
      {"02/29/96", false, 1996, 2, 29},  {"02/29/95", false, 0, 0, 0},        {"02/29/00", false, 2000, 2, 29},
      {"13/01/95", false, 0, 0, 0},      {"00/10/95", false, 0, 0, 0},        {"06/00/95", false, 0, 0, 0},
      {"04/31/95", false, 0, 0, 0},      {"06/14/27", false, 2027, 6, 14},    {"06/14/1995", false, 0, 0, 0},
      {"06/14/1995", true, 1995, 6, 14}, {"06-14-95", false, 0, 0, 0},        {"06/1a/95", false, 0, 0, 0},
      {"06/14/95/", false, 0, 0, 0},     {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    billing::Day day;
    const bool read = billing::read_day(c.text, 1995, day, c.four_digit_year);
    EXPECT_EQ(read, c.year != 0) << c.text;
    if (read) {
      EXPECT_EQ(std::vector<int>({day.year, day.month, day.day}), std::vector<int>({c.year, c.month, c.day})) << c.text;
    }
  }
}

}  // namespace
