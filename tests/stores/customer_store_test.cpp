#include "stores/customer_store.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "store_rig.h"

namespace {

using billing::CustomerFile;
using billing::CustomerRecord;
using store_tests::bytes_of;
using store_tests::customer;
using testing_support::FaultPlatform;

TEST(CustomerFile, AMissingFileIsCreatedEmpty) {
  store_tests::Rig rig;
  CustomerFile file(rig.faults, rig.path("CUSTOMER.DAT"));
  ASSERT_TRUE(file.open().ok());
  EXPECT_EQ(file.highest(), -1);
  EXPECT_TRUE(rig.has("CUSTOMER.DAT"));
  CustomerRecord r;
  EXPECT_TRUE(file.read(0, r).is_not_found());
}

// Record by record: ok, the end (no whole record) and a record without its
// mark are told apart; the last two end a walk.
TEST(CustomerFile, ReadTellsARecordTheEndAndAMissingMarkApart) {
  store_tests::Rig rig;
  rig.put("CUSTOMER.DAT", bytes_of(customer("Ann Adams")) + bytes_of(customer("Bob Brown", false)) +
                              bytes_of(customer("Cy Clark")) + std::string(6, 'x'));
  CustomerFile file(rig.faults, rig.path("CUSTOMER.DAT"));
  ASSERT_TRUE(file.open().ok());
  EXPECT_EQ(file.highest(), 2);  // 1542 bytes: three whole records and a torn tail
  struct Case {
    std::int32_t n;
    dos::Status::Code code;
    const char* name;
  };
  const Case cases[] = {
      {0, dos::Status::Code::kOk, "Ann Adams"},     {1, dos::Status::Code::kCorruption, ""},
      {2, dos::Status::Code::kOk, "Cy Clark"},      {3, dos::Status::Code::kNotFound, ""},
      {-1, dos::Status::Code::kNotFound, ""},       {0, dos::Status::Code::kOk, "Ann Adams"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    CustomerRecord r = customer("untouched");
    dos::Status s = file.read(c.n, r);
    EXPECT_EQ(s.code(), c.code) << s.to_string();
    EXPECT_EQ(dos::slot_text(r.name), c.code == dos::Status::Code::kOk ? c.name : "untouched");
  }
  CustomerRecord r;
  EXPECT_EQ(file.read(1, r).to_string(), "customer 1 lacks its record mark");
}

TEST(CustomerFile, AReadErrorIsNoEnd) {
  store_tests::Rig rig;
  rig.put("CUSTOMER.DAT", bytes_of(customer("Ann Adams")) + bytes_of(customer("Bob Brown")));
  CustomerFile file(rig.faults, rig.path("CUSTOMER.DAT"));
  ASSERT_TRUE(file.open().ok());
  rig.faults.arm(FaultPlatform::Mode::kFail, 1, FaultPlatform::kRead);
  CustomerRecord r;
  dos::Status s = file.read(1, r);
  EXPECT_TRUE(s.is_io_error());
  EXPECT_EQ(s.to_string(), "Input/output error");
  EXPECT_EQ(s.path(), rig.path("CUSTOMER.DAT"));
  EXPECT_TRUE(file.read(1, r).ok());  // the next read goes through
}

TEST(CustomerFile, AFileThatWillNotOpenSaysWhy) {
  store_tests::Rig rig;
  rig.put("CUSTOMER.DAT/inside", "");  // a folder where the file should be
  CustomerFile folder(rig.faults, rig.path("CUSTOMER.DAT"));
  dos::Status s = folder.open();
  EXPECT_TRUE(s.is_io_error());
  EXPECT_EQ(s.to_string(), "Is a directory");
  CustomerFile nowhere(rig.faults, rig.path("NONE/CUSTOMER.DAT"));
  EXPECT_TRUE(nowhere.open().is_not_found());
  CustomerRecord r;
  EXPECT_TRUE(nowhere.read(0, r).is_io_error());  // never opened: no end of anything
}

// Replace and append write the whole file anew: the other records byte for
// byte as they were, a torn tail gone, the new record marked by replace and
// written as given by append.
TEST(CustomerFile, ReplaceAndAppendChangeOnlyTheirRecord) {
  store_tests::Rig rig;
  const CustomerRecord ann = customer("Ann Adams"), bob = customer("Bob Brown");
  rig.put("CUSTOMER.DAT", bytes_of(ann) + bytes_of(bob) + std::string(10, 'x'));
  CustomerFile file(rig.faults, rig.path("CUSTOMER.DAT"));
  ASSERT_TRUE(file.open().ok());

  CustomerRecord changed = customer("Bob Baker", false);
  ASSERT_TRUE(file.replace(1, changed).ok());
  CustomerRecord marked = changed;
  marked.record_mark = billing::kRecordMark;
  EXPECT_EQ(rig.get("CUSTOMER.DAT"), bytes_of(ann) + bytes_of(marked));
  EXPECT_FALSE(rig.has("CUSTOMER.DAT.new"));
  CustomerRecord r;
  ASSERT_TRUE(file.read(1, r).ok());  // the handle reads the new file
  EXPECT_EQ(dos::slot_text(r.name), "Bob Baker");

  const CustomerRecord unmarked = customer("Cy Clark", false);
  std::int32_t number = -1;
  ASSERT_TRUE(file.append(unmarked, &number).ok());
  EXPECT_EQ(number, 2);
  EXPECT_EQ(file.highest(), 2);
  ASSERT_TRUE(file.replace(3, ann).ok());  // one past the last appends too
  EXPECT_EQ(rig.get("CUSTOMER.DAT"), bytes_of(ann) + bytes_of(marked) + bytes_of(unmarked) + bytes_of(ann));

  const std::string before = rig.get("CUSTOMER.DAT");
  EXPECT_TRUE(file.replace(5, ann).is_not_found());
  EXPECT_TRUE(file.replace(-1, ann).is_not_found());
  EXPECT_EQ(rig.get("CUSTOMER.DAT"), before);
}

TEST(CustomerFile, AFullDiskLeavesTheOldFileAndSaysSo) {
  store_tests::Rig rig;
  const std::string old = bytes_of(customer("Ann Adams"));
  rig.put("CUSTOMER.DAT", old);
  CustomerFile file(rig.faults, rig.path("CUSTOMER.DAT"));
  ASSERT_TRUE(file.open().ok());
  rig.faults.error_number = ENOSPC;
  rig.faults.arm(FaultPlatform::Mode::kFail, 1, FaultPlatform::kWrite, true);
  dos::Status s = file.append(customer("Bob Brown"));
  rig.faults.disarm();
  EXPECT_TRUE(s.is_io_error());
  EXPECT_EQ(s.to_string(), "No space left on device");
  EXPECT_EQ(s.path(), rig.path("CUSTOMER.DAT"));
  EXPECT_EQ(rig.get("CUSTOMER.DAT"), old);
  EXPECT_FALSE(rig.has("CUSTOMER.DAT.new"));
  EXPECT_EQ(file.highest(), 0);
  CustomerRecord r;
  EXPECT_TRUE(file.read(0, r).ok());  // still open on the old file
}

// Stopped at any step, and the power cut at that moment: the file is the
// old one or the new one, never something between.
TEST(CustomerFile, AReplaceStoppedAnywhereLeavesTheOldFileOrTheNew) {
  const std::string old = bytes_of(customer("Ann Adams")) + bytes_of(customer("Bob Brown"));
  CustomerRecord changed = customer("Bob Baker");
  const std::string fresh = bytes_of(customer("Ann Adams")) + bytes_of(changed);
  store_tests::expect_old_or_new("CUSTOMER.DAT", old, fresh, [&](store_tests::Rig& rig) {
    CustomerFile file(rig.faults, rig.path("CUSTOMER.DAT"));
    ASSERT_TRUE(file.open().ok());
    ASSERT_TRUE(file.replace(1, changed).ok());
  });
}

}  // namespace
