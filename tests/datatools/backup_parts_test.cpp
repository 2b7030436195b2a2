// The pieces a backup is made of in threads: work handed back in the order
// it was given whatever order it ends in, and a gzip member taken back only
// when it is exactly what was written.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "datatools/backup_archive.h"
#include "dos/ordered_work.h"

namespace datatools {
namespace {

using dos::OrderedWork;

// Runs the same forty jobs on one worker and on four, so the order is shown to hold both where
// jobs must end in turn and where they can overtake each other.
TEST(OrderedWork, HandsBackInTheOrderGivenWhateverOrderTheJobsEnd) {
  for (unsigned threads : {1u, 4u}) {
    // The early jobs take longest, so the later ones end first.
    OrderedWork<int, int> work(threads, [](int& n) {
      // Job 0 sleeps 20 ms, job 1 15, job 2 10, job 3 5 and the rest not at all.
      std::this_thread::sleep_for(std::chrono::milliseconds(n < 4 ? 20 - 5 * n : 0));
      return n * n;
    });
    std::vector<int> got;
    for (int n = 0; n < 40; ++n) {
      ASSERT_TRUE(work.give(n, 6));
      while (auto done = work.try_take()) got.push_back(*done);
      // This thread is the only taker, so a give that met six pending jobs would wait for ever.
      // Taking one here leaves five and room for the next.
      if (work.pending() >= 6) got.push_back(work.take());
    }
    while (work.pending() > 0) got.push_back(work.take());
    ASSERT_EQ(got.size(), 40u) << threads;
    for (int n = 0; n < 40; ++n) EXPECT_EQ(got[n], n * n) << threads << " threads, job " << n;
  }
}

// The exception is kept with its job and comes out of the take() whose turn it is, so jobs 3 and 4
// still arrive behind it.
TEST(OrderedWork, AJobThatThrowsThrowsInItsPlaceAndTheRestGoOn) {
  OrderedWork<int, int> work(3, [](int& n) {
    if (n == 2) throw std::runtime_error("two");
    return n;
  });
  for (int n = 0; n < 5; ++n) work.give(n);
  EXPECT_EQ(work.take(), 0);
  EXPECT_EQ(work.take(), 1);
  EXPECT_THROW(work.take(), std::runtime_error);
  EXPECT_EQ(work.take(), 3);
  EXPECT_EQ(work.take(), 4);
}

TEST(OrderedWork, AGiveWaitingForRoomReturnsFalseOnceClosed) {
  // Keeps the only worker busy with job 1, so nothing but close() can end the second give's wait.
  std::atomic<bool> release{false};
  OrderedWork<int, int> work(1, [&](int& n) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return n;
  });
  ASSERT_TRUE(work.give(1, 1));
  // -1 means the give has not returned, 0 that it was refused, 1 that it was accepted.
  std::atomic<int> second{-1};
  std::thread giver([&] { second = work.give(2, 1) ? 1 : 0; });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(second, -1) << "the second give waits while the first is not taken";
  work.close();
  giver.join();
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(work.give(3));
  // Must come before the take, which would otherwise wait for ever. A job accepted before close()
  // is still handed back.
  release = true;
  EXPECT_EQ(work.take(), 1);
}

TEST(GzipMember, ComesBackOnlyWhenItIsExactlyWhatWasWritten) {
  std::string raw;
  // The numbers run through every remainder of 10007 before they repeat (0, 7919, 5831 and so on),
  // so the text is varied yet shrinks to less than half.
  for (int i = 0; i < 20000; ++i) raw += "entry " + std::to_string(i * 7919 % 10007) + "\n";
  const std::string member = gzip_member(raw.data(), raw.size());
  std::string out, why;
  ASSERT_TRUE(gunzip_member(member, raw.size(), out, why)) << why;
  EXPECT_EQ(out, raw);
  EXPECT_LT(member.size(), raw.size() / 2);

  std::string flipped = member;
  flipped[flipped.size() / 2] ^= 0x04;
  std::string trailer = member;
  // A gzip member ends in four CRC bytes and four length bytes, so the sixth byte from the end is
  // the third of the CRC.
  trailer[trailer.size() - 6] ^= 0x01;  // the CRC-32
  struct Case {
    const char* what;
    std::string member;
    std::size_t raw_size;
  } cases[] = {
      {"cut short", member.substr(0, member.size() - 3), raw.size()},
      {"bytes after its end", member + member.substr(0, 10), raw.size()},
      {"a byte of its data flipped", flipped, raw.size()},
      {"its check sum changed", trailer, raw.size()},
      {"more bytes than are due", member, raw.size() - 1},
      {"fewer bytes than are due", member, raw.size() + 1},
      {"empty", "", raw.size()},
  };
  for (const Case& c : cases) {
    // Cleared so that a reason left by the case before cannot pass for this one's.
    why.clear();
    EXPECT_FALSE(gunzip_member(c.member, c.raw_size, out, why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(GzipMember, AnEmptyPartIsAWholeMember) {
  const std::string member = gzip_member("", 0);
  // Starts with old text to show that a success with no bytes still empties the output.
  std::string out = "old", why;
  EXPECT_TRUE(gunzip_member(member, 0, out, why)) << why;
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace datatools
