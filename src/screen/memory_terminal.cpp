/*
 * Plays queued key codes back as input and keeps a copy of the cells last presented, which row and
 * shows read; drawing not yet presented does not appear in them.
 */
#include "screen/memory_terminal.h"

namespace screen {

void MemoryTerminal::type(const std::string& text) {
  for (unsigned char c : text) script_.push_back(c);
}

std::string MemoryTerminal::row(int r) const {
  std::string s;
  if (r < 0 || r >= kRows) return s;
  for (const Cell& c : shown_[r]) s.push_back(static_cast<char>(c.ch));
  return s;
}

bool MemoryTerminal::shows(const std::string& text) const {
  for (int r = 0; r < kRows; ++r)
    if (row(r).find(text) != std::string::npos) return true;
  return false;
}

void MemoryTerminal::present(const Screen& s) { shown_ = s.cells(); }

int MemoryTerminal::read_key() {
  // Taken before the script is checked, so the screen at which the keys ran out is kept too.
  if (keep_snapshots) snapshots.push_back(shown_);
  if (script_.empty()) throw KeyScriptEnded();
  int k = script_.front();
  script_.pop_front();
  return k;
}

int MemoryTerminal::poll_key() {
  if (keep_snapshots) snapshots.push_back(shown_);
  if (busy_script_.empty()) return 0;
  int k = busy_script_.front();
  busy_script_.pop_front();
  return k;
}

}  // namespace screen
