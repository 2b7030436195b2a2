// The colours of the programs by what they colour, in one table: a role
// names a part of the screen, the table gives its DOS attribute byte
// (background x 16 + foreground). Calls say the role, never the byte, so a
// colour is changed here once for every window that has it. On a
// monochrome display the attribute map turns the bytes into grey, white
// and reverse (setup_colours, frame/screen_frame.h).
#pragma once

#include <array>
#include <cstddef>

namespace screen {

enum class Colour : unsigned char {
  kScreen,        // the cleared screen and plain text on it
  kWindow,        // notices, message boxes, choice lists, form windows
  kField,         // a form's fields
  kCurrentField,  // the field being edited
  kBar,           // the title, notice and footer bars; the installer's title
  kInstallFooter, // the installer's bottom bar
  kMenuEntry,     // a menu's entries
  kMenuCurrent,   // the current entry
  kMenuFrame,     // a menu's border and prompt line
  kHelpText,      // a help screen's text
  kHelpLink,      // a link on it
  kHelpCurrent,   // the link the arrows are on
  kHelpFrame,     // the help screen's title and rules
  kCount
};

inline constexpr std::array<unsigned char, static_cast<std::size_t>(Colour::kCount)> kColours = {
    0x07,  // kScreen: light grey on black
    0x07,  // kWindow
    0x07,  // kField
    0x70,  // kCurrentField: black on light grey
    0x31,  // kBar: blue on cyan
    0x13,  // kInstallFooter: cyan on blue
    0x31,  // kMenuEntry
    0x17,  // kMenuCurrent: light grey on blue
    0x3E,  // kMenuFrame: yellow on cyan
    0x1F,  // kHelpText: white on blue
    0x1F,  // kHelpLink
    0xF1,  // kHelpCurrent: blue on white
    0x71,  // kHelpFrame: blue on light grey
};

constexpr unsigned char colour(Colour role) { return kColours[static_cast<std::size_t>(role)]; }

}  // namespace screen
