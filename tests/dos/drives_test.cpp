#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "dos/commands.h"
#include "dos/drives.h"
#include "dos/forwarding_platform.h"
#include "support/fixture.h"

using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

namespace {

// The program folder is set anew for each case, because the same DOS path leads elsewhere when it
// changes.
struct PathCase {
  const char* program_dir;
  const char* path;
  const char* expected;  // relative to the start folder, "" for the folder itself
};

class DrivesTest : public ::testing::Test {
 protected:
  // The order of these members matters: drives is built from the platform and the folder's path,
  // so both must be declared before it. They are also destroyed after it.
  TempFolder folder;
  std::unique_ptr<dos::Platform> platform = dos::make_posix_platform();
  dos::Drives drives{*platform, folder.path()};
};

// The program folder stands for the start folder, so C:\KESTRAL\DATA becomes /DATA. A path on C:
// outside it is taken from the start folder as well, and other drives become folders named by
// their capital letter.
TEST_F(DrivesTest, DosAndNativePathsNameFoldersOfTheStartFolder) {
  const PathCase cases[] = {
      {"C:\\", "C:\\$DATA\\CUSTOMER.DAT", "/$DATA/CUSTOMER.DAT"},
      {"C:\\", "c:\\$data\\x.cur", "/$data/x.cur"},
      {"C:\\KESTRAL\\", "C:\\KESTRAL\\DATA\\CUSTOMER.DAT", "/DATA/CUSTOMER.DAT"},
      {"C:\\KESTRAL\\", "c:\\kestral\\data\\", "/data/"},
      {"C:\\KESTRAL\\", "C:\\OTHER\\F", "/OTHER/F"},
      {"C:\\", "A:\\UPDATE", "/A/UPDATE"},
      {"C:\\", "b:UPDATE", "/B/UPDATE"},
      {"C:\\", "INDXSRTD", "/INDXSRTD"},
      {"C:\\", "\\TEMP.DAT", "/TEMP.DAT"},
  };
  for (const PathCase& c : cases) {
    drives.set_program_dir(c.program_dir);
    EXPECT_EQ(drives.native(c.path), folder.path() + c.expected) << c.path;
  }
  // A path that begins with a slash is already native. None of its folders exist here, so it comes
  // back unchanged.
  EXPECT_EQ(drives.native("/srv/billing/x"), "/srv/billing/x");
}

TEST_F(DrivesTest, ExistingNamesAreFoundWithoutRegardToCase) {
  write_file(folder / "DATA/000123.CUR", "x");
  write_file(folder / "MAIN.HLP", "y");
  EXPECT_EQ(drives.native("main.hlp"), folder / "MAIN.HLP");
  EXPECT_EQ(drives.native("C:\\data\\000123.cur"), folder / "DATA/000123.CUR");
  // A new file keeps the spelling the program gives it.
  EXPECT_EQ(drives.native("C:\\data\\NEW.his"), folder / "DATA/NEW.his");
  EXPECT_EQ(drives.find("C:\\DATA\\", "*.cur").value(), std::vector<std::string>{"000123.CUR"});
  EXPECT_TRUE(drives.find("C:\\DATA\\", "*.his").value().empty());
  // A folder that cannot be listed has no names to give, not none.
  EXPECT_TRUE(drives.find("C:\\NONE\\", "*.cur").status().is_not_found());
}

// Each part of the path is looked up in the folder found so far. In /data/new/000124.CUR the first
// part becomes DATA, while "new" does not exist and so it and all after it stay as typed. A ".."
// is kept, and matching goes on behind it.
TEST_F(DrivesTest, NativePathsAreMatchedComponentByComponentToo) {
  write_file(folder / "DATA/000123.CUR", "x");
  write_file(folder / "Office/Data/Mixed.His", "y");
  const std::string top = folder.path();
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/DATA/000123.CUR", "/DATA/000123.CUR"},
      {"/DATA/000123.cur", "/DATA/000123.CUR"},        // the folder as on the disk, the name not
      {"/data/000123.cur", "/DATA/000123.CUR"},        // neither
      {"/Office/Data/MIXED.HIS", "/Office/Data/Mixed.His"},
      {"/OFFICE/data/mixed.his", "/Office/Data/Mixed.His"},
      {"/DATA/000124.CUR", "/DATA/000124.CUR"},        // a new file keeps its spelling
      {"/data/new/000124.CUR", "/DATA/new/000124.CUR"},
      {"/DATA/../data/000123.cur", "/DATA/../DATA/000123.CUR"},
  };
  for (const auto& c : cases) EXPECT_EQ(drives.native(top + c.path), top + c.expected) << c.path;
}

TEST_F(DrivesTest, MixedCaseNamesAreFoundAlsoWhenTheFolderChangesAfterALookup) {
  write_file(folder / "DATA/Mixed.Cur", "x");
  EXPECT_EQ(drives.native("C:\\DATA\\MIXED.CUR"), folder / "DATA/Mixed.Cur");
  EXPECT_EQ(drives.native("C:\\DATA\\mixed.cur"), folder / "DATA/Mixed.Cur");
  // The folder's names are known now; a name made afterwards is still found,
  // and one removed afterwards is no longer given.
  // Past the file system's clock tick first, or the folder's stamp may not
  // change with the new name.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  write_file(folder / "DATA/Late.His", "y");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the pause between listings
  EXPECT_EQ(drives.native("C:\\DATA\\LATE.HIS"), folder / "DATA/Late.His");
  std::filesystem::remove(folder / "DATA/Mixed.Cur");
  EXPECT_EQ(drives.native("C:\\DATA\\MIXED.CUR"), folder / "DATA/MIXED.CUR");
  // Folders along the way are matched the same way.
  write_file(folder / "Office/Data/A.DAT", "z");
  EXPECT_EQ(drives.native("C:\\OFFICE\\DATA\\a.dat"), folder / "Office/Data/A.DAT");
}

// Counts what a lookup asks of the disk beside the folder's stamp.
class LookCounter : public dos::ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  int looks = 0, listings = 0, stamps = 0;
  bool exists(const std::string& p) override { return ++looks, inner_.exists(p); }
  std::int64_t change_stamp(const std::string& p) override { return ++stamps, inner_.change_stamp(p); }
  dos::Result<std::unique_ptr<dos::File>> open(const std::string& p, unsigned flags) override {
    return ++looks, inner_.open(p, flags);
  }
  dos::Result<std::unique_ptr<dos::Folder>> open_folder(const std::string& p) override {
    return ++listings, inner_.open_folder(p);
  }
};

TEST_F(DrivesTest, ASettledFolderListedOnceTellsAMissingNameWithoutALook) {
  const std::string data = folder / "DATA";
  write_file(data + "/000001.CUR", "a");
  write_file(data + "/000002.cur", "b");
  write_file(data + "/Mixed.His", "c");
  struct {
    bool settled;   // the folder unchanged for an hour before it is listed, or changed just now
    int looks;      // what ten missing names then cost beside the stamp
  } cases[] = {{true, 0}, {false, 30}};
  for (const auto& c : cases) {
    if (c.settled)
      std::filesystem::last_write_time(data, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    else
      write_file(data + "/000009.CUR", "d");
    LookCounter counting(*platform);
    dos::Drives d(counting, folder.path());
    ASSERT_EQ(d.native(data + "/MIXED.HIS"), data + "/Mixed.His");  // lists the folder
    ASSERT_EQ(counting.listings, 1);
    counting.looks = 0;
    for (int n = 0; n < 10; ++n) {
      const std::string missing = data + "/94" + std::to_string(100000 + n) + ".HIS";
      EXPECT_EQ(d.native_missing(missing), missing);
    }
    EXPECT_EQ(counting.looks, c.looks) << (c.settled ? "settled" : "changed just now");
    EXPECT_EQ(counting.listings, 1);
    // Names there in other letters are found all the same, and so is a name
    // made since the listing.
    EXPECT_EQ(d.native_missing(data + "/000002.CUR"), data + "/000002.cur");
    EXPECT_EQ(d.native_missing(data + "/mixed.his"), data + "/Mixed.His");
    write_file(data + (c.settled ? "/000003.cur" : "/000004.cur"), "e");
    const std::string made = c.settled ? "/000003" : "/000004";
    EXPECT_EQ(d.native_missing(data + made + ".CUR"), data + made + ".cur");
    EXPECT_EQ(d.native_missing(data + "/000001.CUR"), data + "/000001.CUR");
  }
}

TEST_F(DrivesTest, AFolderHeldStillTellsWhatIsNotThereWithNoLookAtAll) {
  const std::string data = folder / "DATA";
  write_file(data + "/000001.CUR", "a");
  write_file(data + "/000002.cur", "b");
  write_file(data + "/Mixed.His", "c");
  LookCounter counting(*platform);
  dos::Drives d(counting, folder.path());
  const std::string missing = data + "/94000001.HIS";
  // Listed before it is held: that listing does not count.
  ASSERT_EQ(d.native(data + "/MIXED.HIS"), data + "/Mixed.His");
  d.hold_still(data);
  EXPECT_FALSE(d.surely_missing(missing));
  ASSERT_EQ(d.native(data + "/mixed.his"), data + "/Mixed.His");  // listed again, held
  EXPECT_EQ(counting.listings, 2);
  counting.looks = counting.stamps = 0;
  for (int n = 0; n < 10; ++n) {
    const std::string other = data + "/94" + std::to_string(100000 + n) + ".HIS";
    EXPECT_TRUE(d.surely_missing(other));
    EXPECT_EQ(d.native_missing(other), other);
  }
  EXPECT_EQ(counting.looks + counting.stamps, 0);
  // What is there in some spelling is not surely missing.
  for (const char* there : {"/000001.CUR", "/000002.CUR", "/MIXED.HIS"}) EXPECT_FALSE(d.surely_missing(data + there));
  EXPECT_EQ(d.native_missing(data + "/000002.CUR"), data + "/000002.cur");
  // Let go (the folder changed just now), nothing is known without a look.
  d.let_go(data);
  EXPECT_FALSE(d.surely_missing(missing));
}

// The pattern must cover the whole name: "?" takes one character, so "?.DAT" misses AB.DAT, and
// "*.cur" misses a name that goes on after .cur.
TEST(Wildcards, MatchLikeDos) {
  struct Case {
    const char *pattern, *name;
    bool match;
  } cases[] = {{"*.cur", "000123.CUR", true}, {"*.CUR", "a.cur", true},  {"95*.HIS", "95000001.his", true},
               {"95*.HIS", "96000001.HIS", false}, {"?.DAT", "AB.DAT", false}, {"*", "anything", true},
               {"*.cur", "x.cur.bak", false}};
  for (const Case& c : cases) EXPECT_EQ(dos::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(SortFilter, OrdersFromTheColumnWithoutCaseAndKeepsEqualLinesInOrder) {
  std::string input = "1 zeta\r\n2 Brown b\r\n3 alpha\r\n4 brown a\r\n5 Brown b\r\n";
  // Column 3 is where the names begin.
  EXPECT_EQ(dos::sort_lines(input, 3), "3 alpha\r\n4 brown a\r\n2 Brown b\r\n5 Brown b\r\n1 zeta\r\n");
  EXPECT_EQ(dos::sort_lines("", 10), "");
  // A line shorter than the column sorts first.
  EXPECT_EQ(dos::sort_lines("abcdef\r\nab\r\n", 4), "ab\r\nabcdef\r\n");
}

TEST_F(DrivesTest, TextModeWritesCrLfAndReadsItBack) {
  std::string path = folder / "t.dat";
  {
    auto f = platform->open(path, dos::kWrite | dos::kCreate | dos::kTruncate | dos::kText);
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE((*f)->write("a\nb\n", 4).ok());
  }
  EXPECT_EQ(read_file(path), "a\r\nb\r\n");
  auto f = platform->open(path, dos::kRead | dos::kText);
  ASSERT_TRUE(f.ok());
  char buf[16];
  // One byte at a time, so that CR and LF arrive in separate reads.
  std::string got;
  for (std::size_t n; (n = (*f)->read(buf, 1).value()) > 0;) got.append(buf, n);
  EXPECT_EQ(got, "a\nb\n");
}

TEST_F(DrivesTest, CommandsDeleteCopyAndMakeFolders) {
  write_file(folder / "D/1.CUR", "one");
  write_file(folder / "D/2.cur", "two");
  write_file(folder / "D/keep.his", "h");
  EXPECT_TRUE(dos::copy(drives, "C:\\D\\1.CUR", "C:\\D\\copy.dat").ok());
  EXPECT_EQ(read_file(folder / "D/copy.dat"), "one");
  EXPECT_EQ(dos::del(drives, "C:\\D\\*.CUR"), 2);
  EXPECT_TRUE(testing_support::file_exists(folder / "D/keep.his"));
  EXPECT_TRUE(dos::md(drives, "C:\\NEW\\DEEP\\").ok());
  EXPECT_TRUE(platform->is_directory(folder / "NEW/DEEP"));
  EXPECT_TRUE(dos::copy(drives, "C:\\D\\missing", "C:\\D\\x").is_not_found());
}

}  // namespace
