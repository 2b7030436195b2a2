// The colours of the programs by what they colour, in one table: a role
// names a part of the screen, its entry gives the DOS attribute byte it is
// drawn in (background x 16 + foreground) and what a monochrome display
// shows for that byte. Calls say the role, never the byte, so a colour is
// changed here once for every window that has it. The attribute map turns
// the bytes into the display's own (setup_colours, frame/screen_frame.h).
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

struct ColourEntry {
  Colour role;
  unsigned char colour;  // the attribute the role is drawn in
  unsigned char mono;    // what a monochrome display shows for it
};

// Monochrome has grey (0x07), white (0x0F) and reverse (0x70).
inline constexpr std::array<ColourEntry, static_cast<std::size_t>(Colour::kCount)> kColours = {{
    {.role = Colour::kScreen, .colour = 0x07, .mono = 0x07},         // light grey on black
    {.role = Colour::kWindow, .colour = 0x07, .mono = 0x07},
    {.role = Colour::kField, .colour = 0x07, .mono = 0x07},
    {.role = Colour::kCurrentField, .colour = 0x70, .mono = 0x70},   // black on light grey
    {.role = Colour::kBar, .colour = 0x31, .mono = 0x70},            // blue on cyan
    {.role = Colour::kInstallFooter, .colour = 0x13, .mono = 0x07},  // cyan on blue
    {.role = Colour::kMenuEntry, .colour = 0x31, .mono = 0x70},
    {.role = Colour::kMenuCurrent, .colour = 0x17, .mono = 0x07},    // light grey on blue
    {.role = Colour::kMenuFrame, .colour = 0x3E, .mono = 0x70},      // yellow on cyan
    {.role = Colour::kHelpText, .colour = 0x1F, .mono = 0x1F},       // white on blue
    {.role = Colour::kHelpLink, .colour = 0x1F, .mono = 0x1F},
    {.role = Colour::kHelpCurrent, .colour = 0xF1, .mono = 0xF1},    // blue on white
    {.role = Colour::kHelpFrame, .colour = 0x71, .mono = 0x71},      // blue on light grey
}};

// Bytes no role draws in that a monochrome display still maps, as the
// programs always have: a window drawn in one of them shows on monochrome
// as it always did.
struct MonoOnly {
  unsigned char colour;
  unsigned char mono;
};
inline constexpr std::array<MonoOnly, 8> kMonochromeOnly = {{
    {.colour = 0x15, .mono = 0x0F},
    {.colour = 0x02, .mono = 0x70},
    {.colour = 0x20, .mono = 0x07},
    {.colour = 0x29, .mono = 0x0F},
    {.colour = 0x30, .mono = 0x07},
    {.colour = 0x03, .mono = 0x70},
    {.colour = 0x35, .mono = 0x70},
    {.colour = 0x47, .mono = 0x07},
}};

constexpr const ColourEntry& colour_entry(Colour role) { return kColours[static_cast<std::size_t>(role)]; }
constexpr unsigned char colour(Colour role) { return colour_entry(role).colour; }

namespace colours_detail {
// Each entry stands at its role, and roles drawn in the same byte show the
// same on monochrome (the map has one place per byte).
constexpr bool table_is_sound() {
  for (std::size_t i = 0; i < kColours.size(); ++i) {
    if (static_cast<std::size_t>(kColours[i].role) != i) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kColours[i].colour == kColours[j].colour && kColours[i].mono != kColours[j].mono) return false;
  }
  return true;
}
static_assert(table_is_sound(), "an entry out of its role's place, or one byte shown two ways on monochrome");
}  // namespace colours_detail

}  // namespace screen
