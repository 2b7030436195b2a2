#include "screen/key_decoder.h"

#include <vector>

#include "dos/cp437.h"
#include "screen/keys.h"

namespace screen {

namespace {

constexpr int kEscByte = 0x1B;
// Longer than any key's sequence; what runs past it is read to its end and dropped.
constexpr std::size_t kMaxSequence = 32;

// A key as the DOS keyboard gives it alone and with Shift, Ctrl or Alt.
// Shift with a grey key is the key itself, as on the PC.
struct Variants {
  int plain, shift, ctrl, alt;
};

constexpr Variants kHomeKeys{kHome, kHome, 0x7700, 0x9700};
constexpr Variants kEndKeys{kEnd, kEnd, kCtrlEnd, 0x9F00};
constexpr Variants kUpKeys{kUp, kUp, 0x8D00, 0x9800};
constexpr Variants kDownKeys{kDown, kDown, 0x9100, 0xA000};
constexpr Variants kLeftKeys{kLeft, kLeft, 0x7300, 0x9B00};
constexpr Variants kRightKeys{kRight, kRight, 0x7400, 0x9D00};
constexpr Variants kPgUpKeys{kPgUp, kPgUp, 0x8400, 0x9900};
constexpr Variants kPgDnKeys{kPgDn, kPgDn, 0x7600, 0xA100};
constexpr Variants kInsertKeys{kInsert, kInsert, 0x9200, 0xA200};
constexpr Variants kDeleteKeys{kDelete, kDelete, 0x9300, 0xA300};

// F1 to F12.
Variants function_key(int n) {
  if (n == 11) return {kF11, 0x8700, 0x8900, 0x8B00};
  if (n == 12) return {kF12, 0x8800, 0x8A00, 0x8C00};
  int i = n - 1;
  return {kF1 + i * 0x100, 0x5400 + i * 0x100, 0x5E00 + i * 0x100, 0x6800 + i * 0x100};
}

// xterm's modifier parameter is 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8.
int with_modifier(const Variants& v, int modifier) {
  if (modifier <= 1) return v.plain;
  int bits = modifier - 1;
  if (bits & 4) return v.ctrl;
  if (bits & (2 | 8)) return v.alt;
  return v.shift;
}

// The key of ESC [ n ~ (VT220, rxvt, the Linux console, tmux, xterm).
const Variants* numbered_key(int n, Variants& scratch) {
  switch (n) {
    case 1: case 7: return &kHomeKeys;
    case 2: return &kInsertKeys;
    case 3: return &kDeleteKeys;
    case 4: case 8: return &kEndKeys;
    case 5: return &kPgUpKeys;
    case 6: return &kPgDnKeys;
    default: break;
  }
  int f = 0;
  if (n >= 11 && n <= 15) f = n - 10;
  else if (n >= 17 && n <= 21) f = n - 11;
  else if (n == 23 || n == 24) f = n - 12;
  if (f == 0) return nullptr;
  scratch = function_key(f);
  return &scratch;
}

// The key of a final letter of CSI or SS3 (arrows, Home, End, F1 to F4).
const Variants* lettered_key(char final, Variants& scratch) {
  switch (final) {
    case 'A': return &kUpKeys;
    case 'B': return &kDownKeys;
    case 'C': return &kRightKeys;
    case 'D': return &kLeftKeys;
    case 'H': return &kHomeKeys;
    case 'F': return &kEndKeys;
    case 'P': case 'Q': case 'R': case 'S':
      scratch = function_key(final - 'P' + 1);
      return &scratch;
    default: return nullptr;
  }
}

// The characters of the numeric keypad in application mode (ESC O p is 0).
int keypad_character(char final) {
  static const std::string kFinals = "jklmnopqrstuvwxyX";
  static const std::string kChars = "*+,-./0123456789=";
  std::size_t at = kFinals.find(final);
  return at == std::string::npos ? kNoKey : char_key(static_cast<unsigned char>(kChars[at]));
}

// Numbers between ';' (a missing one is 0); false for anything but digits.
bool parameters(const std::string& text, std::vector<int>& out) {
  out.assign(1, 0);
  for (char c : text) {
    if (c == ';') out.push_back(0);
    else if (c >= '0' && c <= '9') out.back() = out.back() * 10 + (c - '0');
    else return false;
    if (out.back() > 9999) return false;
  }
  return true;
}

}  // namespace

int standard_sequence_key(const std::string& seq) {
  if (seq.size() < 3 || seq[0] != kEscByte || (seq[1] != '[' && seq[1] != 'O')) return kNoKey;
  bool csi = seq[1] == '[';
  char final = seq.back();
  // The Linux console's F1 to F5: ESC [[A to ESC [[E.
  if (csi && seq.size() == 4 && seq[2] == '[') {
    if (final < 'A' || final > 'E') return kNoKey;
    return function_key(final - 'A' + 1).plain;
  }
  std::vector<int> p;
  if (!parameters(seq.substr(2, seq.size() - 3), p)) return kNoKey;
  bool has_parameters = seq.size() > 3;
  Variants scratch{};
  if (csi && (final == '~' || final == '$' || final == '^' || final == '@')) {
    const Variants* v = numbered_key(p[0], scratch);
    if (!v) return kNoKey;
    // rxvt marks Shift, Ctrl and both by the final character.
    int modifier = final == '$' ? 2 : final == '^' ? 5 : final == '@' ? 6 : (p.size() > 1 ? p[1] : 1);
    return with_modifier(*v, modifier);
  }
  // The modifier of a lettered key is its second number (ESC [1;5A), or,
  // in the older form, its only one (ESC O5P).
  int modifier = p.size() > 1 ? p[1] : (has_parameters ? p[0] : 1);
  if (const Variants* v = lettered_key(final, scratch)) return with_modifier(*v, modifier);
  if (has_parameters) return kNoKey;
  if (csi) {
    if (final == 'Z') return kShiftTab;
    // rxvt: Shift with an arrow.
    if (final >= 'a' && final <= 'd') return lettered_key(static_cast<char>(final - 'a' + 'A'), scratch)->shift;
    return kNoKey;
  }
  if (final == 'M') return kEnter;  // the keypad's Enter
  if (final == 'I') return kTab;
  // rxvt: Ctrl with an arrow.
  if (final >= 'a' && final <= 'd') return lettered_key(static_cast<char>(final - 'a' + 'A'), scratch)->ctrl;
  return keypad_character(final);
}

int KeyDecoder::take(ByteSource& in, int wait_ms) {
  if (!held_.empty()) {
    int b = held_.front();
    held_.pop_front();
    return b;
  }
  return in.next(wait_ms);
}

int KeyDecoder::decode(ByteSource& in) {
  int b = take(in, -1);
  if (b < 0) return kNoKey;
  if (b == kEscByte) return after_escape(in);
  if (b >= 0x80) return character(b, in);
  switch (b) {
    case '\r':
    case '\n': return kEnter;
    case '\t': return kTab;
    case 8:
    case 127: return kBackspace;
    case 3: return kCtrlC;
    case 11: return kCtrlK;
    case 26: return kCtrlZ;
    default: break;
  }
  if (b < 32) return kNoKey;
  return char_key(static_cast<unsigned char>(b));
}

int KeyDecoder::after_escape(ByteSource& in) {
  int c = take(in, kEscWaitMs);
  if (c < 0) return kEsc;
  std::string seq{static_cast<char>(kEscByte), static_cast<char>(c)};
  if (c == '[' || c == 'O') {
    if (!read_sequence(in, seq)) return kNoKey;
  } else if (!terminal_keys_.count(seq)) {
    // Esc typed ahead of Esc, Enter, Tab...: both keys count.
    if (c == kEscByte || c < 0x20) {
      held_.push_front(c);
      return kEsc;
    }
    // Alt with a character: one key the program does not know, read whole.
    if (c >= 0x80) character(c, in);
    return kNoKey;
  }
  auto known = terminal_keys_.find(seq);
  if (known != terminal_keys_.end()) return known->second;
  return standard_sequence_key(seq);
}

bool KeyDecoder::read_sequence(ByteSource& in, std::string& seq) {
  bool too_long = false;
  for (;;) {
    int c = take(in, kSequenceWaitMs);
    if (c < 0) return false;  // cut short: what came is dropped
    if (c < 0x20 || c >= 0x7F) {
      held_.push_front(c);  // no sequence holds it: it is the next key
      return false;
    }
    if (seq.size() < kMaxSequence) seq.push_back(static_cast<char>(c));
    else too_long = true;
    if (seq.size() == 3 && seq[1] == '[' && c == '[') continue;  // the Linux console: one letter follows
    bool final = c >= 0x40 && c <= 0x7E;
    // rxvt ends Shift with a key by '$', which elsewhere comes before a final.
    if (final || (c == '$' && seq[1] == '[')) return !too_long;
  }
}

int KeyDecoder::character(int first, ByteSource& in) {
  int more = first >= 0xC2 && first <= 0xDF ? 1 : first >= 0xE0 && first <= 0xEF ? 2 : first >= 0xF0 && first <= 0xF4 ? 3 : 0;
  char32_t u = static_cast<char32_t>(first);
  if (more == 0) {
    // The 8-bit forms of CSI and SS3 (a VT220 may send them).
    if (first == 0x9B || first == 0x8F) {
      std::string seq{static_cast<char>(kEscByte), first == 0x9B ? '[' : 'O'};
      if (!read_sequence(in, seq)) return kNoKey;
      return standard_sequence_key(seq);
    }
  } else {
    u = static_cast<char32_t>(first & (0x3F >> more));
    for (int i = 0; i < more; ++i) {
      int c = take(in, kSequenceWaitMs);
      if (c < 0 || (c & 0xC0) != 0x80) {
        if (c >= 0) held_.push_front(c);
        if (i > 0) return kNoKey;
        // Not UTF-8 after all: the byte as Latin-1.
        u = static_cast<char32_t>(first);
        break;
      }
      u = (u << 6) | static_cast<char32_t>(c & 0x3F);
    }
  }
  int b = dos::cp437_for_text(u);
  return b < 32 ? kNoKey : char_key(static_cast<unsigned char>(b));
}

}  // namespace screen
