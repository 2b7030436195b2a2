// The built installer in a pseudo-terminal, as a new user starts it in a
// fresh program folder, up to the billing program on the same terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "dos/exit_codes.h"
#include "screen/curses_terminal.h"
#include "support/fixture.h"
#include "support/pty_program.h"

using namespace testing_support;

namespace {

// A temporary program folder as a new user finds it: the built programs, the manual and the help
// file, but no billing.ini. With the flag false KESTRALP.EXE is left out, so that Start has
// nothing to run. copy_file throws if a program is not in PROGRAM_FOLDER, and the test then fails
// before the installer starts.
struct FreshFolder {
  TempFolder folder;
  explicit FreshFolder(bool with_billing_program = true) {
    std::vector<std::string> programs = {"install", "info.exe", "MANUAL.TXT"};
    if (with_billing_program) programs.push_back("KESTRALP.EXE");
    for (const std::string& p : programs)
      std::filesystem::copy_file(std::string(PROGRAM_FOLDER) + "/" + p, folder / p);
    // Without MAIN.HLP the installer ends before it draws any window.
    write_file(folder / "MAIN.HLP", read_file(shipped_help_path()));
  }
  std::string installer() const { return folder / "install"; }
};

// Leaves the help screen on show with Esc, once it has been drawn whole.
void leave_help(PtyProgram& run) {
  // A failed ASSERT here returns from this helper only; the calling test goes on with its next
  // line.
  ASSERT_TRUE(run.wait_for("Press Esc to leave help")) << run.screen_text();
  run.send(PtyProgram::kEsc);
}

// From the start of the installer to its TASK MENU.
void to_the_task_menu(PtyProgram& run) {
  leave_help(run);  // keyboard usage
  leave_help(run);  // the introduction
  ASSERT_TRUE(run.wait_for("MAIN MENU   (PF1 HELP)")) << run.screen_text();
  EXPECT_NE(run.row(0).find("The Tallowby program INSTALL function."), std::string::npos);
  // Task Menu is the current entry when the MAIN MENU opens, so Enter alone chooses it.
  run.send(PtyProgram::kEnter);
  ASSERT_TRUE(run.wait_for("TASK MENU (PF1 HELP)")) << run.screen_text();
}

TEST(FirstRun, InstallCustomizeAndStartLeadToTheBillingProgramsMenu) {
  FreshFolder f;
  PtyProgram run(f.installer(), f.folder.path());
  to_the_task_menu(run);

  run.send("C");
  leave_help(run);  // Customize's help
  ASSERT_TRUE(run.wait_for("Business Name:")) << run.screen_text();
  EXPECT_NE(run.screen_text().find("Meadowlark Lawn Service"), std::string::npos);
  // The form is up but nothing is stored yet: the file appears only once the form has been left
  // and its values have passed.
  EXPECT_FALSE(file_exists(f.folder / "billing.ini"));
  run.send(PtyProgram::kEsc);
  // This text belongs to the Customize entry of the TASK MENU, so its return means the form is
  // done. The installer is a separate process, and reading billing.ini before this wait could come
  // too early.
  ASSERT_TRUE(run.wait_for("Sets up YOUR data.")) << run.screen_text();
  ASSERT_EQ(read_file(f.folder / "billing.ini").size(), 376u);

  // Start: the billing program replaces the installer on the same terminal.
  run.send("S");
  leave_help(run);  // the keyboard usage the new configuration asks for
  // One blank before the bracket tells this menu from the installer's MAIN MENU, which has three
  // there.
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  EXPECT_NE(run.row(0).find("Lawn Care Billing Program Version 3.00 03/05/95."), std::string::npos);
  // The name was typed nowhere in this test: it comes from the defaults in billing.ini, so the
  // billing program has read the file the installer wrote.
  EXPECT_NE(run.row(24).find("Meadowlark Lawn Service"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(f.folder / "$DATA"));
  EXPECT_TRUE(file_exists(f.folder / "$DATA/CUSTOMER.DAT"));

  run.send("Q");
  ASSERT_TRUE(run.wait_for("Do you wish to leave the BILLING program?")) << run.screen_text();
  run.send(PtyProgram::kEnter);
  // The billing program took over the installer's process, so this is its own exit code.
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(FirstRun, StartWithoutTheBillingProgramShowsTheErrorAndTheTaskMenu) {
  FreshFolder f(false);
  PtyProgram run(f.installer(), f.folder.path());
  to_the_task_menu(run);
  run.send("S");
  ASSERT_TRUE(run.wait_for("EXECL returned error code -1!")) << run.screen_text();
  EXPECT_NE(run.screen_text().find("TASK MENU (PF1 HELP)"), std::string::npos) << run.screen_text();

  // The menus go on: back to the MAIN MENU, Quit, and leave.
  run.send(PtyProgram::kEsc);
  ASSERT_TRUE(run.wait_for("MAIN MENU   (PF1 HELP)")) << run.screen_text();
  run.send("Q");
  ASSERT_TRUE(run.wait_for("Do you really want to leave the")) << run.screen_text();
  run.send(PtyProgram::kEnter);
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(FirstRun, ViewFilesGivesTheTerminalToTheViewerAndTakesItBack) {
  if (access("/usr/bin/less", X_OK) != 0) GTEST_SKIP() << "no pager to show the manual";
  // The installer inherits this environment, so PAGER must be set before PtyProgram starts it.
  setenv("PAGER", "/usr/bin/less", 1);
  FreshFolder f;
  PtyProgram run(f.installer(), f.folder.path());
  to_the_task_menu(run);
  run.send("V");
  ASSERT_TRUE(run.wait_for("TALLOWBY BILLING - USER MANUAL")) << run.screen_text();
  run.send("q");
  ASSERT_TRUE(run.wait_for("TASK MENU (PF1 HELP)")) << run.screen_text();
  EXPECT_NE(run.row(0).find("The Tallowby program INSTALL function."), std::string::npos);
  EXPECT_EQ(run.screen_text().find("SPAWNL"), std::string::npos);
  run.send(PtyProgram::kEsc);
  ASSERT_TRUE(run.wait_for("MAIN MENU   (PF1 HELP)"));
  run.send("Q");
  ASSERT_TRUE(run.wait_for("Do you really want to leave the"));
  run.send(PtyProgram::kEnter);
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(FirstRun, WithoutATerminalOrOnOneThatCannotPlaceTextTheInstallerSaysWhyAndWritesNothing) {
  {
    FreshFolder f;
    PlainRun run = run_without_terminal(f.installer(), f.folder.path());
    EXPECT_EQ(run.exit_code, dos::kExitNoTerminal);
    EXPECT_NE(run.output.find("install reads its keys from a terminal"), std::string::npos) << run.output;
    EXPECT_FALSE(file_exists(f.folder / "billing.ini"));
  }
  {
    FreshFolder f;
    PtyOptions options;
    // A dumb terminal has no way to move the cursor, so the installer has to give up before its
    // first window.
    options.term = "dumb";
    PtyProgram run(f.installer(), f.folder.path(), 25, 80, options);
    EXPECT_EQ(run.wait_exit(), dos::kExitTerminalUnfit);
    EXPECT_NE(run.output().find("so install cannot show its screens"), std::string::npos) << run.output();
    EXPECT_FALSE(file_exists(f.folder / "billing.ini"));
  }
}

}  // namespace
