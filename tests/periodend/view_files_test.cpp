// View Files starts info.exe from the start folder; info.exe shows the manual.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "period_support.h"
#include "reports/handlers.h"

using namespace period_support;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

namespace {

TEST(ViewFiles, TheViewerGetsItsArgumentsAndAFailureIsReported) {
  struct Case {
    const char* viewer;  // a script body, or null for no viewer
    const char* console;
    const char* notice;
  } cases[] = {
      {nullptr, "\nSPAWNL returned error code -1!\n", "info.exe could not be started"},
      {"exit 3\n", "\nSPAWNL returned error code 3!\n", "ended with error code 3"},
      {"exit 0\n", "", nullptr},
  };
  for (const Case& c : cases) {
    Shop s(1995, 11, 20);
    std::string args = s.office.file("args");
    if (c.viewer) {
      std::string path = s.office.file("info.exe");
      write_file(path, "#!/bin/sh\necho \"$*\" > \"" + args + "\"\n" + c.viewer);
      chmod(path.c_str(), 0755);
    }
    s.office.terminal.keep_snapshots = true;
    if (c.notice) s.escapes(1);  // no key for a viewer that ended well: none is asked
    EXPECT_EQ(billing::view_files(*s.app), 0);
    EXPECT_EQ(s.office.terminal.console_text(), c.console);
    if (c.viewer) {
      EXPECT_EQ(read_file(args), "KESTRIP Zuvudur\n");
    }
    if (c.notice) {
      EXPECT_TRUE(seen(s.office.terminal, c.notice));
    }
    EXPECT_NE(s.office.kit.screen().row_text(0).find("Billing Program"), std::string::npos);
  }
}

// Runs the built info.exe in a folder; its exit status, its output in out.
int run_info(const std::string& program, const std::string& folder, const std::string& args, std::string& out) {
  std::string file = folder + "/out.txt";
  std::string command = "cd '" + folder + "' && PAGER=/bin/cat '" + program + "' " + args + " > '" + file +
                        "' 2>&1 < /dev/null";
  int status = std::system(command.c_str());
  out = read_file(file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InfoProgram, ShowsTheManualForBothCallersAndSaysWhenItIsMissing) {
  std::string built = std::string(PROGRAM_FOLDER) + "/info.exe";
  ASSERT_TRUE(testing_support::file_exists(built)) << "build the info target";
  TempFolder alone;  // a copy with no manual beside it
  std::string copy = alone / "info.exe";
  std::filesystem::copy_file(built, copy);
  TempFolder work;
  std::string out;

  for (const char* args : {"KESTRIP Zuvudur", "KESTRALP Riraza", ""}) {
    EXPECT_EQ(run_info(built, work.path(), args, out), 0) << args;
    EXPECT_NE(out.find("TALLOWBY BILLING - USER MANUAL"), std::string::npos) << args;
  }
  EXPECT_EQ(run_info(copy, work.path(), "KESTRIP Zuvudur", out), 2);
  EXPECT_NE(out.find("The user manual MANUAL.TXT was not found in " + work.path()), std::string::npos) << out;
  // A manual in the current folder, in any case, is found too.
  write_file(work / "manual.txt", "the office's own manual\n");
  EXPECT_EQ(run_info(copy, work.path(), "KESTRALP Riraza", out), 0);
  EXPECT_EQ(out, "the office's own manual\n");
  EXPECT_EQ(run_info(copy, work.path(), "--what", out), 2);
}

}  // namespace
