// The built billing program in a pseudo-terminal, as a user starts it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/fixture.h"
#include "support/pty_program.h"

using namespace testing_support;

namespace {

struct ProgramFolder {
  TempFolder folder;
  explicit ProgramFolder(bool with_config = true, bool with_help = true) {
    std::filesystem::copy_file(std::string(PROGRAM_FOLDER) + "/KESTRALP.EXE", folder / "KESTRALP.EXE");
    if (with_help) write_file(folder / "MAIN.HLP", read_file(shipped_help_path()));
    if (with_config) write_file(folder / "billing.ini", config_bytes(sample_config()));
  }
  std::string program() const { return folder / "KESTRALP.EXE"; }
};

TEST(BillingProgram, StartsShowsTheMenuAndLeavesAfterTheQuestion) {
  ProgramFolder p;
  std::string before = read_file(p.folder / "billing.ini");
  PtyProgram run(p.program(), p.folder.path());
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  EXPECT_NE(run.row(0).find("Lawn Care Billing Program Version 3.00 03/05/95."), std::string::npos);
  EXPECT_EQ(run.row(3).substr(21, 20), " Customer Activities");
  EXPECT_NE(run.row(24).find("Greenway Lawn Care"), std::string::npos);
  EXPECT_TRUE(file_exists(p.folder / "$DATA/CUSTOMER.DAT"));
  EXPECT_EQ(read_file(p.folder / "billing.ini"), before);

  // F1 shows the help of the current entry, Esc comes back.
  run.send(PtyProgram::kF1);
  ASSERT_TRUE(run.wait_for("Press Esc to leave help")) << run.screen_text();
  run.send(PtyProgram::kEsc);
  ASSERT_TRUE(run.wait_for(" Customer Activities"));

  // Quit; Esc on the question returns to the menu; Quit again and Enter leaves.
  run.send("Q");
  ASSERT_TRUE(run.wait_for("Do you wish to leave the BILLING program?")) << run.screen_text();
  run.send(PtyProgram::kEsc);
  ASSERT_TRUE(run.wait_for("Customer update/display."));
  run.send("Q");
  ASSERT_TRUE(run.wait_for("Do you wish to leave the BILLING program?"));
  run.send(PtyProgram::kEnter);
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(BillingProgram, EndsWithTheRightWordAndCodeWhenItsFilesAreMissingOrBroken) {
  {
    ProgramFolder p(false, true);
    PtyProgram run(p.program(), p.folder.path());
    ASSERT_TRUE(run.wait_for("Billing.ini file is")) << run.screen_text();
    run.send("x");
    EXPECT_EQ(run.wait_exit(), 0);
  }
  {
    ProgramFolder p(true, false);
    PtyProgram run(p.program(), p.folder.path());
    run.wait_exit();
    EXPECT_NE(run.output().find("Could not open the help file MAIN.HLP"), std::string::npos) << run.output();
  }
  {
    ProgramFolder p;
    write_file(p.folder / "MAIN.HLP", "no section marks at all\r\n");
    PtyProgram run(p.program(), p.folder.path());
    EXPECT_EQ(run.wait_exit(), 160);
    EXPECT_NE(run.output().find("Could not initialize the Help System!"), std::string::npos);
  }
  {
    // A billing.ini that opens but cannot be read.
    ProgramFolder p;
    std::filesystem::remove(p.folder / "billing.ini");
    std::filesystem::create_symlink("/proc/self/mem", p.folder / "billing.ini");
    PtyProgram run(p.program(), p.folder.path());
    EXPECT_EQ(run.wait_exit(), 91);
  }
}

TEST(BillingProgram, ASmallTerminalIsAskedToGrowAndResizingRedraws) {
  ProgramFolder p;
  PtyProgram run(p.program(), p.folder.path(), 20, 70);
  ASSERT_TRUE(run.wait_for("at least 80 columns")) << run.screen_text();
  run.resize(25, 80);
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  run.send("Q");
  ASSERT_TRUE(run.wait_for("Do you wish to leave"));
  run.send(PtyProgram::kEnter);
  EXPECT_EQ(run.wait_exit(), 0);
}

}  // namespace
