// The keys of every common terminal, sent in a pseudo-terminal to a small
// program that shows what the curses terminal made of them, under each TERM.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "screen/keys.h"
#include "support/fixture.h"
#include "support/pty_program.h"

using namespace testing_support;

namespace {

// Sends each key encoding to a small echo program in a pseudo-terminal and checks the key code it
// reports. An entry pairs the bytes to send with the code expected; the shared table runs under
// every TERM, and entries tied to one TERM are added for that terminal alone. The echo program
// numbers the keys it shows, so the test keeps a running count in step with it and sends the next
// entry only after waiting for the last.
struct Encoding {
  // Used only to name the entry when its expectation fails.
  const char* what;
  std::string bytes;
  // Compared as at least four hex digits, so 'x' is expected as 0078.
  int key;
};

// Every terminal family's bytes, known whatever TERM says.
const std::vector<Encoding> kEncodings = {
    {"Home, VT220 and tmux", "\x1b[1~", screen::kHome},
    {"Home, rxvt", "\x1b[7~", screen::kHome},
    {"Home, xterm", "\x1b[H", screen::kHome},
    {"Home, xterm application mode", "\x1bOH", screen::kHome},
    {"End, VT220 and tmux", "\x1b[4~", screen::kEnd},
    {"End, rxvt", "\x1b[8~", screen::kEnd},
    {"End, xterm", "\x1b[F", screen::kEnd},
    {"End, xterm application mode", "\x1bOF", screen::kEnd},
    {"Insert", "\x1b[2~", screen::kInsert},
    {"Delete", "\x1b[3~", screen::kDelete},
    {"Page Up", "\x1b[5~", screen::kPgUp},
    {"Page Down", "\x1b[6~", screen::kPgDn},
    {"Up", "\x1b[A", screen::kUp},
    {"Up, application mode", "\x1bOA", screen::kUp},
    {"Down", "\x1b[B", screen::kDown},
    {"Right, application mode", "\x1bOC", screen::kRight},
    {"Left", "\x1b[D", screen::kLeft},
    {"Ctrl-Right, xterm", "\x1b[1;5C", 0x7400},
    {"Shift-Down, xterm", "\x1b[1;2B", screen::kDown},
    {"F1, xterm and VT220", "\x1bOP", screen::kF1},
    {"F1, rxvt", "\x1b[11~", screen::kF1},
    {"F1, the Linux console", "\x1b[[A", screen::kF1},
    {"F4, xterm", "\x1bOS", screen::kF4},
    {"F5, the Linux console", "\x1b[[E", screen::kF5},
    {"F5", "\x1b[15~", screen::kF5},
    {"F6", "\x1b[17~", screen::kF6},
    {"F10", "\x1b[21~", screen::kF10},
    {"F11", "\x1b[23~", screen::kF11},
    {"F12", "\x1b[24~", screen::kF12},
    {"Shift-F1, xterm", "\x1b[1;2P", 0x5400},
    {"Shift-Tab", "\x1b[Z", screen::kShiftTab},
    {"Ctrl-End, xterm and tmux", "\x1b[1;5F", screen::kCtrlEnd},
    {"Ctrl-End, rxvt", "\x1b[8^", screen::kCtrlEnd},
    {"Ctrl-K", "\x0b", screen::kCtrlK},
    {"keypad 5 in application mode", "\x1bOu", '5'},
    {"Enter", "\r", screen::kEnter},
    {"Backspace", "\x7f", screen::kBackspace},
    {"a lone Esc", "\x1b", screen::kEsc},
    {"an unknown sequence, then a letter", "\x1b[99~x", 'x'},
    {"Alt with a letter, then a letter", "\x1bqy", 'y'},
    {"a letter", "e", 'e'},
};

// What only the terminal's own description gives.
const std::vector<std::pair<std::string, Encoding>> kDescribed = {
    {"linux", {"Shift-Tab, the Linux console", "\x1b\t", screen::kShiftTab}},
};

class KeysOfEveryTerminal : public ::testing::TestWithParam<std::string> {};

TEST_P(KeysOfEveryTerminal, EveryEncodingIsReadAsItsKey) {
  const std::string term = GetParam();
  TempFolder folder;
  PtyOptions options;
  options.term = term;
  PtyProgram run(KEY_ECHO_PROGRAM, folder.path(), 25, 80, options);
  ASSERT_TRUE(run.wait_for("Press keys")) << run.output();
  std::vector<Encoding> encodings = kEncodings;
  // Under linux this adds a 42nd entry to the 41 shared ones; the other terminals run the shared
  // table alone.
  for (const auto& [t, e] : kDescribed)
    if (t == term) encodings.push_back(e);
  // Number of the last key shown. Ctrl-Right is the 18th entry, so its line must read "key 18:
  // 7400". An entry yields exactly one key: if the unknown sequence before 'x' counted as a key of
  // its own, the number would be off.
  int count = 0;
  for (const Encoding& e : encodings) {
    // Waiting after each send also keeps a lone Esc from running into the next entry's bytes.
    run.send(e.bytes);
    char shown[40];
    std::snprintf(shown, sizeof shown, "key %d: %04X", ++count, static_cast<unsigned>(e.key));
    EXPECT_TRUE(run.wait_for(shown, std::chrono::seconds(2))) << e.what << ": " << run.row(1);
    // Carry on from what was shown, so that one miss does not hide the rest.
    std::sscanf(run.row(1).c_str(), "key %d", &count);
  }
  // The echo program ends with 0 on a plain q, so the q in the Alt entry has to be swallowed along
  // with its Esc.
  run.send("q");
  EXPECT_EQ(run.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(UnderEveryTerm, KeysOfEveryTerminal,
                         ::testing::Values("xterm-256color", "screen-256color", "vt220", "linux"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // GoogleTest accepts only letters, digits and underscores here, so
                           // xterm-256color becomes xterm_256color.
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
