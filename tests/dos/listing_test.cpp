// A folder's names: with each file's kind and size, or the names alone as
// the folder tells them (the walk of a large data folder opens every file
// anyway); a platform that has no listing of its own gives the same names.
// A folder held open gives them a batch at a time and opens its files
// beside its own handle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "dos/platform.h"
#include "dos/forwarding_platform.h"
#include "support/temp_folder.h"

namespace {

// name: is a folder, size
std::map<std::string, std::pair<bool, std::int64_t>> listed(const std::vector<dos::DirEntry>& entries) {
  std::map<std::string, std::pair<bool, std::int64_t>> m;
  for (const dos::DirEntry& e : entries) m[e.name] = {e.is_directory, e.size};
  return m;
}

TEST(Listing, NamesWithOrWithoutALookAtEachFile) {
  testing_support::TempFolder t;
  testing_support::write_file(t / "000123.CUR", std::string(124, 'x'));
  std::filesystem::create_directory(t / "OLD");
  auto posix = dos::make_posix_platform();
  // The base class's way, for a platform without a listing of names of its own.
  struct Plain : dos::ForwardingPlatform {
    using dos::ForwardingPlatform::ForwardingPlatform;
    dos::Result<std::vector<dos::DirEntry>> list_names(const std::string& path) override {
      return dos::Platform::list_names(path);
    }
  } plain(*posix);
  using Listed = std::map<std::string, std::pair<bool, std::int64_t>>;

  auto entries = posix->list_directory(t.path());
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(listed(*entries)["000123.CUR"], (std::pair<bool, std::int64_t>{false, 124}));
  EXPECT_TRUE(listed(*entries)["OLD"].first);
  for (dos::Platform* p : {posix.get(), static_cast<dos::Platform*>(&plain)}) {
    entries = p->list_names(t.path());
    ASSERT_TRUE(entries.ok());
    Listed names = listed(*entries);
    EXPECT_EQ(names, (Listed{{"000123.CUR", {false, -1}}, {"OLD", {true, -1}}}));
  }
  // Which names the folder itself tells to be plain files: never a link
  // (to a file or not), a FIFO or a folder; the base class's way tells none.
  ASSERT_EQ(::symlink("000123.CUR", (t / "LINK.CUR").c_str()), 0);
  ASSERT_EQ(::symlink("gone", (t / "DANGLING").c_str()), 0);
  ASSERT_EQ(::mkfifo((t / "PIPE").c_str(), 0600), 0);
  using Files = std::map<std::string, bool>;
  auto files = [](const std::vector<dos::DirEntry>& listing) {
    Files f;
    for (const dos::DirEntry& e : listing) f[e.name] = e.is_file;
    return f;
  };
  entries = posix->list_names(t.path());
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(files(*entries),
            (Files{{"000123.CUR", true}, {"DANGLING", false}, {"LINK.CUR", false}, {"OLD", false}, {"PIPE", false}}));
  entries = plain.list_names(t.path());
  ASSERT_TRUE(entries.ok());
  for (const auto& [name, is_file] : files(*entries)) EXPECT_FALSE(is_file) << name;
  dos::Status missing = posix->list_names(t / "missing").status();
  EXPECT_TRUE(missing.is_not_found());
  EXPECT_EQ(missing.error_number(), ENOENT);
}

// More names than a batch, each given once; files opened by their names
// alone, whatever the folder is called now, with their length as opened;
// no name reaches outside it. The base class's folder is the same to its
// caller.
TEST(Listing, AFolderHeldOpenGivesItsNamesInBatchesAndOpensItsFiles) {
  testing_support::TempFolder t;
  const std::string data = t / "DATA";
  std::filesystem::create_directory(data);
  std::set<std::string> made;
  for (int n = 0; n < 5000; ++n) {
    const std::string name = std::to_string(n) + ".CUR";
    testing_support::write_file(data + "/" + name, std::string(static_cast<std::size_t>(n % 7), 'x'));
    made.insert(name);
  }
  testing_support::write_file(t / "OUTSIDE", "not the folder's");
  ASSERT_EQ(::chmod((data + "/4999.CUR").c_str(), 0640), 0);
  const struct timespec times[2] = {{818000000, 0}, {818035200, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (data + "/4999.CUR").c_str(), times, 0), 0);
  auto posix = dos::make_posix_platform();
  struct Plain : dos::ForwardingPlatform {
    using dos::ForwardingPlatform::ForwardingPlatform;
    dos::Result<std::unique_ptr<dos::Folder>> open_folder(const std::string& path) override {
      return dos::Platform::open_folder(path);
    }
  } plain(*posix);
  for (dos::Platform* p : {posix.get(), static_cast<dos::Platform*>(&plain)}) {
    auto opened = p->open_folder(data);
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    dos::Folder& folder = **opened;
    std::set<std::string> seen;
    int batches = 0;
    for (std::vector<dos::DirEntry> batch; folder.next_names(batch).ok() && !batch.empty(); ++batches)
      for (const dos::DirEntry& e : batch) {
        EXPECT_TRUE(seen.insert(e.name).second) << e.name << " given twice";
        EXPECT_EQ(e.size, -1);
      }
    EXPECT_EQ(seen, made);
    EXPECT_GT(batches, 1);
    auto f = folder.open("4999.CUR", dos::kRead);
    ASSERT_TRUE(f.ok()) << f.status().message();
    EXPECT_EQ((*f)->opened_size(), 4999 % 7);
    // Its mode and modification time from the same look, as the copy of a walk needs them.
    EXPECT_EQ((*f)->opened_permissions(), 0640);
    EXPECT_EQ((*f)->opened_modified(), 818035200);
    for (const char* bad : {"../OUTSIDE", ".", "..", ""}) {
      dos::Status refused = folder.open(bad, dos::kRead).status();
      EXPECT_FALSE(refused.ok()) << bad;
      EXPECT_EQ(refused.error_number(), EINVAL) << bad;
    }
    EXPECT_TRUE(folder.open("missing.CUR", dos::kRead).status().is_not_found());
  }
  // The handle is the folder's, not its name's.
  auto opened = posix->open_folder(data);
  ASSERT_TRUE(opened.ok());
  std::filesystem::rename(data, t / "MOVED");
  EXPECT_TRUE((*opened)->open("12.CUR", dos::kRead).ok());
  EXPECT_TRUE(posix->open_folder(data).status().is_not_found());
}

}  // namespace
