// The reports that read every ledger read them in threads: what they print
// is what one reader prints, byte for byte, over a generated office with
// ledgers missing, spelled in other letters, longer than a reading thread
// takes at once, and a customer record that ends the walk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frame/app.h"
#include "office_gen.h"
#include "report_office.h"
#include "reports/handlers.h"
#include "screen/keys.h"

using namespace report_testing;
using testing_support::Office;

namespace {

constexpr long kCustomers = 300;
constexpr std::int32_t kUnmarked = 250;  // its record lacks its mark: every walk ends there

void lay_down(Office& o) {
  bench::OfficeStats stats;
  std::string error;
  ASSERT_TRUE(bench::write_customer_office(o.folder.path(), kCustomers, 11, testing_support::shipped_help_path(),
                                           stats, error))
      << error;
  namespace fs = std::filesystem;
  const fs::path data = o.folder / "DATA";
  fs::remove(data / history_file(7));
  fs::remove(data / current_file(11));
  fs::rename(data / current_file(13), data / "000013.cur");
  fs::rename(data / history_file(17), data / "95000017.His");
  // Longer than a reading thread takes of one ledger: the rest is read as it prints.
  std::vector<Entry> long_history;
  for (int i = 0; i < 2500; ++i)
    long_history.push_back({"03/01/95", i % 3 ? "Extra service" : "Tax on extra", 1000 + i, i % 2 ? 1000 : 0});
  testing_support::write_file((data / history_file(20)).string(), ledger_bytes(0, long_history));
  std::string customers = testing_support::read_file((data / "CUSTOMER.DAT").string());
  const std::size_t mark = kUnmarked * sizeof(billing::CustomerRecord) + offsetof(billing::CustomerRecord, record_mark);
  ASSERT_LT(mark + 2, customers.size());
  customers[mark] = customers[mark + 1] = 0;
  testing_support::write_file((data / "CUSTOMER.DAT").string(), customers);
  o.platform.set_date(bench::kYear, bench::kCurrentMonth, bench::kRunDay);
  ASSERT_EQ(o.start(), -1);
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct Report {
  const char* name;
  std::vector<int> keys;
  std::function<void(billing::App&)> run;
  std::function<void(const std::string&)> check;  // of what one reader printed
};

TEST(ThreadedReading, EveryReportPrintsWhatOneReaderPrints) {
  const Report reports[] = {
      {"income", {}, [](billing::App& a) { billing::income_report(a); },
       [](const std::string& p) { EXPECT_NE(p.find("Total Income"), std::string::npos); }},
      {"accounting, all", {screen::kDown, screen::kDown, screen::kEnter, screen::kEsc},
       [](billing::App& a) { billing::accounting_report(a); },
       [](const std::string& p) {
         EXPECT_EQ(count(p, "Extra service"), 1666);
         EXPECT_EQ(count(p, "There are no history account"), 1);
         EXPECT_NE(p.find("CUSTOMER NUMBER:  249"), std::string::npos);
         EXPECT_EQ(p.find("CUSTOMER NUMBER:  250"), std::string::npos);
       }},
      {"maintainer", {screen::kEsc}, [](billing::App& a) { billing::maintainer_report(a); },
       [](const std::string& p) {
         EXPECT_GT(count(p, "Total Dollars"), 10);
         EXPECT_EQ(p.find(" 000250 "), std::string::npos);
       }},
  };
  Office o(bench::office_config());
  lay_down(o);
  if (HasFatalFailure()) return;
  for (const Report& r : reports) {
    std::vector<std::string> printed;
    for (unsigned threads : {1u, 4u}) {
      o.app->reading_threads = threads;
      for (int k : r.keys) o.terminal.key(k);
      r.run(*o.app);
      EXPECT_EQ(o.terminal.keys_left(), 0u) << r.name;
      printed.push_back(printed_runs(o).back());
    }
    r.check(printed[0]);
    EXPECT_TRUE(printed[0] == printed[1]) << r.name << ": " << printed[0].size() << " bytes from one reader, "
                                          << printed[1].size() << " from four";
  }
}

}  // namespace
