// The receivables from the billing program: F2 on the print menu, each
// entry a print run to the port.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/app.h"
#include "receivables/settings.h"
#include "screen/keys.h"
#include "session/menus.h"
#include "receivables_office.h"

namespace receivables_testing {
namespace {

using namespace screen;

// Returns the contents of the capture files under LPT1 in the order of their names, which the test
// below takes as the order of the print runs.
std::vector<std::string> captures(const testing_support::Office& o) {
  std::vector<std::string> out;
  std::vector<std::string> names;
  // Nothing printed yet means no folder, and iterating a missing one would throw.
  if (!fs::exists(o.file("LPT1"))) return out;
  for (const auto& e : fs::directory_iterator(o.file("LPT1")))
    if (testing_support::is_capture_file(e.path().string())) names.push_back(e.path().string());
  // A directory is listed in no set order, so without the sort runs[0] might not be the aging.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) out.push_back(testing_support::read_file(n));
  return out;
}

TEST(ReceivablesMenu, F2OnThePrintMenuPrintsTheAgingStatementsAndReminders) {
  testing_support::Office o;
  o.platform.set_date(1995, 6, 14);
  std::string bytes;
  for (const char* name : {"Paid Up", "Four Months"}) {
    billing::CustomerRecord r = customer(name);
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  testing_support::write_file(o.data("CUSTOMER.DAT"), bytes);
  billing::LedgerEntry e = entry("01/20/95", "Lawn Care for January", 2500, 0, 2500);
  // The 000001 in the name is the customer's place in CUSTOMER.DAT counted from 0, so the charge
  // is Four Months'; Paid Up has no ledger and owes nothing.
  testing_support::write_file(o.data("95000001.HIS"), std::string(reinterpret_cast<const char*>(&e), sizeof e));
  ASSERT_EQ(o.start(), -1);
  // Printing, F2; each entry by its letter; back out and leave.
  o.terminal.keys({'P', kF2, 'A', 'S', 'R', kEsc, kEsc, kEsc, kEnter});
  billing::run_main_menu(*o.app);
  // A key left over would mean the menus closed before the whole script was played.
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  std::vector<std::string> runs = captures(o);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_NE(runs[0].find("Greenway Lawn Care"), std::string::npos);
  EXPECT_NE(runs[0].find("Aging of receivables as of 06/14/95"), std::string::npos) << runs[0];
  EXPECT_NE(runs[0].find("Four Months"), std::string::npos);
  EXPECT_EQ(runs[0].find("Paid Up"), std::string::npos);
  // January's charge, due 02/15, is 119 days past due.
  EXPECT_NE(runs[0].find("Four Months" + std::string(9 + 4 * 11, ' ') + "      25.00      25.00\r\n"), std::string::npos)
      << runs[0];
  EXPECT_NE(runs[1].find("STATEMENT OF ACCOUNT  05/01/95 to 06/14/95"), std::string::npos) << runs[1];
  // January's charge is dated before the period starts on 05/01, so it can only show in the
  // opening balance.
  EXPECT_NE(runs[1].find("Opening balance on 04/30/95"), std::string::npos);
  EXPECT_NE(runs[2].find("more than 90 days past due"), std::string::npos) << runs[2];
  EXPECT_TRUE(fs::exists(o.file(receivables::kRemindersFile)));
  // The PDFs lie in the port's folder beside the captures, one for each of the three runs.
  int pdfs = 0;
  for (const auto& f : fs::directory_iterator(o.file("LPT1"))) pdfs += f.path().extension() == ".pdf";
  EXPECT_EQ(pdfs, 3);
}

}  // namespace
}  // namespace receivables_testing
