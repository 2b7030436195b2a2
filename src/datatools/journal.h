// The business's books as a plain-text accounting journal that ledger and
// hledger read: every ledger entry a balanced transaction in dollars, with
// amounts taken from the stored cents exactly.
//
// Accounts:
//   Assets:Receivable:<number> <name>  what one customer owes (one per customer)
//   Income:Charges                     charges billed (service charges, extras)
//   Assets:Cash                        payments received
//   Liabilities:Sales Tax              sales tax charged, owed to the state
//   Equity:Opening Balances            what a customer owed before the first exported entry
//
// An entry whose description begins with "Tax" is a tax line (the income
// report's rule): its charge goes to Liabilities:Sales Tax, and a payment
// on it is a tax credit (back from the liability, not cash). Every other
// entry: its charge to Income:Charges, its payment to Assets:Cash, each
// against the customer's receivable. An entry without amounts (a comment,
// a carried-forward balance) moves no money and makes no transaction; the
// balance a customer owed before the first entry exported (as the stored
// balances give it; with one year exported, before its first entry of the
// year) is one opening transaction.
//
// Each transaction: "DATE (NUMBER) NAME | DESCRIPTION", a tag naming its
// ledger file and entry ("; file: 95000123.HIS, entry: 4"), then its
// postings. A date that is not a date (the editor takes any text) becomes
// the last good date before it in the file, or January 1 of the file's
// year, and the typed text is kept in a comment.
//
// The journal passes both tools' strict checks (hledger check --strict
// ordereddates, ledger --pedantic): the commodity, every account and the
// tags are declared at its head, and the transactions stand in date order
// (date_order.h), a customer's entries of one day in their order.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "stores/ledger_date.h"
#include "stores/records.h"

namespace datatools {

// One ledger file of one customer, as read.
struct JournalLedger {
  std::int32_t customer = 0;
  std::string customer_name;  // code page 437, as stored
  std::string file_name;      // as the data folder spells it: 95000123.HIS, 000123.CUR
  int year = 0;               // the four-digit year the file's entries fall in
  std::vector<billing::LedgerEntry> entries;
  // Only the entries of this year by their dates (export_rows.h,
  // entry_years) make transactions; 0: every entry.
  int only_year = 0;
};

struct JournalHeader {
  std::string business_name;  // code page 437, as stored
  std::string exported_on;    // ISO date
};

// The transactions of ledger files, a file at a time, so that the books
// of a large office are never formatted whole: the files in the order
// given (one customer's files together, oldest first, so that the first
// one opens the customer). They come out in that order, for DateOrder.
class JournalWriter {
 public:
  void add(const JournalLedger& ledger);
  // What has been written since the last take.
  std::string take();
  // The customers' receivable accounts posted to, in the order first
  // posted, since the last take_accounts.
  std::vector<std::string> take_accounts();

 private:
  std::string out_;
  std::set<std::int32_t> opened_;  // the customers whose opening balance is written
  // What the last customer's transactions are headed with, kept for its next file.
  std::int32_t customer_ = -1;
  std::string customer_name_, account_, payee_, number_;
  bool account_taken_ = false;  // account_ is among taken_ already
  std::vector<std::string> accounts_;
  std::set<std::string> taken_;  // every account put in accounts_, for a customer met again
  std::vector<char> tx_;  // one transaction's text, made before it joins out_
};

// The head of the journal: what it is, and the declarations of the
// commodity, the accounts (the receivables given, in their order, among
// the others) and the tags.
std::string journal_head(const JournalHeader& header, const std::vector<std::string>& receivables);
// The same in three parts, for receivables written in between that are
// never held together: the head up to them, a receivable's declaration,
// and the rest.
std::string journal_head_start(const JournalHeader& header);
std::string account_declaration(const std::string& account);
std::string journal_head_end();

// The whole journal of the ledgers, in memory: the head, then the
// transactions in date order.
std::string write_journal(const JournalHeader& header, const std::vector<JournalLedger>& ledgers);

// Cents as "$12.34" or "$-0.05".
std::string journal_amount(std::int64_t cents);

// A stored MM/DD/YY date as ISO 8601, its two-digit year taken as the one
// nearest to `near_year`; empty when it is not a date (stores/ledger_date.h).
std::string iso_date(const std::string& mm_dd_yy, int near_year);
// The four-digit year nearest to `near_year` that ends in the two digits.
using billing::nearest_year;

}  // namespace datatools
