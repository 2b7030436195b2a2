// Stored texts (code page 437 bytes) to and from UTF-8, for files that
// other programs read: CSV, the accounting journal.
#pragma once

#include <string>
#include <string_view>

namespace datatools {

// Every byte as the character the screen shows for it (0x82 is é).
std::string cp437_to_utf8(std::string_view cp437);

struct Cp437Text {
  bool ok = false;
  std::string text;     // the code page 437 bytes when ok
  std::string culprit;  // else the first character that cannot be stored, as UTF-8
  bool bad_utf8 = false;  // the input is not UTF-8 at all (culprit empty)
};

// UTF-8 to code page 437 by the forms' rule (dos::cp437_for_text): a
// character the code page lacks is its plain letter (Á is A); only
// printable characters pass (no control characters, no line breaks).
Cp437Text utf8_to_cp437(std::string_view utf8);

// Text from outside (a CSV cell, a name in an archive) as a message may
// show it on a terminal: control characters, C1 controls and bytes that
// are not UTF-8 written as \x1b, so that none of them reaches the
// terminal to act on it.
std::string shown_text(std::string_view text);
// Whether the bytes are well-formed UTF-8.
bool is_utf8(std::string_view text);

}  // namespace datatools
