/*
 * Tests how offices that share one data folder keep out of each other's way, and how that folder's
 * files are sorted into ledgers and strays. A rig builds a program folder with its billing.ini and
 * an empty DATA, then hands out separate offices on it, so one process can play several programs.
 * The lock tests take a lock through one office and look at what another is told. The listing test
 * fills DATA with good and bad names and compares the whole, monthly and yearly lists.
 */
#include "stores/office.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "dos/forwarding_platform.h"
#include "stores/config_store.h"
#include "store_rig.h"

namespace {

namespace fs = std::filesystem;
using billing::Office;
using Kind = billing::Office::LockKind;
using Holder = billing::Office::Holder;

// The real platform on 14 June 1995.
class June95 : public dos::ForwardingPlatform {
 public:
  explicit June95(dos::Platform& inner) : ForwardingPlatform(inner) {}
  // tm_year counts from 1900 and tm_mon from 0, so 95 and 5 are June 1995. The listing test rests
  // on this year: "00" becomes 2000, five years off, and not 1900, ninety-five off.
  std::time_t now() override {
    std::tm t{};
    t.tm_year = 95;
    t.tm_mon = 5;
    t.tm_mday = 14;
    t.tm_hour = 10;
    return std::mktime(&t);
  }
};

// A program folder whose billing.ini keeps the data in DATA.
struct OfficeRig : store_tests::Rig {
  June95 june{*real};
  // DATA has to exist before a lock is asked for: without the folder, lock() answers not found.
  OfficeRig() {
    billing::ConfigRecord r{};
    dos::set_slot(r.data_dir, "C:\\DATA\\");
    dos::set_slot(r.program_dir, "C:\\");
    put("billing.ini", store_tests::bytes_of(r));
    fs::create_directories(path("DATA"));
  }
  // An office of the folder, opened as a command opens it.
  std::unique_ptr<Office> office() {
    // Each call makes an office of its own, so two from one rig compete for the lock as two
    // programs would.
    auto o = std::make_unique<Office>(june, folder.path());
    EXPECT_TRUE(o->open().ok());
    return o;
  }
};

TEST(OfficeLock, ReadersTogetherWritersAloneAndTheRefusalSaysWho) {
  struct Case {
    Kind held, asked;
    bool let_in;
    Holder told;
    const char* cause;
  } cases[] = {
      {Kind::kReading, Kind::kReading, true, Holder::kNobody, ""},
      {Kind::kReading, Kind::kWriting, false, Holder::kCommand, "another tallowby command is at work on it"},
      {Kind::kReading, Kind::kBillingProgram, false, Holder::kCommand, "another tallowby command is at work on it"},
      {Kind::kWriting, Kind::kReading, false, Holder::kCommand, "another tallowby command is at work on it"},
      {Kind::kWriting, Kind::kWriting, false, Holder::kCommand, "another tallowby command is at work on it"},
      {Kind::kBillingProgram, Kind::kReading, false, Holder::kBillingProgram, "a billing program is at work on it"},
      {Kind::kBillingProgram, Kind::kWriting, false, Holder::kBillingProgram, "a billing program is at work on it"},
      {Kind::kBillingProgram, Kind::kBillingProgram, false, Holder::kBillingProgram,
       "a billing program is at work on it"},
  };
  for (const Case& c : cases) {
    // Held and asked kinds as two digits of one number, so a failure names its row.
    SCOPED_TRACE(static_cast<int>(c.held) * 10 + static_cast<int>(c.asked));
    OfficeRig rig;
    auto first = rig.office(), second = rig.office();
    ASSERT_TRUE(first->lock(c.held).ok());
    dos::Status s = second->lock(c.asked);
    EXPECT_EQ(s.ok(), c.let_in);
    EXPECT_EQ(s.is_busy(), !c.let_in);
    EXPECT_EQ(second->holder(), c.told);
    if (!c.let_in) {
      EXPECT_EQ(s.to_string(), c.cause);
      EXPECT_EQ(s.path(), rig.path("DATA"));
    }
    EXPECT_EQ(second->holds_lock(), c.let_in);
    // Let go, the folder is free for any kind.
    first->unlock();
    // In the row where both read, the second office still holds its lock here, so this also shows
    // that asking again for the same kind succeeds.
    EXPECT_TRUE(second->lock(c.asked).ok());
  }
}

TEST(OfficeLock, AHeldLockIsWaitedForWhenAsked) {
  OfficeRig rig;
  auto program = rig.office(), backup = rig.office();
  ASSERT_TRUE(program->lock(Kind::kBillingProgram).ok());
  EXPECT_TRUE(backup->lock(Kind::kReading, 0).is_busy());
  std::thread leaves([&] {
    // The pause lets the main thread ask while the lock is still held. The wait it asks for must
    // outlast these 300 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    program->unlock();
  });
  EXPECT_TRUE(backup->lock(Kind::kReading, 20).ok());
  // Joined before the offices and the rig go: the thread uses one of them, and destroying a
  // joinable thread ends the program.
  leaves.join();
  EXPECT_TRUE(backup->holds_lock());
}

TEST(OfficeLock, AReaderTurnedWriterIsAloneAndNoDataFolderIsNotFound) {
  OfficeRig rig;
  auto check = rig.office(), other = rig.office();
  ASSERT_TRUE(check->lock(Kind::kReading).ok());
  // Its own reading lock does not stand in its way; with a second reader on the folder this would
  // be refused.
  ASSERT_TRUE(check->lock(Kind::kWriting).ok());
  EXPECT_TRUE(other->lock(Kind::kReading).is_busy());
  // Let go first, so that the next refusal can come only from the missing folder.
  check->unlock();

  fs::remove_all(rig.path("DATA"));
  dos::Status s = other->lock(Kind::kReading);
  EXPECT_TRUE(s.is_not_found()) << s.to_string();
  EXPECT_FALSE(other->holds_lock());
}

// mv DATA DATA.bak; cp -a DATA.bak DATA: the copy is another folder, with
// no lock on it, so the holder is told and takes it.
TEST(OfficeLock, AFolderMovedAwayAndCopiedBackIsLockedAnew) {
  OfficeRig rig;
  rig.put("DATA/CUSTOMER.DAT", std::string(512, 'x'));
  auto program = rig.office(), second = rig.office();
  ASSERT_TRUE(program->lock(Kind::kBillingProgram).ok());
  fs::rename(rig.path("DATA"), rig.path("DATA.bak"));
  fs::copy(rig.path("DATA.bak"), rig.path("DATA"), fs::copy_options::recursive);
  EXPECT_FALSE(program->holds_lock());
  EXPECT_TRUE(program->lock_in_place().ok());
  EXPECT_TRUE(program->holds_lock());
  // The lock taken on the copy keeps others out and still names a billing program as its holder.
  EXPECT_TRUE(second->lock(Kind::kReading).is_busy());
  EXPECT_EQ(second->holder(), Holder::kBillingProgram);

  // Once another got to the copy first, the holder is told so.
  fs::rename(rig.path("DATA"), rig.path("DATA.old"));
  fs::copy(rig.path("DATA.old"), rig.path("DATA"), fs::copy_options::recursive);
  // This succeeds because the program's lock stayed with the folder now called DATA.old.
  ASSERT_TRUE(second->lock(Kind::kWriting).ok());
  EXPECT_TRUE(program->lock_in_place().is_busy());
  EXPECT_FALSE(program->holds_lock());
}

TEST(OfficeLock, UnderTheLockForReadingAMissingLedgerIsKnownWithoutALook) {
  OfficeRig rig;
  rig.put("DATA/000001.CUR", "");
  rig.put("DATA/95000001.HIS", "");
  rig.put("DATA/94000002.his", "");
  for (Kind kind : {Kind::kReading, Kind::kWriting}) {
    auto o = rig.office();
    ASSERT_TRUE(o->lock(kind).ok());
    o->years();  // looks for the month-end marker in any spelling: the data folder listed
    // While an office reads, no writer gets in, so what the listing lacked stays lacking. Under a
    // writing lock the answer is false, which means only "not known to be missing".
    const bool reading = kind == Kind::kReading;
    EXPECT_EQ(o->surely_lacks(o->history_ledger("94", 1)), reading);
    EXPECT_FALSE(o->surely_lacks(o->history_ledger("94", 2)));  // there in other letters
    EXPECT_FALSE(o->surely_lacks(o->history_ledger("95", 1)));
    EXPECT_FALSE(o->surely_lacks(o->current_ledger(1)));
    o->unlock();
    // Unlocked, the same name that was surely missing is no longer so, since others may now write.
    EXPECT_FALSE(o->surely_lacks(o->history_ledger("94", 1)));
  }
}

TEST(OfficeListing, TheNameRuleSortsLedgersFromStrays) {
  OfficeRig rig;
  const char* ledgers[] = {"000007.CUR", "95000007.HIS", "94000007.his", "000012.cur", "00000012.HIS"};
  // A month's name has six digits and a history's eight, so seven or two digits make a stray. The
  // last two end in neither .CUR nor .HIS and appear in no list at all, like CUSTOMER.DAT.
  const char* strays[] = {"0000012.CUR", "12.CUR", "abc.cur", "9500012.HIS", "95000012.HIS.new", "000123.CUR.bak"};
  for (const char* n : ledgers) rig.put(std::string("DATA/") + n, "");
  for (const char* n : strays) rig.put(std::string("DATA/") + n, "");
  rig.put("DATA/CUSTOMER.DAT", "");
  // A folder with a proper ledger name is still a stray, since a ledger must be a file.
  fs::create_directories(rig.path("DATA/000013.CUR"));
  auto office = rig.office();

  billing::DataListing all;
  ASSERT_TRUE(office->list(all).ok());
  std::vector<std::string> names;
  for (const billing::LedgerFile& f : all.ledgers)
    names.push_back(std::to_string(f.customer) + " " + f.name + " " + std::to_string(f.year));
  // By customer, histories oldest first (a year's two digits are the year
  // nearest the clock's), then the month, of the clock's year.
  EXPECT_EQ(names, (std::vector<std::string>{"7 94000007.his 1994", "7 95000007.HIS 1995", "7 000007.CUR 1995",
                                             "12 00000012.HIS 2000", "12 000012.cur 1995"}));
  EXPECT_EQ(all.strays, (std::vector<std::string>{"0000012.CUR", "000013.CUR", "12.CUR", "9500012.HIS", "abc.cur"}));
  EXPECT_EQ(all.ledgers.front().path, rig.path("DATA/94000007.his"));

  billing::DataListing months, year95;
  ASSERT_TRUE(office->list_current_months(months).ok());
  // The year picks strays too: 9500012.HIS starts with 95 and is listed here, while the .CUR
  // strays come only with the months.
  ASSERT_TRUE(office->list_histories("95", year95).ok());
  ASSERT_EQ(months.ledgers.size(), 2u);
  EXPECT_EQ(months.strays, (std::vector<std::string>{"0000012.CUR", "000013.CUR", "12.CUR", "abc.cur"}));
  ASSERT_EQ(year95.ledgers.size(), 1u);
  EXPECT_EQ(year95.ledgers[0].name, "95000007.HIS");
  EXPECT_EQ(year95.strays, (std::vector<std::string>{"9500012.HIS"}));
}

}  // namespace
