// Late fees: the settings, once a month under repeated runs and under a
// stop at every step, and billed by the next bill run.
#include <gtest/gtest.h>

#include <filesystem>

#include "receivables/settings.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "support/fault_platform.h"
#include "receivables_office.h"

namespace receivables_testing {
namespace {

using receivables::LateFees;

const char* const kSettings =
    "# the office's\n[late fees]\nfixed = 5.00\npercent = 1.5\nminimum = 2.00\nmaximum = 25.00\nafter_days = 30\n";

TEST(LateFeeSettings, ReadAndRefused) {
  struct Case {
    const char* text;
    bool ok, set_up;
    const char* problem;  // part of it
  } cases[] = {
      {kSettings, true, true, ""},
      {"", true, false, ""},
      {"[mail]\nsmtp = smtps://mail.example:465\n", true, false, ""},
      {"[Late Fees]\npercent = 2\n", true, true, ""},
      {"[late fees]\nafter_days = 45\n", false, true, "needs fixed or percent"},
      {"[late fees]\nfixed = five\n", false, true, "line 2: fixed takes an amount"},
      {"[late fees]\nfixed = -1.00\n", false, true, "fixed takes an amount"},
      {"[late fees]\npercent = 1.5%\n", false, true, "percent takes a number"},
      {"[late fees]\nfixed = 1\nafter_days = -3\n", false, true, "line 3: after_days"},
      {"[late fees]\nfixed = 1\nlate = yes\n", false, true, "no setting late"},
      {"[late fees]\nfixed 5\n", false, true, "key = value"},
      {"[late fees]\nfixed = 1\nminimum = 9\nmaximum = 3\n", false, true, "minimum is more than maximum"},
  };
  for (const Case& c : cases) {
    LateFees fees;
    bool set_up = false;
    std::string problem;
    EXPECT_EQ(receivables::parse_late_fees(c.text, fees, set_up, problem), c.ok) << c.text;
    EXPECT_EQ(set_up, c.set_up) << c.text;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
  }
  // The lines the help page shows are taken as they stand.
  const std::string page = tools::help_page(*tools::find_command("late-fees"));
  std::size_t at = page.find("\n        [late fees]\n");
  ASSERT_NE(at, std::string::npos) << page;
  std::string shown;
  for (int line = 0; line < 6; ++line) {
    at += 9;
    shown += page.substr(at, page.find('\n', at) - at) + "\n";
    at = page.find('\n', at);
  }
  LateFees fees;
  bool set_up = false;
  std::string problem;
  ASSERT_TRUE(receivables::parse_late_fees(shown, fees, set_up, problem)) << problem;
  EXPECT_EQ(fees.fixed, 500);
  EXPECT_EQ(fees.percent, 1.5);
  EXPECT_EQ(fees.minimum, 200);
  EXPECT_EQ(fees.maximum, 2500);
  EXPECT_EQ(fees.after_days, 30);
}

TEST(LateFeeSettings, TheFeeIsHeldBetweenItsMinimumAndMaximum) {
  LateFees fees;
  fees.percent = 1.5;
  fees.minimum = 200;
  fees.maximum = 2500;
  EXPECT_EQ(fees.fee_on(2500), 200);      // 0.38 is less than the minimum
  EXPECT_EQ(fees.fee_on(50000), 750);     // 1.5 % of 500.00
  EXPECT_EQ(fees.fee_on(1000000), 2500);  // 150.00 is more than the maximum
  fees.fixed = 500;
  fees.minimum = fees.maximum = 0;
  EXPECT_EQ(fees.fee_on(2500), 538);  // 5.00 and 0.375, half a cent up
}

// Due day 15, on 06/14/95: April's charge is 30 days past due (no fee),
// March's 60 and February's 91 (a fee each); a credit and a paid-up
// account get none.
struct FeeOffice : Office {
  FeeOffice() : Office(1995, 6, 14) {
    write_customers({customer("Paid Up"), customer("Thirty Days"), customer("Sixty Days"), customer("Ninety One"),
                     customer("In Credit")});
    write_ledger("95000000.HIS", {entry("04/02/95", "Lawn Care for April", 2500, 0, 2500),
                                   entry("04/20/95", "Check 1001", 0, 2500, 0)});
    write_ledger("95000001.HIS", {entry("04/02/95", "Lawn Care for April", 2500, 0, 2500)});
    write_ledger("95000002.HIS", {entry("03/02/95", "Lawn Care for March", 2500, 0, 2500)});
    write_ledger("95000003.HIS", {entry("02/02/95", "Lawn Care for February", 4000, 0, 4000)});
    write_ledger("000003.CUR", {entry("06/05/95", "Check 1002", 0, 1000, 3000)});
    write_ledger("95000004.HIS", {entry("03/02/95", "Refund due", 0, 1500, -1500)});
  }
  void set_up() { testing_support::write_file(program + "/tallowby.ini", kSettings); }
  // The late fees in a ledger's whole entries.
  std::vector<billing::LedgerEntry> fees(const std::string& name) const {
    std::vector<billing::LedgerEntry> out;
    std::string bytes = file(name);
    for (std::size_t at = 0; at + sizeof(billing::LedgerEntry) <= bytes.size(); at += sizeof(billing::LedgerEntry)) {
      billing::LedgerEntry e;
      std::memcpy(&e, bytes.data() + at, sizeof e);
      if (dos::slot_text(e.description).rfind("Late fee", 0) == 0) out.push_back(e);
    }
    return out;
  }
};

TEST(LateFees, PostedOnceAMonth) {
  FeeOffice office;
  const auto before = testing_support::read_file(office.data + "/95000002.HIS");
  // Nothing without the settings.
  EXPECT_EQ(office.run({"late-fees"}), 1);
  EXPECT_NE(office.err.str().find("not set up"), std::string::npos) << office.err.str();
  EXPECT_FALSE(fs::exists(office.data + "/000002.CUR"));

  office.set_up();
  ASSERT_EQ(office.run({"late-fees", "--dry-run"}), 0) << office.err.str();
  EXPECT_NE(office.out.str().find("Sixty Days"), std::string::npos) << office.out.str();
  EXPECT_NE(office.err.str().find("2 late fees to post, 10.83 in all"), std::string::npos) << office.err.str();
  EXPECT_FALSE(fs::exists(office.data + "/000002.CUR"));

  ASSERT_EQ(office.run({"late-fees"}), 0) << office.err.str();
  EXPECT_NE(office.err.str().find("2 late fees posted, 10.83 in all"), std::string::npos) << office.err.str();
  auto sixty = office.fees("000002.CUR");
  ASSERT_EQ(sixty.size(), 1u);
  EXPECT_EQ(std::int64_t{sixty[0].billed}, 538);  // 5.00 and 1.5 % of 25.00
  EXPECT_EQ(std::int64_t{sixty[0].balance_due}, 2500 + 538);
  EXPECT_EQ(dos::slot_text(sixty[0].date), "06/14/95");
  EXPECT_EQ(dos::slot_text(sixty[0].description), "Late fee on 25.00 past due         ");
  // 30.00 of February's charge is still owed: 5.00 and 0.45; after the payment on the month's ledger.
  auto ninety = office.fees("000003.CUR");
  ASSERT_EQ(ninety.size(), 1u);
  EXPECT_EQ(std::int64_t{ninety[0].billed}, 545);
  EXPECT_EQ(std::int64_t{ninety[0].balance_due}, 3000 + 545);
  EXPECT_EQ(office.file("000003.CUR").size(), 2 * sizeof(billing::LedgerEntry));
  for (const char* name : {"000000.CUR", "000001.CUR", "000004.CUR"}) EXPECT_FALSE(fs::exists(office.data + "/" + name));
  EXPECT_EQ(testing_support::read_file(office.data + "/95000002.HIS"), before);

  // Again the same month, and again after the month's entries went to the history.
  ASSERT_EQ(office.run({"late-fees"}), 0) << office.err.str();
  EXPECT_NE(office.err.str().find("No late fee posted; 2 customers were charged one this month already"),
            std::string::npos)
      << office.err.str();
  office.write_ledger("95000002.HIS", {entry("03/02/95", "Lawn Care for March", 2500, 0, 2500), sixty[0]});
  fs::remove(office.data + "/000002.CUR");
  ASSERT_EQ(office.run({"late-fees"}), 0);
  EXPECT_FALSE(fs::exists(office.data + "/000002.CUR"));
  EXPECT_EQ(office.fees("000003.CUR").size(), 1u);

  // Next month, once the end of month update has moved June, the fee comes again.
  office.write_ledger("95000003.HIS", {entry("02/02/95", "Lawn Care for February", 4000, 0, 4000),
                                        entry("06/05/95", "Check 1002", 0, 1000, 3000), ninety[0]});
  fs::remove(office.data + "/000003.CUR");
  office.platform.set_date(1995, 7, 3);
  ASSERT_EQ(office.run({"late-fees"}), 0) << office.err.str();
  EXPECT_EQ(office.fees("000002.CUR").size(), 1u);
  ASSERT_EQ(office.fees("000003.CUR").size(), 1u);
  // June's fee is not due before 07/15: the new one is on February's 30.00 again.
  EXPECT_EQ(std::int64_t{office.fees("000003.CUR")[0].billed}, 545);
}

// Stopped at every step (a kill: nothing runs after it, a write in
// progress is torn; or the step failing, as on a bad disk) and run again:
// each ledger holds its fee once, and never two after any stop.
TEST(LateFees, StoppedAtEveryStepAndRunAgain) {
  using Mode = testing_support::FaultPlatform::Mode;
  for (Mode mode : {Mode::kCrash, Mode::kFail}) {
    int steps = 0;
    for (int k = 1;; ++k) {
      FeeOffice office;
      office.set_up();
      testing_support::FaultPlatform faults(office.platform);
      faults.arm(mode, k);
      int status = -1;
      try {
        status = office.run({"late-fees"}, &faults);
      } catch (const testing_support::Crash&) {
      }
      faults.disarm();
      if (!faults.fired()) break;
      ++steps;
      // A failure is told, unless it cost nothing (a name looked for again):
      // success is never said over a fee not posted.
      if (mode == Mode::kFail && status == 0) {
        for (const char* name : {"000002.CUR", "000003.CUR"}) EXPECT_EQ(office.fees(name).size(), 1u) << k << " " << name;
      } else if (mode == Mode::kFail) {
        EXPECT_EQ(status, 1) << k;
        EXPECT_NE(office.err.str().find("run it again"), std::string::npos) << k << ": " << office.err.str();
      }
      for (const char* name : {"000002.CUR", "000003.CUR"}) EXPECT_LE(office.fees(name).size(), 1u) << k << " " << name;
      ASSERT_EQ(office.run({"late-fees"}), 0) << k << ": " << office.err.str();
      for (const char* name : {"000002.CUR", "000003.CUR"}) EXPECT_EQ(office.fees(name).size(), 1u) << k << " " << name;
      // The payment before the fee is kept, the fee after it once.
      EXPECT_EQ(office.file("000003.CUR").size() / sizeof(billing::LedgerEntry), 2u) << k;
      for (const char* name : {"000000.CUR", "000001.CUR", "000004.CUR"})
        EXPECT_FALSE(fs::exists(office.data + "/" + name)) << k;
    }
    EXPECT_GT(steps, 3);
  }
}

// The next bill run prints the fee and adds the month's charge after it.
TEST(LateFees, TheBillRunBillsTheFeeWithTheCharge) {
  testing_support::Office o;
  o.platform.set_date(1995, 6, 14);
  {
    std::string bytes;
    billing::CustomerRecord r = customer("Sixty Days");
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    testing_support::write_file(o.data("CUSTOMER.DAT"), bytes);
    billing::LedgerEntry e = entry("03/02/95", "Lawn Care for March", 2500, 0, 2500);
    testing_support::write_file(o.data("95000000.HIS"), std::string(reinterpret_cast<const char*>(&e), sizeof e));
    // March's bill run left its counter.
    testing_support::write_file(o.data("INVOCNUM.DAT"), std::string(" 000010001\0\0", 12));
    testing_support::write_file(o.file("tallowby.ini"), kSettings);
  }
  std::ostringstream out, err;
  datatools::ToolContext c{o.platform, o.folder.path(), out, err, false};
  ASSERT_EQ(tools::run_tool({"late-fees"}, c), 0) << err.str();

  ASSERT_EQ(o.start(), -1);
  // No sales message, all customers, the paper is in; the closing word.
  o.terminal.keys({screen::kEsc, screen::kEsc, screen::kEsc, screen::kEsc});
  billing::print_bills(*o.app);
  std::string printed;
  for (const auto& f : fs::directory_iterator(o.file("LPT1")))
    if (testing_support::is_capture_file(f.path().string())) printed = testing_support::read_file(f.path().string());
  const std::size_t fee = printed.find("Late fee on 25.00 past due");
  const std::size_t charge = printed.find("Lawn Care for June");
  ASSERT_NE(fee, std::string::npos) << printed;
  ASSERT_NE(charge, std::string::npos) << printed;
  EXPECT_LT(fee, charge);
  // 25.00 carried, 5.38 of fee, 25.00 of June: the balance due.
  EXPECT_NE(printed.find("The total payment of    $55.38    is DUE"), std::string::npos) << printed;
  std::string cur = testing_support::read_file(o.data("000000.CUR"));
  ASSERT_EQ(cur.size(), 2 * sizeof(billing::LedgerEntry));
  billing::LedgerEntry last;
  std::memcpy(&last, cur.data() + sizeof last, sizeof last);
  EXPECT_EQ(std::int64_t{last.balance_due}, 5538);
}

}  // namespace
}  // namespace receivables_testing
