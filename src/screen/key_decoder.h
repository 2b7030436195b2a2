// The bytes a terminal sends for a key, turned into DOS key codes. Each
// terminal family has its own encodings (xterm in both cursor modes, SS3 and
// CSI with modifiers; VT220 and rxvt ESC [1~ [4~ [7~ [8~; the Linux console
// ESC [[A; tmux and screen), and the terminfo entry of TERM may add more.
// A sequence is always read whole: one that means no key is dropped as a
// whole, never read as Esc followed by letters. A lone Esc is Esc once the
// next byte is late by kEscWaitMs.
#pragma once

#include <deque>
#include <map>
#include <string>

namespace screen {

// What decode() gives for bytes that make no key (an unknown sequence, a
// control character, a character code page 437 lacks and has no plain
// letter for: dos::cp437_for_text): the caller beeps.
constexpr int kNoKey = 0;

// How long a byte after Esc may be late and still belong to its sequence.
constexpr int kEscWaitMs = 25;
// How long the rest of a sequence already begun may take.
constexpr int kSequenceWaitMs = 200;

// Where the bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte (0 to 255), or -1 when none came within wait_ms; a wait
  // below 0 waits as long as it takes.
  virtual int next(int wait_ms) = 0;
};

// Sequences the terminal's own description names, each with its key.
using KeyTable = std::map<std::string, int>;

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyTable terminal_keys = {}) : terminal_keys_(std::move(terminal_keys)) {}

  // Reads one key's bytes; its DOS code, or kNoKey.
  int decode(ByteSource& in);
  // Whether bytes of the next key are already read (decode() will not wait for them).
  bool holds_bytes() const { return !held_.empty(); }

 private:
  int take(ByteSource& in, int wait_ms);
  int after_escape(ByteSource& in);
  bool read_sequence(ByteSource& in, std::string& seq);
  int character(int first, ByteSource& in);

  KeyTable terminal_keys_;
  // Bytes read that begin the next key.
  std::deque<int> held_;
};

// The key of a whole escape sequence in the common encodings; kNoKey for
// any other.
int standard_sequence_key(const std::string& seq);

}  // namespace screen
