// The bill run stopped at every step and run again. What a rerun gives: the
// ledgers of one clean run (each monthly charge posted once, no entry lost),
// and a counter that has moved on by the numbers the stopped run drew as
// well: those numbers are skipped, and no number is printed twice.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "records.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "sweep.h"

using namespace reliability;

namespace {

std::set<long> invoice_numbers(const std::string& printed) {
  std::set<long> out;
  static const std::regex number("INVOICE: +([0-9]+)");
  for (auto it = std::sregex_iterator(printed.begin(), printed.end(), number); it != std::sregex_iterator(); ++it)
    out.insert(std::stol((*it)[1]));
  return out;
}

TEST(BillFaults, TheBillRunStoppedAndRunAgain) {
  Scenario s;
  s.name = "bill run";
  s.fill = [](Rig& r) {
    r.put("CUSTOMER.DAT", customer("Alice Archer", "Y", 2500) + customer("Bob Baker", "Y", 3000) +
                              customer("Carl Cole", "Y", 2000) + customer("Dana Dunn", "N", 0) +
                              customer("Ed Ely", "N", 0));
    r.put("95000001.HIS", entry_bytes("11/15/95", "Lawn Care for November", 3000, 0, 4000));
    r.put("000001.CUR", entry_bytes("12/02/95", "Payment", 0, 1000, 3000));
    // Carl's charge is on file already: it must not be posted again.
    r.put("000002.CUR", entry_bytes("12/01/95", "Lawn Care for December", 2000, 0, 2000));
    r.put("95000003.HIS", entry_bytes("10/15/95", "Refund due", 0, 1500, -1500));
    r.put("INVOCNUM.DAT", std::string(" 000010040\0\0", 12));
  };
  s.keys = [](Rig& r) {
    // No sales message, all customers, the paper is in; the closing word.
    r.office.terminal.keys({screen::kEsc, screen::kEsc, screen::kEsc, screen::kEsc});
  };
  s.run = [](billing::App& app) { billing::print_bills(app); };
  s.batch = true;
  s.told = {"The bills stopped", "could not be", "No bills were printed", "cannot be"};
  s.after_rerun = [](Rig& r, const Files&, const Files&, int k) {
    std::vector<std::string> printed = r.printed();
    ASSERT_FALSE(printed.empty()) << k;
    std::set<long> earlier;
    for (std::size_t i = 0; i + 1 < printed.size(); ++i)
      for (long n : invoice_numbers(printed[i])) EXPECT_TRUE(earlier.insert(n).second) << k << ": " << n << " twice";
    std::set<long> rerun = invoice_numbers(printed.back());
    EXPECT_EQ(rerun.size(), 4u) << k;  // Alice, Bob, Carl and Dana's credit
    for (long n : rerun) {
      EXPECT_FALSE(earlier.count(n)) << k << ": invoice " << n << " printed again";
      EXPECT_GT(n, earlier.empty() ? 10040 : *earlier.rbegin()) << k;
    }
  };
  EXPECT_GT(sweep(s), 10);
}

}  // namespace
