// A folder's names: with each file's kind and size, or the names alone as
// the folder tells them (the walk of a large data folder opens every file
// anyway); a platform that has no listing of its own gives the same names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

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

}  // namespace
