/*
 * Checks how a charge posted by a bill run is told from other ledger entries, and how an office's
 * ledgers are searched for one. The first test hands single entries straight to the predicate. The
 * others write ledger files into a data folder, open an office on it through the fault platform,
 * and compare the finding and its status with what was laid down.
 */
#include "stores/invoice_history.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "stores/office.h"
#include "store_rig.h"

namespace {

using testing_support::entry;
using testing_support::entry_bytes;

// Wording and amounts both count: "Lawn Care for March" is a charge with 2500 billed, but not with
// 0 or -2500 billed, nor with 2500 paid.
TEST(BillRunCharge, IsWhatARunPostsUnderTheServiceMessageOfThenOrNow) {
  struct Case {
    const char* description;
    std::int32_t billed, paid;
    const char* service;
    bool charge;
  } cases[] = {
      {"Lawn Care for March", 2500, 0, "Lawn Care", true},
      {"Lawn Care for December", 4000, 0, "Lawn Care", true},
      // The month cut off by a long service message.
      {"Pool Service and Chemical Supply fo", 2500, 0, "Pool Service and Chemical Supply", true},
      // A service message changed since the charge was posted.
      {"Tree Care for June", 2500, 0, "Lawn Care", true},
      {" for June", 2500, 0, "", true},
      {"Lawn Care extra visit", 1500, 0, "Lawn Care", false},
      {"Lawn Care for Marchx", 2500, 0, "Lawn Care", false},
      {"Lawn Care for March", 0, 0, "Lawn Care", false},
      {"Lawn Care for March", 0, 2500, "Lawn Care", false},
      {"Lawn Care for March", -2500, 0, "Lawn Care", false},
      {"Balance carried forward from 94", 0, 0, "Lawn Care", false},
      {"Payment - thank you", 0, 2500, "Lawn Care", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(billing::is_bill_run_charge(entry("03/14/95", c.description, c.billed, c.paid, c.billed), c.service),
              c.charge)
        << c.description << " / " << c.service;
}

// A program folder whose billing.ini keeps the data in DATA, its service "Lawn Care".
struct OfficeRig : store_tests::Rig {
  // The settings and the data folder must exist before found() opens the office.
  OfficeRig() {
    billing::ConfigRecord r{};
    dos::set_slot(r.data_dir, "C:\\DATA\\");
    dos::set_slot(r.program_dir, "C:\\");
    dos::set_slot(r.service_message, "Lawn Care");
    put("billing.ini", store_tests::bytes_of(r));
    std::filesystem::create_directories(path("DATA"));
  }
  billing::BilledBefore found() {
    billing::Office office(faults, folder.path());
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(office.open().ok());
    billing::BilledBefore b;
    // Set beforehand, so that a false afterwards shows the search itself cleared it.
    b.billed = true;
    status = billing::find_bill_run_charge(office, b);
    return b;
  }
  dos::Status status;
};

TEST(BillRunCharge, AnyLedgerOfTheOfficeHoldingOneShowsItHasBilled) {
  const std::string payment = entry_bytes("03/01/95", "Payment", 0, 1000, -1000);
  const std::string charge = entry_bytes("02/01/95", "Lawn Care for February", 2500, 0, 2500);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> ledgers;
    bool billed;
    std::string ledger;
    // Byte offset at which the charge starts. Entries are 62 bytes long, so a charge after one
    // payment is at 62 and after two at 124.
    std::int64_t offset;
  } cases[] = {
      {"no ledgers", {}, false, "", 0},
      {"only entries typed in", {{"000000.CUR", payment}, {"95000001.HIS", payment + payment}}, false, "", 0},
      {"a charge in a history", {{"000000.CUR", payment}, {"95000001.HIS", payment + charge}}, true, "DATA/95000001.HIS",
       62},
      {"a charge in an earlier year", {{"94000003.HIS", charge}}, true, "DATA/94000003.HIS", 0},
      {"a charge in a month file", {{"000002.CUR", payment + payment + charge}}, true, "DATA/000002.CUR", 124},
      {"a stray named like a ledger is no ledger", {{"0000002.CUR", charge}}, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, so that no ledger of an earlier one can be found.
    OfficeRig rig;
    for (const auto& [name, bytes] : c.ledgers) rig.put("DATA/" + name, bytes);
    billing::BilledBefore b = rig.found();
    ASSERT_TRUE(rig.status.ok()) << rig.status.to_string();
    EXPECT_EQ(b.billed, c.billed);
    EXPECT_EQ(b.ledger, c.billed ? rig.path(c.ledger) : "");
    EXPECT_EQ(b.offset, c.offset);
  }
}

TEST(BillRunCharge, ALedgerThatCannotBeReadLeavesItUntold) {
  OfficeRig rig;
  rig.put("DATA/000000.CUR", entry_bytes("03/01/95", "Payment", 0, 1000, -1000));
  // The fault picks this ledger alone, so billing.ini still reads and the office opens.
  rig.faults.files = {.picks = testing_support::FaultPlatform::ending_with("000000.CUR"), .reads_after = 0};
  billing::BilledBefore b = rig.found();
  EXPECT_FALSE(rig.status.ok());
  EXPECT_EQ(rig.status.path(), rig.path("DATA/000000.CUR"));
  // The same false as when no charge exists: only the status tells the two apart, so it must be
  // looked at first.
  EXPECT_FALSE(b.billed);
}

}  // namespace
