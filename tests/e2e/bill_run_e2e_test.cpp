// The bill run of the built billing program in a pseudo-terminal, where
// the invoice counter of an office that has billed is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "dos/text_slot.h"
#include "program_folder.h"
#include "stores/records.h"
#include "support/fixture.h"
#include "support/ledger_entry.h"
#include "support/pty_program.h"

using namespace testing_support;

namespace {

// Runs the billing program through one refused bill run. The test writes a customer and a ledger
// entry but no invoice counter, then goes by menu to the bills, reads the refusal, and leaves
// through the menus. Each wait_for confirms a screen before the next key goes out, and the
// folder's contents are compared from before the start to after the exit.
TEST(BillRun, WithoutTheCounterOfAnOfficeThatHasBilledItSaysSoAndPrintsNothing) {
  ProgramFolder p;
  std::filesystem::create_directories(p.folder / "$DATA");
  billing::CustomerRecord r{};
  dos::set_slot(r.name, "Ann Smith");
  dos::set_slot(r.sort_name, "Smith Ann");
  dos::set_slot(r.active, "Y");
  r.monthly_charge = 2500;
  r.record_mark = billing::kRecordMark;
  write_file(p.folder / "$DATA/CUSTOMER.DAT", std::string(reinterpret_cast<const char*>(&r), sizeof r));
  // The one record in CUSTOMER.DAT is customer 0, and 000000.CUR is the ledger under that number.
  write_file(p.folder / "$DATA/000000.CUR", entry_bytes("02/14/95", "Lawn Care for February", 2500, 0, 2500));
  // Taken before the program starts, so files written at startup would show up in the final
  // comparison too.
  const auto before = folder_contents(p.folder.path());

  PtyProgram run(p.program(), p.folder.path());
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  run.send("P");
  ASSERT_TRUE(run.wait_for("PRINT MENU")) << run.screen_text();
  run.send("B");
  ASSERT_TRUE(run.wait_for("No bills")) << run.screen_text();
  const std::string shown = run.screen_text();
  for (const char* words : {"There is no INVOCNUM.DAT, the invoice", "before (000000.CUR holds a monthly",
                            "10001 again would repeat invoice numbers", "number with: tallowby counter set N"})
    EXPECT_NE(shown.find(words), std::string::npos) << words << "\n" << shown;
  EXPECT_EQ(shown.find("sales message"), std::string::npos);
  // A key dismisses the message; the menu must be back before Esc is sent.
  run.send("x");
  ASSERT_TRUE(run.wait_for("Print Customer(s) Bills")) << run.screen_text();
  run.send(PtyProgram::kEsc);
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  leave_from_the_menu(run);
  EXPECT_EQ(folder_contents(p.folder.path()), before);
}

}  // namespace
