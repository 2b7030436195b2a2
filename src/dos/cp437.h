// Code page 437, the character set of the screen, the stored texts and the
// printer: the screen shows it and the PDF of a print run draws it as Unicode.
#pragma once

namespace dos {

char32_t cp437_to_unicode(unsigned char c);
// The byte for a typed character, or -1 when code page 437 lacks it.
int unicode_to_cp437(char32_t u);

}  // namespace dos
