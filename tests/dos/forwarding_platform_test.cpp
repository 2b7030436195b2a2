// The wrappers hand every call to the wrapped file or platform with its
// arguments, and its answer back. The recorder answers each call with
// something its base's default would not, so that a call the wrappers left
// to the default (lock, truncate, write_within ...) fails here.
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

using Op = dos::Status::Op;

// Each method appends one line to the log, the method's name and then its arguments separated by
// spaces, and gives a fixed answer. No state is kept between calls, so a file still answers after
// close or abandon. The log is borrowed and must outlive the file.
class RecordingFile : public dos::File {
 public:
  explicit RecordingFile(Calls& calls) : calls_(calls) {}
  dos::Result<std::size_t> read(void* buffer, std::size_t count) override {
    note("read " + std::to_string(count));
    // Four bytes are copied whatever count says, so the caller's buffer must hold at least four
    // even when it asks for fewer.
    std::memcpy(buffer, "abcd", 4);
    return std::size_t{4};
  }
  dos::Status write(const void* buffer, std::size_t count) override {
    // The text is built from pointer and length because the buffer need not end in a NUL.
    note("write " + std::string(static_cast<const char*>(buffer), count));
    // Failing with a path, an errno and an operation of its own lets the test compare the whole
    // message, so a status rebuilt by the wrapper with any part lost would show.
    return dos::Status::io_error("/d/W", ENOSPC, Op::kWrite);
  }
  // The comma runs note first and then yields the answer; the one-line methods below work the same
  // way.
  dos::Status seek(std::int64_t position) override { return note("seek " + std::to_string(position)), dos::Status(); }
  dos::Result<std::int64_t> tell() override { return note("tell"), std::int64_t{11}; }
  dos::Result<std::int64_t> size() override { return note("size"), std::int64_t{12}; }
  dos::Status sync() override { return note("sync"), dos::Status::io_error("/d/S", EIO, Op::kSync); }
  dos::Status close() override { return note("close"), dos::Status(); }
  dos::Status truncate(std::int64_t length) override {
    return note("truncate " + std::to_string(length)), dos::Status();
  }
  dos::Status set_permissions(unsigned bits) override {
    return note("set_permissions " + std::to_string(bits)), dos::Status();
  }
  dos::Result<std::int64_t> modified() override { return note("modified"), std::int64_t{818000000}; }
  dos::Status set_modified(std::int64_t seconds) override {
    return note("set_modified " + std::to_string(seconds)), dos::Status();
  }
  // Two is fewer than the three bytes the test hands over, so a wrapper that reported the full
  // count instead of passing on the partial one fails.
  dos::Result<std::size_t> write_within(const void* buffer, std::size_t count, int wait_ms) override {
    note("write_within " + std::string(static_cast<const char*>(buffer), count) + " " + std::to_string(wait_ms));
    return std::size_t{2};
  }
  // The false is a value inside a successful Result, not an error, so the test may call value() on
  // it.
  dos::Result<bool> close_within(int wait_ms) override { return note("close_within " + std::to_string(wait_ms)), false; }
  void abandon() override { note("abandon"); }
  // The opened_ answers differ from their live counterparts, 13 against 12 for the size and
  // 818000001 against 818000000 for the time, so a wrapper that asked size() or modified() instead
  // is caught by the answer as well as by the log.
  std::int64_t opened_size() override { return note("opened_size"), 13; }
  // Octal 0640 is 6*64 + 4*8 = 416, the decimal text the test expects.
  int opened_permissions() override { return note("opened_permissions"), 0640; }
  std::int64_t opened_modified() override { return note("opened_modified"), 818000001; }
  std::string open_name() const override { return note("open_name"), "/proc/self/fd/9"; }

 private:
  // Const so that open_name can use it. Appending is still allowed because the member is a
  // reference, and constness of the file does not reach the vector behind it.
  void note(const std::string& call) const { calls_.push_back(call); }
  Calls& calls_;
};

// A folder the recorder hands out: whatever is asked of it is recorded too.
class RecordingFolder : public dos::Folder {
 public:
  explicit RecordingFolder(Calls& calls) : calls_(calls) {}
  // The batch is replaced, not added to, and every call gives the same entry, so a loop that reads
  // until an empty batch would never end on this folder.
  dos::Status next_names(std::vector<dos::DirEntry>& batch) override {
    calls_.push_back("next_names");
    batch = {{"C.DAT", false, -1}};
    return {};
  }
  // The flags are left out of the log. The file made here writes to the same log as the folder.
  dos::Result<std::unique_ptr<dos::File>> open(const std::string& name, unsigned) override {
    calls_.push_back("folder open " + name);
    return std::make_unique<RecordingFile>(calls_);
  }

 private:
  Calls& calls_;
};

// Files and folders handed out keep a reference to this object's log, so they must not be used
// after the platform is gone. Answers are fixed or built from the arguments; nothing touches the
// disk.
class RecordingPlatform : public dos::Platform {
 public:
  // Mutable because the const note() appends to it; here the vector is a member itself, not a
  // reference as in RecordingFile.
  mutable Calls calls;
  // Borrowed: the caller owns the lock, so this address means something only while that caller
  // still holds it. Null until the first lock call.
  dos::Lock* last_lock = nullptr;

  dos::Result<std::unique_ptr<dos::File>> open(const std::string& path, unsigned flags) override {
    // Flags are logged in decimal, so kWrite | kCreate appears as 6.
    note("open " + path + " " + std::to_string(flags));
    return std::make_unique<RecordingFile>(calls);
  }
  bool exists(const std::string& path) override { return note("exists " + path), true; }
  bool is_directory(const std::string& path) override { return note("is_directory " + path), true; }
  dos::Status make_directory(const std::string& path) override {
    return note("make_directory " + path), dos::Status::io_error(path, EEXIST, Op::kMakeFolder);
  }
  dos::Status remove_file(const std::string& path) override { return note("remove_file " + path), dos::Status(); }
  dos::Status rename_file(const std::string& from, const std::string& to) override {
    // Both names go into the log and into the failure, in order, so swapped arguments would show
    // twice.
    return note("rename_file " + from + " " + to), dos::Status::rename_failed(from, to, EXDEV);
  }
  dos::Status sync_directory(const std::string& path) override { return note("sync_directory " + path), dos::Status(); }
  // Fails where sync_directory succeeds, so one forwarded to the other gives a wrong answer too.
  dos::Status sync_file_system(const std::string& path) override {
    return note("sync_file_system " + path), dos::Status::io_error(path, EROFS, Op::kSync);
  }
  dos::Result<std::vector<dos::DirEntry>> list_directory(const std::string& path) override {
    note("list_directory " + path);
    // A.DAT here, B.DAT from list_names and C.DAT from an opened folder tell the three ways of
    // listing apart.
    return std::vector<dos::DirEntry>{{"A.DAT", false, 62}};
  }
  dos::Result<std::vector<dos::DirEntry>> list_names(const std::string& path) override {
    note("list_names " + path);
    return std::vector<dos::DirEntry>{{"B.DAT", false, -1}};
  }
  dos::Result<std::unique_ptr<dos::Folder>> open_folder(const std::string& path) override {
    note("open_folder " + path);
    // The folder shares the platform's log, so a wrapper that read names from it while opening
    // would leave a second entry and fail the exact comparison.
    return std::unique_ptr<dos::Folder>(std::make_unique<RecordingFolder>(calls));
  }
  std::time_t now() override { return note("now"), 1234; }
  std::tm local_time(std::time_t t) override {
    note("local_time " + std::to_string(t));
    std::tm tm{};
    // Day 14 cannot come from a real conversion: 99 seconds after the epoch is 1 January, or 31
    // December in zones west of Greenwich.
    tm.tm_mday = 14;
    return tm;
  }
  dos::Result<int> run_and_wait(const std::string& program, const std::vector<std::string>& argv) override {
    // Only the first argument is logged, and at(0) throws on an empty list, so callers must pass
    // at least one.
    return note("run_and_wait " + program + " " + argv.at(0)), 8;
  }
  dos::Status exec(const std::string& program, const std::vector<std::string>& argv) override {
    return note("exec " + program + " " + argv.at(0)), dos::Status::io_error(program, EACCES, Op::kStart);
  }
  bool is_executable(const std::string& path) override { return note("is_executable " + path), true; }
  dos::FileKind file_kind(const std::string& path) override {
    return note("file_kind " + path), dos::FileKind::kDevice;
  }
  dos::Result<std::unique_ptr<dos::File>> open_pipe(const std::string& program,
                                                    const std::vector<std::string>& argv) override {
    note("open_pipe " + program + " " + argv.at(0));
    return std::make_unique<RecordingFile>(calls);
  }
  dos::Result<std::unique_ptr<dos::Lock>> lock(const std::string& path, dos::LockMode mode, int tag) override {
    // Mode and tag are both spelled out, as in "lock /d shared 3", so a wrapper that dropped
    // either would not match.
    note("lock " + path + (mode == dos::LockMode::kShared ? " shared " : " exclusive ") + std::to_string(tag));
    auto held = std::make_unique<dos::Lock>();
    // Taken before the move below; moving a unique_ptr leaves the lock at the same address, so the
    // caller's pointer can be compared with this one.
    last_lock = held.get();
    return std::unique_ptr<dos::Lock>(std::move(held));
  }
  int lock_tags(const std::string& path) override { return note("lock_tags " + path), 5; }
  std::int64_t change_stamp(const std::string& path) override { return note("change_stamp " + path), 42; }
  dos::Status remove_directory(const std::string& path) override {
    return note("remove_directory " + path), dos::Status();
  }
  bool is_link(const std::string& path) override { return note("is_link " + path), true; }
  dos::Result<std::string> real_path(const std::string& path) override {
    // The prefix makes the answer depend on the argument: "/d" comes back as "/real/d", which a
    // wrapper returning the path unchanged would not give.
    return note("real_path " + path), "/real" + path;
  }
  bool same_file(const std::string& a, const std::string& b) override {
    // True even for two different names, so comparing the strings in the wrapper would give the
    // wrong answer for /a and /b.
    return note("same_file " + a + " " + b), true;
  }
  int permissions(const std::string& path) override { return note("permissions " + path), 0640; }
  dos::Status set_folder_permissions(const std::string& path, unsigned bits) override {
    // The bits are logged in decimal: 0700 is 7*64 = 448.
    return note("set_folder_permissions " + path + " " + std::to_string(bits)), dos::Status();
  }
  std::string current_folder() override { return note("current_folder"), "/here"; }
  std::string program_folder() override { return note("program_folder"), "/programs"; }
  std::string environment(const std::string& name) override { return note("environment " + name), "less"; }

 private:
  void note(const std::string& call) const { calls.push_back(call); }
};

// One forwarded call. The answer is a function so that the call happens only when expect_forwarded
// runs it, between clearing the log and checking it. The lambdas capture the test's locals by
// reference, so a case must not outlive them.
struct Case {
  std::string call;  // what the wrapped one must have been asked, and nothing else
  std::function<std::string()> answer;
  std::string expected;
};

// Clearing first makes each case independent of those before it. The log is then compared with a
// list of exactly one entry, so a call that is missing, repeated or accompanied by another fails
// even when the answer is right.
void expect_forwarded(const Case& c, Calls& recorded) {
  recorded.clear();
  EXPECT_EQ(c.answer(), c.expected) << c.call;
  EXPECT_EQ(recorded, Calls{c.call});
}

// A string literal passed to said would also land here, since a pointer converts to bool, and
// would read "yes".
std::string said(bool answer) { return answer ? "yes" : "no"; }
// A Status as its message: the wrapped one's own, not one made on the way.
std::string said(const dos::Status& s) { return s.message(); }

// The recorder is declared before the wrapper and so is destroyed after it. A new method on
// Platform needs an override in the recorder and a case here, with an answer its default would not
// give.
TEST(ForwardingPlatform, HandsEveryCallOnAndItsAnswerBack) {
  RecordingPlatform inner;
  dos::ForwardingPlatform p(inner);
  const std::vector<std::string> argv = {"arg"};
  const Case cases[] = {
      {"open /d/A.DAT 6", [&] { return said(p.open("/d/A.DAT", dos::kWrite | dos::kCreate).ok()); }, "yes"},
      {"exists /d", [&] { return said(p.exists("/d")); }, "yes"},
      {"is_directory /d", [&] { return said(p.is_directory("/d")); }, "yes"},
      {"make_directory /d", [&] { return said(p.make_directory("/d")); }, "making the folder /d: File exists"},
      {"remove_file /d/A", [&] { return said(p.remove_file("/d/A")); }, "OK"},
      {"rename_file /d/A /d/B", [&] { return said(p.rename_file("/d/A", "/d/B")); },
       "renaming /d/A to /d/B: Invalid cross-device link"},
      {"sync_directory /d", [&] { return said(p.sync_directory("/d")); }, "OK"},
      {"sync_file_system /d", [&] { return said(p.sync_file_system("/d")); }, "syncing /d: Read-only file system"},
      {"list_directory /d", [&] { return p.list_directory("/d").value().at(0).name; }, "A.DAT"},
      {"list_names /d", [&] { return p.list_names("/d").value().at(0).name; }, "B.DAT"},
      // The default would ask is_directory first.
      {"open_folder /d",
       [&] {
         // Only ok() is asked, because any call on the folder itself would be logged as a second
         // entry.
         auto folder = p.open_folder("/d");
         return said(folder.ok());
       },
       "yes"},
      {"now", [&] { return std::to_string(p.now()); }, "1234"},
      {"local_time 99", [&] { return std::to_string(p.local_time(99).tm_mday); }, "14"},
      {"exec prog arg", [&] { return said(p.exec("prog", argv)); }, "starting prog: Permission denied"},
      {"is_executable /d/P", [&] { return said(p.is_executable("/d/P")); }, "yes"},
      {"file_kind /d/LPT1", [&] { return said(p.file_kind("/d/LPT1") == dos::FileKind::kDevice); }, "yes"},
      {"open_pipe prog arg", [&] { return said(p.open_pipe("prog", argv).ok()); }, "yes"},
      // The calls with a default in Platform: each answer differs from it.
      {"lock /d shared 3",
       [&] { return said(p.lock("/d", dos::LockMode::kShared, 3).value().get() == inner.last_lock); }, "yes"},
      {"lock_tags /d", [&] { return std::to_string(p.lock_tags("/d")); }, "5"},
      {"change_stamp /d", [&] { return std::to_string(p.change_stamp("/d")); }, "42"},
      {"remove_directory /d", [&] { return said(p.remove_directory("/d")); }, "OK"},
      {"is_link /d", [&] { return said(p.is_link("/d")); }, "yes"},
      {"real_path /d", [&] { return p.real_path("/d").value(); }, "/real/d"},
      {"same_file /a /b", [&] { return said(p.same_file("/a", "/b")); }, "yes"},
      {"permissions /d/A", [&] { return std::to_string(p.permissions("/d/A")); }, std::to_string(0640)},
      {"set_folder_permissions /d 448", [&] { return said(p.set_folder_permissions("/d", 0700)); }, "OK"},
      {"run_and_wait prog arg", [&] { return std::to_string(p.run_and_wait("prog", argv).value()); }, "8"},
      {"current_folder", [&] { return p.current_folder(); }, "/here"},
      {"program_folder", [&] { return p.program_folder(); }, "/programs"},
      {"environment PAGER", [&] { return p.environment("PAGER"); }, "less"},
  };
  for (const Case& c : cases) expect_forwarded(c, inner.calls);
}

TEST(ForwardingFile, HandsEveryCallOnAndItsAnswerBack) {
  // Declared before the wrapper, which owns the recording file, so the log is still there when
  // that file is destroyed.
  Calls calls;
  dos::ForwardingFile f(std::make_unique<RecordingFile>(calls));
  // Zeroed, so if the wrapper read into some other buffer the comparison would meet NULs instead
  // of "abcd".
  char got[8] = {};
  const Case cases[] = {
      {"read 4",
       [&] {
         // A statement of its own, because inside one expression the buffer might be turned into
         // text before read had filled it.
         const std::size_t n = f.read(got, 4).value();
         return std::to_string(n) + " " + std::string(got, 4);
       },
       "4 abcd"},
      {"write xyz", [&] { return said(f.write("xyz", 3)); }, "writing /d/W: No space left on device"},
      {"seek 10", [&] { return said(f.seek(10)); }, "OK"},
      {"tell", [&] { return std::to_string(f.tell().value()); }, "11"},
      {"size", [&] { return std::to_string(f.size().value()); }, "12"},
      {"sync", [&] { return said(f.sync()); }, "syncing /d/S: Input/output error"},
      {"close", [&] { return said(f.close()); }, "OK"},
      // The calls with a default in File: each answer differs from it (the
      // defaults of the last three call write and close instead).
      {"truncate 5", [&] { return said(f.truncate(5)); }, "OK"},
      {"set_permissions 384", [&] { return said(f.set_permissions(0600)); }, "OK"},
      {"modified", [&] { return std::to_string(f.modified().value()); }, "818000000"},
      {"set_modified 818000000", [&] { return said(f.set_modified(818000000)); }, "OK"},
      {"write_within xyz 250", [&] { return std::to_string(f.write_within("xyz", 3, 250).value()); }, "2"},
      {"close_within 100", [&] { return said(f.close_within(100).value()); }, "no"},
      {"abandon", [&] { return f.abandon(), std::string("done"); }, "done"},
      {"opened_size", [&] { return std::to_string(f.opened_size()); }, "13"},
      {"opened_permissions", [&] { return std::to_string(f.opened_permissions()); }, "416"},
      {"opened_modified", [&] { return std::to_string(f.opened_modified()); }, "818000001"},
      {"open_name", [&] { return f.open_name(); }, "/proc/self/fd/9"},
  };
  for (const Case& c : cases) expect_forwarded(c, calls);
}

// A platform made for the wrapper alone lives as long as the wrapper.
TEST(ForwardingPlatform, OwnsThePlatformItIsGiven) {
  auto owned = std::make_unique<RecordingPlatform>();
  // The reference is taken before the move, which leaves owned null. It stays valid as long as p
  // keeps the platform alive.
  RecordingPlatform& inner = *owned;
  dos::ForwardingPlatform p(std::move(owned));
  EXPECT_EQ(p.change_stamp("/d"), 42);
  EXPECT_EQ(inner.calls, Calls{"change_stamp /d"});
}

}  // namespace
