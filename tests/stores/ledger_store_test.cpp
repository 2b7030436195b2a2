#include "stores/ledger_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "store_rig.h"

namespace {

using billing::Ledger;
using billing::LedgerEntry;
using store_tests::bytes_of;
using testing_support::entry;
using testing_support::FaultPlatform;

const LedgerEntry kCharge = entry("03/14/95", "Lawn Care for March", 2500, 0, 2500);
const LedgerEntry kPayment = entry("03/14/95", "Payment - thank you", 0, 2000, 500);
const LedgerEntry kCredit = entry("03/14/95", "Refund", 0, 1000, -500);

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
    std::int32_t balance = 99;
    dos::Status s = Ledger(rig.faults, rig.path("000123.CUR")).last_balance(balance);
    EXPECT_EQ(s.code(), c.code);
    EXPECT_EQ(balance, c.balance);
  }
}

TEST(Ledger, EntriesAreTheWholeOnesInFileOrder) {
  store_tests::Rig rig;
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
}

TEST(Ledger, AReadErrorIsNoEnd) {
  store_tests::Rig rig;
  rig.put("000123.CUR", bytes_of({kCharge, kPayment}));
  std::vector<LedgerEntry> all;
  rig.faults.arm(FaultPlatform::Mode::kFail, 2, FaultPlatform::kRead);
  dos::Status s = Ledger(rig.faults, rig.path("000123.CUR")).entries(all);
  EXPECT_TRUE(s.is_io_error());
  EXPECT_EQ(s.path(), rig.path("000123.CUR"));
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
    ASSERT_TRUE(ledger.append(kPayment).ok());
    ASSERT_TRUE(ledger.close().ok());
    EXPECT_EQ(rig.get("000123.CUR"), c.after);
  }
}

// The bill run's way: read whole, then the charge through the same handle.
TEST(Ledger, ReadThenAppendThroughOneOpening) {
  store_tests::Rig rig;
  rig.put("000123.CUR", bytes_of({kPayment}) + "xx");
  Ledger ledger(rig.faults, rig.path("000123.CUR"));
  int opens = 0;
  rig.faults.on_open = [&](const std::string&, unsigned) { ++opens; };
  ASSERT_TRUE(ledger.open(Ledger::Mode::kAppend).ok());
  std::vector<LedgerEntry> all;
  ASSERT_TRUE(ledger.entries(all).ok());
  EXPECT_EQ(all.size(), 1u);
  ASSERT_TRUE(ledger.append(kCharge).ok());
  ASSERT_TRUE(ledger.close().ok());
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(rig.get("000123.CUR"), bytes_of({kPayment, kCharge}));
}

TEST(Ledger, ADurableAppendIsOnTheDiskWhenItReturns) {
  for (bool durable : {false, true}) {
    SCOPED_TRACE(durable);
    store_tests::Rig rig;
    Ledger ledger(rig.faults, rig.path("000123.CUR"));
    ASSERT_TRUE(ledger.append(kCharge, durable).ok());
    const auto& unsynced = rig.faults.unsynced();
    const std::string normal = testing_support::FaultPlatform::normal(rig.path("000123.CUR"));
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
  dos::Status s = ledger.append(kPayment);
  EXPECT_EQ(s.to_string(), "No space left on device");
  EXPECT_EQ(s.path(), rig.path("000123.CUR"));
}

TEST(Ledger, ReplaceStoppedAnywhereLeavesTheOldLedgerOrTheNew) {
  const std::string old = bytes_of({kCharge, kPayment});
  const std::vector<LedgerEntry> fresh = {kCharge, kCredit, kPayment};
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
    return spelled == rig.path("000123.CUR") ? rig.path("000123.cur") : spelled;
  };

  Ledger found(rig.faults, rig.path("000123.CUR"), finder);
  std::int32_t balance = 0;
  ASSERT_TRUE(found.last_balance(balance).ok());
  EXPECT_EQ(balance, 2500);
  ASSERT_TRUE(found.append(kPayment).ok());
  ASSERT_TRUE(found.close().ok());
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
  EXPECT_EQ(rig.get("000789.CUR"), bytes_of({kCharge}));

  // Replacing one found elsewhere replaces it there.
  ASSERT_TRUE(Ledger(rig.faults, rig.path("000123.CUR"), finder).replace({kCredit}).ok());
  EXPECT_EQ(rig.get("000123.cur"), bytes_of({kCredit}));
  EXPECT_FALSE(rig.has("000123.CUR"));
}

}  // namespace
