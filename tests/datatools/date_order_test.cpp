// The journal's transactions put in date order: stable, the same whether
// they fit in memory or went through the work file, and a work file that
// fails is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "datatools/date_order.h"
#include "support/fault_platform.h"
#include "support/temp_folder.h"

namespace datatools {
namespace {

using testing_support::TempFolder;

std::string transaction(const std::string& date, int n) {
  return date + " (" + std::to_string(n) + ") payee\n    ; file: X, entry: " + std::to_string(n) +
         "\n    Assets:Cash  $1.00\n    Income:Charges  $-1.00\n\n";
}

std::string ordered(DateOrder& order) {
  std::string out;
  EXPECT_TRUE(order.write([&](std::string_view piece) {
    out.append(piece);
    return true;
  })) << order.problem();
  return out;
}

// Many transactions over a few years, several to a day, and what a stable
// sort by date makes of them.
struct Books {
  std::vector<std::pair<std::string, std::string>> given;  // date, text
  std::string text, sorted;

  explicit Books(int count) {
    std::uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      char date[16];
      std::snprintf(date, sizeof date, "%04u-%02u-%02u", 1994 + (seed >> 8) % 3, 1 + (seed >> 12) % 12,
                    1 + (seed >> 18) % 28);
      given.emplace_back(date, transaction(date, i));
      text += given.back().second;
    }
    auto by_date = given;
    std::stable_sort(by_date.begin(), by_date.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& t : by_date) sorted += t.second;
  }
};

TEST(DateOrder, ByDateAndADaysInTheOrderGiven) {
  DateOrder order(nullptr, "");
  ASSERT_TRUE(order.add(transaction("1995-03-02", 1) + transaction("1995-03-01", 2)));
  ASSERT_TRUE(order.add(transaction("1995-03-02", 3) + transaction("1994-12-31", 4) + transaction("1995-03-01", 5)));
  EXPECT_EQ(ordered(order), transaction("1994-12-31", 4) + transaction("1995-03-01", 2) +
                                transaction("1995-03-01", 5) + transaction("1995-03-02", 1) +
                                transaction("1995-03-02", 3));
}

TEST(DateOrder, ThroughTheWorkFileAsInMemory) {
  Books books(20000);
  for (std::size_t budget : {std::size_t{1} << 30, std::size_t{64} << 10, std::size_t{1}}) {
    TempFolder work;
    auto real = dos::make_posix_platform();
    DateOrder order(real.get(), work.path(), budget);
    // Handed on in pieces of a hundred transactions, as the formatting threads do.
    for (std::size_t i = 0; i < books.given.size(); i += 100) {
      std::string piece;
      for (std::size_t k = i; k < std::min(books.given.size(), i + 100); ++k) piece += books.given[k].second;
      ASSERT_TRUE(order.add(piece)) << order.problem();
    }
    const std::string got = ordered(order);
    ASSERT_EQ(got.size(), books.sorted.size()) << budget;
    EXPECT_TRUE(got == books.sorted) << "budget " << budget;
    EXPECT_TRUE(std::filesystem::is_empty(work.path())) << "the work file left a name";
  }
}

// Books of a few dates, each day of them far more than a piece: what
// comes out is still pieces of whole transactions of about a megabyte, from
// memory or from many runs in the work file, never a day of the books whole.
TEST(DateOrder, ADayLargerThanAPieceComesOutInPiecesOfWholeTransactions) {
  std::vector<std::pair<std::string, std::string>> given;
  std::string sorted;
  const char* dates[] = {"1995-02-01", "1995-01-01", "1995-03-01"};
  for (int i = 0; i < 60000; ++i) given.emplace_back(dates[i % 3], transaction(dates[i % 3], i));
  auto by_date = given;
  std::stable_sort(by_date.begin(), by_date.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& t : by_date) sorted += t.second;
  ASSERT_GT(sorted.size() / 3, std::size_t{3} << 19) << "each day more than a piece";
  for (std::size_t budget : {std::size_t{1} << 30, std::size_t{256} << 10}) {
    TempFolder work;
    auto real = dos::make_posix_platform();
    DateOrder order(real.get(), work.path(), budget);
    for (std::size_t i = 0; i < given.size(); i += 100) {
      std::string piece;
      for (std::size_t k = i; k < std::min(given.size(), i + 100); ++k) piece += given[k].second;
      ASSERT_TRUE(order.add(piece)) << order.problem();
    }
    std::string got;
    std::size_t largest = 0;
    ASSERT_TRUE(order.write([&](std::string_view piece) {
      EXPECT_TRUE(piece.size() >= 2 && piece.substr(piece.size() - 2) == "\n\n") << "a piece ends a transaction";
      largest = std::max(largest, piece.size());
      got.append(piece);
      return true;
    })) << order.problem();
    EXPECT_TRUE(got == sorted) << "budget " << budget;
    EXPECT_LT(largest, (std::size_t{1} << 20) + (std::size_t{64} << 10))
        << "budget " << budget << ": no piece much past a megabyte";
  }
}

TEST(DateOrder, AWorkFileThatFailsIsTold) {
  Books books(2000);
  auto real = dos::make_posix_platform();
  struct Case {
    const char* what;
    unsigned kinds;
    int n;
    const char* told;
  } cases[] = {
      {"no work file", testing_support::FaultPlatform::kOpenForWriting, 1, "No work file could be made in "},
      {"a write", testing_support::FaultPlatform::kWrite, 3, "could not be written"},
      {"a read", testing_support::FaultPlatform::kRead, 2, "could not be read"},
  };
  for (const Case& c : cases) {
    TempFolder work;
    testing_support::FaultPlatform faults(*real);
    faults.arm(testing_support::FaultPlatform::Mode::kFail, c.n, c.kinds);
    DateOrder order(&faults, work.path(), 16 << 10);
    bool added = true;
    for (std::size_t i = 0; i < books.given.size() && added; ++i) added = order.add(books.given[i].second);
    bool written = added && order.write([](std::string_view) { return true; });
    EXPECT_FALSE(written) << c.what;
    EXPECT_NE(order.problem().find(c.told), std::string::npos) << c.what << ": " << order.problem();
    EXPECT_NE(order.problem().find(work.path()), std::string::npos) << order.problem();
  }
}

// The spool gives back what it was given, in order, from memory or from
// its work file, and tells a work file that fails.
TEST(Spool, GivesBackInOrderFromMemoryOrTheWorkFile) {
  auto real = dos::make_posix_platform();
  std::string given;
  for (int i = 0; i < 5000; ++i) given += "account Assets:Receivable:" + std::to_string(i) + "\n";
  for (std::size_t budget : {std::size_t{1} << 30, std::size_t{4} << 10, std::size_t{1}}) {
    TempFolder work;
    Spool spool(real.get(), work.path(), budget);
    for (std::size_t at = 0; at < given.size(); at += 1000) ASSERT_TRUE(spool.add(given.substr(at, 1000)));
    std::string got;
    ASSERT_TRUE(spool.write([&](const std::string& piece) { return got += piece, true; })) << spool.problem();
    EXPECT_TRUE(got == given) << "budget " << budget;
    EXPECT_TRUE(std::filesystem::is_empty(work.path())) << "the work file left a name";
  }
  for (unsigned kinds : {testing_support::FaultPlatform::kWrite, testing_support::FaultPlatform::kRead}) {
    TempFolder work;
    testing_support::FaultPlatform faults(*real);
    faults.arm(testing_support::FaultPlatform::Mode::kFail, 1, kinds);
    Spool spool(&faults, work.path(), 1);
    bool added = true;
    for (std::size_t at = 0; at < given.size() && added; at += 1000) added = spool.add(given.substr(at, 1000));
    EXPECT_FALSE(added && spool.write([](const std::string&) { return true; })) << kinds;
    EXPECT_NE(spool.problem().find(work.path()), std::string::npos) << spool.problem();
  }
}

}  // namespace
}  // namespace datatools
