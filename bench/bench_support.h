// What the benchmark runs need around the program: the real platform with
// a clock set to the office's day, and an in-memory terminal that answers
// with the keys a user would press, made one at a time so that a long run
// of page keys costs no memory.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "dos/forwarding_platform.h"
#include "dos/platform.h"
#include "screen/keys.h"
#include "screen/memory_terminal.h"

namespace bench {

class BenchPlatform : public dos::ForwardingPlatform {
 public:
  BenchPlatform(int year, int month, int day) : ForwardingPlatform(dos::make_posix_platform()) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 10;
    t.tm_isdst = -1;
    now_ = std::mktime(&t);
  }
  std::time_t now() override { return now_; }

 private:
  std::time_t now_;
};

// The in-memory terminal with its keys made on demand: first the keys of
// the operation's questions, then up to `escapes` presses of Esc (one per
// page of the ledger editor, or a few to spare), then the script ends.
class KeyFeed : public screen::MemoryTerminal {
 public:
  KeyFeed(std::vector<int> first, long escapes) : first_(std::move(first)), escapes_(escapes) {}

  int read_key() override {
    ++used_;
    if (next_ < first_.size()) return first_[next_++];
    if (escapes_ > 0) {
      --escapes_;
      return screen::kEsc;
    }
    throw screen::KeyScriptEnded();
  }
  long keys_used() const { return used_; }

 private:
  std::vector<int> first_;
  std::size_t next_ = 0;
  long escapes_;
  long used_ = 0;
};

}  // namespace bench
