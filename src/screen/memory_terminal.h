// The terminal of the tests: keys from a script, the screen kept in memory.
// When the script runs dry the terminal throws, so that a test whose keys
// do not lead where it meant stops instead of waiting forever.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/terminal.h"

namespace screen {

struct KeyScriptEnded : std::runtime_error {
  KeyScriptEnded() : std::runtime_error("the key script ran out") {}
};

class MemoryTerminal : public Terminal {
 public:
  // Keys to deliver, in order.
  void keys(std::initializer_list<int> codes) { script_.insert(script_.end(), codes); }
  void key(int code) { script_.push_back(code); }
  // Each byte of the text as a typed character.
  void type(const std::string& text);
  // A key typed while the program works without waiting for one: poll_key
  // gives it, read_key does not.
  void key_while_busy(int code) { busy_script_.push_back(code); }
  std::size_t keys_left() const { return script_.size(); }

  // Called with the screen before every key is read (and every look for a
  // typed key): lets a test look at what the user sees at that moment.
  std::vector<Cells> snapshots;
  bool keep_snapshots = false;

  const Cells& shown() const { return shown_; }
  std::string row(int r) const;
  // True when the text stands anywhere on the screen as last shown.
  bool shows(const std::string& text) const;
  int beeps() const { return beeps_; }
  const std::string& console_text() const { return console_; }
  void set_monochrome(bool m) { mono_ = m; }

  void present(const Screen& s) override;
  int read_key() override;
  int poll_key() override;
  void beep() override { ++beeps_; }
  void console(const std::string& text) override { console_ += text; }
  void suspend() override {}
  bool monochrome() const override { return mono_; }

 private:
  std::deque<int> script_;
  std::deque<int> busy_script_;
  Cells shown_{};
  int beeps_ = 0;
  std::string console_;
  bool mono_ = false;
};

}  // namespace screen
