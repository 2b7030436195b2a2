// A generated office read through the stores alone: this program links the
// stores and the platform and nothing of the screen, App or the subsystems.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dos/drives.h"
#include "dos/platform.h"
#include "dos/text_slot.h"
#include "office_gen.h"
#include "stores/config_store.h"
#include "stores/customer_store.h"
#include "stores/ledger_store.h"
#include "stores/office_paths.h"
#include "support/temp_folder.h"

namespace {

using namespace billing;

// The balance rule the ledger editor keeps: an entry that bills or pays
// moves the balance, any other carries it. False at the first entry off it.
bool follows_the_balance_rule(std::int32_t opening, const std::vector<LedgerEntry>& entries, std::string& why) {
  std::int64_t balance = opening;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const LedgerEntry& e = entries[i];
    if (e.billed != 0 || e.paid != 0) balance += static_cast<std::int64_t>(e.billed) - e.paid;
    if (e.balance_due != balance) {
      why = "entry " + std::to_string(i) + " holds " + std::to_string(e.balance_due) + ", not " +
            std::to_string(balance);
      return false;
    }
    // A taxed charge is followed by its tax line.
    if (e.tax_flag[0] == 'Y' &&
        (i + 1 == entries.size() || dos::slot_text(entries[i + 1].description) != kTaxLineText)) {
      why = "entry " + std::to_string(i) + " is taxed but has no tax line after it";
      return false;
    }
  }
  return true;
}

TEST(GeneratedOffice, EveryCustomerAndLedgerReadsThroughTheStores) {
  testing_support::TempFolder folder;
  const std::string start = folder / "office";
  bench::OfficeStats stats;
  std::string error;
  ASSERT_TRUE(bench::write_customer_office(start, 300, 17, HELP_FILE, stats, error)) << error;

  auto platform = dos::make_posix_platform();
  dos::Drives drives(*platform, start);
  ConfigRecord config{};
  dos::Status s = read_config(*platform, OfficePaths::config_file(drives), config);
  ASSERT_TRUE(s.ok()) << s.to_string();
  const OfficePaths paths(drives, config);
  EXPECT_EQ(paths.data_folder(), start + "/DATA");

  CustomerFile customers(*platform, paths.customer_file());
  s = customers.open();
  ASSERT_TRUE(s.ok()) << s.to_string();
  ASSERT_EQ(customers.highest(), stats.customers - 1);

  long read = 0, active = 0, ledgers = 0;
  std::int64_t bytes = static_cast<std::int64_t>(stats.customers) * static_cast<std::int64_t>(sizeof(CustomerRecord));
  CustomerRecord r;
  for (std::int32_t n = 0; (s = customers.read(n, r)).ok(); ++n) {
    SCOPED_TRACE(n);
    ++read;
    if (dos::slot_text(r.active) == "Y") ++active;

    Ledger history(*platform, paths.history_ledger(bench::kYear2, n), paths.finder());
    Ledger month(*platform, paths.current_ledger(n), paths.finder());
    std::vector<LedgerEntry> year, current;
    ASSERT_TRUE(history.entries(year).ok());
    ASSERT_TRUE(month.entries(current).ok());
    ledgers += 2;
    bytes += static_cast<std::int64_t>((year.size() + current.size()) * kLedgerEntrySize);
    ASSERT_EQ(year.size(), static_cast<std::size_t>(bench::kHistoryEntries));
    ASSERT_EQ(current.size(), static_cast<std::size_t>(bench::kCurrentEntries));
    EXPECT_EQ(dos::slot_text(year[0].description), "Balance carried forward from 94");

    // The month opens on the history's last balance, read from its last entry alone.
    std::int32_t opening = 0;
    ASSERT_TRUE(history.last_balance(opening).ok());
    EXPECT_EQ(opening, year.back().balance_due);
    std::string why;
    EXPECT_TRUE(follows_the_balance_rule(year[0].balance_due, year, why)) << why;
    EXPECT_TRUE(follows_the_balance_rule(opening, current, why)) << why;
  }
  EXPECT_TRUE(s.is_not_found()) << s.to_string();  // the walk ends at the end, not at an error
  EXPECT_EQ(read, stats.customers);
  EXPECT_EQ(active, stats.active);
  EXPECT_EQ(ledgers, stats.ledger_files);
  EXPECT_EQ(bytes, stats.bytes);
}

}  // namespace
