// The ledger editor's save stopped at every step: the ledger is the old one
// or the one typed, and a ledger that was not saved is told.
#include <gtest/gtest.h>

#include "ledgers/handlers.h"
#include "records.h"
#include "screen/keys.h"
#include "sweep.h"

using namespace reliability;

namespace {

// Twelve entries: a full page and two lines of the next.
std::string twelve_entries() {
  std::string s;
  for (int i = 1; i <= 12; ++i) s += entry_bytes("12/01/95", "Charge " + std::to_string(i), 1000, 0, 1234 + 1000 * i);
  return s;
}

void edit_second_page(Rig& r) {
  auto& t = r.office.terminal;
  t.type("1");
  t.key(screen::kEsc);       // customer 1
  t.key(screen::kEsc);       // the first page as it is
  for (int i = 0; i < 12; ++i) t.key(screen::kTab);  // line 2 of the second page
  t.type("12/05/95");
  t.key(screen::kTab);
  t.type("Edging");
  t.key(screen::kTab);
  t.type("10");
  t.key(screen::kTab);
  t.type("y");               // taxed: a tax line follows it
  t.key(screen::kEsc);       // the last page: saved
}

TEST(LedgerFaults, SavingAnEditedLedger) {
  for (bool existing : {true, false}) {
    Scenario s;
    s.name = existing ? "ledger editor save" : "ledger editor save of a new ledger";
    s.fill = [existing](Rig& r) {
      r.put("CUSTOMER.DAT", customer("Kim Lee", "Y", 2500) + customer("Al Brown", "Y", 3000));
      r.put("95000001.HIS", entry_bytes("11/30/95", "Lawn Care", 1234, 0, 1234));
      if (existing) r.put("000001.CUR", twelve_entries());
    };
    s.keys = existing ? edit_second_page : [](Rig& r) {
      auto& t = r.office.terminal;
      t.type("1");
      t.key(screen::kEsc);
      t.type("12/05/95");
      t.key(screen::kTab);
      t.type("Payment");
      t.keys({screen::kTab, screen::kTab, screen::kTab});
      t.type("12.34");
      t.key(screen::kEsc);
    };
    s.run = [](billing::App& app) { billing::current_ledger_edit(app); };
    s.asked = "CUSTOMER NUMBER:";
    s.told = {"not saved", "could not be", "cannot be"};
    EXPECT_GT(sweep(s), 3) << s.name;
  }
}

}  // namespace
