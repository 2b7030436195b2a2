// The sales tax by period against the income report's Taxes Collected.
#include <gtest/gtest.h>

#include <filesystem>

#include "office_gen.h"
#include "reports/handlers.h"
#include "stores/printed.h"
#include "receivables_office.h"

namespace receivables_testing {
namespace {

// The amount the income report printed after `label`.
std::int64_t printed_amount(const std::string& page, const std::string& label) {
  std::size_t at = page.find(label);
  // A missing label gives -1 and a label with no dollar sign on its line gives 0, so the caller
  // can rule out both by asking for more than 0.
  if (at == std::string::npos) return -1;
  std::string rest = page.substr(at + label.size(), 40);
  // The 40 characters may run into the next printed line. Cutting at the carriage return keeps a
  // dollar sign or a CR from there out of this amount.
  rest = rest.substr(0, rest.find('\r'));
  std::size_t dollar = rest.find('$');
  if (dollar == std::string::npos) return 0;
  std::int64_t amount = billing::parse_amount(rest.substr(dollar));
  // An amount marked CR is a credit and comes back negative.
  return rest.find(" CR") != std::string::npos ? -amount : amount;
}

TEST(TaxReport, ClosedMonthsAddUpToTheIncomeReportsTaxesCollected) {
  for (std::uint64_t seed : {3u, 11u}) {
    testing_support::Office o(bench::office_config());
    bench::OfficeStats stats;
    std::string error;
    ASSERT_TRUE(bench::write_customer_office(o.folder.path(), 80, seed, testing_support::shipped_help_path(), stats,
                                             error))
        << error;
    // The date is set before the program starts, so that the books are opened in the month the
    // generated office stands in.
    o.platform.set_date(bench::kYear, bench::kCurrentMonth, bench::kRunDay);
    ASSERT_EQ(o.start(), -1);
    ASSERT_EQ(billing::income_report(*o.app), 0);
    std::string page;
    // What is sent to the printer lands in capture files in this folder; the page is read from
    // there.
    for (const auto& e : std::filesystem::directory_iterator(o.file("LPT1")))
      if (testing_support::is_capture_file(e.path().string())) page = testing_support::read_file(e.path().string());
    const std::int64_t collected = printed_amount(page, "Taxes Collected");
    // Two zeros would agree below without proving anything.
    ASSERT_GT(collected, 0);
    o.app.reset();  // the billing program is left: the tool never reads beside one

    std::ostringstream out, err;
    datatools::ToolContext c{o.platform, o.folder.path(), out, err, false};
    ASSERT_EQ(tools::run_tool({"report", "tax", "--csv"}, c), 0) << err.str();
    auto months = csv_rows(out.str());
    std::int64_t closed = 0, all = 0;
    // The months before the current one are closed: 01 to 05, with June open. The single 0 in the
    // name below serves for months of one digit.
    for (int m = 1; m < bench::kCurrentMonth; ++m) {
      std::string name = "1995-0" + std::to_string(m);
      ASSERT_TRUE(months.count(name)) << name << "\n" << out.str();
      closed += cents(months[name][2]);
    }
    ASSERT_TRUE(months.count("1995-06 (open)")) << out.str();
    // The income report counts closed months only, so the open month's tax must stay out of this
    // sum.
    EXPECT_EQ(closed, collected) << seed;
    // The header is keyed "period" and the last row "total"; counting the total in would double
    // the sum.
    for (const auto& [period, row] : months)
      if (period != "period" && period != "total") all += cents(row[2]);
    EXPECT_EQ(cents(months["total"][2]), all);
    // The open month must hold some tax, or leaving it out above would make no difference.
    EXPECT_GT(cents(months["1995-06 (open)"][2]), 0);

    // By quarter: the first quarter's three months together, the second's
    // closed months, then the open month.
    out.str("");
    ASSERT_EQ(tools::run_tool({"report", "tax", "--by", "quarter", "--year", "95", "--csv"}, c), 0) << err.str();
    auto quarters = csv_rows(out.str());
    EXPECT_EQ(cents(quarters["1995-Q1"][2]),
              cents(months["1995-01"][2]) + cents(months["1995-02"][2]) + cents(months["1995-03"][2]));
    // Q2 stands for April and May alone, since June keeps its own open row. Were June counted in,
    // the two quarters would exceed what was collected.
    EXPECT_EQ(cents(quarters["1995-Q1"][2]) + cents(quarters["1995-Q2"][2]), collected);
    EXPECT_EQ(quarters["total"], months["total"]);
  }
}

// Taxable sales are the charges flagged Y, the tax is the lines beginning
// "Tax", the rest is untaxed; each entry in the month of its date.
TEST(TaxReport, SplitsTheChargesByTheirTaxFlag) {
  Office office(1995, 6, 14);
  office.write_customers({customer("Ann Archer"), customer("Bob Baker")});
  // March has one charge of each kind: 10.00 flagged Y, its tax line of 0.60, and 25.00 without a
  // flag. The payment in April is no charge at all.
  office.write_ledger("95000000.HIS", {entry("03/02/95", "Fertilizer", 1000, 0, 1000, 'Y'),
                                        entry("03/02/95", billing::kTaxLineText, 60, 0, 1060),
                                        entry("03/15/95", "Lawn Care for March", 2500, 0, 3560),
                                        entry("04/01/95", "Check 1001", 0, 3560, 0)});
  // June's charge went to the history with a month-end this month.
  office.write_ledger("95000001.HIS", {entry("05/30/95", "Mulch", 500, 0, 500, 'y'),
                                        entry("05/30/95", "Tax adjusted", 25, 0, 525),
                                        entry("06/01/95", "Lawn Care for June", 2500, 0, 3025)});
  office.write_ledger("000001.CUR", {entry("06/02/95", "Edging", 2000, 0, 5025, 'Y'),
                                      entry("06/02/95", billing::kTaxLineText, 120, 0, 5145)});
  ASSERT_EQ(office.run({"report", "tax", "--csv"}), 0) << office.err.str();
  auto rows = csv_rows(office.out.str());
  // The columns are period, taxable sales, tax and untaxed sales.
  EXPECT_EQ(rows["1995-03"], (std::vector<std::string>{"1995-03", "10.00", "0.60", "25.00"}));
  // A month with only a payment still gets its row, all zeros.
  EXPECT_EQ(rows["1995-04"], (std::vector<std::string>{"1995-04", "0.00", "0.00", "0.00"}));
  EXPECT_EQ(rows["1995-05"], (std::vector<std::string>{"1995-05", "5.00", "0.25", "0.00"}));
  // June comes twice: the charge already in the history makes the closed row, and the current
  // ledger's entries make the open one.
  EXPECT_EQ(rows["1995-06"], (std::vector<std::string>{"1995-06", "0.00", "0.00", "25.00"}));
  EXPECT_EQ(rows["1995-06 (open)"], (std::vector<std::string>{"1995-06 (open)", "20.00", "1.20", "0.00"}));
  // 10.00 + 5.00 + 20.00 taxable, 0.60 + 0.25 + 1.20 tax and 25.00 + 25.00 untaxed, with the open
  // month included.
  EXPECT_EQ(rows["total"], (std::vector<std::string>{"total", "35.00", "2.05", "50.00"}));
  EXPECT_FALSE(rows.count("1995-07"));

  // Without June's closed entry, June is the open month only.
  office.write_ledger("95000001.HIS", {entry("05/30/95", "Mulch", 500, 0, 500, 'y')});
  ASSERT_EQ(office.run({"report", "tax", "--csv"}), 0) << office.err.str();
  rows = csv_rows(office.out.str());
  EXPECT_FALSE(rows.count("1995-06"));
  EXPECT_TRUE(rows.count("1995-05") && rows.count("1995-06 (open)"));
}

}  // namespace
}  // namespace receivables_testing
