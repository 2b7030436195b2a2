/*
 * Makes statements of account and hands them on one at a time in customer order.
 * StatementWalk::next reads customer records in runs on the caller's thread; the account reading
 * and the making of statements are done per run, on worker threads when there is more than one,
 * otherwise in place. Each run carries its statements, its unmarked records and the error that
 * stopped it, so next can give out results, notes and failures in the order of the file. A
 * finished Statement holds plain lines, which pages() breaks into printed pages.
 */
#include "receivables/statements.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "dos/collate.h"
#include "dos/cp437.h"
#include "dos/ordered_work.h"
#include "dos/text_slot.h"
#include "receivables/printed_pages.h"

namespace receivables {

namespace {

// Must agree with the %12s columns of the heading in make_statement, or the amounts no longer
// stand under their titles.
constexpr int kAmount = 12;

// Charge and credit are left blank when zero, but the balance is printed even at 0.00.
std::string entry_line(const std::string& date, const std::string& description, std::int64_t charge,
                       std::int64_t credit, std::int64_t balance) {
  return fitted(date, 9) + fitted(description, 35) + dollars_column(charge, kAmount) + dollars_column(credit, kAmount) +
         dollars_column(balance, kAmount, false);
}

// A line that begins with its words and ends with its amount, at the balance column's end.
std::string amount_line(const std::string& words, std::int64_t amount) {
  std::string line = words;
  std::string a = dollars(amount);
  const std::size_t end = 9 + 35 + 3 * kAmount;
  // The line ends at column 80 (9 + 35 + 3 * 12). "AMOUNT DUE" with 1234.56 is padded to 73
  // characters before the 7 of the amount; words too long for that get a single blank and run
  // over.
  if (line.size() + 1 + a.size() < end) line.resize(end - a.size(), ' ');
  else line += ' ';
  return line + a;
}

bool has_street2(const billing::CustomerRecord& r) {
  std::string s = dos::slot_text(r.street2);
  // A second street line that begins with six blanks counts as empty.
  return !s.empty() && s.compare(0, 6, "      ") != 0;
}

// Only chosen customers can be sorted out by number; the other selections need the account and are
// applied in make_statements.
bool wanted(const StatementRequest& q, std::int32_t n) {
  return q.who != StatementRequest::Who::kChosen ||
         std::find(q.customers.begin(), q.customers.end(), n) != q.customers.end();
}

}  // namespace

Statement make_statement(const billing::CustomerRecord& r, std::int32_t customer, const Account& account,
                         const StatementRequest& q, int due_day, Day today) {
  Statement s;
  s.customer = customer;
  s.name = dos::slot_text(r.name);
  s.sort_name = dos::slot_text(r.sort_name);
  // The day before the period, so that entries dated on its first day count as movement and not as
  // opening balance.
  s.opening = account.balance_at(q.from - 1);
  s.closing = account.balance_at(q.to);
  age(account, q.to, due_day, false, s.aging);

  // The address block as the bill places it: "TO:" on line 10 of the page.
  s.address.push_back("         TO: " + billing::printable(s.name) + std::string(22, ' ') + "DATE: " + ledger_date(today));
  s.address.push_back("             " + billing::printable(r.street1));
  if (has_street2(r)) s.address.push_back("             " + billing::printable(r.street2));
  s.address.push_back("            " + billing::printable(r.city) + " " + billing::printable(r.state) + "  " +
                      billing::printable(r.zip));
  std::string country = dos::slot_text(r.country);
  if (!country.empty()) s.address.push_back("            " + billing::printable(country));
  while (s.address.size() < 9) s.address.push_back("");
  // The block above is filled up to nine lines, so this rule is always the tenth, with or without
  // a second street or a country.
  s.address.push_back("<=============================================================================>");
  char line[160];
  std::snprintf(line, sizeof line, "   CUSTOMER NUMBER: %4ld", static_cast<long>(customer));
  s.address.push_back(line);
  s.address.push_back("STATEMENT OF ACCOUNT  " + ledger_date(q.from) + " to " + ledger_date(q.to));
  s.address.push_back("");
  // Has to stay the last line of address: pages() takes address.back() as the column heading of
  // the later pages. The widths are those of entry_line.
  std::snprintf(line, sizeof line, "%-9s%-35s%12s%12s%12s", "DATE", "DESCRIPTION", "CHARGES", "CREDITS", "BALANCE");
  s.address.push_back(line);

  std::vector<std::string>& b = s.body;
  b.push_back(amount_line("Opening balance on " + ledger_date(q.from - 1), s.opening));
  std::int64_t running = s.opening;
  for (const Line& l : account.lines) {
    // The account may reach back before the period for the aging; those lines are already in the
    // opening balance.
    if (l.date < q.from || l.date > q.to) continue;
    running += l.billed - l.paid;
    s.charges += l.billed;
    s.credits += l.paid;
    b.push_back(entry_line(l.carried ? ledger_date(l.date) : l.date_text, l.description, l.billed, l.paid, running));
  }
  b.push_back(amount_line("Closing balance on " + ledger_date(q.to), s.closing));
  b.push_back("");
  std::string aging_text = "Current " + dollars(s.aging.buckets[kCurrent]) + "   1-30 " +
                           dollars(s.aging.buckets[kDays1To30]) + "   31-60 " + dollars(s.aging.buckets[kDays31To60]) +
                           "   61-90 " + dollars(s.aging.buckets[kDays61To90]) + "   Over 90 " +
                           dollars(s.aging.buckets[kDaysOver90]);
  b.push_back(aging_text);
  b.push_back("");
  if (s.closing > 0)
    b.push_back(amount_line("AMOUNT DUE", s.closing));
  else if (s.closing < 0)
    b.push_back(amount_line("You have a credit of", -s.closing));
  else
    b.push_back("Your account is paid in full. Thank you.");
  // The text follows the oldest charge owed at the end of the period, not today.
  if (q.reminders) {
    b.push_back("");
    for (const std::string& t : q.reminders->for_days(s.aging.oldest_days)) b.push_back(t);
  }
  return s;
}

// Needs a statement filled by make_statement, since address.back() is undefined on an empty
// address. The first page carries the whole address block, later ones only the customer and the
// column heading.
std::string Statement::pages(const billing::HeadingLines& heading) const {
  PrintedPages pages(heading);
  PrintedPages::Top first{address};
  char line[96];
  std::snprintf(line, sizeof line, "   CUSTOMER NUMBER: %4ld   %s", static_cast<long>(customer),
                billing::printable(name).c_str());
  PrintedPages::Top next{{line, address.back()}};
  pages.start(first, next);
  for (const std::string& l : body) pages.line(l);
  pages.end_page();
  return pages.take();
}

// The unit of work passed between reader and worker. Customers before index read are finished;
// when failed is set, they are still handed on before the error is reported.
struct StatementWalk::Run {
  struct Customer {
    std::int32_t number = 0;
    bool marked = false;  // the record has its mark (else it is left out)
    billing::CustomerRecord record;
    std::optional<Statement> made;  // none when the request leaves it out
  };
  std::vector<Customer> customers;
  dos::Status failed;    // the read that stopped the run: a record's, or an account's
  std::size_t read = 0;  // the customers before it
};

struct StatementWalk::Ahead {
  explicit Ahead(const StatementWalk& walk, unsigned threads) {
    // The worker keeps a reference to the walk, and make_statements is const, so runs made side by
    // side share only members that it does not change.
    if (threads > 1) work.emplace(threads, [&walk](Run& run) {
      walk.make_statements(run);
      return std::move(run);
    });
    // Bounds the runs waiting at one time: 4 threads allow 8.
    ahead = 2 * std::size_t{threads};
  }
  std::optional<dos::OrderedWork<Run, Run>> work;  // none: made on the reader's thread
  std::size_t ahead = 0;
  bool walked = false;  // every record is in a run
  Run current;
  std::size_t at = 0;  // the customer of `current` to hand on next
};

StatementWalk::StatementWalk(const Books& books, const StatementRequest& request, int due_day,
                             const ProgressFn& progress)
    : books_(books),
      request_(request),
      due_day_(due_day),
      progress_(progress),
      file_(books.office.customer_file()) {
  int m, d;
  civil(request.from, from_year_, m, d);
  // The earlier of the two years, so the aging has last year's charges even when the period begins
  // later. With a history year of 2024, a period from March 2024 is read from 2023, one from 2022
  // from 2022.
  first_year_ = std::min(from_year_, books.history_year - 1);
}

// Defaulted here, where Ahead is a complete type, as unique_ptr needs. ahead_ is the last member
// and so goes first, while what the workers refer to still stands.
StatementWalk::~StatementWalk() = default;

// Called only from next(), on the caller's thread, because it moves next_ and uses the one open
// file. A run may come out short or empty at the end of the file.
void StatementWalk::read_records(Run& run) {
  billing::CustomerRecord r;
  for (; run.customers.size() < kCustomersPerJob; ++next_) {
    if (next_ > file_.highest()) {
      ahead_->walked = true;
      return;
    }
    const std::int32_t n = next_;
    // Customer numbers start at 0, so one is added to both: with 99 as the highest, the last call
    // says 100 of 100.
    if (progress_) progress_(n + 1, std::int64_t{file_.highest()} + 1);
    if (!wanted(request_, n)) continue;
    dos::Status s = file_.read(n, r);
    if (!s.ok() && !s.is_corruption()) {
      run.failed = std::move(s);
      ahead_->walked = true;
      return;
    }
    Run::Customer& c = run.customers.emplace_back();
    c.number = n;
    // A corrupt record stays in the run unmarked, so that its note comes out in its place; other
    // read errors end the walk.
    c.marked = s.ok();
    if (c.marked) c.record = r;
  }
}

void StatementWalk::make_statements(Run& run) const {
  const StatementRequest& q = request_;
  Account account;
  for (; run.read < run.customers.size(); ++run.read) {
    Run::Customer& c = run.customers[run.read];
    if (!c.marked) continue;
    dos::Status s = read_account(books_, c.number, first_year_, account, from_year_);
    if (!s.ok()) {
      // Replaces an error read_records may have left, which belongs to a later customer. As read
      // is not advanced, next() stops just before this one.
      run.failed = std::move(s);
      return;
    }
    Statement st = make_statement(c.record, c.number, account, q, due_day_, books_.today);
    if (q.reminders && st.aging.past_due_over(q.over_days) <= 0) continue;
    if (q.who == StatementRequest::Who::kOwing && st.closing <= 0) continue;
    // Left out only when all four are zero: a charge of 50.00 paid in the period closes at zero
    // but still gets a statement.
    if (q.who == StatementRequest::Who::kActive && st.closing == 0 && st.opening == 0 && st.charges == 0 &&
        st.credits == 0)
      continue;
    c.made = std::move(st);
  }
}

dos::Status StatementWalk::next(Statement& out, bool& done) {
  done = false;
  if (!opened_) {
    dos::Status s = file_.open_for_reading();
    if (s.is_not_found()) {
      done = true;
      return dos::Status();
    }
    if (!s.ok()) return s;
    opened_ = true;
    ahead_ = std::make_unique<Ahead>(*this, books_.reading_threads == 0 ? dos::spare_threads(8) : books_.reading_threads);
  }
  Ahead& a = *ahead_;
  for (;;) {
    for (; a.at < a.current.read; ++a.at) {
      Run::Customer& c = a.current.customers[a.at];
      if (!c.marked) notes_.push_back(left_out_note(c.number));
      if (!c.made) continue;
      out = std::move(*c.made);
      ++a.at;
      return dos::Status();
    }
    // Reached once the statements before the error are given out. The run is kept, so a further
    // call returns the same error.
    if (!a.current.failed.ok()) return a.current.failed;
    if (!a.work) {
      if (a.walked) break;
      a.current = Run{};
      a.at = 0;
      read_records(a.current);
      make_statements(a.current);
      continue;
    }
    // Fills the queue before waiting on its oldest run, so the workers stay busy while the caller
    // uses a statement.
    while (!a.walked && a.work->pending() < a.ahead) {
      Run run;
      read_records(run);
      a.work->give(std::move(run));
    }
    if (a.work->pending() == 0) break;
    a.current = a.work->take();
    a.at = 0;
  }
  done = true;
  return dos::Status();
}

// The number comes first and keeps names apart when sort names are equal. "O'BRIEN & CO" for
// customer 12 gives 12-O-BRIEN-CO.pdf.
std::string statement_file_name(std::int32_t customer, const std::string& sort_name) {
  std::string name = std::to_string(customer);
  std::string words;
  bool gap = true;
  for (char c : sort_name) {
    unsigned char u = static_cast<unsigned char>(c);
    char letter = 0;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      letter = c;
    else if (u >= 128 && dos::collating_value(c) >= 'A' && dos::collating_value(c) <= 'Z') {
      // An accented letter as its plain one, small when it is small (é as e).
      const char32_t shown = dos::cp437_to_unicode(u);
      // In Unicode the accented capitals lie below 0xDF and the small letters from there to 0xFF:
      // É is 0xC9, é is 0xE9.
      const bool small = shown >= 0xDF && shown <= 0xFF;
      letter = static_cast<char>(dos::collating_value(c) + (small ? 'a' - 'A' : 0));
    }
    if (letter) {
      if (gap && !words.empty()) words += '-';
      words += letter;
      gap = false;
    } else {
      gap = true;
    }
    if (words.size() >= 40) break;
  }
  if (!words.empty()) name += "-" + words;
  return name + ".pdf";
}

}  // namespace receivables
