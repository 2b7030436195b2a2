// The wrappers hand every call to the wrapped file or platform with its
// arguments, and its answer back. The recorder answers each call with
// something its base's default would not, so that a call the wrappers left
// to the default (lock, truncate, last_error, write_within ...) fails here.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/forwarding_platform.h"

namespace {

using Calls = std::vector<std::string>;

class RecordingFile : public dos::File {
 public:
  explicit RecordingFile(Calls& calls) : calls_(calls) {}
  long read(void* buffer, std::size_t count) override {
    note("read " + std::to_string(count));
    std::memcpy(buffer, "abcd", 4);
    return 4;
  }
  long write(const void* buffer, std::size_t count) override {
    note("write " + std::string(static_cast<const char*>(buffer), count));
    return static_cast<long>(count);
  }
  bool seek(std::int64_t position) override { return note("seek " + std::to_string(position)), true; }
  std::int64_t tell() override { return note("tell"), 11; }
  std::int64_t size() override { return note("size"), 12; }
  bool sync() override { return note("sync"), true; }
  bool close() override { return note("close"), true; }
  bool truncate(std::int64_t length) override { return note("truncate " + std::to_string(length)), true; }
  int last_error() const override { return note("last_error"), EIO; }
  long write_within(const void* buffer, std::size_t count, int wait_ms) override {
    note("write_within " + std::string(static_cast<const char*>(buffer), count) + " " + std::to_string(wait_ms));
    return 2;
  }
  int close_within(int wait_ms) override { return note("close_within " + std::to_string(wait_ms)), -1; }
  void abandon() override { note("abandon"); }

 private:
  void note(const std::string& call) const { calls_.push_back(call); }
  Calls& calls_;
};

class RecordingPlatform : public dos::Platform {
 public:
  mutable Calls calls;
  dos::Lock* last_lock = nullptr;

  std::unique_ptr<dos::File> open(const std::string& path, unsigned flags) override {
    note("open " + path + " " + std::to_string(flags));
    return std::make_unique<RecordingFile>(calls);
  }
  bool exists(const std::string& path) override { return note("exists " + path), true; }
  bool is_directory(const std::string& path) override { return note("is_directory " + path), true; }
  bool make_directory(const std::string& path) override { return note("make_directory " + path), true; }
  bool remove_file(const std::string& path) override { return note("remove_file " + path), true; }
  bool rename_file(const std::string& from, const std::string& to) override {
    return note("rename_file " + from + " " + to), true;
  }
  bool sync_directory(const std::string& path) override { return note("sync_directory " + path), true; }
  bool sync_file_system(const std::string& path) override { return note("sync_file_system " + path), true; }
  bool list_directory(const std::string& path, std::vector<dos::DirEntry>& out) override {
    note("list_directory " + path);
    out.push_back({"A.DAT", false, 62});
    return true;
  }
  bool list_names(const std::string& path, std::vector<dos::DirEntry>& out) override {
    note("list_names " + path);
    out.push_back({"B.DAT", false, -1});
    return true;
  }
  std::time_t now() override { return note("now"), 1234; }
  std::tm local_time(std::time_t t) override {
    note("local_time " + std::to_string(t));
    std::tm tm{};
    tm.tm_mday = 14;
    return tm;
  }
  int spawn_wait(const std::string& program, const std::vector<std::string>& argv) override {
    return note("spawn_wait " + program + " " + argv.at(0)), 7;
  }
  dos::ProgramEnd run_and_wait(const std::string& program, const std::vector<std::string>& argv) override {
    return note("run_and_wait " + program + " " + argv.at(0)), dos::ProgramEnd{true, false, 8};
  }
  int exec(const std::string& program, const std::vector<std::string>& argv) override {
    return note("exec " + program + " " + argv.at(0)), 9;
  }
  bool is_executable(const std::string& path) override { return note("is_executable " + path), true; }
  dos::FileKind file_kind(const std::string& path) override {
    return note("file_kind " + path), dos::FileKind::kDevice;
  }
  std::unique_ptr<dos::File> open_pipe(const std::string& program, const std::vector<std::string>& argv) override {
    note("open_pipe " + program + " " + argv.at(0));
    return std::make_unique<RecordingFile>(calls);
  }
  dos::Status lock(const std::string& path, dos::LockMode mode, int tag, std::unique_ptr<dos::Lock>& out) override {
    note("lock " + path + (mode == dos::LockMode::kShared ? " shared " : " exclusive ") + std::to_string(tag));
    out = std::make_unique<dos::Lock>();
    last_lock = out.get();
    return dos::Status::busy(path, "held");
  }
  int lock_tags(const std::string& path) override { return note("lock_tags " + path), 5; }
  std::int64_t change_stamp(const std::string& path) override { return note("change_stamp " + path), 42; }
  bool remove_directory(const std::string& path) override { return note("remove_directory " + path), true; }
  bool is_link(const std::string& path) override { return note("is_link " + path), true; }
  std::string real_path(const std::string& path) override { return note("real_path " + path), "/real" + path; }
  int last_error() const override { return note("last_error"), ENOSPC; }
  bool same_file(const std::string& a, const std::string& b) override {
    return note("same_file " + a + " " + b), true;
  }
  std::string current_folder() override { return note("current_folder"), "/here"; }
  std::string program_folder() override { return note("program_folder"), "/programs"; }
  std::string environment(const std::string& name) override { return note("environment " + name), "less"; }

 private:
  void note(const std::string& call) const { calls.push_back(call); }
};

struct Case {
  std::string call;  // what the wrapped one must have been asked, and nothing else
  std::function<std::string()> answer;
  std::string expected;
};

void expect_forwarded(const Case& c, Calls& recorded) {
  recorded.clear();
  EXPECT_EQ(c.answer(), c.expected) << c.call;
  EXPECT_EQ(recorded, Calls{c.call});
}

std::string said(bool answer) { return answer ? "yes" : "no"; }

TEST(ForwardingPlatform, HandsEveryCallOnAndItsAnswerBack) {
  RecordingPlatform inner;
  dos::ForwardingPlatform p(inner);
  const std::vector<std::string> argv = {"arg"};
  std::vector<dos::DirEntry> listed;
  const Case cases[] = {
      {"open /d/A.DAT 6", [&] { return said(p.open("/d/A.DAT", dos::kWrite | dos::kCreate) != nullptr); }, "yes"},
      {"exists /d", [&] { return said(p.exists("/d")); }, "yes"},
      {"is_directory /d", [&] { return said(p.is_directory("/d")); }, "yes"},
      {"make_directory /d", [&] { return said(p.make_directory("/d")); }, "yes"},
      {"remove_file /d/A", [&] { return said(p.remove_file("/d/A")); }, "yes"},
      {"rename_file /d/A /d/B", [&] { return said(p.rename_file("/d/A", "/d/B")); }, "yes"},
      {"sync_directory /d", [&] { return said(p.sync_directory("/d")); }, "yes"},
      {"sync_file_system /d", [&] { return said(p.sync_file_system("/d")); }, "yes"},
      {"list_directory /d",
       [&] {
         const bool listed_ok = p.list_directory("/d", listed);
         return said(listed_ok) + " " + (listed.empty() ? "" : listed[0].name);
       },
       "yes A.DAT"},
      {"list_names /d",
       [&] {
         const bool listed_ok = p.list_names("/d", listed);
         return said(listed_ok) + " " + (listed.empty() ? "" : listed.back().name);
       },
       "yes B.DAT"},
      {"now", [&] { return std::to_string(p.now()); }, "1234"},
      {"local_time 99", [&] { return std::to_string(p.local_time(99).tm_mday); }, "14"},
      {"spawn_wait prog arg", [&] { return std::to_string(p.spawn_wait("prog", argv)); }, "7"},
      {"exec prog arg", [&] { return std::to_string(p.exec("prog", argv)); }, "9"},
      {"is_executable /d/P", [&] { return said(p.is_executable("/d/P")); }, "yes"},
      {"file_kind /d/LPT1", [&] { return said(p.file_kind("/d/LPT1") == dos::FileKind::kDevice); }, "yes"},
      {"open_pipe prog arg", [&] { return said(p.open_pipe("prog", argv) != nullptr); }, "yes"},
      // The calls with a default in Platform: each answer differs from it.
      {"lock /d shared 3",
       [&] {
         std::unique_ptr<dos::Lock> held;
         const dos::Status s = p.lock("/d", dos::LockMode::kShared, 3, held);
         return said(held.get() == inner.last_lock) + s.to_string();
       },
       "yesheld"},
      {"lock_tags /d", [&] { return std::to_string(p.lock_tags("/d")); }, "5"},
      {"change_stamp /d", [&] { return std::to_string(p.change_stamp("/d")); }, "42"},
      {"remove_directory /d", [&] { return said(p.remove_directory("/d")); }, "yes"},
      {"is_link /d", [&] { return said(p.is_link("/d")); }, "yes"},
      {"real_path /d", [&] { return p.real_path("/d"); }, "/real/d"},
      {"last_error", [&] { return std::to_string(p.last_error()); }, std::to_string(ENOSPC)},
      {"same_file /a /b", [&] { return said(p.same_file("/a", "/b")); }, "yes"},
      {"run_and_wait prog arg",
       [&] {
         const dos::ProgramEnd end = p.run_and_wait("prog", argv);
         return said(end.started) + said(end.exited) + std::to_string(end.status);
       },
       "yesno8"},
      {"current_folder", [&] { return p.current_folder(); }, "/here"},
      {"program_folder", [&] { return p.program_folder(); }, "/programs"},
      {"environment PAGER", [&] { return p.environment("PAGER"); }, "less"},
  };
  for (const Case& c : cases) expect_forwarded(c, inner.calls);
}

TEST(ForwardingFile, HandsEveryCallOnAndItsAnswerBack) {
  Calls calls;
  dos::ForwardingFile f(std::make_unique<RecordingFile>(calls));
  char got[8] = {};
  const Case cases[] = {
      {"read 4",
       [&] {
         const long n = f.read(got, 4);
         return std::to_string(n) + " " + std::string(got, 4);
       },
       "4 abcd"},
      {"write xyz", [&] { return std::to_string(f.write("xyz", 3)); }, "3"},
      {"seek 10", [&] { return said(f.seek(10)); }, "yes"},
      {"tell", [&] { return std::to_string(f.tell()); }, "11"},
      {"size", [&] { return std::to_string(f.size()); }, "12"},
      {"sync", [&] { return said(f.sync()); }, "yes"},
      {"close", [&] { return said(f.close()); }, "yes"},
      // The calls with a default in File: each answer differs from it (the
      // defaults of the last three call write and close instead).
      {"truncate 5", [&] { return said(f.truncate(5)); }, "yes"},
      {"last_error", [&] { return std::to_string(f.last_error()); }, std::to_string(EIO)},
      {"write_within xyz 250", [&] { return std::to_string(f.write_within("xyz", 3, 250)); }, "2"},
      {"close_within 100", [&] { return std::to_string(f.close_within(100)); }, "-1"},
      {"abandon", [&] { return f.abandon(), std::string("done"); }, "done"},
  };
  for (const Case& c : cases) expect_forwarded(c, calls);
}

// A platform made for the wrapper alone lives as long as the wrapper.
TEST(ForwardingPlatform, OwnsThePlatformItIsGiven) {
  auto owned = std::make_unique<RecordingPlatform>();
  RecordingPlatform& inner = *owned;
  dos::ForwardingPlatform p(std::move(owned));
  EXPECT_EQ(p.change_stamp("/d"), 42);
  EXPECT_EQ(inner.calls, Calls{"change_stamp /d"});
}

}  // namespace
