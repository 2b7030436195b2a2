// The built billing program on terminals that are too small, that go away,
// that are no terminals at all, that cannot place text, or whose locale has
// no Unicode; and its keys as a terminal in tmux sends them.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "dos/exit_codes.h"
#include "program_folder.h"
#include "screen/curses_terminal.h"
#include "support/fixture.h"
#include "support/ledger_entry.h"
#include "support/pty_program.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// One entry of a current-month ledger.
std::string ledger_entry() { return entry_bytes("11/15/95", "Lawn Care", 3000, 0, 3000); }

// A new program on the folder gets to its menu: the folder is not held.
void expect_a_new_program_starts(const ProgramFolder& p) {
  // Reaching the menu shows that the earlier program left nothing behind that keeps others out.
  // The new one is then ended by the menu's own way, so it does not hold the folder either.
  PtyProgram next(p.program(), p.folder.path());
  ASSERT_TRUE(next.wait_for("MAIN MENU (PF1 HELP).")) << next.screen_text();
  leave_from_the_menu(next);
}

// The window is one row short of the 25 needed. Keys typed meanwhile must be thrown away, not kept
// for later: if they were queued, they would act on the menu as soon as the window had grown.
TEST(TooSmallWindow, TakesNoKeyUntilItHasGrown) {
  ProgramFolder p;
  // An entry with an amount in it gives a month's closing something to change, so an unwanted one
  // would show in this file.
  write_file(p.folder / "$DATA/000123.CUR", ledger_entry());
  PtyProgram run(p.program(), p.folder.path(), 24, 80);  // a common default
  ASSERT_TRUE(run.wait_for("at least 80 columns")) << run.screen_text();
  // On the menu these would close the month, and Esc Esc would leave.
  for (const char* key : {PtyProgram::kDown, PtyProgram::kDown, PtyProgram::kDown, PtyProgram::kEnter,
                          PtyProgram::kEnter, "M", PtyProgram::kEnter, PtyProgram::kEsc, PtyProgram::kEsc})
    run.send(key);
  // There is no screen change to wait for when nothing should happen, so a fixed pause stands in
  // for it.
  std::this_thread::sleep_for(500ms);  // time to act on them, were they taken
  EXPECT_TRUE(run.running());
  EXPECT_EQ(read_file(p.folder / "$DATA/000123.CUR"), ledger_entry());
  EXPECT_FALSE(file_exists(p.folder / "$DATA/MONTHEND.JNL"));

  // One more row is enough. The description of the first entry then shows that the three Down keys
  // were not applied late.
  run.resize(25, 80);
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  // The first entry is still the current one.
  EXPECT_NE(run.screen_text().find("Customer update/display."), std::string::npos) << run.screen_text();
  leave_from_the_menu(run);
}

// Ctrl-C has a code of its own here, so a caller can tell this end from an ordinary leave, which
// gives 0.
TEST(TooSmallWindow, CtrlCLeavesWithoutWritingAnything) {
  ProgramFolder p;
  PtyProgram run(p.program(), p.folder.path(), 24, 80);
  ASSERT_TRUE(run.wait_for("Ctrl-C ends the program")) << run.screen_text();
  // Taken once the message is on the screen, so whatever the program made while starting counts as
  // already there; the comparison covers what leaving does.
  auto before = folder_contents(p.folder.path());
  run.send("\x03");
  EXPECT_EQ(run.wait_exit(), dos::kExitLeftWhileTooSmall);
  EXPECT_EQ(folder_contents(p.folder.path()), before);
  expect_a_new_program_starts(p);
}

// Both ways of losing the terminal must end alike. With the hangup signal ignored, as under nohup,
// the program has to notice by itself that its terminal is gone, or it would run on and hold the
// folder.
TEST(LostTerminal, EndsTheProgramDropsWhatWasNotConfirmedAndFreesTheDataFolder) {
  for (bool nohup : {true, false}) {
    SCOPED_TRACE(nohup ? "hangup signal ignored" : "hangup signal as it comes");
    ProgramFolder p;
    PtyOptions options;
    options.ignore_hangup = nohup;
    auto run = std::make_unique<PtyProgram>(p.program(), p.folder.path(), 25, 80, options);
    ASSERT_TRUE(run->wait_for("MAIN MENU (PF1 HELP).")) << run->screen_text();
    // Read after the menu is up, when the starting program has already made the file.
    std::string customers = read_file(p.folder / "$DATA/CUSTOMER.DAT");
    run->send("C");
    run->send("A");
    ASSERT_TRUE(run->wait_for("Customer Name:")) << run->screen_text();
    run->send("Unsaved Newcomer");
    // Gives the typed name time to reach the form, so that there is something unconfirmed to drop
    // when the terminal goes.
    run->wait_for("Unsaved Newcomer");
    run->hang_up();
    // The limit of five seconds catches a program that keeps running without its terminal.
    EXPECT_EQ(run->wait_exit(5s), dos::kExitTerminalGone);
    EXPECT_EQ(read_file(p.folder / "$DATA/CUSTOMER.DAT"), customers);
    // The first run is let go before another program starts on the same folder.
    run.reset();
    expect_a_new_program_starts(p);
  }
}

TEST(NoTerminal, InputFromElsewhereIsToldAndEndsWithANamedCodeWritingNothing) {
  ProgramFolder p;
  // Taken before the start, unlike in the Ctrl-C test: here even a new data folder would count as
  // a change, since folders are listed too.
  auto before = folder_contents(p.folder.path());
  PlainRun run = run_without_terminal(p.program(), p.folder.path());
  EXPECT_EQ(run.exit_code, dos::kExitNoTerminal);
  EXPECT_NE(run.output.find("its standard input is not one"), std::string::npos) << run.output;
  EXPECT_EQ(folder_contents(p.folder.path()), before);
}

// A missing terminal and an unusable one have different codes. The three TERM cases share one
// code, so the words must tell them apart: known but too limited, unknown by name, or empty.
TEST(UnfitTerminal, GetsAClearWordInsteadOfABlankScreenAndNothingIsWritten) {
  struct Case {
    const char* what;
    PtyOptions options;
    int exit_code;
    const char* word;
  };
  // Changes TERM alone and leaves the other options at their defaults, so nothing else can cause
  // the refusal.
  auto with_term = [](const char* term) {
    PtyOptions o;
    o.term = term;
    return o;
  };
  PtyOptions output_elsewhere;
  output_elsewhere.output_elsewhere = true;
  for (const Case& c : {Case{"output not a terminal", output_elsewhere, dos::kExitNoTerminal,
                             "its standard output is not one"},
                        Case{"TERM=dumb", with_term("dumb"), dos::kExitTerminalUnfit, "cannot show its screens"},
                        Case{"TERM unknown", with_term("no-such-terminal"), dos::kExitTerminalUnfit,
                             "\"no-such-terminal\" (TERM) is unknown here"},
                        Case{"TERM empty", with_term(""), dos::kExitTerminalUnfit, "TERM is empty"}}) {
    SCOPED_TRACE(c.what);
    ProgramFolder p;
    auto before = folder_contents(p.folder.path());
    PtyProgram run(p.program(), p.folder.path(), 25, 80, c.options);
    EXPECT_EQ(run.wait_exit(), c.exit_code);
    // The raw output is searched and not the screen, because the program gives up before it has a
    // screen to draw.
    EXPECT_NE(run.output().find(c.word), std::string::npos) << run.output();
    EXPECT_EQ(folder_contents(p.folder.path()), before);
  }
}

// The C locale cannot encode box characters, so the program must get its lines another way. The
// cells are still compared with the Unicode characters a user would see.
TEST(NoUnicodeLocale, TheBoxesStillShow) {
  ProgramFolder p;
  PtyOptions options;
  options.locale = "C";
  PtyProgram run(p.program(), p.folder.path(), 25, 80, options);
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  // The menu's box: corner, top line, side (the terminal's line-drawing set).
  EXPECT_EQ(run.cell(2, 20), U'\u250C') << run.screen_text();
  // The top line starts right after the corner at column 20, and the side stands below that
  // corner, just left of the entry's text.
  EXPECT_EQ(run.cell(2, 21), U'\u2500');
  EXPECT_EQ(run.cell(3, 20), U'\u2502');
  EXPECT_EQ(run.row(3).substr(21, 20), " Customer Activities");
}

// The field overtypes: Home puts the cursor on A, X replaces it and gives XBC, and End lets Y be
// added as XBCY. If Home were not understood, X would follow the C instead.
TEST(TerminalKeys, HomeAndEndAsTmuxSendsThemEditTheCustomerForm) {
  ProgramFolder p;
  PtyProgram run(p.program(), p.folder.path());  // TERM=xterm-256color, as often set inside tmux
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  run.send("C");
  run.send("A");
  ASSERT_TRUE(run.wait_for("Customer Name:")) << run.screen_text();
  run.send("ABC");
  run.send("\x1b[1~");  // Home
  run.send("X");
  run.send("\x1b[4~");  // End
  run.send("Y");
  ASSERT_TRUE(run.wait_for("XBCY", 2s)) << run.screen_text();
  // The blank after XBCY shows that no remains of the two sequences were typed into the field.
  EXPECT_NE(run.row(6).find("Customer Name: XBCY "), std::string::npos) << run.row(6);
  // Both sequences begin with the Esc byte. Had that been taken as a key of its own, the form
  // could have been left; the question about updating must not have appeared.
  EXPECT_EQ(run.screen_text().find("Should the data base be updated"), std::string::npos);
}

// In a shell with job control, as a user has it: Ctrl-Z gives the terminal
// back (the program leaves its screen) and the job stops; fg brings the
// screen back whole, and the keys act again.
TEST(JobControl, CtrlZStopsTheProgramAndFgBringsItsScreenBack) {
  ProgramFolder p;
  PtyOptions shell;
  shell.arguments = {"--norc", "--noprofile"};
  shell.alternate_screen = true;
  PtyProgram run("/bin/bash", p.folder.path(), 25, 80, shell);
  run.send("./KESTRALP.EXE\r");
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  const std::size_t before_stop = run.output().size();
  run.send("\x1a");
  ASSERT_TRUE(run.wait_for("Stopped")) << run.screen_text();
  EXPECT_EQ(run.screen_text().find("MAIN MENU"), std::string::npos) << run.screen_text();
  // The program left its screen before it stopped (xterm's rmcup).
  EXPECT_NE(run.output().find("\x1b[?1049l", before_stop), std::string::npos);
  run.send("echo shell-$((6*7))\r");
  ASSERT_TRUE(run.wait_for("shell-42")) << run.screen_text();

  run.send("fg\r");
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  EXPECT_NE(run.screen_text().find("Customer update/display."), std::string::npos) << run.screen_text();
  run.send("Q");
  ASSERT_TRUE(run.wait_for("Do you wish to leave the BILLING program?")) << run.screen_text();
  run.send(PtyProgram::kEnter);
  run.send("echo ended-$?\r");
  ASSERT_TRUE(run.wait_for("ended-0")) << run.screen_text();
  run.send("exit\r");
  EXPECT_EQ(run.wait_exit(), 0);
}

// NO_COLOR set and not empty: the monochrome display (reverse and bold, no
// colour); set but empty, it asks for nothing.
TEST(NoColor, ShowsTheMonochromeDisplay) {
  for (const char* value : {"1", ""}) {
    SCOPED_TRACE(std::string("NO_COLOR=") + value);
    ProgramFolder p;
    PtyOptions options;
    options.environment = {{"NO_COLOR", value}};
    PtyProgram run(p.program(), p.folder.path(), 25, 80, options);
    ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
    int coloured = 0, reversed = 0;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        coloured += run.coloured(r, c);
        reversed += run.reversed(r, c);
      }
    if (*value) {
      EXPECT_EQ(coloured, 0);
      EXPECT_GT(reversed, 80);  // the bars and the menu's current entry at least
    } else {
      EXPECT_GT(coloured, 80 * 20);
    }
    leave_from_the_menu(run);
  }
}

}  // namespace
