// tallowby new-office: the program folder of a new office from the
// installed programs; a folder that holds anything, an office above all,
// is left as it was, and so is one that could not be filled.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "data_office.h"
#include "dos/forwarding_platform.h"
#include "support/fault_platform.h"
#include "tools/command.h"

namespace datatools {
namespace {

namespace fs = std::filesystem;
using datatools_testing::tree;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

// tallowby is left out here, since it is copied from the folder it runs in and these five from the
// folder of installed programs. A finished office therefore holds one file more than this list.
const char* const kFiles[] = {"KESTRALP.EXE", "install", "info.exe", "MAIN.HLP", "MANUAL.TXT"};

// tallowby as though it stood in `own` (the package's /usr/bin, or a program folder).
class InstalledAt : public dos::ForwardingPlatform {
 public:
  InstalledAt(dos::Platform& inner, std::string own) : ForwardingPlatform(inner), own_(std::move(own)) {}
  std::string program_folder() override { return own_; }

 private:
  std::string own_;
};

// The layout of the package under a root: bin/tallowby's folder and lib/tallowby.
struct Installed {
  TempFolder root;
  std::string bin = root / "usr/bin", programs = root / "usr/lib/tallowby";
  Installed() {
    fs::create_directories(bin);
    fs::create_directories(programs);
    for (const char* f : kFiles) fs::copy_file(std::string(PROGRAM_FOLDER) + "/" + f, programs + "/" + f);
    // tallowby goes into both folders, so either can be the one it runs in. The other files are in
    // programs alone, and a run from bin has to find them across in usr/lib/tallowby.
    for (const std::string& own : {bin, programs})
      fs::copy_file(std::string(PROGRAM_FOLDER) + "/tallowby", own + "/tallowby");
  }
};

struct Ran {
  int status;
  std::string out, err;
};

// Goes through run_tool with the whole command line, so a usage error comes back as a status like
// any other. The streams are new for each call: a message found in err belongs to this run alone.
Ran new_office(dos::Platform& p, const std::vector<std::string>& words) {
  std::ostringstream out, err;
  ToolContext c{p, ".", out, err, false};
  std::vector<std::string> args = {"new-office"};
  args.insert(args.end(), words.begin(), words.end());
  int status = tools::run_tool(args, c);
  return {status, out.str(), err.str()};
}

// A missing file counts as not executable, so a false answer means something only once the file is
// known to be there.
bool executable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
}

TEST(NewOffice, CopiesTheProgramsFromWhereTallowbyWasInstalledOrFromItsOwnFolder) {
  Installed installed;
  auto real = dos::make_posix_platform();
  for (const std::string& own : {installed.bin, installed.programs}) {
    SCOPED_TRACE(own);
    InstalledAt p(*real, own);
    TempFolder where, empty;
    for (const std::string& folder : {where / "greenway", empty.path()}) {  // a new folder, and an empty one
      const Ran r = new_office(p, {folder});
      ASSERT_EQ(r.status, kExitDone) << r.err;
      EXPECT_NE(r.out.find("cd " + folder + " && ./install"), std::string::npos) << r.out;
      auto made = tree(folder);
      // Six files: the five of kFiles and tallowby. The count comes before the lookups below,
      // because made[f] would add an empty entry for a name that is missing.
      ASSERT_EQ(made.size(), std::size(kFiles) + 1);
      for (const char* f : kFiles) EXPECT_EQ(made[f], read_file(installed.programs + "/" + f)) << f;
      EXPECT_EQ(made["tallowby"], read_file(own + "/tallowby"));  // the one that runs
      for (const char* f : {"KESTRALP.EXE", "install", "info.exe", "tallowby"})
        EXPECT_TRUE(executable(folder + "/" + f)) << f;
      // The execute bit goes to the programs alone, not to the help text, which the comparison
      // above has already found present.
      EXPECT_FALSE(executable(folder + "/MAIN.HLP"));
    }
  }
}

TEST(NewOffice, LeavesAFolderThatHoldsAnythingAsItWas) {
  Installed installed;
  auto real = dos::make_posix_platform();
  InstalledAt p(*real, installed.bin);
  struct Case {
    const char* what;
    std::function<std::string(const TempFolder&)> plant;  // the folder named
    const char* told;
  } cases[] = {
      {"an office",
       [](const TempFolder& t) {
         write_file(t / "office/BILLING.INI", "the business");
         return t / "office";
       },
       "holds an office already"},
      {"other files",
       [](const TempFolder& t) {
         write_file(t / "notes/todo.txt", "mow");
         return t / "notes";
       },
       "is not empty"},
      {"a file at the name",
       [](const TempFolder& t) {
         write_file(t / "plain", "text");
         return t / "plain";
       },
       "is no folder"},
  };
  for (const Case& c : cases) {
    TempFolder where;
    const std::string folder = c.plant(where);
    // Taken from the folder around the named one, so a file dropped beside it would show as well
    // as a change within.
    auto before = tree(where.path());
    const Ran r = new_office(p, {folder});
    EXPECT_EQ(r.status, kExitFailed) << c.what;
    EXPECT_NE(r.err.find(c.told), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(tree(where.path()), before) << c.what;
  }
  // A wrong number of names, or an empty one, is a usage error, told apart from the kExitFailed of
  // a folder that cannot be used. Nothing may have been made by then.
  TempFolder where;
  EXPECT_EQ(new_office(p, {}).status, kExitUsage);
  EXPECT_EQ(new_office(p, {where / "a", where / "b"}).status, kExitUsage);
  const Ran empty = new_office(p, {""});
  EXPECT_EQ(empty.status, kExitUsage);
  EXPECT_NE(empty.err.find("a folder name cannot be empty"), std::string::npos) << empty.err;
  EXPECT_TRUE(fs::is_empty(where.path()));
}

TEST(NewOffice, AFolderThatCouldNotBeFilledIsTakenAwayAgain) {
  Installed installed;
  auto real = dos::make_posix_platform();
  InstalledAt at(*real, installed.bin);
  // n runs to six, as many as the files to copy, so the failure moves from the first write to
  // later ones. Each round has a new FaultPlatform, armed afresh for its own n.
  for (int n = 1; n <= 6; ++n) {
    testing_support::FaultPlatform p(at);
    p.arm(testing_support::FaultPlatform::Mode::kFail, n, testing_support::FaultPlatform::kWrite);
    TempFolder where;
    const Ran r = new_office(p, {where / "greenway"});
    EXPECT_EQ(r.status, kExitFailed) << n;
    EXPECT_NE(r.err.find("could not be filled: writing " + where / "greenway/"), std::string::npos) << r.err;
    // The folder itself has to go too, not just the files copied before the failure: where must
    // hold nothing at all.
    EXPECT_TRUE(fs::is_empty(where.path())) << "write " << n;
  }
  // Nothing to copy: tallowby stands where no programs were installed.
  TempFolder nowhere, where;
  InstalledAt lost(*real, nowhere.path());
  const Ran r = new_office(lost, {where / "greenway"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_NE(r.err.find("were not found"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_empty(where.path()));
}

}  // namespace
}  // namespace datatools
