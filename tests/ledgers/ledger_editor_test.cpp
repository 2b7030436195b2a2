/*
 * Runs the ledger editor over scripted keys and checks what it leaves behind: the screens drawn,
 * the files written and the outcome returned. Keys are queued on the terminal first, through
 * Typist or directly, and only then does o.edit or o.view consume them; the screens kept on the
 * way are read afterwards with field and o.at. Amounts are whole cents, an entry takes 62 bytes in
 * the file and a page has ten lines. Faults are set up through o.faulty before the run, to prove
 * that a failed read, write, open or rename leaves the ledger as it was. One table test checks the
 * tax rounding by itself.
 */
#include <gtest/gtest.h>

#include "bills/bill_support.h"
#include "frame/app.h"
#include "ledger_rig.h"

using namespace testing_support;
using namespace ledger_rig;
using billing::LedgerOutcome;

namespace {

// Reads one column of one ledger line out of a kept screen, at its full width, so what is expected
// must carry the trailing blanks: 1234 cents is "12.34    " in a nine-place column. The widths are
// indexed by Column and must stay in the order of that enum.
std::string field(LedgerOffice& o, std::size_t snapshot, int line, Column column) {
  static const int widths[] = {8, 35, 9, 1, 9, 9};
  return o.at(snapshot, kFirstLineRow + line, kInnerCol + kColumnAt[column], widths[column]);
}

// Strips trailing blanks only; leading ones stay, and an all-blank text becomes empty.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The nearest float to .06 is a little below it, so 25 cents gives 1.49999997 and rounds to 1,
// where exact decimals would give 1.5 and so 2. The largest amount shows it more: about
// 128849015.94 gives 128849016, not 128849019. The negative case fixes the rounding rule as well:
// -59.9999987 plus one half is -59.4999987, and cutting that toward zero gives -59, not -60.
TEST(SalesTax, RoundsTheSinglePrecisionRateInDoublePrecision) {
  struct Case {
    std::int32_t billed;
    float rate;
    std::int64_t tax;
  } cases[] = {
      {1000, .06f, 60}, {25, .06f, 1}, {75, .06f, 4}, {2500, .06f, 150}, {-1000, .06f, -59}, {2500, .065f, 162},
      {0, .06f, 0},     {2147483647, .06f, 128849016},
  };
  for (const Case& c : cases) EXPECT_EQ(billing::sales_tax(c.billed, c.rate), c.tax) << c.billed << " at " << c.rate;
}

// Snapshot 0 is the form before any key has acted, so the positions are checked on an untouched
// screen. The blanks after 123 are part of the check, and a blank line shows N in its tax column.
TEST(LedgerForm, StandsWhereTheLayoutPutsIt) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  Typist t(o.terminal);
  t.next_page();
  EXPECT_EQ(o.edit(0), LedgerOutcome::kUnchanged);
  EXPECT_EQ(o.at(0, 3, 1, 1), "\xDA");  // a plain single-line box at row 3, column 1
  EXPECT_EQ(o.at(0, 4, 4, 16), "CUSTOMER NUMBER:");
  EXPECT_EQ(o.at(0, 4, 21, 5), "123  ");
  EXPECT_EQ(o.at(0, 5, 11, 9), "CUSTOMER:");
  EXPECT_EQ(o.at(0, 5, 21, 9), "Ann Smith");
  EXPECT_EQ(o.at(0, 6, 12, 8), "ADDRESS:");
  EXPECT_EQ(o.at(0, 6, 21, 10), "4 Oak Lane");
  EXPECT_EQ(o.at(0, 9, 2, 20), "Date     Description");
  EXPECT_EQ(o.at(0, 9, 47, 6), "Billed");
  EXPECT_EQ(o.at(0, 9, 59, 4), "Paid");
  EXPECT_EQ(o.at(0, 9, 69, 3), "Due");
  EXPECT_EQ(o.at(0, 10, 56, 3), "TAX");
  EXPECT_EQ(field(o, 0, 9, kTax), "N");
  // The interior counts its rows from 0 at screen row 4, so its row 7 is screen row 11; ten lines
  // fill rows 11 to 20 and the bottom border falls on 21.
  EXPECT_EQ(o.at(0, 3 + 18, 1, 1), "\xC0");  // ten lines from row 7 of the interior
}

// An amount is shown with thousands commas when that fits nine places, and without them when it
// does not. 100000 cents is "1,000.00", eight places, and keeps its comma; 99999999 would be
// "999,999.99", ten places, and drops it. No digit or sign may be cut off.
TEST(LedgerForm, ShowsWideValuesWhole) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  write_file(o.data("95123456.HIS"), bytes_of({entry("12/01/95", "Refund", -1000000, 100000, 99999999)}));
  Typist t(o.terminal);
  t.next_page();
  // Called directly rather than through o.view, because a six-digit customer number is needed here
  // and the office's own customer is 123. The false asks for a look without editing.
  EXPECT_EQ(billing::edit_ledger(*o.app, o.app->office.history_ledger("95", 123456), false, 123456, "Ann Smith",
                                 "4 Oak Lane", 0, .06f),
            LedgerOutcome::kShown);
  EXPECT_EQ(o.at(0, 4, 21, 7), "123456 ");
  EXPECT_EQ(field(o, 0, 0, kBilled), "-10000.00");  // -10,000.00 does not fit nine places
  EXPECT_EQ(field(o, 0, 0, kPaid), "1,000.00 ");
  EXPECT_EQ(field(o, 0, 0, kDue), "999999.99");
}

// With no ledger on disk the first line shows the opening balance as its due amount, while the
// other blank lines show 0.00.
TEST(LedgerEditor, ACustomerWithoutALedgerStartsFromTheOpeningBalance) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  Typist t(o.terminal);
  t.next_page();
  EXPECT_EQ(o.edit(1234), LedgerOutcome::kUnchanged);
  // No keys left over means the editor took the whole script, so it did not end before the page
  // was left.
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  EXPECT_EQ(field(o, 0, 0, kDue), "12.34    ");
  EXPECT_EQ(field(o, 0, 1, kDue), "0.00     ");
  EXPECT_EQ(field(o, 0, 0, kDescription), std::string(35, ' '));
  // Leaving at once saves no entry and makes no ledger.
  EXPECT_FALSE(file_exists(o.cur()));
  EXPECT_FALSE(file_exists(o.cur() + ".new"));
  // The work file is created even for a visit that saves nothing, but it stays empty.
  EXPECT_TRUE(file_exists(o.file("TEMP.DAT")));
  EXPECT_EQ(read_file(o.file("TEMP.DAT")), "");
}

// Typed text is normalised on the way to the file: the day gets its 0, 1,234.5 becomes 123450
// cents and descriptions are padded to 35 places. The balances start from the opening 1000: 1000 +
// 123450 = 124450, then less the 2000 paid, 122450.
TEST(LedgerEditor, SavesTypedEntriesInTheirLayout) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  Typist t(o.terminal);
  t.line(0, "12/5/95", "Mowing", "1,234.5");
  t.line(1, "12/06/95", "Payment, thank you", "", "", "20");
  t.next_page();
  EXPECT_EQ(o.edit(1000), LedgerOutcome::kSaved);
  std::string saved = read_file(o.cur());
  billing::LedgerEntry first = entry("12/05/95", "Mowing" + std::string(29, ' '), 123450, 0, 124450);
  billing::LedgerEntry second = entry("12/06/95", "Payment, thank you" + std::string(17, ' '), 0, 2000, 122450);
  EXPECT_EQ(saved, bytes_of({first, second}));
  // TEMP.DAT holds the rewritten entries too; nothing is left beside the ledger.
  EXPECT_EQ(read_file(o.file("TEMP.DAT")), saved);
  EXPECT_FALSE(file_exists(o.cur() + ".new"));
  EXPECT_TRUE(o.terminal.shows("Please wait while"));
}

// A date is kept only as MM/DD/YY of a real day (the office's clock is in
// 1995: 96 is a leap year, 27 is 2027); a one-digit month or day is given
// its 0. What is refused beeps, says the field's help on the status line
// and keeps the field until it is mended.
TEST(LedgerEditor, TakesOnlyDatesOfRealDays) {
  struct Case {
    const char* typed;
    const char* kept;  // empty: refused, then mended to 12/05/95
  } cases[] = {
      {"3/5/27", "03/05/27"},   {"12/5/95", "12/05/95"}, {"02/29/96", "02/29/96"}, {" 1/31/95", "01/31/95"},
      {"13/45/26", ""},         {"02/29/95", ""},         {"04/31/95", ""},         {"00/10/95", ""},
      {"12-05-95", ""},         {"120595", ""},           {"12/5/1995", ""},        {"5/95", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    LedgerOffice o;
    ASSERT_EQ(o.start_result, -1);
    const bool refused = *c.kept == '\0';
    // The date column has eight places, so 12/5/1995 is cut to 12/5/199 here; the editor still has
    // to refuse what remains.
    o.terminal.type(std::string(c.typed).substr(0, 8));
    o.terminal.key(screen::kTab);
    if (refused) {
      // After a refusal the cursor is still in the date, so the field is emptied with Home and
      // Ctrl-K before the good date goes in. Without that the new digits would mix with the
      // refused ones.
      o.terminal.keys({screen::kHome, screen::kCtrlK});
      o.terminal.type("12/05/95");
      o.terminal.key(screen::kTab);
    }
    // The text lands in the description only if the Tab before it was accepted, so a date refused
    // by mistake would also spoil the saved entry.
    o.terminal.type("Mowing");
    o.terminal.key(screen::kEsc);
    EXPECT_EQ(o.edit(0), LedgerOutcome::kSaved);
    EXPECT_EQ(o.terminal.keys_left(), 0u);
    auto e = entries_of(read_file(o.cur()));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(dos::slot_text(e[0].date), refused ? "12/05/95" : c.kept);
    // Exactly one beep for a refused date: the mended one must pass silently.
    EXPECT_EQ(o.terminal.beeps(), refused ? 1 : 0);
    EXPECT_EQ(o.ever_showed("Type the date as MM/DD/YY, like 03/05/27"), refused);
  }
}

// An entry typed without a date is not left so: Esc goes back to its date.
// A line untouched keeps whatever date it had, and a line left blank needs none.
TEST(LedgerEditor, AnEntryTypedWithoutADateGoesBackToIt) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  write_file(o.cur(), bytes_of({entry("Dec 1st", "Mowing", 2500, 0, 2500)}));
  Typist t(o.terminal);
  t.line(1, "", "Payment", "", "", "25");
  o.terminal.key(screen::kEsc);  // refused: back to the date of line 1
  o.terminal.type("12/09/95");
  o.terminal.key(screen::kEsc);
  EXPECT_EQ(o.edit(0), LedgerOutcome::kSaved);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  auto e = entries_of(read_file(o.cur()));
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(dos::slot_text(e[0].date), "Dec 1st ");
  EXPECT_EQ(dos::slot_text(e[1].date), "12/09/95");
  EXPECT_EQ(dos::slot_text(e[1].description), "Payment" + std::string(28, ' '));
  EXPECT_EQ(+e[1].balance_due, 0);
  EXPECT_EQ(o.terminal.beeps(), 1);
  EXPECT_TRUE(o.ever_showed("Type the date as MM/DD/YY"));
}

TEST(LedgerEditor, AmountsOnABlankDescriptionAreDiscarded) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  write_file(o.cur(), bytes_of({entry("12/01/95", "Mowing", 2500, 0, 2500), entry("12/02/95", "Edging", 1000, 0, 3500)}));
  Typist t(o.terminal);
  t.clear(1, kDescription, 35);  // the description of an entry erased: the entry goes
  t.line(2, "12/03/95", "", "50", "", "10");
  t.line(3, "12/04/95", "Payment", "", "", "10");
  t.next_page();
  EXPECT_EQ(o.edit(0), LedgerOutcome::kSaved);
  auto e = entries_of(read_file(o.cur()));
  EXPECT_EQ(descriptions_of(e), (std::vector<std::string>{"Mowing" + std::string(29, ' '), "Payment" + std::string(28, ' ')}));
  EXPECT_EQ(balances_of(e), (std::vector<std::int32_t>{2500, 1500}));
}

// Tax lines are not kept but made again on each save, from the entries marked Y. The taxed 2500
// yields a new line of 150 with the date of its entry, right behind it, while the line that now
// reads as tax is dropped. One goes and one comes, so there are still three entries, with balances
// 2500, 2650 and 2650 - 3500 = -850.
TEST(LedgerEditor, OldTaxLinesAreDroppedAndTaxedLinesGetAFreshOne) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  write_file(o.cur(), bytes_of({entry("12/01/95", "Mowing", 2500, 0, 2500), entry("12/02/95", "Edging", 1000, 0, 3500),
                                entry("12/03/95", "Paid", 0, 3500, 0)}));
  Typist t(o.terminal);
  t.type(0, kTax, "y");
  t.type(1, kDescription, "Tax Charged");  // now reads as a tax line: deleted
  t.next_page();
  EXPECT_EQ(o.edit(0), LedgerOutcome::kSaved);
  auto e = entries_of(read_file(o.cur()));
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(dos::slot_text(e[0].tax_flag), "Y");
  EXPECT_EQ(dos::slot_text(e[1].description), billing::kTaxLineText);
  EXPECT_EQ(dos::slot_text(e[1].date), "12/01/95");
  // A tax line is itself marked N; marked Y it would be taxed again on the next save.
  EXPECT_EQ(dos::slot_text(e[1].tax_flag), "N");
  EXPECT_EQ(+e[1].billed, 150);
  EXPECT_EQ(+e[1].paid, 0);
  EXPECT_EQ(balances_of(e), (std::vector<std::int32_t>{2500, 2650, -850}));
}

// Taking the Y away must also take away the stored 60 of tax, as the old tax line is dropped and
// no new one is made. Both ways of getting there are tried, Backspace at once and Left followed by
// Backspace, and both leave a blank flag, not an N.
TEST(LedgerEditor, BackspaceOnTheTaxLetterTakesTheTaxOff) {
  for (std::vector<int> keys : {std::vector<int>{screen::kBackspace}, {screen::kLeft, screen::kBackspace}}) {
    LedgerOffice o;
    ASSERT_EQ(o.start_result, -1);
    write_file(o.cur(), bytes_of({entry("12/01/95", "Mowing", 1000, 0, 1000, 'y'),
                                  entry("12/01/95", billing::kTaxLineText, 60, 0, 1060)}));
    Typist t(o.terminal);
    t.go(0, kTax);
    for (int k : keys) t.key(k);
    t.next_page();
    EXPECT_EQ(o.edit(0), LedgerOutcome::kSaved);
    auto e = entries_of(read_file(o.cur()));
    ASSERT_EQ(e.size(), 1u) << keys.size();
    EXPECT_EQ(dos::slot_text(e[0].tax_flag), " ");
    EXPECT_EQ(balances_of(e), std::vector<std::int32_t>{1000});
  }
}

// Each tax line must follow its own entry and not be gathered at the end. The tax enters the
// running balance before the next entry does: 2500, + 150 = 2650, + 1000 = 3650, + 60 = 3710.
// Either case of the letter counts as taxed.
TEST(LedgerEditor, TwoTaxedLinesInARowEachGetTheirTaxLine) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  Typist t(o.terminal);
  t.line(0, "12/05/95", "Fertilizer", "25", "y");
  t.line(1, "12/06/95", "Weed control", "10", "Y");
  t.next_page();
  EXPECT_EQ(o.edit(0), LedgerOutcome::kSaved);
  auto e = entries_of(read_file(o.cur()));
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(trimmed(dos::slot_text(e[0].description)), "Fertilizer");
  EXPECT_EQ(dos::slot_text(e[1].description), billing::kTaxLineText);
  EXPECT_EQ(dos::slot_text(e[1].date), "12/05/95");
  EXPECT_EQ(trimmed(dos::slot_text(e[2].description)), "Weed control");
  EXPECT_EQ(dos::slot_text(e[3].description), billing::kTaxLineText);
  EXPECT_EQ(dos::slot_text(e[3].date), "12/06/95");
  EXPECT_EQ((std::vector<std::int32_t>{+e[1].billed, +e[3].billed}), (std::vector<std::int32_t>{150, 60}));
  EXPECT_EQ(balances_of(e), (std::vector<std::int32_t>{2500, 2650, 3650, 3710}));
}

// Ten lines on the screen can become twenty entries in the file, so whatever holds a page for
// writing needs room for twice its lines. Each pair adds 100 + 6, which makes the balance after
// the tenth pair 1060.
TEST(LedgerEditor, APageOfTenTaxedLinesSavesTwentyEntries) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  Typist t(o.terminal);
  for (int n = 0; n < 10; ++n) t.line(n, "12/05/95", "Bag " + std::to_string(n + 1), "1", "y");
  t.next_page();
  EXPECT_EQ(o.edit(0), LedgerOutcome::kSaved);
  auto e = entries_of(read_file(o.cur()));
  ASSERT_EQ(e.size(), 20u);
  // Entry n sits at index 2n and its tax line at 2n + 1.
  for (int n = 0; n < 10; ++n) {
    EXPECT_EQ(trimmed(dos::slot_text(e[2 * n].description)), "Bag " + std::to_string(n + 1));
    EXPECT_EQ(dos::slot_text(e[2 * n + 1].description), billing::kTaxLineText);
    EXPECT_EQ(+e[2 * n + 1].billed, 6);
    EXPECT_EQ(+e[2 * n + 1].balance_due, 106 * (n + 1));
  }
}

// Nine charges and the taxed tenth fill page 1, so the stored tax line falls on page 2, away from
// its entry. The tax is counted when page 1 is left: 10000 + 60 = 10060. If the old line were
// added again, page 2 would open at 101.20 in place of 100.60 and each later balance would be 60
// too high.
TEST(LedgerEditor, ATaxedLastLineOfAPageIsTaxedOnceAcrossThePageBreak) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  auto before = charges(9);
  before.push_back(entry("12/10/95", "Fertilizer", 1000, 0, 10000, 'Y'));
  before.push_back(entry("12/10/95", billing::kTaxLineText, 60, 0, 10060));
  before.push_back(entry("12/11/95", "Payment", 0, 5000, 5060));
  write_file(o.cur(), bytes_of(before));
  Typist t(o.terminal);
  t.next_page();
  t.next_page();
  EXPECT_EQ(o.edit(0), LedgerOutcome::kSaved);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  // Page 2 opens with the old tax line: its tax was counted with page 1.
  std::size_t page2 = t.page_starts[1];
  EXPECT_EQ(field(o, page2, 0, kDue), "100.60   ");
  EXPECT_EQ(field(o, page2, 1, kDue), "50.60    ");
  auto e = entries_of(read_file(o.cur()));
  EXPECT_EQ(balances_of(e), balances_of(before));
  // Nine charges and the Fertilizer entry come first, so index 10 is where the single tax line
  // belongs.
  EXPECT_EQ(descriptions_of(e)[10], billing::kTaxLineText);
  EXPECT_EQ(e.size(), before.size());
}

TEST(LedgerEditor, AChangeOnPageOneMovesEveryLaterBalance) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  write_file(o.cur(), bytes_of(charges(25)));
  Typist t(o.terminal);
  t.type(2, kBilled, "15");
  t.next_page();
  t.next_page();
  t.next_page();
  EXPECT_EQ(o.edit(0), LedgerOutcome::kSaved);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  std::vector<std::int32_t> expected;
  for (int i = 0; i < 25; ++i) expected.push_back(1000 * (i + 1) + (i >= 2 ? 500 : 0));
  EXPECT_EQ(balances_of(entries_of(read_file(o.cur()))), expected);
  EXPECT_EQ(field(o, t.page_starts[1], 0, kDue), "115.00   ");
  EXPECT_EQ(field(o, t.page_starts[2], 4, kDue), "255.00   ");
  EXPECT_EQ(field(o, t.page_starts[2], 5, kDue), "0.00     ");  // the blank lines after the end
}

// An entry with neither amount repeats the balance before it, whatever the file had stored. The
// opening 200 and 1000 billed give 1200, the gate code line turns from its stored 0 to 1200, the
// payment leaves 700 and the new comment at the end repeats that.
TEST(LedgerEditor, ACommentLineCarriesTheRunningBalance) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  write_file(o.cur(), bytes_of({entry("12/01/95", "Mowing", 1000, 0, 1000), entry("12/01/95", "Gate code 1234", 0, 0, 0),
                                entry("12/02/95", "Paid", 0, 500, 500)}));
  Typist t(o.terminal);
  t.line(3, "12/03/95", "Call before visiting", "");
  t.next_page();
  EXPECT_EQ(o.edit(200), LedgerOutcome::kSaved);
  EXPECT_EQ(field(o, 0, 1, kDue), "12.00    ");
  auto e = entries_of(read_file(o.cur()));
  EXPECT_EQ(balances_of(e), (std::vector<std::int32_t>{1200, 1200, 700, 700}));
  EXPECT_EQ(trimmed(dos::slot_text(e[3].description)), "Call before visiting");
}

// The due amount is derived from billed and paid, so the typed 999 is replaced by 2500 when the
// entry is saved.
TEST(LedgerEditor, WhatIsTypedIntoTheDueColumnIsNotKept) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  Typist t(o.terminal);
  t.line(0, "12/05/95", "Mowing", "25");
  t.type(0, kDue, "999");
  t.next_page();
  EXPECT_EQ(o.edit(0), LedgerOutcome::kSaved);
  EXPECT_EQ(balances_of(entries_of(read_file(o.cur()))), (std::vector<std::int32_t>{2500}));
}

// Leaving the page without typing still rewrites an existing ledger, and the outcome is then
// kSaved. The entry is marked y but has no tax line, so one is added: the entry keeps its own
// reserved 7, while the new line starts with 0 there and with the record mark set.
TEST(LedgerEditor, RewritingKeepsTheReservedByteAndUpperCasesTheTaxLetter) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  write_file(o.cur(), bytes_of({entry("12/01/95", "Mowing", 1000, 0, 1000, 'y', 7)}));
  Typist t(o.terminal);
  t.next_page();
  EXPECT_EQ(o.edit(0), LedgerOutcome::kSaved);
  auto e = entries_of(read_file(o.cur()));
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(+e[0].reserved, 7);
  EXPECT_EQ(dos::slot_text(e[0].tax_flag), "Y");
  EXPECT_EQ(+e[1].reserved, 0);
  EXPECT_EQ(+e[1].record_mark, 0x1234);
}

// The number of pages is entries / 10 + 1: nine entries leave one blank line on page 1, but ten
// fill it, so a blank page 2 must follow. The same rule holds for viewing, even where no history
// file exists.
TEST(LedgerEditor, TheLastPageAlwaysHasRoomForNewEntries) {
  struct Case {
    int entries;
    int pages;
  } cases[] = {{0, 1}, {5, 1}, {9, 1}, {10, 2}, {15, 2}, {20, 3}};
  for (const Case& c : cases) {
    for (bool edit : {true, false}) {
      LedgerOffice o;
      ASSERT_EQ(o.start_result, -1);
      if (c.entries > 0) write_file(edit ? o.cur() : o.his("95"), bytes_of(charges(c.entries)));
      Typist t(o.terminal);
      // The script has exactly one key for each expected page, so a page too few leaves keys over
      // and a page too many asks for a key that is not there.
      for (int p = 0; p < c.pages; ++p) t.next_page();
      EXPECT_NO_THROW(edit ? o.edit(0) : o.view("95")) << c.entries << (edit ? " edit" : " view");
      EXPECT_EQ(o.terminal.keys_left(), 0u) << c.entries << (edit ? " edit" : " view");
      std::size_t last = t.page_starts[static_cast<std::size_t>(c.pages - 1)];
      EXPECT_EQ(field(o, last, 9, kDescription), std::string(35, ' ')) << c.entries;
      if (edit && c.entries > 0) {
        EXPECT_EQ(entries_of(read_file(o.cur())).size(), std::size_t(c.entries));
      }
    }
  }
}

// The stored balances are wrong on purpose: 7777 and 5 do not follow from the amounts, so showing
// 77.77 and 0.05 proves that nothing is recomputed. The work file is the one file touched, as its
// old content is emptied here too.
TEST(LedgerEditor, ViewModeShowsTheStoredBalancesAndWritesNothing) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  // The year-end entry is stored unpadded; balances are shown as stored.
  const std::string before = bytes_of({entry("01/01/95", "Balance carried forward from 94", 0, 0, 4200),
                                       entry("01/05/95", "Mowing", 2500, 0, 7777), entry("01/09/95", "Paid", 0, 100, 5)});
  write_file(o.his("95"), before);
  write_file(o.file("TEMP.DAT"), "old work");
  Typist t(o.terminal);
  t.type(1, kBilled, "99");  // typing in view mode changes nothing
  t.next_page();
  EXPECT_EQ(o.view("95"), LedgerOutcome::kShown);
  EXPECT_EQ(field(o, 0, 0, kDescription), "Balance carried forward from 94    ");
  EXPECT_EQ(field(o, 0, 0, kDate), "01/01/95");
  EXPECT_EQ(field(o, 0, 0, kDue), "42.00    ");
  EXPECT_EQ(field(o, 0, 1, kDue), "77.77    ");
  EXPECT_EQ(field(o, 0, 2, kDue), "0.05     ");
  EXPECT_EQ(read_file(o.his("95")), before);
  EXPECT_EQ(read_file(o.file("TEMP.DAT")), "");
  EXPECT_FALSE(file_exists(o.his("95") + ".new"));
  EXPECT_FALSE(file_exists(o.cur()));
}

// A history is for looking: a key that would change a field beeps, the
// status line says once where entries go, and nothing else of the screen changes.
TEST(LedgerEditor, AHistoryTakesNoTypingAndSaysWhereEntriesGo) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  const std::string before = bytes_of({entry("01/05/95", "Mowing", 2500, 0, 2500)});
  write_file(o.his("95"), before);
  // Seven keys, of which the two Tabs only move and the other five would each change a field;
  // hence five beeps. With the Esc that makes eight keys and one snapshot for each, taken before
  // the key acts.
  o.terminal.keys({screen::kTab, 'x', screen::kBackspace, screen::kTab, '5', screen::kCtrlK, screen::kDelete});
  o.terminal.key(screen::kEsc);
  EXPECT_EQ(o.view("95"), LedgerOutcome::kShown);
  EXPECT_EQ(o.terminal.beeps(), 5);
  const auto& shots = o.terminal.snapshots;
  ASSERT_EQ(shots.size(), 8u);
  auto row = [&](std::size_t shot, int r) { return o.at(shot, r, 0, screen::kCols); };
  // Shot 1 follows the first Tab and still has the usual help; the x then brings the note, from
  // shot 2 on.
  EXPECT_NE(row(1, 23).find("Arrow keys move"), std::string::npos);
  const std::string note = "History is for looking only: payments and charges go in Current month files.";
  // Comparing the position, not just the presence, checks that the note is centred: its 76
  // characters start at column 2 of an 80-column screen. It must also outlast the second Tab.
  for (std::size_t shot = 2; shot < shots.size(); ++shot) EXPECT_EQ(row(shot, 23).find(note), (screen::kCols - note.size()) / 2) << shot;
  for (int r = 0; r < screen::kRows; ++r) {
    if (r == 23) continue;
    // The refused x lies between these two shots, so only the status line, skipped above, may
    // differ.
    EXPECT_TRUE(shots[2][r] == shots[1][r]) << "row " << r;
  }
  EXPECT_EQ(field(o, 7, 0, kDescription), "Mowing" + std::string(29, ' '));
  EXPECT_EQ(field(o, 7, 0, kBilled), "25.00    ");
  EXPECT_EQ(read_file(o.his("95")), before);
}

// Cents are held in 32 bits, with 2147483647 as the largest value. The check comes when the amount
// is left, at the Tab, and not at the save, so the user can mend it in place.
TEST(LedgerEditor, AmountsThatDoNotFitAreRefusedAsTyped) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  Typist t(o.terminal);
  t.line(0, "12/05/95", "Mowing", "30000000");  // 3,000,000,000 cents would wrap
  t.key(screen::kTab);
  t.key('x');  // leaves "Number out of range"; the amount stays current
  t.key(screen::kHome);
  // Nine deletes from the start empty the nine-place column whatever is in it; then 5 is saved as
  // 500.
  for (int i = 0; i < 9; ++i) t.key(screen::kDelete);
  t.key('5');
  t.next_page();
  EXPECT_EQ(o.edit(0), LedgerOutcome::kSaved);
  EXPECT_TRUE(o.ever_showed("Number out of range"));
  auto e = entries_of(read_file(o.cur()));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(+e[0].billed, 500);
}

// Each amount fits by itself, but 2000000000 + 200000000 passes the 2147483647 a balance can hold.
// That is found only once the page is added up, so the whole save is given up and the old ledger
// stays byte for byte.
TEST(LedgerEditor, ABalanceThatDoesNotFitIsNotSaved) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  const std::string before = bytes_of({entry("12/01/95", "Old work", 2000000000, 0, 2000000000)});
  write_file(o.cur(), before);
  Typist t(o.terminal);
  t.line(1, "12/05/95", "Big job", "2,000,000");
  t.next_page();
  // Answers the message about the balance; the failed outcome comes back after it.
  t.key('x');
  EXPECT_EQ(o.edit(0), LedgerOutcome::kFailed);
  EXPECT_TRUE(o.ever_showed("too large to keep."));
  EXPECT_EQ(read_file(o.cur()), before);
}

// Takes the save apart at its three steps: writing the new ledger beside the old one, writing
// TEMP.DAT, and renaming the new file over the ledger. Whichever fails, the old bytes must
// survive, the .new file must be gone and the user must be told.
TEST(LedgerEditor, AFailedSaveLeavesTheLedgerAsItWasAndSaysSo) {
  struct Case {
    const char* target;
    bool write_fails, rename_fails;
  } cases[] = {{".new", true, false}, {"TEMP.DAT", true, false}, {"000123.CUR", false, true}};
  for (const Case& c : cases) {
    LedgerOffice o;
    ASSERT_EQ(o.start_result, -1);
    const std::string before = bytes_of(charges(3));
    write_file(o.cur(), before);
    // A write count of 0 fails the first write to the picked file, and -1 leaves its writes alone.
    // The rename case picks the ledger's own name, which is the name the new file is to take.
    o.faulty.files = {.picks = FaultPlatform::ending_with(c.target),
                      .writes_after = c.write_fails ? 0 : -1,
                      .renames = c.rename_fails};
    Typist t(o.terminal);
    t.line(3, "12/05/95", "Extra", "5");
    t.next_page();
    t.key('x');
    EXPECT_EQ(o.edit(0), LedgerOutcome::kFailed) << c.target;
    EXPECT_EQ(o.terminal.keys_left(), 0u) << c.target;
    EXPECT_EQ(read_file(o.cur()), before) << c.target;
    EXPECT_FALSE(file_exists(o.cur() + ".new")) << c.target;
    EXPECT_TRUE(o.ever_showed("could not be written.")) << c.target;
    EXPECT_TRUE(o.ever_showed("Your changes were not")) << c.target;
  }
}

TEST(LedgerEditor, AReadErrorIsNotTakenForTheEndOfTheLedger) {
  for (bool edit : {true, false}) {
    LedgerOffice o;
    ASSERT_EQ(o.start_result, -1);
    const std::string before = bytes_of(charges(15));
    write_file(edit ? o.cur() : o.his("95"), before);
    o.faulty.files = {.picks = FaultPlatform::ending_with(edit ? "000123.CUR" : "95000123.HIS"),
                      .reads_after = 12 * 62};
    Typist t(o.terminal);
    t.type(0, kBilled, "20");
    t.next_page();  // page 2 cannot be read
    t.key('x');
    EXPECT_EQ(edit ? o.edit(0) : o.view("95"), LedgerOutcome::kFailed);
    EXPECT_EQ(o.terminal.keys_left(), 0u);
    EXPECT_TRUE(o.ever_showed("could not be read to the"));
    EXPECT_EQ(read_file(edit ? o.cur() : o.his("95")), before);
    EXPECT_FALSE(file_exists(o.cur() + ".new"));
  }
}

// If an error on opening were treated like a missing file, the editor would show an empty ledger
// and a save would replace the real one. All three files are therefore opened before the form is
// drawn, and a failure on one of them ends the run.
TEST(LedgerEditor, ALedgerThatCannotBeOpenedIsNotTakenForANewOne) {
  struct Case {
    const char* target;
    const char* told;
  } cases[] = {{"000123.CUR", "could not be opened (Input/output error)."},
               {"TEMP.DAT", "TEMP.DAT could not be"},
               {".new", "cannot be"}};
  for (const Case& c : cases) {
    LedgerOffice o;
    ASSERT_EQ(o.start_result, -1);
    const std::string before = bytes_of(charges(3));
    write_file(o.cur(), before);
    o.faulty.files = {.picks = FaultPlatform::ending_with(c.target),
                      .opens = FaultPlatform::kOpenForReading | FaultPlatform::kOpenForWriting};
    // The only key in the script answers the message; the editor itself never asks for one.
    o.terminal.key('x');
    EXPECT_EQ(o.edit(0), LedgerOutcome::kFailed) << c.target;
    EXPECT_EQ(o.terminal.keys_left(), 0u) << c.target;
    EXPECT_TRUE(bill_tests::was_said(o.terminal, c.told)) << c.target;
    EXPECT_FALSE(o.ever_showed("CUSTOMER NUMBER:")) << c.target;
    EXPECT_EQ(read_file(o.cur()), before) << c.target;
  }
}

// Shows that memory does not grow with the ledger: pages are read, written and let go in turn.
TEST(LedgerEditor, PagesStreamThroughWithoutHoldingTheLedger) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  const int kEntries = 1000;
  write_file(o.cur(), bytes_of(charges(kEntries)));
  // No screen is looked at here, so the copies for some hundred pages are not kept.
  o.terminal.keep_snapshots = false;
  // Bytes read from the ledger when each write to the new one came.
  std::vector<std::int64_t> at_write;
  o.faulty.on_write = [&](const std::string& path) {
    if (FaultPlatform::ending_with(".new")(path)) at_write.push_back(o.faulty.bytes_read(o.cur()));
  };
  // One Esc more than there are full pages: 1000 entries fill 100, and the blank page for new
  // entries is the 101st.
  for (int p = 0; p <= kEntries / 10; ++p) o.terminal.key(screen::kEsc);
  EXPECT_EQ(o.edit(0), LedgerOutcome::kSaved);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
  // Each page is written out before the next one is read in.
  ASSERT_EQ(at_write.size(), std::size_t(kEntries / 10));
  // Ten entries are 620 bytes, so the first write must come with 620 bytes read, the second with
  // 1240 and so on. Reading ahead would show as larger numbers, up to 62000 for a ledger read
  // whole. The blank last page adds no write.
  for (std::size_t k = 0; k < at_write.size(); ++k) EXPECT_EQ(at_write[k], std::int64_t(620 * (k + 1))) << k;
  EXPECT_EQ(balances_of(entries_of(read_file(o.cur()))), balances_of(charges(kEntries)));
}

}  // namespace
