// A customer's account as the receivables read it: the entries of the
// histories of a run of years and of the current month, in ledger order,
// each with its date as a day and the running balance as the ledger
// editor reckons it, so that the last balance is the one the editor shows.
//
// The balance carried in: the current month opens with the last balance
// of the history of the history year (Current month files), a history
// year with the balance its first entry follows from (the year-end's
// "Balance carried forward"). Where what is carried in is not what the
// entries before it came to (the first ledger read, a year whose history
// is gone, a balance typed over), the difference is a line of its own,
// `carried`, dated the last day before the ledger's time: a charge (or
// credit) older than anything the ledger holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "dos/status.h"
#include "receivables/dates.h"
#include "stores/office.h"

namespace receivables {

// Where the receivables read an office: its files by the stores' names,
// and the dates the billing program works with.
struct Books {
  const billing::Office& office;
  // Four digits: the year whose history opens the current month (the next
  // year once December's month-end has run).
  int history_year = 0;
  Day today = 0;
  // Threads that read the accounts of a walk beside the one that takes
  // them: 0 as many as the machine spares, 1 none (that one reads them).
  unsigned reading_threads = 0;
  // The month the current-month ledgers hold: today's, or January of the
  // history year when that is ahead of today's.
  Day open_month() const;
};

struct Line {
  Day date = 0;
  // As the ledger holds them, without the blanks after them; slots of
  // their own, so that reading a ledger takes no allocation per line.
  char date_text[9] = {};
  char description[36] = {};
  std::int64_t billed = 0;
  std::int64_t paid = 0;
  std::int64_t balance = 0;  // after this line
  int year = 0;              // the ledger's: a history's year, the open month's for the current month
  bool current_month = false;
  bool carried = false;  // a balance brought in without its entries (billed: the amount, or paid for a credit)
  bool taxed = false;    // its charge carries sales tax (tax flag Y)
  bool tax_line = false; // the tax of the line above ("Tax..."), as the income report tells them
};

struct Account {
  std::int32_t customer = 0;
  std::vector<Line> lines;

  std::int64_t balance() const { return lines.empty() ? 0 : lines.back().balance; }
  // The balance after every line dated on or before `day`.
  std::int64_t balance_at(Day day) const;
};

// The ledgers of `customer`: the histories of `every_from` to the history
// year, then the current month; the years from `first_year` to before
// `every_from` too, but only back while a year opens with a balance carried
// in (what came before a year that opens at 0 adds up to nothing, and
// changes neither a balance nor an aging). An error when a ledger that is
// there could not be read; missing ones hold nothing.
dos::Status read_account(const Books& books, std::int32_t customer, int first_year, Account& out,
                         int every_from = 0);

}  // namespace receivables
