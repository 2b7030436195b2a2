// The walks over the accounts read them in threads: what reaches their
// caller (the accounts, the statements), in what order, with which notes,
// and where a ledger that cannot be read stops them, is what one reader
// gives.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "office_gen.h"
#include "receivables/customers.h"
#include "receivables/statements.h"
#include "receivables_office.h"
#include "stores/office.h"

namespace receivables_testing {
namespace {

struct Walked {
  std::vector<std::string> seen;  // a line per account handed on
  std::vector<std::string> notes;
  bool failed = false;
};

// The accounts each_account hands on, or the statements of a StatementWalk.
Walked walk(Office& office, unsigned threads, bool statements) {
  billing::Office books_office(office.platform, office.program);
  EXPECT_TRUE(books_office.open().ok());
  receivables::Books books{books_office, 1995, receivables::day_of(1995, bench::kCurrentMonth, bench::kRunDay), threads};
  Walked w;
  if (statements) {
    receivables::StatementRequest q;
    q.who = receivables::StatementRequest::Who::kOwing;
    EXPECT_TRUE(receivables::read_date("05/01/95", 1995, q.from));
    EXPECT_TRUE(receivables::read_date("06/14/95", 1995, q.to));
    receivables::StatementWalk statements(books, q, 15);
    receivables::Statement st;
    bool done = false;
    dos::Status s;
    while ((s = statements.next(st, done)).ok() && !done)
      w.seen.push_back(std::to_string(st.customer) + " " + std::to_string(st.closing) + " " +
                       std::to_string(st.body.size()));
    w.notes = statements.notes();
    w.failed = !s.ok();
    return w;
  }
  dos::Status s = receivables::each_account(
      books, 1994, 1995,
      [&](std::int32_t n, const billing::CustomerRecord&, const receivables::Account& a) {
        w.seen.push_back(std::to_string(n) + " " + std::to_string(a.lines.size()) + " " + std::to_string(a.balance()));
        return true;
      },
      w.notes);
  w.failed = !s.ok();
  return w;
}

TEST(ReceivablesWalks, ThreadsHandOnWhatOneReaderDoes) {
  constexpr long kCustomers = 300;
  Office office(1995, bench::kCurrentMonth, bench::kRunDay);
  std::string error;
  ASSERT_TRUE(office.generate(kCustomers, 7, error)) << error;
  // A record without its mark is left out with a note; a history that is a
  // folder cannot be read, and stops the walk there.
  std::string customers = office.file("CUSTOMER.DAT");
  const std::size_t mark = 100 * sizeof(billing::CustomerRecord) + offsetof(billing::CustomerRecord, record_mark);
  customers[mark] = customers[mark + 1] = 0;
  testing_support::write_file(office.data + "/CUSTOMER.DAT", customers);
  fs::remove(office.data + "/95000250.HIS");
  fs::create_directory(office.data + "/95000250.HIS");

  for (bool statements : {false, true}) {
    const Walked one = walk(office, 1, statements);
    if (statements) {
      // Those who owe, up to the customer whose history cannot be read.
      EXPECT_GT(one.seen.size(), 20u);
      EXPECT_LT(std::stoi(one.seen.back()), 250) << one.seen.back();
    } else {
      ASSERT_EQ(one.seen.size(), 249u);  // 0 to 249 but 100
      EXPECT_EQ(one.seen.back().rfind("249 ", 0), 0u) << one.seen.back();
    }
    ASSERT_EQ(one.notes.size(), 1u) << statements;
    EXPECT_NE(one.notes[0].find("customer 100 "), std::string::npos) << one.notes[0];
    EXPECT_TRUE(one.failed) << statements;

    const Walked four = walk(office, 4, statements);
    EXPECT_EQ(four.seen, one.seen) << statements;
    EXPECT_EQ(four.notes, one.notes) << statements;
    EXPECT_TRUE(four.failed) << statements;
  }
}

}  // namespace
}  // namespace receivables_testing
