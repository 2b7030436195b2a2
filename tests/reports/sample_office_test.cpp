// Every report over the sample office, byte for byte against its golden file.
#include <gtest/gtest.h>

#include "frame/app.h"
#include "report_office.h"
#include "reports/handlers.h"
#include "screen/keys.h"

using namespace report_testing;
using testing_support::Office;

namespace {

// Keys are queued first because the report runs to its end within the call. No keys left over
// proves that it asked as often as expected.
TEST(SampleOffice, LabelsForAllCustomers) {
  Office o;
  lay_down_sample_office(o);
  choose_row(o, 3);
  o.terminal.keys({screen::kEsc, screen::kEsc});
  billing::print_labels(*o.app);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  expect_golden("labels_all.prn", printed(o));
}

// This report needs just the Esc, with no choice of customers before it.
TEST(SampleOffice, MaintainerReport) {
  Office o;
  lay_down_sample_office(o);
  o.terminal.key(screen::kEsc);
  billing::maintainer_report(*o.app);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  expect_golden("maintainer.prn", printed(o));
}

// Row 3 of the choice, then one Esc, where the labels take two.
TEST(SampleOffice, AccountingReportForAllCustomers) {
  Office o;
  lay_down_sample_office(o);
  choose_row(o, 3);
  o.terminal.key(screen::kEsc);
  billing::accounting_report(*o.app);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  expect_golden("accounting_all.prn", printed(o));
}

// One call prints two runs, the inactive customers first.
TEST(SampleOffice, CustomerReportBothLists) {
  Office o;
  lay_down_sample_office(o);
  choose_row(o, 3);
  billing::customer_report(*o.app);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  std::vector<std::string> runs = printed_runs(o);
  // Stops here if a run is missing, since both are indexed below.
  ASSERT_EQ(runs.size(), 2u);
  expect_golden("customers_inactive.prn", runs[0]);
  expect_golden("customers_active.prn", runs[1]);
}

// No keys are queued at all for this report.
TEST(SampleOffice, IncomeReport) {
  Office o;
  lay_down_sample_office(o);
  billing::income_report(*o.app);
  expect_golden("income.prn", printed(o));
}

}  // namespace
