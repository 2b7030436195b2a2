// Code page 437, the character set of the screen and of the stored texts.
#pragma once

namespace screen {

char32_t cp437_to_unicode(unsigned char c);
// The byte for a typed character, or -1 when code page 437 lacks it.
int unicode_to_cp437(char32_t u);

}  // namespace screen
