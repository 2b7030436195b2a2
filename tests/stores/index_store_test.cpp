#include "stores/index_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "store_rig.h"

namespace {

using billing::CustomerIndexEntry;
using testing_support::FaultPlatform;

// A line that names its customer, so that a line out of place shows.
CustomerIndexEntry line(int number) {
  CustomerIndexEntry e;
  std::memset(&e, ' ', sizeof e);
  std::string text = std::to_string(number);
  std::memcpy(e.number_text, text.data(), text.size());
  e.number_text[text.size()] = '\0';
  e.nul9 = '\0';
  e.line_end[0] = '\r';
  e.line_end[1] = '\n';
  return e;
}

std::vector<CustomerIndexEntry> lines(int count) {
  std::vector<CustomerIndexEntry> out;
  for (int n = 0; n < count; ++n) out.push_back(line(n));
  return out;
}

std::string bytes_of(const std::vector<CustomerIndexEntry>& entries) {
  return std::string(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(CustomerIndexEntry));
}

TEST(IndexFiles, ReadGivesTheWholeEntriesOnly) {
  store_tests::Rig rig;
  std::vector<CustomerIndexEntry> out = lines(1);
  const dos::Status missing = billing::read_index(rig.faults, rig.path("CUSTINDX.DAT"), out);
  EXPECT_TRUE(missing.is_not_found());
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(billing::index_opened(missing));

  rig.put("CUSTINDX.DAT", bytes_of(lines(3)) + "12345");
  ASSERT_TRUE(billing::read_index(rig.faults, rig.path("CUSTINDX.DAT"), out).ok());
  EXPECT_EQ(bytes_of(out), bytes_of(lines(3)));

  rig.put("INDXSRTD", "");
  ASSERT_TRUE(billing::read_index(rig.faults, rig.path("INDXSRTD"), out).ok());
  EXPECT_TRUE(out.empty());
}

TEST(IndexFiles, AReadErrorKeepsWhatCameBeforeIt) {
  store_tests::Rig rig;
  rig.put("CUSTINDX.DAT", bytes_of(lines(5)));
  std::vector<CustomerIndexEntry> out;
  rig.faults.arm(FaultPlatform::Mode::kFail, 3, FaultPlatform::kRead);
  dos::Status s = billing::read_index(rig.faults, rig.path("CUSTINDX.DAT"), out);
  EXPECT_TRUE(s.is_io_error());
  EXPECT_TRUE(billing::index_opened(s));
  EXPECT_EQ(s.to_string(), "Input/output error");
  EXPECT_EQ(bytes_of(out), bytes_of(lines(2)));
}

TEST(IndexFiles, WriteReplacesTheWholeFile) {
  store_tests::Rig rig;
  rig.put("CUSTINDX.DAT", bytes_of(lines(3000)));
  const std::vector<CustomerIndexEntry> fresh = lines(2000);  // more than one block of lines
  std::size_t written = 0;
  ASSERT_TRUE(billing::write_index(rig.faults, rig.path("CUSTINDX.DAT"), fresh, &written).ok());
  EXPECT_EQ(written, fresh.size());
  EXPECT_EQ(rig.get("CUSTINDX.DAT"), bytes_of(fresh));
  EXPECT_FALSE(rig.has("CUSTINDX.DAT.new"));

  ASSERT_TRUE(billing::write_index(rig.faults, rig.path("CUSTINDX.DAT"), {}, &written).ok());
  EXPECT_EQ(rig.get("CUSTINDX.DAT"), "");
}

// A block whose write fails is written again line by line: a passing fault
// leaves a whole index, a lasting one names the first line not written and
// keeps the old index.
TEST(IndexFiles, AFailedBlockIsWrittenAgainLineByLine) {
  const std::vector<CustomerIndexEntry> fresh = lines(2000);
  for (bool lasting : {false, true}) {
    SCOPED_TRACE(lasting);
    store_tests::Rig rig;
    const std::string old = bytes_of(lines(7));
    rig.put("CUSTINDX.DAT", old);
    rig.faults.error_number = ENOSPC;
    // The first block goes down; the second fails, and with it, when
    // lasting, every write after.
    rig.faults.arm(FaultPlatform::Mode::kFail, 2, FaultPlatform::kWrite, lasting);
    std::size_t written = 0;
    dos::Status s = billing::write_index(rig.faults, rig.path("CUSTINDX.DAT"), fresh, &written);
    rig.faults.disarm();
    if (!lasting) {
      ASSERT_TRUE(s.ok()) << s.to_string();
      EXPECT_EQ(written, fresh.size());
      EXPECT_EQ(rig.get("CUSTINDX.DAT"), bytes_of(fresh));
    } else {
      EXPECT_EQ(s.to_string(), "No space left on device");
      EXPECT_EQ(written, 64 * 1024 / sizeof(CustomerIndexEntry));
      EXPECT_EQ(rig.get("CUSTINDX.DAT"), old);
      EXPECT_FALSE(rig.has("CUSTINDX.DAT.new"));
    }
  }
}

TEST(IndexFiles, AWriterAbandonedLeavesTheOldIndex) {
  store_tests::Rig rig;
  const std::string old = bytes_of(lines(4));
  rig.put("INDXSRTD", old);
  {
    billing::IndexWriter writer(rig.faults, rig.path("INDXSRTD"));
    ASSERT_TRUE(writer.begin().ok());
    for (const CustomerIndexEntry& e : lines(1000)) ASSERT_TRUE(writer.add(e).ok());
    // Gone out of scope without commit: a run that stopped on its way.
  }
  EXPECT_EQ(rig.get("INDXSRTD"), old);
  EXPECT_FALSE(rig.has("INDXSRTD.new"));
}

}  // namespace
