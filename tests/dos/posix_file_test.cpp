#include <gtest/gtest.h>

#include <unistd.h>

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

  // A read larger than the block, after a small one, gives what was read
  // ahead first and then the rest.
  ASSERT_TRUE(f->seek(0));
  ASSERT_EQ(f->read(rec, 62), 62);
  std::string rest(content.size(), '\0');
  ASSERT_EQ(f->read(rest.data(), rest.size()), static_cast<long>(content.size() - 62));
  rest.resize(content.size() - 62);
  std::string expected = content.substr(62);
  expected.replace(62 * 10, 2, "zz");
  EXPECT_EQ(rest, expected);
}

TEST(ReadWriteFile, AWalkThatSeeksToEachRecordReadsThemAllAndWritesWhereItStands) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  const std::string content = records(1500);
  write_file(folder / "CUSTOMER.DAT", content);
  auto f = p->open(folder / "CUSTOMER.DAT", dos::kRead | dos::kWrite | dos::kCreate);
  ASSERT_TRUE(f);
  char rec[62];
  for (int n = 0; n < 1500; ++n) {
    ASSERT_TRUE(f->seek(62LL * n));
    ASSERT_EQ(f->read(rec, 62), 62) << n;
    ASSERT_EQ(rec[0], 'A' + n % 26) << n;
    if (n == 700) {
      // Rewrite the record just read, as an update does, then go on.
      ASSERT_TRUE(f->seek(62LL * n));
      ASSERT_EQ(f->write(std::string(62, '#').data(), 62), 62);
    }
  }
  EXPECT_EQ(f->read(rec, 62), 0);
  EXPECT_EQ(f->tell(), 62LL * 1500);
  ASSERT_TRUE(f->seek(62LL * 700));
  ASSERT_EQ(f->read(rec, 62), 62);
  EXPECT_EQ(std::string(rec, 62), std::string(62, '#'));
  ASSERT_EQ(f->read(rec, 62), 62);
  EXPECT_EQ(rec[0], 'A' + 701 % 26);
}

TEST(AppendFile, WritesGoToTheEndWhateverWasRead) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  write_file(folder / "000001.CUR", records(2));
  auto f = p->open(folder / "000001.CUR", dos::kRead | dos::kWrite | dos::kAppend);
  ASSERT_TRUE(f);
  char rec[62];
  ASSERT_EQ(f->read(rec, 62), 62);
  ASSERT_EQ(f->write("new", 3), 3);
  EXPECT_EQ(f->tell(), 62 * 2 + 3);
  EXPECT_EQ(testing_support::read_file(folder / "000001.CUR"), records(2) + "new");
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

namespace {

TEST(SameFile, OneFolderHoweverItIsSpelled) {
  TempFolder t;
  auto p = dos::make_posix_platform();
  ASSERT_TRUE(p->make_directory(t / "DATA"));
  ASSERT_TRUE(p->make_directory(t / "OTHER"));
  ASSERT_EQ(::symlink((t / "DATA").c_str(), (t / "LINK").c_str()), 0);
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {t / "DATA", t / "DATA/", true},
      {t / "DATA", t / "LINK/", true},
      {t / "DATA", t / "OTHER/../DATA", true},
      {t / "DATA", t / "OTHER", false},
      {t / "DATA", t / "MISSING", false},
      {t / "MISSING", t / "MISSING", false},
  };
  for (const Case& c : cases) EXPECT_EQ(p->same_file(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
