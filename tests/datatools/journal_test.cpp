// The accounting journal: dates and amounts, and what ledger and hledger
// make of it.
#include <gtest/gtest.h>

#include <map>

#include "datatools/journal.h"
#include "programs.h"
#include "support/fixture.h"
#include "support/ledger_entry.h"

namespace datatools {
namespace {

using datatools_testing::have;
using datatools_testing::run;
using testing_support::entry;
using testing_support::TempFolder;

// The minus sign goes between the dollar sign and the digits. It has to be kept when the whole
// dollars are zero: -5 cents is "$-0.05". The last two cases are the ends of the 32-bit range, and
// the lowest has no positive counterpart in 32 bits, so the amount is taken as 64.
TEST(JournalText, Amounts) {
  struct Case {
    std::int64_t cents;
    const char* text;
  } cases[] = {{0, "$0.00"},         {5, "$0.05"},          {-5, "$-0.05"},        {123456, "$1234.56"},
               {-100, "$-1.00"},     {2147483647, "$21474836.47"}, {-2147483648LL, "$-21474836.48"}};
  for (const Case& c : cases) EXPECT_EQ(journal_amount(c.cents), c.text) << c.cents;
}

// A two-digit year goes to the century that brings it closest to near: 95 seen from 2024 is 1995,
// 29 years off, and not 2095, 71 years off. 00 seen from 1999 is 2000. Text that is no real day
// gives an empty string, as 02/29/95 does because 1995 was no leap year.
TEST(JournalText, Dates) {
  struct Case {
    const char* typed;
    int near;
    const char* iso;
  } cases[] = {
      {"03/05/95", 1995, "1995-03-05"}, {"03/05/95", 2024, "1995-03-05"}, {"12/31/24", 2024, "2024-12-31"},
      {"01/01/00", 1999, "2000-01-01"}, {"3/5/95  ", 1995, "1995-03-05"}, {"02/29/96", 1996, "1996-02-29"},
      {"02/29/95", 1995, ""},           {"13/01/95", 1995, ""},           {"00/10/95", 1995, ""},
      {"        ", 1995, ""},           {"March 5", 1995, ""},            {"03/05/1995", 2024, "1995-03-05"},
      {"03-05-95", 1995, ""},           {"03/05/95/1", 1995, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(iso_date(c.typed, c.near), c.iso) << c.typed;
}

// An office of two customers over a year: a history file and a current
// month each, with every kind of entry the books must take.
struct Books {
  std::vector<JournalLedger> history, current;

  Books() {
    using V = std::vector<billing::LedgerEntry>;
    // The last three figures of an entry are billed, paid and the balance after it, in cents: 2500
    // + 3000 = 5500. A refund is a negative payment, so -932 + 2000 = 1068. The names hold ";",
    // "|" and a double blank, which mean something in a journal and must not reach it as they are.
    history.push_back({0, "Ren\x82 O'Brien;  Sons", "95000000.HIS", 1995,
                       V{entry("01/01/95", "Balance carried forward from 94", 0, 0, 2500),
                         entry("01/31/95", "Lawn Care for January              ", 3000, 0, 5500, 'Y'),
                         entry("01/31/95", "Tax Charged                        ", 180, 0, 5680),
                         entry("02/10/95", "Check 1001                         ", 0, 10000, -4320),
                         entry("02/11/95", "Tax refund                         ", -12, 0, -4332),
                         entry("02/12/95", "Tow of mower                       ", 4000, 600, -932),
                         entry("        ", "Gate code is 12                    ", 0, 0, -932),
                         entry("02/30/95", "Refund                             ", 0, -2000, 1068)}});
    history.push_back({1, "Ann | Lee", "95000001.HIS", 1995,
                       V{entry("06/01/95", "Lawn Care for June                 ", 2000, 0, 2000),
                         entry("06/20/95", "Cash                               ", 0, 2000, 0)}});
    // Goes on from the history: 4068 less the charge of 3000 is 1068, the balance the history ends
    // with. Change one side and the other must follow, or the two no longer join without a gap.
    current.push_back({0, "Ren\x82 O'Brien;  Sons", "000000.CUR", 1995,
                       V{entry("12/01/95", "Lawn Care for December             ", 3000, 0, 4068, 'Y'),
                         entry("12/01/95", "Tax Charged                        ", 180, 0, 4248),
                         entry("12/05/95", "Check 1002                         ", 0, 5000, -752)}});
    // Has tax and cash but no other charge, and both months of this customer end at zero.
    current.push_back({1, "Ann | Lee", "000001.CUR", 1995,
                       V{entry("12/02/95", "Tax Charged                        ", 300, 0, 300),
                         entry("12/03/95", "Cash                               ", 0, 300, 0)}});
  }

  // What the income report adds up for the same ledgers.
  static void income(const std::vector<JournalLedger>& ls, std::int64_t& payments, std::int64_t& taxes) {
    // Both totals are set to zero first, since the same two variables are passed in again for the
    // current month.
    payments = taxes = 0;
    for (const JournalLedger& l : ls)
      for (const billing::LedgerEntry& e : l.entries) {
        // rfind with position 0 tests whether the description begins with "Tax", so "Tow of mower"
        // counts as a payment line. A tax line adds what it billed, refunds as negatives; other
        // lines add what they paid.
        if (dos::slot_text(e.description).rfind("Tax", 0) == 0) taxes += e.billed;
        else payments += e.paid;
      }
  }
};

// Account balances as ledger prints them, of the journal written into the folder.
std::map<std::string, std::string> ledger_balances(const std::string& journal, const std::string& folder) {
  // The file name is fixed, so a second call in the same folder overwrites the journal of the
  // first.
  std::string path = folder + "/books.journal";
  testing_support::write_file(path, journal);
  // The namespace must be written out: without it the name would find this function itself.
  return datatools_testing::ledger_balances(path, {}, folder);
}

// Reads the journal back through ledger and compares it with sums made without the journal. Income
// and tax owed stand as negative balances in double-entry books, hence the minus signs.
TEST(Journal, LedgerFindsTheIncomeReportsTotals) {
  if (!have("ledger")) GTEST_SKIP() << "ledger is not installed (tools/setup-packages installs it)";
  Books books;
  TempFolder folder;
  JournalHeader header{"Greenway Lawn Care", "1995-12-14"};
  std::int64_t payments = 0, taxes = 0;

  Books::income(books.history, payments, taxes);
  auto history = ledger_balances(write_journal(header, books.history), folder.path());
  // An account ledger did not print comes back from [] as an empty string, which differs from any
  // amount and so fails the comparison.
  EXPECT_EQ(history["Assets:Cash"], journal_amount(payments));
  EXPECT_EQ(history["Liabilities:Sales Tax"], journal_amount(-taxes));
  // Worked out by hand from the entries, so an error shared by income() and the journal would
  // still show: 10600 cents paid, and 168 in tax below.
  EXPECT_EQ(payments, 10000 - 2000 + 600 + 2000);
  EXPECT_EQ(taxes, 180 - 12);

  Books::income(books.current, payments, taxes);
  auto current = ledger_balances(write_journal(header, books.current), folder.path());
  EXPECT_EQ(current["Assets:Cash"], journal_amount(payments));

  // Both together: each receivable ends at the balance the last entry
  // stores, and the charges are every non-tax charge.
  std::vector<JournalLedger> all = books.history;
  // History before current, so that each customer's later file follows the earlier one.
  all.insert(all.end(), books.current.begin(), books.current.end());
  auto both = ledger_balances(write_journal(header, all), folder.path());
  EXPECT_EQ(both["Assets:Receivable:000000 René O'Brien, Sons"], "$-7.52");
  // Asked with count, because [] would add the missing account to the map.
  EXPECT_EQ(both.count("Assets:Receivable:000001 Ann / Lee"), 0u);  // owes nothing
  EXPECT_EQ(both["Income:Charges"], journal_amount(-(3000 + 4000 + 2000 + 3000)));
  // Just the 25.00 carried into the history. The 10.68 at the start of December is already the sum
  // of the history's entries, and opening the customer again would count it twice.
  EXPECT_EQ(both["Equity:Opening Balances"], "$-25.00");
  EXPECT_EQ(both["Liabilities:Sales Tax"], journal_amount(-(180 - 12 + 180 + 300)));
}

// A strict check fails on accounts, commodities or tags that were not declared, and ordereddates
// on transactions out of date order. The nameless customer 7 makes sure that an account made of a
// number alone passes as well.
TEST(Journal, HledgerChecksItStrictlyAndReadsItAlike) {
  if (!have("hledger")) GTEST_SKIP() << "hledger is not installed (tools/setup-packages installs it)";
  Books books;
  TempFolder folder;
  std::vector<JournalLedger> all = books.history;
  all.insert(all.end(), books.current.begin(), books.current.end());
  // A customer whose record is gone: its receivable has no name.
  all.push_back({7, "", "000007.CUR", 1995, {entry("12/04/95", "Cash", 0, 100, -100)}});
  std::string path = folder / "books.journal";
  testing_support::write_file(path, write_journal({"Greenway", "1995-12-14"}, all));
  std::string out;
  ASSERT_EQ(run({"hledger", "-f", path, "check", "--strict", "ordereddates"}, out, folder.path()), 0) << out;
  // The query takes cash postings whose file tag contains HIS: 100.00 - 20.00 + 6.00 + 20.00 =
  // 106.00. The dollar paid in 000007.CUR has to stay out, which shows that the tag can tell the
  // files apart.
  ASSERT_EQ(run({"hledger", "-f", path, "bal", "--flat", "-N", "-O", "csv", "Cash", "tag:file=HIS"}, out, folder.path()), 0)
      << out;
  EXPECT_NE(out.find("\"Assets:Cash\",\"$106.00\""), std::string::npos) << out;
}

TEST(Journal, EachEntryIsOneTransactionThatNamesItsPlace) {
  Books books;
  std::string j = write_journal({"Greenway", "1995-12-14"}, {books.history[0]});
  // The carried-forward balance opens the customer; the comment line moves nothing.
  EXPECT_NE(j.find("1995-01-01 (000000) René O'Brien, Sons | Balance before the first exported entry\n"
                   "    ; file: 95000000.HIS, entry: 1\n"
                   "    Assets:Receivable:000000 René O'Brien, Sons  $25.00\n"
                   "    Equity:Opening Balances  $-25.00\n"),
            std::string::npos)
      << j;
  // Entry 7 bills and pays nothing and leaves the balance alone, so it gives no transaction. It
  // still keeps its number, and the refund after it is entry 8.
  EXPECT_EQ(j.find("entry: 7\n"), std::string::npos) << j;
  // A charge and a payment on one line; a date that is none takes the one before.
  EXPECT_NE(j.find("1995-02-12 (000000) René O'Brien, Sons | Tow of mower\n"
                   "    ; file: 95000000.HIS, entry: 6\n"
                   "    Assets:Receivable:000000 René O'Brien, Sons  $40.00\n"
                   "    Income:Charges  $-40.00\n"
                   "    Assets:Cash  $6.00\n"
                   "    Assets:Receivable:000000 René O'Brien, Sons  $-6.00\n"),
            std::string::npos)
      << j;
  // The thirtieth of February is no day and entry 7 has no date, so the refund goes back to 02/12.
  // What was typed is kept in a comment line, so that the replaced date can be traced.
  EXPECT_NE(j.find("1995-02-12 (000000) René O'Brien, Sons | Refund\n"
                   "    ; file: 95000000.HIS, entry: 8\n"
                   "    ; date as typed \"02/30/95\"\n"),
            std::string::npos)
      << j;
}

// The file and entry of each transaction, in the order the journal holds them.
std::vector<std::string> places(const std::string& journal) {
  std::vector<std::string> out;
  // The mark "; file: " is eight characters long, hence the 8 skipped at the front and taken off
  // the length. What is left of the line reads like "000000.CUR, entry: 1".
  for (std::size_t at = journal.find("; file: "); at != std::string::npos; at = journal.find("; file: ", at + 1))
    out.push_back(journal.substr(at + 8, journal.find('\n', at) - at - 8));
  return out;
}

TEST(Journal, TransactionsInDateOrderAndADaysEntriesInTheirs) {
  Books books;
  // Customer 1's December first, then customer 0's: the journal interleaves them by date.
  std::vector<JournalLedger> ledgers = {books.current[1], books.current[0]};
  // A day typed out of order in the ledger editor goes to its place.
  ledgers[1].entries[2] = entry("11/30/95", "Check 1002                         ", 0, 5000, -752);
  const std::string j = write_journal({"Greenway", "1995-12-14"}, ledgers);
  // 000000.CUR, entry 1 stands twice: once for the opening balance and once for the charge itself.
  // The check dated 11/30 comes before both, since the opening takes the date of the file's first
  // entry and not of its earliest. Customer 1 starts from 300 - 300 = 0 and has no opening.
  EXPECT_EQ(places(j), (std::vector<std::string>{"000000.CUR, entry: 3", "000000.CUR, entry: 1", "000000.CUR, entry: 1",
                                                  "000000.CUR, entry: 2", "000001.CUR, entry: 1", "000001.CUR, entry: 2"}))
      << j;
  // The opening balance stands before the entry it is dated by.
  EXPECT_NE(j.find("1995-12-01 (000000) René O'Brien, Sons | Balance before the first exported entry\n"
                   "    ; file: 000000.CUR, entry: 1\n"
                   "    Assets:Receivable:000000 René O'Brien, Sons  $10.68\n"),
            std::string::npos)
      << j;
}

TEST(Journal, DeclaresWhatItUsesBeforeTheFirstTransaction) {
  Books books;
  std::vector<JournalLedger> all = books.history;
  all.insert(all.end(), books.current.begin(), books.current.end());
  const std::string j = write_journal({"Greenway", "1995-12-14"}, all);
  // One search text covers the whole block, so the order of the accounts and the blank lines count
  // too. Each account stands once although the ledgers use it many times, and the names are the
  // cleaned ones that the postings carry.
  EXPECT_NE(j.find("\ncommodity $\n    format $1,000.00\n\n"
                   "account Assets:Cash\n"
                   "account Assets:Receivable:000000 René O'Brien, Sons\n"
                   "account Assets:Receivable:000001 Ann / Lee\n"
                   "account Liabilities:Sales Tax\n"
                   "account Equity:Opening Balances\n"
                   "account Income:Charges\n"
                   "\ntag file\ntag entry\n\n1995-01-01 "),
            std::string::npos)
      << j;
}

}  // namespace
}  // namespace datatools
