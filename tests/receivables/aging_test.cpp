// The aging against buckets worked out by hand, and its sums over
// generated offices.
#include <gtest/gtest.h>

#include "office_gen.h"
#include "receivables/aging.h"
#include "receivables/aging_report.h"
#include "receivables/dates.h"
#include "receivables_office.h"
#include "support/fault_platform.h"

namespace receivables_testing {
namespace {

using billing::LedgerEntry;
using Entries = std::vector<LedgerEntry>;

struct Case {
  const char* name;
  const char* as_of;    // MM/DD/YY, 1995
  const char* due_day;  // billing.ini's
  Entries last_year, this_year, current;
  // current, 1-30, 31-60, 61-90, over 90, in cents; the balance is their sum
  std::array<std::int64_t, 5> buckets;
};

// Due day 15 unless told: a charge of April is due 05/15, so on 06/14 it is
// 30 days past due and on 06/15 31; one of February is due 03/15, 90 days
// on 06/13 and 91 on 06/14.
const Case kCases[] = {
    {"30 days is 1-30", "06/14/95", "15", {}, {entry("04/10/95", "Lawn Care for April", 1000, 0, 1000)}, {},
     {0, 1000, 0, 0, 0}},
    {"31 days is 31-60", "06/15/95", "15", {}, {entry("04/10/95", "Lawn Care for April", 1000, 0, 1000)}, {},
     {0, 0, 1000, 0, 0}},
    {"90 days is 61-90", "06/13/95", "15", {}, {entry("02/10/95", "Lawn Care for February", 3000, 0, 3000)}, {},
     {0, 0, 0, 3000, 0}},
    {"91 days is over 90", "06/14/95", "15", {}, {entry("02/10/95", "Lawn Care for February", 3000, 0, 3000)}, {},
     {0, 0, 0, 0, 3000}},
    {"not yet due is current", "06/14/95", "15", {}, {}, {entry("06/01/95", "Lawn Care for June", 2500, 0, 2500)},
     {2500, 0, 0, 0, 0}},
    // The payment pays January's 40.00 down to 15.00; every other charge is owed whole.
    {"every bucket, the oldest paid first", "06/13/95", "15", {},
     {entry("01/10/95", "Lawn Care for January", 4000, 0, 4000), entry("02/10/95", "Lawn Care for February", 3000, 0, 7000),
      entry("03/10/95", "Lawn Care for March", 2000, 0, 9000), entry("04/10/95", "Lawn Care for April", 1000, 0, 10000),
      entry("05/20/95", "Check 1001", 0, 2500, 7500)},
     {entry("06/01/95", "Lawn Care for June", 500, 0, 8000)},
     {500, 1000, 2000, 3000, 1500}},
    // 15.00 pays January's 10.00 and 5.00 of March's 20.00.
    {"a payment larger than the oldest charge", "06/14/95", "15", {},
     {entry("01/10/95", "Lawn Care for January", 1000, 0, 1000), entry("03/10/95", "Lawn Care for March", 2000, 0, 3000),
      entry("04/01/95", "Check 1002", 0, 1500, 1500)},
     {}, {0, 0, 1500, 0, 0}},
    {"a credit balance stands under current", "06/14/95", "15", {},
     {entry("05/01/95", "Lawn Care for May", 1000, 0, 1000), entry("05/20/95", "Check 1003", 0, 3000, -2000)}, {},
     {-2000, 0, 0, 0, 0}},
    // 1994 opens with 12.00 carried from 1993 (dated 12/31/93, long overdue),
    // 30.00 is charged in December and carried into 1995; 10.00 is paid in
    // February: 2.00 of the carried 12.00 and all of December's charge stay owed.
    {"a year boundary", "06/14/95", "15",
     {entry("01/01/94", "Balance carried forward from 93", 0, 0, 1200), entry("12/10/94", "Lawn Care for December", 3000, 0, 4200)},
     {entry("01/01/95", "Balance carried forward from 94", 0, 0, 4200), entry("02/10/95", "Check 1004", 0, 1000, 3200)},
     {entry("06/01/95", "Lawn Care for June", 2500, 0, 5700)},
     {2500, 0, 0, 0, 3200}},
    // A refund (a negative payment) is a charge of its day: due 06/15.
    {"a refund is a charge of its day", "06/14/95", "15", {},
     {entry("04/10/95", "Lawn Care for April", 1000, 0, 1000), entry("04/20/95", "Check 1005", 0, 1000, 0),
      entry("05/02/95", "Refund", 0, -700, 700)},
     {}, {700, 0, 0, 0, 0}},
    // Due day 31: a January charge is due on February's last day, 02/28/95.
    {"due day 31 in February: 30 days", "03/30/95", "31", {},
     {entry("01/20/95", "Lawn Care for January", 1000, 0, 1000)}, {}, {0, 1000, 0, 0, 0}},
    {"due day 31 in February: 31 days", "03/31/95", "31", {},
     {entry("01/20/95", "Lawn Care for January", 1000, 0, 1000)}, {}, {0, 0, 1000, 0, 0}},
    // Due day 1: May's charge is due 06/01, 13 days before 06/14.
    {"due day 1", "06/14/95", "1", {}, {entry("05/31/95", "Lawn Care for May", 1000, 0, 1000)}, {},
     {0, 1000, 0, 0, 0}},
    // An entry dated after the as-of day does not count.
    {"an entry after the as-of day", "05/01/95", "15", {},
     {entry("04/10/95", "Lawn Care for April", 1000, 0, 1000), entry("05/02/95", "Check 1006", 0, 1000, 0)}, {},
     {1000, 0, 0, 0, 0}},
};

TEST(Aging, BucketsWorkedOutByHand) {
  Office office(1995, 6, 14);
  std::vector<billing::CustomerRecord> customers;
  for (std::size_t n = 0; n < std::size(kCases); ++n) {
    const Case& c = kCases[n];
    customers.push_back(customer(c.name));
    char number[24];
    std::snprintf(number, sizeof number, "%06d", static_cast<int>(n));
    if (!c.last_year.empty()) office.write_ledger(std::string("94") + number + ".HIS", c.last_year);
    if (!c.this_year.empty()) office.write_ledger(std::string("95") + number + ".HIS", c.this_year);
    if (!c.current.empty()) office.write_ledger(std::string(number) + ".CUR", c.current);
  }
  office.write_customers(customers);
  for (std::size_t n = 0; n < std::size(kCases); ++n) {
    const Case& c = kCases[n];
    office.set_due_day(c.due_day);
    ASSERT_EQ(office.run({"report", "aging", "--as-of", c.as_of, "--csv"}), 0) << office.err.str();
    auto rows = csv_rows(office.out.str());
    ASSERT_TRUE(rows.count(std::to_string(n))) << c.name << "\n" << office.out.str();
    const std::vector<std::string>& row = rows[std::to_string(n)];
    ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(row[1], c.name);
    std::int64_t balance = 0;
    for (int b = 0; b < 5; ++b) {
      EXPECT_EQ(cents(row[2 + b]), c.buckets[b]) << c.name << ", column " << b;
      balance += c.buckets[b];
    }
    EXPECT_EQ(cents(row[7]), balance) << c.name;
  }
}

TEST(Aging, DaysPastDueRunFromTheBillsDueDate) {
  using namespace receivables;
  // The bill of a charge dated in a month is due in the next, on the due day.
  EXPECT_EQ(iso_date(due_date(day_of(1995, 4, 20), 15)), "1995-05-15");
  EXPECT_EQ(iso_date(due_date(day_of(1995, 12, 3), 15)), "1996-01-15");
  EXPECT_EQ(iso_date(due_date(day_of(1996, 1, 31), 31)), "1996-02-29");
  EXPECT_EQ(iso_date(due_date(day_of(1995, 4, 20), 0)), "1995-05-01");
  billing::ConfigRecord r{};
  for (auto [text, day] : {std::pair{"15", 15}, {" 5", 5}, {"", 0}, {"xx", 0}, {"32", 0}, {"0", 0}}) {
    dos::set_slot(r.due_day, text);
    EXPECT_EQ(due_day_of(r), day) << text;
  }
}

// Each row's buckets add up to its balance, which is the ledger editor's
// (today: every entry; as of a day: the entries up to it), and the total
// row adds the rows up; over offices where some are late.
TEST(Aging, AddsUpToTheBalancesOverGeneratedOffices) {
  constexpr int kCustomers = 300;
  for (std::uint64_t seed : {1u, 1995u}) {
    Office office(1995, bench::kCurrentMonth, bench::kRunDay);
    std::string error;
    ASSERT_TRUE(office.generate(kCustomers, seed, error)) << error;
    int overdue = 0;
    for (const char* as_of : {"", "02/20/95", "04/02/95", "12/31/95"}) {
      std::vector<std::string> line = {"report", "aging", "--csv", "--all"};
      receivables::Day day = 0;
      if (*as_of) {
        line.insert(line.end(), {"--as-of", as_of});
        receivables::read_date(as_of, 1995, day);
      }
      ASSERT_EQ(office.run(line), 0) << office.err.str();
      auto rows = csv_rows(office.out.str());
      ASSERT_EQ(rows.size(), kCustomers + 2u);  // the header and the total
      std::array<std::int64_t, 6> totals{};
      for (int n = 0; n < kCustomers; ++n) {
        const std::vector<std::string>& row = rows[std::to_string(n)];
        std::int64_t sum = 0;
        for (int b = 0; b < 5; ++b) sum += cents(row[2 + b]), totals[b] += cents(row[2 + b]);
        totals[5] += cents(row[7]);
        const std::int64_t expected = editor_balance(office, n, day);
        EXPECT_EQ(cents(row[7]), expected) << seed << " " << as_of << ": customer " << n;
        EXPECT_EQ(sum, expected) << seed << " " << as_of << ": customer " << n;
        if (sum != cents(row[2])) ++overdue;
      }
      for (int b = 0; b < 6; ++b) EXPECT_EQ(cents(rows["total"][2 + b]), totals[b]) << seed << " " << as_of;
      if (*as_of) continue;
      // The same report as printed pages: every customer's row and the total.
      const std::string pdf = office.root / "aging.pdf";
      ASSERT_EQ(office.run({"report", "aging", "--all", "--pdf", pdf}), 0) << office.err.str();
      const std::string text = pdf_text(pdf);
      EXPECT_NE(text.find("Greenway Lawn Care"), std::string::npos);
      EXPECT_NE(text.find("PAGE NO: 2"), std::string::npos);
      std::istringstream lines(text);
      int printed = 0;
      std::string total;
      for (std::string l; std::getline(lines, l);) {
        std::istringstream words(l);
        std::string first;
        words >> first;
        // A customer's row: its number first, its balance last.
        const bool amount_last = l.find_last_of('.') != std::string::npos && l.find_last_of('.') + 3 == l.size();
        if (!first.empty() && first.find_first_not_of("0123456789") == std::string::npos && amount_last) ++printed;
        if (first == "Total") total = l.substr(l.find_last_of(' ') + 1);
      }
      EXPECT_EQ(printed, kCustomers);
      EXPECT_EQ(cents(total), totals[5]);
    }
    EXPECT_GT(overdue, 0) << "some accounts should be past due on one of the days";
  }
}

// The rows come out in the report's order whether they were all held or
// went through the work file in parts of one, two or three rows (runs
// merged, a part left held, blocks read again); the names, the longest the
// record holds too, and the figures come back as they went in.
TEST(AgingRows, InTheReportsOrderHeldOrThroughTheWorkFile) {
  struct Row {
    std::int32_t customer;
    const char* sort_name;
    int oldest_days;
    std::int64_t balance;
  };
  const Row kRows[] = {{7, "NORRIS", 10, 2000}, {3, "ADAMS", 95, 500},   {12, "MILLER", 10, 2000},
                       {5, "MILLER", 40, 100},  {9, "BAKER", 0, -300},   {1, "ZIMMERMANN-OVERBURY HOLLINGS JR", 95, 800},
                       {4, "BAKER", 10, 2000}};
  // By sort name (its whole slot for 1), then number; the oldest debt
  // first, then the larger, then by name.
  const std::vector<std::int32_t> by_name = {3, 4, 9, 5, 12, 7, 1};
  const std::vector<std::int32_t> by_overdue = {1, 3, 5, 4, 12, 7, 9};
  const std::string long_name(41, 'W');  // the record's whole slot, no NUL
  auto name_of = [&](std::int32_t n) { return n == 1 ? long_name : "Customer " + std::to_string(n); };
  testing_support::TempFolder work;
  auto posix = dos::make_posix_platform();
  for (bool overdue : {false, true}) {
    for (std::size_t held : {0, 1, 2, 3}) {  // rows held before a part is written; 0: no work file
      const std::string what = std::string(overdue ? "by overdue" : "by name") + ", parts of " + std::to_string(held);
      receivables::AgingRows rows = held == 0 ? receivables::AgingRows(overdue)
                                              : receivables::AgingRows(overdue, posix.get(), work.path(), held * 128);
      for (const Row& r : kRows) {
        receivables::Aging a;
        a.buckets = {r.customer, 0, 0, 0, r.balance - r.customer};
        a.balance = r.balance;
        a.oldest_days = r.oldest_days;
        ASSERT_TRUE(rows.add(r.customer, name_of(r.customer), r.sort_name, a).ok()) << what;
      }
      rows.finish();
      EXPECT_EQ(rows.size(), std::size(kRows));
      std::vector<std::int32_t> order;
      for (receivables::AgingRow row; rows.next(row);) {
        order.push_back(row.customer);
        const Row& in = *std::find_if(std::begin(kRows), std::end(kRows),
                                      [&](const Row& r) { return r.customer == row.customer; });
        EXPECT_EQ(row.name, name_of(in.customer)) << what;
        EXPECT_EQ(row.sort_name, in.sort_name) << what;
        EXPECT_EQ(row.buckets[0], in.customer) << what;
        EXPECT_EQ(row.buckets[4], in.balance - in.customer) << what;
        EXPECT_EQ(row.balance, in.balance) << what;
        EXPECT_EQ(row.oldest_days, in.oldest_days) << what;
      }
      EXPECT_TRUE(rows.failure().ok()) << what;
      EXPECT_EQ(order, overdue ? by_overdue : by_name) << what;
    }
  }
}

// A work file that cannot be made stops the rows with the error of that
// file; one that cannot be read back stops them with the read's.
TEST(AgingRows, AWorkFileThatFailsIsAnError) {
  testing_support::TempFolder work;
  auto posix = dos::make_posix_platform();
  receivables::Aging a;
  a.balance = 100;
  receivables::AgingRows nowhere(false, posix.get(), work / "missing", 128);
  ASSERT_TRUE(nowhere.add(1, "A", "A", a).ok());
  const dos::Status made = nowhere.add(2, "B", "B", a);
  EXPECT_FALSE(made.ok());
  EXPECT_TRUE(receivables::work_file_error(made)) << made.to_string();

  testing_support::FaultPlatform faults(*posix);
  faults.files.picks = testing_support::FaultPlatform::ending_with(work.path());
  faults.files.reads_after = 2 * 128;  // two rows, then every read fails
  receivables::AgingRows unread(false, &faults, work.path(), 128);
  for (std::int32_t n = 1; n <= 5; ++n) ASSERT_TRUE(unread.add(n, "N", "N", a).ok());
  unread.finish();
  int read = 0;
  for (receivables::AgingRow row; unread.next(row);) ++read;
  EXPECT_LT(read, 5);
  EXPECT_EQ(unread.failure().operation(), dos::Status::Op::kRead) << unread.failure().to_string();
  // A read is what fails of a ledger too: only what was made or written is
  // told as the work file's.
  EXPECT_FALSE(receivables::work_file_error(unread.failure()));
}

}  // namespace
}  // namespace receivables_testing
