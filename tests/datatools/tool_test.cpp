// The built tallowby: each data command has its page, -C names the office
// from anywhere, and the statuses reach the shell; every program tells its
// version.
#include <gtest/gtest.h>

#include "data_office.h"
#include "programs.h"

namespace {

using datatools_testing::DataOffice;
using datatools_testing::run;
using testing_support::write_file;

const std::string kTool = std::string(PROGRAM_FOLDER) + "/tallowby";

// Both ways to a command's page, its own --help and the help command, must give the same text, and
// they must do so in a folder that holds no office.
TEST(Tool, EveryDataCommandHasItsPage) {
  testing_support::TempFolder scratch;
  std::string out;
  ASSERT_EQ(run({kTool, "--help"}, out, scratch.path()), 0);
  for (const char* name : {"check", "backup", "restore", "export", "import"}) {
    // The line end, the four blanks and the blank after the name make sure that it stands as an
    // entry of the list and not as a word in some sentence.
    EXPECT_NE(out.find(std::string("\n    ") + name + " "), std::string::npos) << name << " in the list\n" << out;
    std::string page, again;
    EXPECT_EQ(run({kTool, name, "--help"}, page, scratch.path()), 0) << name;
    // rfind from position 0 can only match at the very start, so this asks whether the page begins
    // with these words.
    EXPECT_EQ(page.rfind(std::string("NAME\n    tallowby ") + name + " - ", 0), 0u) << page;
    EXPECT_NE(page.find("EXIT STATUS"), std::string::npos) << page;
    EXPECT_EQ(run({kTool, "help", name}, again, scratch.path()), 0);
    EXPECT_EQ(again, page);
  }
}

TEST(Tool, DashCNamesTheOfficeAndTheStatusesReachTheShell) {
  DataOffice o;
  testing_support::TempFolder elsewhere;
  struct Case {
    std::vector<std::string> args;
    // As the cases have it, 2 is for a command line or a folder that the command cannot start
    // from, and 1 for a command that started and failed.
    int status;
    std::string said;  // the start of what it printed
  } cases[] = {
      {{"-C", o.program, "check"}, 0, "Checked 10 files of Greenway Lawn Care: the office is sound."},
      {{"-C", o.program, "export", "--customers"}, 0, "number,name,sort name,"},
      {{"check"}, 2, "tallowby check: There is no billing.ini in ."},
      {{"-C"}, 2, "tallowby: -C needs the program folder"},
      {{"-C", o.program, "check", "--fix"}, 2, "tallowby check: unknown option --fix\n"},
      {{"-C", o.program, "export"}, 2, "tallowby export: say what to export"},
      {{"-C", o.program, "import", "customers", "missing.csv"}, 1,
       "tallowby import: missing.csv cannot be read: No such file or directory."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {kTool};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string out;
    // Started in another folder: only -C says where the office is.
    std::vector<std::string> in_elsewhere = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", elsewhere.path()};
    // The shell takes the folder as its $0 and the tool with its arguments as "$@". Through exec
    // the tool takes the shell's place, so the status seen is the tool's own.
    in_elsewhere.insert(in_elsewhere.end(), argv.begin(), argv.end());
    EXPECT_EQ(run(in_elsewhere, out, elsewhere.path()), c.status) << out;
    EXPECT_EQ(out.rfind(c.said, 0), 0u) << out;
  }
  std::string out;
  // One byte more and the ledger is no longer a whole number of records, which the check has to
  // report with status 1.
  write_file(o.data + "/000002.CUR", o.file("000002.CUR") + "x");
  EXPECT_EQ(run({kTool, "-C", o.program, "check"}, out, elsewhere.path()), 1) << out;
}

TEST(Programs, EachTellsTheVersionOfTheBuildBeforeLookingForATerminal) {
  testing_support::TempFolder scratch;
  for (const char* program : {"KESTRALP.EXE", "install", "info.exe", "tallowby"}) {
    std::string out;
    // Standard input not a terminal: a screen program would refuse to start.
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" --version < /dev/null",
                                     std::string(PROGRAM_FOLDER) + "/" + program};
    EXPECT_EQ(run(argv, out, scratch.path()), 0) << program << ": " << out;
    // Compared whole, so no complaint about the terminal may come before or after the version.
    EXPECT_EQ(out, std::string(program) + " (Tallowby billing) " + PROJECT_VERSION + "\n");
  }
  std::string out;
  // The folder holds no office and no archive is named, yet --version is answered before either is
  // missed.
  EXPECT_EQ(run({kTool, "-C", scratch.path(), "backup", "--version"}, out, scratch.path()), 0) << out;
  EXPECT_EQ(out, std::string("tallowby backup (Tallowby billing) ") + PROJECT_VERSION + "\n");
}

}  // namespace
