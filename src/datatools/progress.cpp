/*
 * Redraws one line by returning to its start, driven by start, then update, then finish. Unless
 * shown_ is set, nothing is drawn and the clock is not asked. next_ limits how often update draws,
 * and drawn_ holds how many columns finish must blank.
 */
#include "datatools/progress.h"

namespace datatools {

namespace {
// Often enough to look alive, seldom enough to cost nothing.
constexpr std::chrono::milliseconds kInterval{200};
}  // namespace

Progress::Progress(std::ostream& err, bool shown, Clock clock)
    : err_(err), shown_(shown), clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

Progress::~Progress() { finish(); }

void Progress::start(const std::string& what, std::int64_t total) {
  what_ = what;
  total_ = total;
  if (!shown_) return;
  next_ = clock_() + kInterval;
  draw(0);
}

void Progress::update(std::int64_t done) {
  if (!shown_) return;
  auto now = clock_();
  // The last step of a known total is drawn even inside the interval, so the line can end at 100%.
  if (now < next_ && !(total_ > 0 && done == total_)) return;
  next_ = now + kInterval;
  draw(done);
}

void Progress::finish() {
  if (!shown_ || drawn_ == 0) return;
  err_ << '\r' << std::string(drawn_, ' ') << '\r' << std::flush;
  drawn_ = 0;
}

void Progress::draw(std::int64_t done) {
  std::string line = what_ + ": " + std::to_string(done);
  // Rounded down: 1999 of 2000 shows 99%.
  if (total_ > 0) line += " of " + std::to_string(total_) + " (" + std::to_string(done * 100 / total_) + "%)";
  std::size_t width = line.size();
  // Blanks over what is left of a longer line before.
  if (line.size() < drawn_) line += std::string(drawn_ - line.size(), ' ');
  err_ << '\r' << line << std::flush;
  // Keeps the widest line since the last finish: 30 characters, then 20, leaves 30.
  drawn_ = width > drawn_ ? width : drawn_;
}

}  // namespace datatools
