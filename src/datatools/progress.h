// Progress of a long run (check, backup, export of a large office) on
// standard error: one line rewritten in place ("Backing up: 1200 of 20000
// files"), at most a few times a second, cleared when the run ends.
// Quiet when standard error is not a terminal, so that scripts and logs
// get only the results.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace datatools {

class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `shown`: standard error is a terminal. `clock` for tests; the steady clock otherwise.
  Progress(std::ostream& err, bool shown, Clock clock = {});
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // A new stage: what is done, and how many steps it has (0 when not known).
  void start(const std::string& what, std::int64_t total);
  // `done` steps of the stage are done.
  void update(std::int64_t done);
  // Clears the line; called by the destructor too.
  void finish();

 private:
  void draw(std::int64_t done);

  std::ostream& err_;
  bool shown_;
  Clock clock_;
  std::string what_;
  std::int64_t total_ = 0;
  std::size_t drawn_ = 0;  // length of the line on the screen
  std::chrono::steady_clock::time_point next_{};
};

}  // namespace datatools
