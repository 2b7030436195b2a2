// The built billing program in a pseudo-terminal, as a user starts it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "program_folder.h"
#include "support/fixture.h"
#include "support/pty_program.h"

using namespace testing_support;

namespace {

// The folder starts without a $DATA folder, so the customer file found later was made by this
// start. The settings file is compared byte for byte, because starting must not rewrite it.
TEST(BillingProgram, StartsShowsTheMenuAndLeavesAfterTheQuestion) {
  ProgramFolder p;
  std::string before = read_file(p.folder / "billing.ini");
  PtyProgram run(p.program(), p.folder.path());
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  EXPECT_NE(run.row(0).find("Lawn Care Billing Program Version 3.00 03/05/95."), std::string::npos);
  // The entry's text begins at column 21, inside the box, and its leading blank belongs to the 20
  // characters compared.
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
  // Waiting for the menu's description line makes sure that the question has gone before the next
  // Q is sent.
  ASSERT_TRUE(run.wait_for("Customer update/display."));
  leave_from_the_menu(run);
}

TEST(BillingProgram, TitleNoticeAndFooterAreCentredByTheirTextsWithoutThePeriod) {
  ProgramFolder p;
  PtyProgram run(p.program(), p.folder.path());
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  struct Bar {
    int row;
    std::string text;  // as drawn, a period included where the bar has one
    std::size_t column;
  };
  // 80 / 2 - length / 2, the length of the text without its period.
  for (const Bar& b : {Bar{0, "Lawn Care Billing Program Version 3.00 03/05/95.", 40 - 47 / 2},
                       Bar{23, "Arrow keys move, Enter chooses, Esc goes back, F1 gives help.", 40 - 60 / 2},
                       Bar{24, "Greenway Lawn Care", 40 - 18 / 2}})
    EXPECT_EQ(run.row(b.row).find(b.text), b.column) << run.row(b.row);
}

// Each block has its own folder and its own fault: no settings, no help file, a help file without
// sections, and settings that cannot be read. The last two end with distinct codes, 160 and 91;
// missing settings give a message and then 0.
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
    // The output is searched after the program has ended, so that its last words are in it.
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
    // On Linux this file opens, but reading it from the start fails because nothing is mapped at
    // address 0; a missing file would take the other path, tested first.
    std::filesystem::create_symlink("/proc/self/mem", p.folder / "billing.ini");
    PtyProgram run(p.program(), p.folder.path());
    EXPECT_EQ(run.wait_exit(), 91);
  }
}

// The program starts with 20 rows of 70 columns and must draw the whole menu once it has 25 by 80,
// without being started again or sent a key.
TEST(BillingProgram, ASmallTerminalIsAskedToGrowAndResizingRedraws) {
  ProgramFolder p;
  PtyProgram run(p.program(), p.folder.path(), 20, 70);
  ASSERT_TRUE(run.wait_for("at least 80 columns")) << run.screen_text();
  run.resize(25, 80);
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  leave_from_the_menu(run);
}

}  // namespace
