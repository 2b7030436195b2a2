#include <gtest/gtest.h>

#include <string>

#include "dos/platform.h"
#include "support/fixture.h"

using testing_support::TempFolder;
using testing_support::write_file;

namespace {

// A file of n 62-byte records, record i filled with the letter 'A' + i % 26.
std::string records(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.append(62, static_cast<char>('A' + i % 26));
  return s;
}

TEST(ReadOnlyFile, ReadsRecordByRecordAcrossItsBlocksAndKnowsWhereItStands) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  const std::string content = records(2000) + "tail";  // longer than one block of read-ahead
  write_file(folder / "L.HIS", content);
  auto f = p->open(folder / "L.HIS", dos::kRead);
  ASSERT_TRUE(f);
  std::string got;
  char rec[62];
  long n;
  while ((n = f->read(rec, sizeof rec)) == 62) {
    got.append(rec, 62);
    ASSERT_EQ(f->tell(), static_cast<std::int64_t>(got.size()));
  }
  EXPECT_EQ(n, 4);  // the short tail, then the end
  got.append(rec, 4);
  EXPECT_EQ(got, content);
  EXPECT_EQ(f->read(rec, sizeof rec), 0);

  // A seek starts afresh: it sees what another handle wrote meanwhile.
  ASSERT_TRUE(f->seek(62 * 10));
  ASSERT_EQ(f->read(rec, 1), 1);
  EXPECT_EQ(rec[0], 'K');
  {
    auto w = p->open(folder / "L.HIS", dos::kWrite);
    ASSERT_TRUE(w && w->seek(62 * 11));
    ASSERT_EQ(w->write("zz", 2), 2);
  }
  ASSERT_TRUE(f->seek(62 * 11));
  ASSERT_EQ(f->read(rec, 2), 2);
  EXPECT_EQ(std::string(rec, 2), "zz");

  // A read larger than the block goes straight through and still ends right.
  ASSERT_TRUE(f->seek(0));
  std::string all(content.size() + 100, '\0');
  EXPECT_EQ(f->read(all.data(), all.size()), static_cast<long>(content.size()));
}

TEST(ReadWriteFile, WritesLandWhereTheReaderStands) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  write_file(folder / "C.DAT", records(3));
  auto f = p->open(folder / "C.DAT", dos::kRead | dos::kWrite);
  ASSERT_TRUE(f);
  char rec[62];
  ASSERT_EQ(f->read(rec, sizeof rec), 62);
  ASSERT_EQ(f->write("xy", 2), 2);
  EXPECT_EQ(f->tell(), 64);
  ASSERT_TRUE(f->seek(60));
  ASSERT_EQ(f->read(rec, 6), 6);
  EXPECT_EQ(std::string(rec, 6), "AAxyBB");
}

}  // namespace
