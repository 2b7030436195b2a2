// Jobs done ahead by threads and handled in the order given by the thread
// that gave them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "dos/ordered_work.h"

namespace {

TEST(InOrder, HandlesInTheOrderGivenUpToTheHandleThatStops) {
  for (unsigned threads : {1u, 4u}) {
    const std::thread::id giver = std::this_thread::get_id();
    std::vector<int> handled;
    bool handled_elsewhere = false;
    dos::InOrder<int, int> work(
        threads,
        [&](int& n) {
          // The early jobs take longest, so the later ones end first.
          std::this_thread::sleep_for(std::chrono::milliseconds(n < 4 ? 8 - 2 * n : 0));
          if (threads == 1 && std::this_thread::get_id() != giver) handled_elsewhere = true;
          return n * n;
        },
        [&](int& square) {
          if (std::this_thread::get_id() != giver) handled_elsewhere = true;
          handled.push_back(square);
          return square < 40 * 40;
        });
    int given = 0;
    while (given < 100 && work.give(given)) ++given;
    EXPECT_FALSE(work.finish()) << threads;
    EXPECT_FALSE(work.give(100)) << threads;
    EXPECT_FALSE(handled_elsewhere) << threads;
    ASSERT_EQ(handled.size(), 41u) << threads;
    for (int n = 0; n <= 40; ++n) EXPECT_EQ(handled[n], n * n) << threads << " threads, job " << n;
  }
}

}  // namespace
