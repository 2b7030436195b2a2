// The bytes of real terminals turned into DOS key codes.
#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "screen/keys.h"

using namespace screen;

namespace {

// Bytes as a terminal sends them; between two pieces the line is quiet for
// longer than any wait of the decoder.
class Script : public ByteSource {
 public:
  // Puts a quiet mark between neighbouring pieces, with none before the first or after the last:
  // {"\x1b", "[1~"} is queued as Esc, quiet, '[', '1', '~'.
  explicit Script(const std::vector<std::string>& pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) items_.push_back(kQuiet);
      // Taken as unsigned char so that bytes from 0x80 up stay positive; as a signed char, 0xff
      // would equal the quiet mark.
      for (unsigned char c : pieces[i]) items_.push_back(c);
    }
  }
  bool done() const { return items_.empty(); }
  // A negative wait means wait for as long as it takes, so it passes over quiet marks to the next
  // byte. Any other wait runs out at a mark and gives -1.
  int next(int wait_ms) override {
    while (!items_.empty() && items_.front() == kQuiet) {
      // The mark goes even when the read times out, so one pause makes one timeout and the next
      // read gets the byte after it.
      items_.pop_front();
      if (wait_ms >= 0) return -1;
    }
    // Past the last piece the line stays quiet for good: even a read without a time limit gets -1
    // instead of blocking the test.
    if (items_.empty()) return -1;
    int b = items_.front();
    items_.pop_front();
    return b;
  }

 private:
  // Lies outside 0 to 255, so no byte of a piece can be mistaken for it.
  static constexpr int kQuiet = -1;
  std::deque<int> items_;
};

// Decodes until the script is empty and the decoder holds nothing back. Both are asked because the
// decoder may have read ahead: the last bytes can have left the script before their keys were
// given. Each kNoKey stays in the list, so a dropped sequence shows up in the comparison.
std::vector<int> keys_of(const std::vector<std::string>& pieces, const KeyTable& table = {}) {
  Script script(pieces);
  KeyDecoder decoder(table);
  std::vector<int> keys;
  while (!script.done() || decoder.holds_bytes()) keys.push_back(decoder.decode(script));
  return keys;
}

struct Case {
  const char* what;
  std::vector<std::string> bytes;
  std::vector<int> keys;
};

void expect_cases(const std::vector<Case>& cases, const KeyTable& table = {}) {
  // Each case gets a decoder of its own, so bytes held from one cannot leak into the next.
  for (const Case& c : cases) EXPECT_EQ(keys_of(c.bytes, table), c.keys) << c.what;
}

TEST(KeyDecoder, KnowsTheKeysInTheEncodingsOfEveryCommonTerminal) {
  // Sequences sent without a pause must be told apart by their final bytes alone. The 8-bit
  // literal is split after \x9b because 'A' is a hex digit and would be read into the escape.
  expect_cases({
      {"Home: VT220, Linux, tmux, screen", {"\x1b[1~"}, {kHome}},
      {"Home: rxvt", {"\x1b[7~"}, {kHome}},
      {"Home: xterm, normal cursor mode", {"\x1b[H"}, {kHome}},
      {"Home: xterm, application mode", {"\x1bOH"}, {kHome}},
      {"End: VT220, Linux, tmux", {"\x1b[4~"}, {kEnd}},
      {"End: rxvt", {"\x1b[8~"}, {kEnd}},
      {"End: xterm", {"\x1b[F"}, {kEnd}},
      {"End: xterm, application mode", {"\x1bOF"}, {kEnd}},
      {"Insert", {"\x1b[2~"}, {kInsert}},
      {"Delete", {"\x1b[3~"}, {kDelete}},
      {"Page Up", {"\x1b[5~"}, {kPgUp}},
      {"Page Down", {"\x1b[6~"}, {kPgDn}},
      {"arrows, normal cursor mode", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {kUp, kDown, kRight, kLeft}},
      {"arrows, application mode", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {kUp, kDown, kRight, kLeft}},
      {"F1-F4: xterm, VT220, screen", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {kF1, kF2, kF3, kF4}},
      {"F1-F4: rxvt", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}, {kF1, kF2, kF3, kF4}},
      {"F1-F5: the Linux console", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, {kF1, kF2, kF3, kF4, kF5}},
      {"F5-F12", {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
       {kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12}},
      {"Shift-Tab", {"\x1b[Z"}, {kShiftTab}},
      {"8-bit CSI and SS3", {"\x9b" "A\x8fP"}, {kUp, kF1}},
  });
}

TEST(KeyDecoder, GivesTheDosCodesOfKeysWithShiftCtrlAndAlt) {
  // The number after the semicolon is one plus the modifier bits (Shift 1, Alt 2, Ctrl 4), so 5 is
  // Ctrl. Shift leaves Home and the arrows as they are but gives function keys codes of their own.
  // rxvt marks Shift with '$' and Ctrl with '^' in place of '~'.
  expect_cases({
      {"xterm Shift-Home is Home", {"\x1b[1;2H"}, {kHome}},
      {"xterm Shift-Up is Up", {"\x1b[1;2A"}, {kUp}},
      {"xterm Ctrl-Home", {"\x1b[1;5H"}, {0x7700}},
      {"xterm Ctrl-Left in application mode", {"\x1bO1;5D"}, {0x7300}},
      {"xterm Alt-Up", {"\x1b[1;3A"}, {0x9800}},
      {"xterm Ctrl-Page Up", {"\x1b[5;5~"}, {0x8400}},
      {"xterm Shift-F1", {"\x1b[1;2P"}, {0x5400}},
      {"xterm Ctrl-F5", {"\x1b[15;5~"}, {0x6200}},
      {"xterm Shift-F12", {"\x1b[24;2~"}, {0x8800}},
      {"older xterm Ctrl-F1", {"\x1bO5P"}, {0x5E00}},
      {"rxvt Shift-Home", {"\x1b[7$"}, {kHome}},
      {"rxvt Ctrl-Home", {"\x1b[7^"}, {0x7700}},
      {"rxvt Ctrl-Insert", {"\x1b[2^"}, {0x9200}},
      {"rxvt Shift-Up", {"\x1b[a"}, {kUp}},
      {"rxvt Ctrl-Left", {"\x1bOd"}, {0x7300}},
  });
}

TEST(KeyDecoder, ReadsTheNumericKeypadInApplicationModeAsItsCharacters) {
  // The final byte less 0x40 is the character: 'p' (0x70) gives '0' (0x30), 'n' gives '.', and 'M'
  // gives 0x0D, which is Enter.
  expect_cases({
      {"digits", {"\x1bOp\x1bOq\x1bOy"}, {'0', '1', '9'}},
      {"an amount", {"\x1bOr\x1bOu\x1bOn\x1bOu\x1bOp"}, {'2', '5', '.', '5', '0'}},
      {"minus and Enter", {"\x1bOm\x1bOM"}, {'-', kEnter}},
  });
}

TEST(KeyDecoder, ALoneEscIsEscAndOtherSequencesAreReadWholeAndDropped) {
  // A dropped sequence gives a single kNoKey and none of its bytes, which would otherwise be typed
  // into a field. A pause or a control character ends an unfinished one, and what follows counts
  // as typed: "\x1b[12\rA" gives kNoKey, Enter, 'A'.
  expect_cases({
      {"Esc and nothing after", {"\x1b"}, {kEsc}},
      {"Esc, then letters a while later", {"\x1b", "[1~"}, {kEsc, '[', '1', '~'}},
      {"Esc typed ahead of Esc", {"\x1b\x1b"}, {kEsc, kEsc}},
      {"Esc typed ahead of an arrow", {"\x1b\x1b[A"}, {kEsc, kUp}},
      {"Esc typed ahead of Enter", {"\x1b\r"}, {kEsc, kEnter}},
      {"an unknown numbered key", {"\x1b[99~x"}, {kNoKey, 'x'}},
      {"a terminal's report", {"\x1b[?1;2cy"}, {kNoKey, 'y'}},
      {"the start of a paste", {"\x1b[200~"}, {kNoKey}},
      {"Alt with a letter", {"\x1bq"}, {kNoKey}},
      {"Alt with a letter beyond ASCII", {"\x1b\xc3\xa9" "a"}, {kNoKey, 'a'}},
      {"a sequence cut short", {"\x1b[1;5", "Z"}, {kNoKey, 'Z'}},
      {"a sequence broken by Enter", {"\x1b[12\rA"}, {kNoKey, kEnter, 'A'}},
      {"a sequence far too long", {"\x1b[" + std::string(40, '1') + "~k"}, {kNoKey, 'k'}},
      {"SS3 and nothing after", {"\x1bO", "x"}, {kNoKey, 'x'}},
      {"keypad 5 (no key on the PC)", {"\x1b[E"}, {kNoKey}},
  });
}

TEST(KeyDecoder, TheTerminalsOwnDescriptionComesFirst) {
  // The Linux console sends Shift-Tab as Esc and Tab.
  KeyTable linux_console{{"\x1b\t", kShiftTab}, {"\x1b[[A", kF1}};
  // Home is not in this table, so it shows that the built-in sequences still work beside a
  // description.
  expect_cases({{"Shift-Tab of the Linux console", {"\x1b\t"}, {kShiftTab}},
                {"the rest as ever", {"\x1b[1~\x1b[[A"}, {kHome, kF1}}},
               linux_console);
  expect_cases({{"without the description: Esc and Tab", {"\x1b\t"}, {kEsc, kTab}}});
  // A description may give a key a sequence of its own.
  expect_cases({{"a sequence only the description knows", {"\x1b[25~"}, {kF3}}}, {{"\x1b[25~", kF3}});
}

TEST(KeyDecoder, TypedCharactersBecomeCodePage437AndControlsTheirKeys) {
  // A byte that starts no valid UTF-8 character is taken as Latin-1, so a lone \xe9 gives 0x82
  // just as \xc3\xa9 does. After the broken lead, the 'A' must survive as a key. The last case
  // passes a length because its zero byte would end a plain literal.
  expect_cases({
      {"letters", {"aZ"}, {'a', 'Z'}},
      {"e acute in UTF-8", {"\xc3\xa9"}, {0x82}},
      {"n tilde in UTF-8", {"\xc3\xb1"}, {0xA4}},
      {"e acute in Latin-1", {"\xe9"}, {0x82}},
      {"a character code page 437 lacks", {"\xe2\x82\xac"}, {kNoKey}},
      {"a broken UTF-8 lead", {"\xde" "A"}, {kNoKey, 'A'}},
      {"Enter as CR and as LF", {"\r\n"}, {kEnter, kEnter}},
      {"Tab", {"\t"}, {kTab}},
      {"Backspace as DEL and as ^H", {"\x7f\x08"}, {kBackspace, kBackspace}},
      {"Ctrl-C", {"\x03"}, {kCtrlC}},
      {"Ctrl-Z, which the terminal takes", {"\x1a"}, {kCtrlZ}},
      {"other controls", {std::string("\x01\x00", 2)}, {kNoKey, kNoKey}},
  });
}

// What code page 437 lacks is typed as its plain letter or mark, whatever
// the form; what has none is no key.
TEST(KeyDecoder, LettersCodePage437LacksAreTheirPlainLetters) {
  // In the Latin-1 case 'A' cannot continue the UTF-8 lead \xc3, so that byte stands alone as A
  // tilde and becomes a plain 'A' before the typed one.
  expect_cases({
      {"A acute", {"\xc3\x81ngel"}, {'A', 'n', 'g', 'e', 'l'}},
      {"l with stroke", {"\xc5\x82"}, {'l'}},
      {"o with stroke, capital", {"\xc3\x98"}, {'O'}},
      {"Vietnamese e with circumflex and dot", {"\xe1\xbb\x87"}, {'e'}},
      {"en and em dash", {"\xe2\x80\x93\xe2\x80\x94"}, {'-', '-'}},
      {"curly quotes", {"\xe2\x80\x99\xe2\x80\x9c"}, {'\'', '"'}},
      {"A tilde in Latin-1", {"\xc3" "A"}, {'A', 'A'}},
      {"a letter the code page has stays itself", {"\xc3\x89"}, {0x90}},
      {"thorn has no plain letter", {"\xc3\xbe"}, {kNoKey}},
      {"nor has a Cyrillic letter", {"\xd0\x96"}, {kNoKey}},
  });
}

// Ctrl-End as each terminal family sends it (the Linux console sends
// plain End for it: Ctrl-K is the key there), and Ctrl-K.
TEST(KeyDecoder, KnowsTheKeysThatClearToTheEndOfAField) {
  // Ctrl-K keeps a code of its own instead of becoming kCtrlEnd, so whatever clears a field has to
  // accept both.
  expect_cases({
      {"Ctrl-End: xterm, tmux", {"\x1b[1;5F"}, {kCtrlEnd}},
      {"Ctrl-End: xterm, application mode", {"\x1bO5F"}, {kCtrlEnd}},
      {"Ctrl-End: rxvt", {"\x1b[8^"}, {kCtrlEnd}},
      {"Ctrl-End: VT220 with modifiers", {"\x1b[4;5~"}, {kCtrlEnd}},
      {"Ctrl-K", {"\x0b"}, {kCtrlK}},
  });
}

}  // namespace
