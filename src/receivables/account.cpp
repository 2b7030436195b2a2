#include "receivables/account.h"

#include <cstdio>
#include <cstring>

#include "dos/text_slot.h"
#include "stores/ledger_store.h"

namespace receivables {

Day Books::open_month() const {
  int y, m, d;
  civil(today, y, m, d);
  return history_year > y ? day_of(history_year, 1, 1) : day_of(y, m, 1);
}

std::int64_t Account::balance_at(Day day) const {
  std::int64_t sum = 0;
  for (const Line& l : lines)
    if (l.date <= day) sum += l.billed - l.paid;
  return sum;
}

namespace {

// A text slot of the ledger into a line's, up to its NUL, without the
// blanks after it.
// Its length.
template <std::size_t N, std::size_t M>
std::size_t put_trimmed(char (&out)[N], const char (&slot)[M]) {
  static_assert(N >= M);
  std::size_t n = strnlen(slot, M);
  while (n > 0 && slot[n - 1] == ' ') --n;
  std::memcpy(out, slot, n);
  out[n] = '\0';
  return n;
}

class Reader {
 public:
  Reader(Account& out) : out_(out) {}

  // The difference between what a ledger carries in and the running balance.
  void carry(std::int64_t carried_in, Day day_before, int year, bool current) {
    const std::int64_t diff = carried_in - running_;
    if (diff == 0) return;
    Line l;
    l.date = day_before;
    std::snprintf(l.date_text, sizeof l.date_text, "%s", ledger_date(day_before).c_str());
    std::snprintf(l.description, sizeof l.description, "%s", "Balance carried in");
    (diff > 0 ? l.billed : l.paid) = diff > 0 ? diff : -diff;
    l.carried = true;
    l.year = year;
    l.current_month = current;
    running_ = carried_in;
    l.balance = running_;
    out_.lines.push_back(l);
  }

  // One entry; `stored`: a history's, whose stored balances stand (what
  // they add to beyond billed - paid is a carried line beside it); else the
  // current month's, whose balances the editor reckons afresh.
  void entry(const billing::LedgerEntry& e, int year, bool current, Day& last_date) {
    Line& l = out_.lines.emplace_back();
    const std::size_t date_length = put_trimmed(l.date_text, e.date);
    if (!read_date(std::string_view(l.date_text, date_length), year, l.date, false)) l.date = last_date;
    last_date = l.date;
    put_trimmed(l.description, e.description);
    l.billed = e.billed;
    l.paid = e.paid;
    l.year = year;
    l.current_month = current;
    l.taxed = e.tax_flag[0] == 'Y' || e.tax_flag[0] == 'y';
    l.tax_line = std::strncmp(l.description, "Tax", 3) == 0;
    running_ += l.billed - l.paid;
    l.balance = running_;
    if (!current && e.balance_due != running_) carry(e.balance_due, last_date, year, current);
  }

  std::int64_t running() const { return running_; }

 private:
  Account& out_;
  std::int64_t running_ = 0;
};

// The entries a reading thread keeps room for between customers.
constexpr std::size_t kKeptEntries = 4096;

}  // namespace

dos::Status read_account(const Books& books, std::int32_t customer, int first_year, Account& out, int every_from) {
  out.customer = customer;
  out.lines.clear();
  Reader reader(out);
  if (every_from == 0 || every_from < first_year) every_from = first_year;
  // The entries as read, kept by each thread from one customer to the next
  // so that an account takes no allocation but its lines.
  thread_local std::vector<std::vector<billing::LedgerEntry>> read;
  thread_local std::vector<int> read_years;
  read_years.clear();
  // The room of a ledger far larger than most is given back once read: a
  // walk read on the program's own thread would keep it as long as the
  // program runs.
  struct GivenBack {
    ~GivenBack() {
      for (std::vector<billing::LedgerEntry>& v : read)
        if (v.capacity() > kKeptEntries) std::vector<billing::LedgerEntry>().swap(v);
    }
  } given_back;
  // The histories newest first, back to the first year wanted; a year
  // before `every_from` only while the year after it opens with a balance
  // that its entries explain (nothing carried in: nothing older counts).
  bool carried_in = true;
  std::size_t lines = 0;
  for (int year = books.history_year; year >= first_year; --year) {
    if (year < every_from && !carried_in) break;
    if (read.size() <= read_years.size()) read.emplace_back();
    std::vector<billing::LedgerEntry>& entries = read[read_years.size()];
    billing::Ledger ledger = books.office.history_ledger(two_digits(year), customer);
    // A year looked back into is mostly not there: the office's listing says so.
    if (year < every_from && books.office.surely_lacks(ledger)) break;
    dos::Status s = ledger.entries(entries);
    if (!s.ok() && !s.is_not_found()) return s;
    if (entries.empty()) {
      if (year < every_from) break;
      continue;
    }
    const billing::LedgerEntry& first = entries.front();
    carried_in = std::int64_t{first.balance_due} - first.billed + first.paid != 0;
    read_years.push_back(year);
    lines += entries.size() + 1;
  }
  if (read.size() <= read_years.size()) read.emplace_back();
  std::vector<billing::LedgerEntry>& month = read[read_years.size()];
  billing::Ledger current = books.office.current_ledger(customer);
  dos::Status s = current.entries(month);
  if (!s.ok() && !s.is_not_found()) return s;
  out.lines.reserve(lines + month.size() + 1);

  std::int64_t history_closing = 0;  // the history year's last balance: what the current month opens with
  for (std::size_t i = read_years.size(); i-- > 0;) {
    const int year = read_years[i];
    const std::vector<billing::LedgerEntry>& entries = read[i];
    const billing::LedgerEntry& first = entries.front();
    Day last_date = day_of(year, 1, 1);
    reader.carry(std::int64_t{first.balance_due} - first.billed + first.paid, day_of(year, 1, 1) - 1, year, false);
    for (const billing::LedgerEntry& e : entries) reader.entry(e, year, false, last_date);
    if (year == books.history_year) history_closing = entries.back().balance_due;
  }
  const Day open = books.open_month();
  int y, m, d;
  civil(open, y, m, d);
  reader.carry(history_closing, open - 1, y, true);
  if (s.is_not_found()) return dos::Status();
  Day last_date = open;
  for (const billing::LedgerEntry& e : month) reader.entry(e, y, true, last_date);
  return dos::Status();
}

}  // namespace receivables
