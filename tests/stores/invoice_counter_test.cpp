/*
 * Plants INVOCNUM.DAT in a rig's folder, runs the counter on it through the fault platform, and
 * checks both the status and the bytes left behind. A store has to pass through a second file and
 * a rename, so the tests also look for a leftover .new. Each test builds its own rig, so no file
 * or armed fault carries over.
 */
#include "stores/invoice_counter.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "store_rig.h"

namespace {

using billing::InvoiceCounter;
using testing_support::FaultPlatform;

TEST(InvoiceCounter, ReadTakesTheNumberTheTextBeginsWith) {
  struct Case {
    const char* name;
    std::string bytes;
    long last;
  };
  // The stored form is a space, nine digits and two zero bytes. Its length of 12 is passed because
  // a string made from the bare literal would end at the first zero byte.
  const Case cases[] = {
      {"as stored", std::string(" 000012345\0\0", 12), 12345},
      {"no terminator", " 000099999XY", 99999},
      {"short", "  42", 42},
      {"negative", " -00000007", -7},
      {"longer than the counter", "1234567890123456", 123456789012},  // only 12 bytes are read
      {"no digits", "abc", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_tests::Rig rig;
    rig.put("INVOCNUM.DAT", c.bytes);
    // Not 0, so the cases without digits show that read sets it.
    long last = -7;
    ASSERT_TRUE(InvoiceCounter(rig.faults, rig.path("INVOCNUM.DAT")).read(last).ok());
    EXPECT_EQ(last, c.last);
  }
}

TEST(InvoiceCounter, NoCounterYetIsNotFound) {
  store_tests::Rig rig;
  long last = -7;
  EXPECT_TRUE(InvoiceCounter(rig.faults, rig.path("INVOCNUM.DAT")).read(last).is_not_found());
}

TEST(InvoiceCounter, StoreWritesTheTwelveBytesBesideAndRenames) {
  store_tests::Rig rig;
  InvoiceCounter counter(rig.faults, rig.path("INVOCNUM.DAT"));
  rig.put("INVOCNUM.DAT", std::string(" 000012345\0\0", 12));
  ASSERT_TRUE(counter.store(10001).ok());
  EXPECT_EQ(rig.get("INVOCNUM.DAT"), std::string(" 000010001\0\0", 12));
  EXPECT_FALSE(rig.has("INVOCNUM.DAT.new"));
  // Stored before it is printed: nothing of it waits for a sync.
  EXPECT_TRUE(rig.faults.unsynced().contents.empty());
  long last = 0;
  ASSERT_TRUE(counter.read(last).ok());
  EXPECT_EQ(last, 10001);
}

TEST(InvoiceCounter, ACounterThatCannotBeStoredSaysWhyAndKeepsItsNumber) {
  store_tests::Rig rig;
  rig.put("INVOCNUM.DAT", std::string(" 000012345\0\0", 12));
  InvoiceCounter counter(rig.faults, rig.path("INVOCNUM.DAT"));
  rig.faults.error_number = EROFS;
  // The rename fails after the new bytes are written beside, so store must remove them and leave
  // 12345 standing.
  rig.faults.arm(FaultPlatform::Mode::kFail, 1, FaultPlatform::kRename);
  dos::Status s = counter.store(12346);
  EXPECT_EQ(s.to_string(), "Read-only file system");
  EXPECT_EQ(rig.get("INVOCNUM.DAT"), std::string(" 000012345\0\0", 12));
  EXPECT_FALSE(rig.has("INVOCNUM.DAT.new"));
  // One that opens for reading only would be read but never stored again.
  rig.faults.arm(FaultPlatform::Mode::kFail, 1, FaultPlatform::kOpenForWriting);
  long last = 0;
  EXPECT_TRUE(counter.read(last).is_io_error());
}

}  // namespace
