// The exit codes of the screen programs (KESTRALP.EXE and install), in one
// place: what a script or a batch file that starts them can test. The
// command-line tool has its own three (tools/tool.h).
#pragma once

namespace dos {

// Ended as asked; also the billing program that found no billing.ini.
constexpr int kExitDone = 0;
// MAIN.HLP could not be opened.
constexpr int kExitNoHelpFile = 1;
// The billing program ended for a program update the user confirmed.
constexpr int kExitProgramUpdate = 1;
// The data folder is in use by another billing program.
constexpr int kExitDataInUse = 4;
// Standard input or output is not a terminal.
constexpr int kExitNoTerminal = 5;
// TERM is unknown, or it cannot place text.
constexpr int kExitTerminalUnfit = 6;
// billing.ini could not be read.
constexpr int kExitConfigUnreadable = 91;
// The terminal went away: a hangup or the end of input (128 + SIGHUP).
constexpr int kExitTerminalGone = 129;
// Ctrl-C while the window was too small to work in (128 + SIGINT).
constexpr int kExitLeftWhileTooSmall = 130;
// The help system could not be started.
constexpr int kExitNoHelp = 160;
// After a month-end outside December: the backup comes next.
constexpr int kExitAfterMonthEnd = 255;

}  // namespace dos
