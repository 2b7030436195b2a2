// Code page 437, the character set of the screen, the stored texts and the
// printer: the screen shows it and the PDF of a print run draws it as Unicode.
#pragma once

#include <string>

namespace dos {

char32_t cp437_to_unicode(unsigned char c);
// The byte for a typed character, or -1 when code page 437 lacks it.
int unicode_to_cp437(char32_t u);
// The byte a character of a text is stored as: its own, else that of its
// plain letter (Á as A, ł as l) or plain mark (an en dash as -);
// -1 when code page 437 has neither. The one rule for what is typed into
// a form and what a sheet brings in.
int cp437_for_text(char32_t u);
// A code point added to `out` in UTF-8.
void append_utf8(std::string& out, char32_t u);

}  // namespace dos
