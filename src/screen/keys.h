// Key codes as the DOS keyboard gives them: scan code x 256 + character.
// Typed characters arrive with scan code 0 and their code page 437 byte.
#pragma once

namespace screen {

constexpr int kEsc = 0x011B;
constexpr int kEnter = 0x1C0D;
constexpr int kBackspace = 0x0E08;
constexpr int kTab = 0x0F09;
constexpr int kShiftTab = 0x0F00;
constexpr int kF1 = 0x3B00;
constexpr int kF2 = 0x3C00;
constexpr int kF3 = 0x3D00;
constexpr int kF4 = 0x3E00;
constexpr int kF5 = 0x3F00;
constexpr int kF6 = 0x4000;
constexpr int kF7 = 0x4100;
constexpr int kF8 = 0x4200;
constexpr int kF9 = 0x4300;
constexpr int kF10 = 0x4400;
constexpr int kF11 = 0x8500;
constexpr int kF12 = 0x8600;
constexpr int kUp = 0x4800;
constexpr int kDown = 0x5000;
constexpr int kLeft = 0x4B00;
constexpr int kRight = 0x4D00;
constexpr int kHome = 0x4700;
constexpr int kEnd = 0x4F00;
constexpr int kPgUp = 0x4900;
constexpr int kPgDn = 0x5100;
constexpr int kInsert = 0x5200;
constexpr int kDelete = 0x5300;
constexpr int kCtrlC = 0x2E03;
constexpr int kCtrlEnd = 0x7500;
constexpr int kCtrlK = 0x250B;
constexpr int kCtrlZ = 0x2C1A;  // taken by the terminal: the program is suspended

// The character of a typed key, or 0 for a key that is not a character.
inline unsigned char key_char(int key) {
  if (key == kEsc || key == kEnter || key == kBackspace || key == kTab) return 0;
  int c = key & 0xFF;
  if (c < 32 || c == 127) return 0;
  return static_cast<unsigned char>(c);
}

// The key code for a typed character.
inline int char_key(unsigned char c) { return c; }

}  // namespace screen
