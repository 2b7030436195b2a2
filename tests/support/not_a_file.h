// What stands at a file's name when it is no regular file: a FIFO nobody
// writes into (a read of it would wait for ever) or a link to /dev/zero
// (a read of it never ends), and a guard that ends the test program with
// a message when what it guards has not finished in time, so that a reader
// that waits or reads without end fails its test instead of hanging it.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

enum class NotAFile { kFifo, kLinkToZero };

inline const char* describe(NotAFile kind) { return kind == NotAFile::kFifo ? "a FIFO" : "a link to /dev/zero"; }

// Whatever is at the path replaced by one; false when it could not be made.
inline bool plant(const std::string& path, NotAFile kind) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  if (kind == NotAFile::kFifo) return ::mkfifo(path.c_str(), 0600) == 0;
  std::error_code made;
  std::filesystem::create_symlink("/dev/zero", path, made);
  return !made;
}

// Still what was planted: never replaced, written through nor removed.
inline bool still_planted(const std::string& path, NotAFile kind) {
  namespace fs = std::filesystem;
  std::error_code e;
  if (kind == NotAFile::kFifo) return fs::is_fifo(fs::symlink_status(path, e));
  return fs::is_symlink(fs::symlink_status(path, e)) && fs::read_symlink(path, e) == "/dev/zero";
}

class Watchdog {
 public:
  explicit Watchdog(std::string what, std::chrono::seconds most = std::chrono::seconds(120))
      : what_(std::move(what)), thread_([this, most] {
          std::unique_lock<std::mutex> held(mutex_);
          if (done_changed_.wait_for(held, most, [this] { return done_; })) return;
          std::fprintf(stderr, "%s did not end within %lld seconds: it waits or reads without end\n", what_.c_str(),
                       static_cast<long long>(most.count()));
          std::_Exit(1);
        }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> held(mutex_);
      done_ = true;
    }
    done_changed_.notify_one();
    thread_.join();
  }

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace testing_support
