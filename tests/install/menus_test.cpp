// The installer's start-up, title frame, menus, leave question, and the
// entries that start the viewer and the billing program.
#include <gtest/gtest.h>

#include "install/installer.h"
#include "install_fixture.h"

using namespace install_tests;
using namespace testing_support;
using screen::kDown;
using screen::kEnter;
using screen::kEsc;
using screen::kF1;

namespace {

// The keys that leave the two help screens of the start.
void past_the_start_help(screen::MemoryTerminal& t) { t.keys({kEsc, kEsc}); }
// From the MAIN MENU: Quit and answer the question with Enter.
void quit_and_leave(screen::MemoryTerminal& t) { t.keys({kDown, kEnter, kEnter}); }

TEST(InstallStart, DrawsTheFrameShowsTheTwoHelpScreensAndTheMainMenu) {
  InstallFolder f;
  past_the_start_help(f.terminal);
  quit_and_leave(f.terminal);
  EXPECT_EQ(f.run(), 0);

  int keys = f.first_seen("KEYS HELP"), welcome = f.first_seen("WELCOME HELP"), menu = f.first_seen("MAIN MENU   ");
  ASSERT_GE(keys, 0);
  EXPECT_GT(welcome, keys);
  EXPECT_GT(menu, welcome);
  const screen::Cells& s = f.terminal.snapshots[static_cast<std::size_t>(menu)];
  EXPECT_EQ(InstallFolder::row_of(s, 0).find("The Tallowby program INSTALL function."), 18u);
  for (int c : {0, 18, 79}) {
    EXPECT_EQ(s[0][static_cast<std::size_t>(c)].attr, 0x31) << c;
    EXPECT_EQ(s[24][static_cast<std::size_t>(c)].attr, 0x13) << c;
  }
  // The menu at row 2, column 20: its title in the top border, the entries inside.
  EXPECT_NE(InstallFolder::row_of(s, 2).find("MAIN MENU   (PF1 HELP)"), std::string::npos);
  EXPECT_EQ(InstallFolder::row_of(s, 3).substr(21, 25), " Task Menu               ");
  EXPECT_EQ(InstallFolder::row_of(s, 4).substr(21, 25), " Quit INSTALL program    ");
  EXPECT_EQ(s[3][21].attr, 0x17);  // the first entry is current
  EXPECT_EQ(s[4][21].attr, 0x31);
  EXPECT_TRUE(InstallFolder::shows(s, "Tasks to be performed"));
}

// On a monochrome display the bars and the menu are reverse, the footer and
// the current entry grey, as in the billing program.
TEST(InstallStart, AMonochromeDisplayShowsTheFrameInGreyAndReverse) {
  InstallFolder f;
  f.terminal.set_monochrome(true);
  past_the_start_help(f.terminal);
  quit_and_leave(f.terminal);
  EXPECT_EQ(f.run(), 0);
  int menu = f.first_seen("MAIN MENU   ");
  ASSERT_GE(menu, 0);
  const screen::Cells& s = f.terminal.snapshots[static_cast<std::size_t>(menu)];
  EXPECT_EQ(s[0][18].attr, 0x70);
  EXPECT_EQ(s[24][0].attr, 0x07);
  EXPECT_EQ(s[2][20].attr, 0x70);  // the menu's border
  EXPECT_EQ(s[3][21].attr, 0x07);  // the current entry
  EXPECT_EQ(s[4][21].attr, 0x70);
}

// The help screens stand in the same colours as the billing program's.
TEST(InstallStart, ItsHelpIsInTheHelpColours) {
  InstallFolder f;
  past_the_start_help(f.terminal);
  quit_and_leave(f.terminal);
  EXPECT_EQ(f.run(), 0);
  int keys = f.first_seen("KEYS HELP");
  ASSERT_GE(keys, 0);
  const screen::Cells& help = f.terminal.snapshots[static_cast<std::size_t>(keys)];
  for (int r : {0, 1, 23, 24}) EXPECT_EQ(help[r][40].attr, 0x71) << r;
  EXPECT_EQ(help[22][79].attr, 0x1F);
}

TEST(InstallStart, WithoutAHelpFileItEndsBeforeAnyWindowAndWithABrokenOneItGoesOn) {
  {
    InstallFolder f;
    std::remove(f.file("MAIN.HLP").c_str());
    EXPECT_NE(f.run(), 0);
    EXPECT_EQ(f.terminal.console_text(), "Could not open the help file MAIN.HLP\n");
    EXPECT_TRUE(f.terminal.snapshots.empty());
    EXPECT_EQ(f.kit.screen().row_text(0).find("INSTALL"), std::string::npos);
  }
  {
    InstallFolder f;
    write_file(f.file("MAIN.HLP"), "no section marks\r\n");
    f.terminal.key(kF1);  // shows nothing
    quit_and_leave(f.terminal);
    EXPECT_EQ(f.run(), 0);
    EXPECT_TRUE(f.seen("MAIN MENU   (PF1 HELP)"));
    EXPECT_EQ(f.terminal.console_text(), "");
  }
}

TEST(InstallMenus, LeavingAsksTheQuestionAndEscGoesBackToTheMainMenu) {
  InstallFolder f;
  past_the_start_help(f.terminal);
  f.terminal.key(kDown);  // Quit INSTALL program current
  f.terminal.key(kEsc);   // Esc in the MAIN MENU asks too
  f.terminal.key(kEsc);   // no
  f.terminal.keys({kDown, kEnter});  // Quit INSTALL program
  f.terminal.key(kEnter);            // yes
  EXPECT_EQ(f.run(), 0);
  EXPECT_EQ(f.terminal.keys_left(), 0u);

  int asked = f.first_seen("Do you really want to leave the");
  ASSERT_GE(asked, 0);
  const screen::Cells& q = f.terminal.snapshots[static_cast<std::size_t>(asked)];
  // At row 4, column 20, 40 wide: the question in two lines, then its rows.
  EXPECT_EQ(InstallFolder::row_of(q, 5).substr(21, 40), "Do you really want to leave the Install ");
  EXPECT_EQ(InstallFolder::row_of(q, 6).substr(21, 8), "program?");
  EXPECT_EQ(InstallFolder::row_of(q, 7).substr(21, 36), "***PRESS ONE OF THE FOLOWING KEYS***");
  EXPECT_EQ(InstallFolder::row_of(q, 8).substr(21, 34), "   Enter/Return key to answer YES!");
  EXPECT_EQ(InstallFolder::row_of(q, 9).substr(21, 31), "     Esc(ape) key to answer NO!");
  // After the no: the MAIN MENU with its first entry current.
  const screen::Cells& back = f.terminal.snapshots[static_cast<std::size_t>(asked + 1)];
  EXPECT_EQ(InstallFolder::row_of(back, 3).substr(21, 10), " Task Menu");
  EXPECT_EQ(back[3][21].attr, 0x17);
  EXPECT_EQ(f.first_seen("Do you really want to leave the", asked + 1), asked + 3);
}

TEST(InstallMenus, TheTaskMenusQuitReturnsToTheMainMenuAndF1AsksItsChapter) {
  InstallFolder f;
  past_the_start_help(f.terminal);
  f.terminal.key(kF1);  // MAIN MENU, chapter 12
  f.terminal.key(kEsc);
  f.terminal.key(kEnter);  // Task Menu
  f.terminal.keys({kDown, kF1, kEsc});  // View Files: chapter 13, paragraph 2
  f.terminal.keys({kDown, kF1, kEsc});  // Start: no paragraph of its own, the chapter's message
  f.terminal.key('Q');  // the TASK MENU's Quit
  quit_and_leave(f.terminal);
  EXPECT_EQ(f.run(), 0);
  EXPECT_EQ(f.terminal.keys_left(), 0u);

  int task = f.first_seen("TASK MENU (PF1 HELP)");
  ASSERT_GE(task, 0);
  const screen::Cells& t = f.terminal.snapshots[static_cast<std::size_t>(task)];
  const char* labels[] = {" Customize               ", " View Files              ", " Start Tallowby          ",
                          " Quit                    "};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(InstallFolder::row_of(t, 3 + i).substr(21, 25), labels[i]);
  EXPECT_TRUE(InstallFolder::shows(t, "Sets up YOUR data."));
  EXPECT_LT(f.first_seen("MAIN MENU HELP"), task);
  int viewer_help = f.first_seen("VIEW FILES HELP");
  EXPECT_GT(viewer_help, task);
  EXPECT_GT(f.first_seen("TASK MENU HELP"), viewer_help);
  // Quit in the TASK MENU: the MAIN MENU, and the question only after its own Quit.
  int main_again = f.first_seen(" Quit INSTALL program", viewer_help);
  int asked = f.first_seen("Do you really want to leave the");
  EXPECT_GT(main_again, viewer_help);
  EXPECT_GT(asked, main_again);
}

TEST(InstallMenus, CustomizeShowsItsHelpThenTheFormAndTheTaskMenuStays) {
  InstallFolder f;
  past_the_start_help(f.terminal);
  f.terminal.key(kEnter);  // Task Menu
  f.terminal.key('C');     // Customize
  f.terminal.key(kEsc);    // its help
  f.terminal.key(kEsc);    // the form, left at once
  f.terminal.key(kEsc);    // the TASK MENU is back: Esc returns to the MAIN MENU
  quit_and_leave(f.terminal);
  EXPECT_EQ(f.run(), 0);
  EXPECT_EQ(f.terminal.keys_left(), 0u);
  int help = f.first_seen("CUSTOMIZE HELP"), form = f.first_seen("Business Name:");
  ASSERT_GE(help, 0);
  EXPECT_GT(form, help);
  int task = f.first_seen("TASK MENU (PF1 HELP)", form);
  ASSERT_GT(task, form);
  EXPECT_EQ(read_file(f.file("billing.ini")), golden_defaults());
  // The form was taken away again over the frame.
  const screen::Cells& s = f.terminal.snapshots[static_cast<std::size_t>(task)];
  EXPECT_FALSE(InstallFolder::shows(s, "Business Name:"));
  EXPECT_EQ(s[24][0].attr, 0x13);
}

TEST(InstallMenus, ViewFilesStartsTheViewerWithItsArgumentsAndRedrawsTheFrame) {
  struct Case {
    int result;
    const char* shown;
  } cases[] = {{0, nullptr}, {2, "SPAWNL returned error code 2!"}, {-1, "SPAWNL returned error code -1!"}};
  for (const Case& c : cases) {
    InstallFolder f;
    f.platform.spawn_result = c.result;
    past_the_start_help(f.terminal);
    f.terminal.key(kEnter);  // Task Menu
    f.terminal.key('V');
    if (c.shown) f.terminal.key('x');  // the line stays until a key
    f.terminal.key(kEsc);
    quit_and_leave(f.terminal);
    EXPECT_EQ(f.run(), 0);
    EXPECT_EQ(f.terminal.keys_left(), 0u);
    ASSERT_EQ(f.platform.spawned.size(), 1u);
    EXPECT_EQ(f.platform.spawned[0].program, f.file("info.exe"));
    EXPECT_EQ(f.platform.spawned[0].argv, (std::vector<std::string>{"info.exe", "KESTRALP", "Riraza"}));
    if (c.shown) {
      EXPECT_EQ(f.terminal.console_text(), std::string("\n") + c.shown + "\n");
      int shot = f.first_seen(c.shown);
      ASSERT_GE(shot, 0);
      EXPECT_EQ(InstallFolder::row_of(f.terminal.snapshots[static_cast<std::size_t>(shot)], 1).find(c.shown), 0u);
    } else {
      EXPECT_EQ(f.terminal.console_text(), "");
      EXPECT_FALSE(f.seen("SPAWNL"));
    }
    // The TASK MENU over the frame drawn again.
    int task_again = f.first_seen("TASK MENU (PF1 HELP)", f.first_seen("TASK MENU (PF1 HELP)") + 1);
    ASSERT_GE(task_again, 0);
    EXPECT_NE(InstallFolder::row_of(f.terminal.snapshots[static_cast<std::size_t>(task_again)], 0)
                  .find("The Tallowby program INSTALL function."),
              std::string::npos);
  }
}

TEST(InstallMenus, StartWithoutTheBillingProgramPrintsTheErrorAndTheTaskMenuComesBack) {
  InstallFolder f;
  past_the_start_help(f.terminal);
  f.terminal.key(kEnter);  // Task Menu
  f.terminal.key('S');
  f.terminal.key(kEsc);  // the TASK MENU is back
  quit_and_leave(f.terminal);
  EXPECT_EQ(f.run(), 0);
  EXPECT_EQ(f.terminal.keys_left(), 0u);
  ASSERT_EQ(f.platform.execed.size(), 1u);
  EXPECT_EQ(f.platform.execed[0].program, f.file("KESTRALP.EXE"));
  EXPECT_EQ(f.platform.execed[0].argv, std::vector<std::string>{"KESTRALP.EXE"});
  EXPECT_EQ(f.terminal.console_text(), "\nEXECL returned error code -1!\n");
  int shot = f.first_seen("EXECL returned error code -1!");
  ASSERT_GE(shot, 0);
  const screen::Cells& s = f.terminal.snapshots[static_cast<std::size_t>(shot)];
  EXPECT_EQ(InstallFolder::row_of(s, 1).find("EXECL returned error code -1!"), 0u);
  // The screen was cleared and the frame not drawn again; the TASK MENU is up.
  EXPECT_EQ(InstallFolder::row_of(s, 0).find("INSTALL"), std::string::npos);
  EXPECT_EQ(InstallFolder::row_of(s, 3).substr(21, 25), " Customize               ");
}

TEST(InstallMenus, StartNamesTheBillingProgramInTheStartFolderInAnyCase) {
  InstallFolder f;
  write_file(f.file("kestralp.exe"), "not run by the test");
  past_the_start_help(f.terminal);
  f.terminal.keys({kEnter, 'S', kEsc});
  quit_and_leave(f.terminal);
  EXPECT_EQ(f.run(), 0);
  ASSERT_EQ(f.platform.execed.size(), 1u);
  EXPECT_EQ(f.platform.execed[0].program, f.file("kestralp.exe"));
  EXPECT_EQ(f.platform.execed[0].argv, std::vector<std::string>{"KESTRALP.EXE"});
}

}  // namespace
