// What the benchmark runs need around the program: the real platform with
// a clock set to the office's day, and an in-memory terminal that answers
// with the keys a user would press, made one at a time so that a long run
// of page keys costs no memory.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "screen/keys.h"
#include "screen/memory_terminal.h"

namespace bench {

class BenchPlatform : public dos::Platform {
 public:
  BenchPlatform(int year, int month, int day) : real_(dos::make_posix_platform()) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 10;
    t.tm_isdst = -1;
    now_ = std::mktime(&t);
  }

  std::unique_ptr<dos::File> open(const std::string& path, unsigned flags) override { return real_->open(path, flags); }
  bool exists(const std::string& p) override { return real_->exists(p); }
  bool is_directory(const std::string& p) override { return real_->is_directory(p); }
  bool make_directory(const std::string& p) override { return real_->make_directory(p); }
  bool remove_file(const std::string& p) override { return real_->remove_file(p); }
  bool rename_file(const std::string& a, const std::string& b) override { return real_->rename_file(a, b); }
  bool sync_directory(const std::string& p) override { return real_->sync_directory(p); }
  bool sync_file_system(const std::string& p) override { return real_->sync_file_system(p); }
  bool list_directory(const std::string& p, std::vector<dos::DirEntry>& out) override {
    return real_->list_directory(p, out);
  }
  bool list_names(const std::string& p, std::vector<dos::DirEntry>& out) override { return real_->list_names(p, out); }
  std::time_t now() override { return now_; }
  std::tm local_time(std::time_t t) override { return real_->local_time(t); }
  int spawn_wait(const std::string& prog, const std::vector<std::string>& argv) override {
    return real_->spawn_wait(prog, argv);
  }
  int exec(const std::string& prog, const std::vector<std::string>& argv) override { return real_->exec(prog, argv); }
  bool is_executable(const std::string& p) override { return real_->is_executable(p); }
  dos::FileKind file_kind(const std::string& p) override { return real_->file_kind(p); }
  std::unique_ptr<dos::Lock> lock(const std::string& p) override { return real_->lock(p); }
  std::int64_t change_stamp(const std::string& p) override { return real_->change_stamp(p); }
  std::unique_ptr<dos::File> open_pipe(const std::string& prog, const std::vector<std::string>& argv) override {
    return real_->open_pipe(prog, argv);
  }

 private:
  std::unique_ptr<dos::Platform> real_;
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
