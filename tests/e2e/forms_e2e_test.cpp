// Typing into the forms of the built billing program, in a pseudo-terminal
// as a user types: letters beyond code page 437, clearing a field's tail,
// the ledger's dates, the history that is only shown, the year form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "dos/text_slot.h"
#include "program_folder.h"
#include "stores/records.h"
#include "support/fixture.h"
#include "support/ledger_entry.h"
#include "support/pty_program.h"

using namespace testing_support;

namespace {

constexpr const char* kCtrlEnd = "\x1b[1;5F";  // xterm's, as tmux sends it too
constexpr const char* kCtrlK = "\x0b";
constexpr const char* kTab = "\t";
constexpr const char* kHome = "\x1b[H";

std::size_t beeps(const PtyProgram& run) {
  return static_cast<std::size_t>(std::count(run.output().begin(), run.output().end(), '\a'));
}

billing::CustomerRecord stored_customer(const ProgramFolder& p, int n) {
  billing::CustomerRecord r{};
  std::string bytes = read_file(p.folder / "$DATA/CUSTOMER.DAT");
  if (bytes.size() >= (n + 1) * sizeof r) std::memcpy(&r, bytes.data() + n * sizeof r, sizeof r);
  return r;
}

// Customer 0, Ann Smith, on file.
void put_ann(const ProgramFolder& p) {
  billing::CustomerRecord r{};
  dos::set_slot(r.name, "Ann Smith");
  dos::set_slot(r.sort_name, "Smith Ann");
  dos::set_slot(r.active, "Y");
  dos::set_slot(r.street1, "4 Oak Lane");
  r.record_mark = billing::kRecordMark;
  write_file(p.folder / "$DATA/CUSTOMER.DAT", std::string(reinterpret_cast<const char*>(&r), sizeof r));
}

// Accounting Programs, an entry of it, and customer 0 chosen by number.
void open_accounts(PtyProgram& run, const char* entry) {
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  run.send("A");
  ASSERT_TRUE(run.wait_for("ACCOUNTS MENU")) << run.screen_text();
  run.send(entry);
}

void choose_customer_zero(PtyProgram& run) {
  ASSERT_TRUE(run.wait_for("ENTER ONE OF THE FOLLOWING")) << run.screen_text();
  run.send("0");
  run.send(PtyProgram::kEsc);
  ASSERT_TRUE(run.wait_for("CUSTOMER NUMBER:")) << run.screen_text();
}

TEST(Forms, LettersBeyondTheCodePageAreTheirPlainLettersAndCtrlEndOrCtrlKClearsATail) {
  ProgramFolder p;
  PtyProgram run(p.program(), p.folder.path());
  ASSERT_TRUE(run.wait_for("MAIN MENU (PF1 HELP).")) << run.screen_text();
  run.send("C");
  ASSERT_TRUE(run.wait_for("CUSTOMER MENU")) << run.screen_text();
  run.send("A");
  ASSERT_TRUE(run.wait_for("Customer name as it should appear")) << run.screen_text();
  // Typed over a longer name, its tail cleared with Ctrl-End.
  run.send("Greenway Lawns Service");
  run.send(kHome);
  run.send("\xC3\x81ngel N\xC3\xBA\xC3\xB1" "ez");  // Ángel Núñez: Á is not in the code page, ú and ñ are
  run.send(kCtrlEnd);
  // The screen's text has '#' for what is not ASCII.
  ASSERT_TRUE(run.wait_for("Customer Name: Angel N##ez   ")) << run.screen_text();
  EXPECT_EQ(run.row(6).find("Service"), std::string::npos) << run.row(6);
  EXPECT_EQ(run.cell(6, 32), U'\u00FA');
  EXPECT_EQ(run.cell(6, 33), U'\u00F1');
  const std::size_t before = beeps(run);
  run.send("\xE2\x82\xAC");  // the euro sign has no plain letter: refused
  run.send(kTab);
  ASSERT_TRUE(run.wait_for("Last name then first name")) << run.screen_text();
  EXPECT_EQ(beeps(run), before + 1);
  run.send("Nunez Angel \xE2\x80\x93 xx");  // an en dash is a hyphen
  run.send("\x1b[D\x1b[D\x1b[D");
  run.send(kCtrlK);
  run.send(PtyProgram::kEsc);
  ASSERT_TRUE(run.wait_for("Should the data base be updated")) << run.screen_text();
  run.send(PtyProgram::kEnter);
  ASSERT_TRUE(run.wait_for("continue adding customer records")) << run.screen_text();
  run.send(PtyProgram::kEnter);
  ASSERT_TRUE(run.wait_for("CUSTOMER MENU")) << run.screen_text();
  billing::CustomerRecord r = stored_customer(p, 0);
  EXPECT_EQ(dos::slot_text(r.name), "Angel N\xA3\xA4" "ez");
  EXPECT_EQ(dos::slot_text(r.sort_name), "Nunez Angel -");
  run.send(PtyProgram::kEsc);
  leave_from_the_menu(run);
}

TEST(Forms, TheLedgerTakesOnlyRealDaysAndPadsAOneDigitMonthOrDay) {
  ProgramFolder p;
  put_ann(p);
  PtyProgram run(p.program(), p.folder.path());
  open_accounts(run, "C");
  choose_customer_zero(run);
  const std::size_t before = beeps(run);
  run.send("13/45/26");
  run.send(kTab);
  ASSERT_TRUE(run.wait_for("Type the date as MM/DD/YY, like 03/05/27")) << run.screen_text();
  EXPECT_NE(run.row(23).find("Type the date as MM/DD/YY"), std::string::npos);
  EXPECT_EQ(beeps(run), before + 1);
  run.send(kHome);
  run.send(kCtrlK);
  run.send("3/5/27");
  run.send(kTab);
  ASSERT_TRUE(run.wait_for("Arrow keys move, Enter chooses")) << run.screen_text();
  EXPECT_NE(run.row(11).find("03/05/27"), std::string::npos) << run.row(11);
  run.send("Payment");
  run.send(std::string(kTab) + kTab + kTab + "25");
  run.send(PtyProgram::kEsc);
  ASSERT_TRUE(run.wait_for("ACCOUNTS MENU")) << run.screen_text();
  std::string ledger = read_file(p.folder / "$DATA/000000.CUR");
  ASSERT_EQ(ledger.size(), sizeof(billing::LedgerEntry));
  billing::LedgerEntry e;
  std::memcpy(&e, ledger.data(), sizeof e);
  EXPECT_EQ(dos::slot_text(e.date), "03/05/27");
  EXPECT_EQ(+e.paid, 2500);
  run.send(PtyProgram::kEsc);
  leave_from_the_menu(run);
}

TEST(Forms, AHistoryIsOnlyShownAndTheYearFormCanBeLeft) {
  ProgramFolder p;
  put_ann(p);
  const std::string history = entry_bytes("03/01/95", "Spring clean-up", 4500, 0, 4500);
  write_file(p.folder / "$DATA/95000000.HIS", history);
  PtyProgram run(p.program(), p.folder.path());
  // A year refused, then Esc: back to the menu, nothing chosen.
  open_accounts(run, "H");
  ASSERT_TRUE(run.wait_for("look at")) << run.screen_text();
  run.send(kCtrlK);
  run.send(PtyProgram::kEsc);
  ASSERT_TRUE(run.wait_for("Please enter the year as")) << run.screen_text();
  run.send("x");
  ASSERT_TRUE(run.wait_for("look at")) << run.screen_text();
  run.send(PtyProgram::kEsc);
  ASSERT_TRUE(run.wait_for("Look at historical records")) << run.screen_text();
  EXPECT_EQ(run.screen_text().find("ENTER ONE OF THE FOLLOWING"), std::string::npos);

  // The history of 95: typing only beeps and the status line says where entries go.
  run.send("H");
  ASSERT_TRUE(run.wait_for("look at")) << run.screen_text();
  run.send("95");
  run.send(PtyProgram::kEsc);
  choose_customer_zero(run);
  ASSERT_TRUE(run.wait_for("Spring clean-up")) << run.screen_text();
  const std::size_t before = beeps(run);
  run.send(kTab);
  run.send("Payment");
  ASSERT_TRUE(run.wait_for("History is for looking only")) << run.screen_text();
  EXPECT_NE(run.row(23).find("payments and charges go in Current month files."), std::string::npos);
  EXPECT_EQ(beeps(run), before + 7);
  EXPECT_NE(run.row(11).find("Spring clean-up"), std::string::npos) << run.row(11);
  run.send(PtyProgram::kEsc);
  ASSERT_TRUE(run.wait_for("Look at historical records")) << run.screen_text();
  EXPECT_NE(run.row(23).find("Arrow keys move"), std::string::npos);
  EXPECT_EQ(read_file(p.folder / "$DATA/95000000.HIS"), history);
  run.send(PtyProgram::kEsc);
  leave_from_the_menu(run);
}

}  // namespace
