// Progress on standard error: quiet unless shown, a few lines a second, cleared at the end.
#include <gtest/gtest.h>

#include <sstream>

#include "datatools/progress.h"

namespace datatools {
namespace {

using std::chrono::milliseconds;

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  Progress::Clock clock() {
    return [this] { return now; };
  }
};

TEST(Progress, SaysNothingWhenNotATerminal) {
  std::ostringstream err;
  FakeClock t;
  {
    Progress p(err, false, t.clock());
    p.start("Backing up", 3);
    for (int i = 1; i <= 3; ++i) {
      t.now += milliseconds(500);
      p.update(i);
    }
  }
  EXPECT_EQ(err.str(), "");
}

TEST(Progress, RewritesOneLineAFewTimesASecondAndClearsIt) {
  std::ostringstream err;
  FakeClock t;
  {
    Progress p(err, true, t.clock());
    p.start("Backing up", 1000);
    p.update(1);  // too soon after the start: not drawn
    t.now += milliseconds(250);
    p.update(250);
    t.now += milliseconds(50);
    p.update(300);  // too soon again
    p.update(1000);  // the last step is always drawn
  }
  const std::string line0 = "Backing up: 0 of 1000 (0%)";
  const std::string line1 = "Backing up: 250 of 1000 (25%)";
  const std::string line2 = "Backing up: 1000 of 1000 (100%)";
  EXPECT_EQ(err.str(), "\r" + line0 + "\r" + line1 + "\r" + line2 + "\r" + std::string(line2.size(), ' ') + "\r");
}

TEST(Progress, AShorterLineBlanksWhatIsLeftOfTheLongerOne) {
  std::ostringstream err;
  FakeClock t;
  Progress p(err, true, t.clock());
  p.start("Comparing files", 0);
  t.now += milliseconds(250);
  p.update(12345);
  p.start("Done", 0);
  const std::string longer = "Comparing files: 12345";
  EXPECT_EQ(err.str(), "\rComparing files: 0\r" + longer + "\rDone: 0" + std::string(longer.size() - 7, ' '));
}

}  // namespace
}  // namespace datatools
