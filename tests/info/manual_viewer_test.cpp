// info.exe: which manual it finds, which pager it starts and what it does
// when a pager cannot be started or its end cannot be learnt.
#include "programs/manual_viewer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cerrno>

#include "dos/forwarding_platform.h"
#include "support/temp_folder.h"

using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

namespace {

// The real files of two temporary folders (the current one and the
// program's), with the environment and the programs the test sets.
class ViewerPlatform : public dos::ForwardingPlatform {
 public:
  ViewerPlatform() : ForwardingPlatform(dos::make_posix_platform()) {}

  TempFolder here, beside;
  std::map<std::string, std::string> env;
  std::set<std::string> programs;      // the paths that are executable
  std::deque<dos::Result<int>> ends;   // how each started program ends, in turn
  std::vector<std::vector<std::string>> started;

  std::string current_folder() override { return here.path(); }
  std::string program_folder() override { return beside.path(); }
  std::string environment(const std::string& name) override { return env.count(name) ? env[name] : ""; }
  bool is_executable(const std::string& path) override { return programs.count(path) > 0; }
  dos::Result<int> run_and_wait(const std::string& program, const std::vector<std::string>& argv) override {
    started.push_back(argv);
    if (ends.empty()) return dos::Status::from_errno(dos::Status::Op::kStart, program, ENOENT);
    dos::Result<int> end = ends.front();
    ends.pop_front();
    return end;
  }
};

struct Viewed {
  int code = -1;
  std::string out, err;
};

Viewed view(ViewerPlatform& os, const std::vector<std::string>& args, const std::string& typed = "",
         bool interactive = false) {
  std::ostringstream out, err;
  std::istringstream in(typed);
  info::Console console{out, err, in, interactive};
  Viewed r;
  r.code = info::show_manual(os, args, console);
  r.out = out.str();
  r.err = err.str();
  return r;
}

const dos::Result<int> kNotStarted = dos::Status::from_errno(dos::Status::Op::kStart, "/opt/pager", ENOENT);
dos::Result<int> exited(int status) { return status; }
const dos::Result<int> kEndUnknown = dos::Status::failed(dos::Status::Op::kWait, "/opt/pager", "its end could not be learnt");

TEST(ManualViewer, TheFirstPagerThatRunsShowsTheManualOnce) {
  const std::string kPager = "/opt/pager";
  struct Case {
    const char* what;
    std::set<std::string> programs;
    std::vector<dos::Result<int>> ends;
    int code;
    std::vector<std::string> started;  // the pagers, in order
    bool written_out;                  // the manual printed whole after them
  } cases[] = {
      {"$PAGER shows it", {kPager, "/usr/bin/less"}, {exited(0)}, 0, {kPager}, false},
      {"$PAGER ends with another status", {kPager, "/usr/bin/less"}, {exited(3)}, 1, {kPager}, false},
      {"$PAGER cannot be started: less", {kPager, "/usr/bin/less"}, {kNotStarted, exited(0)}, 0,
       {kPager, "/usr/bin/less"}, false},
      {"$PAGER could not load: less", {kPager, "/usr/bin/less"}, {exited(127), exited(0)}, 0,
       {kPager, "/usr/bin/less"}, false},
      // Its wait failed (SIGCHLD ignored) or it was killed: it has had the
      // screen, no other pager follows and nothing is waited for again.
      {"$PAGER's end not learnt", {kPager, "/usr/bin/less"}, {kEndUnknown}, 1, {kPager}, false},
      {"$PAGER not executable: more", {"/bin/more"}, {exited(0)}, 0, {"/bin/more"}, false},
      {"no pager at all", {}, {}, 0, {}, true},
      {"none that can be started", {kPager, "/usr/bin/less"}, {kNotStarted, kNotStarted}, 0,
       {kPager, "/usr/bin/less"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewerPlatform os;
    write_file(os.here / "MANUAL.TXT", "the manual\n");
    os.env["PAGER"] = kPager;
    os.programs = c.programs;
    os.ends.assign(c.ends.begin(), c.ends.end());
    Viewed r = view(os, {"KESTRIP", "Zuvudur"});
    EXPECT_EQ(r.code, c.code);
    std::vector<std::string> pagers;
    for (const auto& argv : os.started) {
      ASSERT_EQ(argv.size(), 2u);
      EXPECT_EQ(argv[1], os.here / "MANUAL.TXT");
      pagers.push_back(argv[0]);
    }
    EXPECT_EQ(pagers, c.started);
    EXPECT_EQ(r.out, c.written_out ? "the manual\n" : "");
  }
}

TEST(ManualViewer, FindsTheManualHereThenBesideTheProgramInAnyCase) {
  struct Case {
    const char* what;
    const char* here_name;    // null: none
    const char* beside_name;  // null: none
    int code;
    std::string shown;  // the file the pager got, relative to "here" or "beside"
  } cases[] = {
      {"here, in small letters", "manual.txt", "MANUAL.TXT", 0, "here/manual.txt"},
      {"only beside", nullptr, "Manual.Txt", 0, "beside/Manual.Txt"},
      {"nowhere", nullptr, nullptr, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewerPlatform os;
    if (c.here_name) write_file(os.here / c.here_name, "here\n");
    if (c.beside_name) write_file(os.beside / c.beside_name, "beside\n");
    os.programs = {"/usr/bin/less"};
    os.ends = {exited(0)};
    Viewed r = view(os, {"KESTRALP", "Riraza"});
    EXPECT_EQ(r.code, c.code);
    if (c.shown.empty()) {
      EXPECT_TRUE(os.started.empty());
      EXPECT_EQ(r.out, "\nThe user manual MANUAL.TXT was not found in " + os.here.path() + " nor in " +
                           os.beside.path() + ".\nCopy MANUAL.TXT from the program folder into one of them.\n");
    } else {
      ASSERT_EQ(os.started.size(), 1u);
      std::string folder = c.shown.substr(0, c.shown.find('/'));
      std::string name = c.shown.substr(c.shown.find('/') + 1);
      EXPECT_EQ(os.started[0][1], (folder == "here" ? os.here : os.beside) / name);
    }
  }
}

TEST(ManualViewer, WrongArgumentsShowNothingAndAPersonIsWaitedFor) {
  ViewerPlatform os;
  write_file(os.here / "MANUAL.TXT", "the manual\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"KESTRIP"}, {"KESTRIP", "Riraza"}, {"--help"}, {"KESTRIP", "Zuvudur", "x"}}) {
    Viewed r = view(os, args);
    EXPECT_EQ(r.code, info::kExitNotShown) << args[0];
    EXPECT_NE(r.err.find("info.exe shows the Tallowby user manual."), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(os.started.empty());

  // Without a pager at a terminal the manual stays until Enter.
  Viewed r = view(os, {}, "\nleft over", true);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "the manual\nPress Enter to go back.");
}

// The built program, started with SIGCHLD ignored (as a caller that ignores
// it leaves it): the wait for the pager fails once the pager has ended, and
// info.exe ends too, without showing the manual again.
TEST(ManualViewer, TheBuiltProgramEndsWhenThePagersEndCannotBeLearnt) {
  const std::string program = std::string(PROGRAM_FOLDER) + "/info.exe";
  ASSERT_TRUE(testing_support::file_exists(program)) << "build the info target";
  TempFolder work;
  const std::string out = work / "out.txt";
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGCHLD, SIG_IGN);
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = ::open("/dev/null", O_RDONLY);
    if (fd < 0 || null < 0 || ::chdir(work.path().c_str()) != 0) _exit(126);
    ::dup2(null, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::setenv("PAGER", "/bin/cat", 1);
    ::execl(program.c_str(), program.c_str(), "KESTRIP", "Zuvudur", static_cast<char*>(nullptr));
    _exit(126);
  }
  // A program that waits forever is stopped after a generous while.
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 600 && !ended; ++i) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) ::usleep(50 * 1000);
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "info.exe did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), info::kExitPagerFailed);
  std::string shown = read_file(out);
  std::size_t first = shown.find("TALLOWBY BILLING - USER MANUAL");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(shown.find("TALLOWBY BILLING - USER MANUAL", first + 1), std::string::npos) << "shown once";
}

}  // namespace
