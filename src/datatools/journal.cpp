#include "datatools/journal.h"

#include <cstdio>
#include <cstdlib>

#include "datatools/cp437_text.h"
#include "dos/text_slot.h"

namespace datatools {

namespace {

const char* const kCash = "Assets:Cash";
const char* const kIncome = "Income:Charges";
const char* const kSalesTax = "Liabilities:Sales Tax";
const char* const kOpening = "Equity:Opening Balances";

// Stored text as one safe line of journal text: UTF-8, single blanks (two
// end an account name), and none of the characters that would start a
// comment (';') or split payee from note ('|').
std::string journal_text(const std::string& cp437) {
  std::string utf8 = cp437_to_utf8(cp437);
  std::string out;
  for (char c : utf8) {
    if (c == ';') c = ',';
    if (c == '|') c = '/';
    if (c == '\t' || c == ' ') {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
      continue;
    }
    out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string receivable(const JournalLedger& l) {
  char number[16];
  std::snprintf(number, sizeof number, "%06ld", static_cast<long>(l.customer));
  std::string name = journal_text(l.customer_name);
  // A colon would make a sub-account of the name.
  for (char& c : name)
    if (c == ':') c = '-';
  std::string account = std::string("Assets:Receivable:") + number;
  if (!name.empty()) account += " " + name;
  return account;
}

bool is_tax_line(const billing::LedgerEntry& e) { return dos::slot_text(e.description).rfind("Tax", 0) == 0; }

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "DATE (NUMBER) PAYEE | NOTE", hledger's payee and note; ledger takes it all as the payee.
std::string title_line(const std::string& date, const std::string& number, const std::string& payee,
                       const std::string& note) {
  std::string line = date + " " + number;
  if (!payee.empty()) line += " " + payee;
  if (!note.empty()) line += (payee.empty() ? " " : " | ") + note;
  return line + "\n";
}

struct Writer {
  std::string out;

  void posting(const std::string& account, std::int64_t cents) {
    if (cents == 0) return;
    out += "    " + account + "  " + journal_amount(cents) + "\n";
  }
};

}  // namespace

std::string journal_amount(std::int64_t cents) {
  std::uint64_t v = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  char buf[48];
  std::snprintf(buf, sizeof buf, "$%s%llu.%02llu", cents < 0 ? "-" : "", static_cast<unsigned long long>(v / 100),
                static_cast<unsigned long long>(v % 100));
  return buf;
}

int nearest_year(int two_digits, int near_year) {
  int y = near_year - near_year % 100 + two_digits;
  if (y - near_year >= 50) y -= 100;
  else if (near_year - y > 50) y += 100;
  return y;
}

std::string iso_date(const std::string& text, int near_year) {
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  std::size_t a = t.find('/');
  std::size_t b = a == std::string::npos ? a : t.find('/', a + 1);
  if (b == std::string::npos || t.find('/', b + 1) != std::string::npos) return "";
  std::string ms = t.substr(0, a), ds = t.substr(a + 1, b - a - 1), ys = t.substr(b + 1);
  if (!all_digits(ms) || !all_digits(ds) || !all_digits(ys) || ms.size() > 2 || ds.size() > 2 ||
      (ys.size() != 2 && ys.size() != 4))
    return "";
  int m = std::atoi(ms.c_str()), d = std::atoi(ds.c_str()), y = std::atoi(ys.c_str());
  if (ys.size() == 2) y = nearest_year(y, near_year);
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && leap(y) ? 1 : 0)) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

JournalWriter::JournalWriter(const JournalHeader& header) {
  out_ += "; The books of " + journal_text(header.business_name) + ", exported by tallowby on " +
          header.exported_on + ".\n";
  out_ += "; One transaction per ledger entry; the tag names the ledger file and the entry (from 1).\n\n";
}

std::string JournalWriter::take() {
  std::string taken;
  taken.swap(out_);
  return taken;
}

void JournalWriter::add(const JournalLedger& l) {
  Writer w;
  const std::string account = receivable(l);
  char jan1[16];
  std::snprintf(jan1, sizeof jan1, "%04d-01-01", l.year);
  std::string last_date = jan1;
  char number[16];
  std::snprintf(number, sizeof number, "(%06ld)", static_cast<long>(l.customer));
  const std::string payee = journal_text(l.customer_name);
  for (std::size_t i = 0; i < l.entries.size(); ++i) {
    const billing::LedgerEntry& e = l.entries[i];
    std::string typed = dos::slot_text(e.date);
    std::string date = iso_date(typed, l.year);
    bool typed_bad = date.empty();
    if (typed_bad) date = last_date;
    last_date = date;
    std::string tag = "    ; file: " + l.file_name + ", entry: " + std::to_string(i + 1) + "\n";
    if (!opened_.count(l.customer)) {
      opened_.insert(l.customer);
      std::int64_t before = static_cast<std::int64_t>(e.balance_due) - e.billed + e.paid;
      if (before != 0) {
        w.out += title_line(date, number, payee, "Balance before the first exported entry") + tag;
        w.posting(account, before);
        w.posting(kOpening, -before);
        w.out += "\n";
      }
    }
    if (e.billed == 0 && e.paid == 0) continue;
    std::string description = journal_text(dos::slot_text(e.description));
    w.out += title_line(date, number, payee, description) + tag;
    if (typed_bad) w.out += "    ; date as typed: \"" + journal_text(typed) + "\"\n";
    bool tax = is_tax_line(e);
    w.posting(account, e.billed);
    w.posting(tax ? kSalesTax : kIncome, -static_cast<std::int64_t>(e.billed));
    w.posting(tax ? kSalesTax : kCash, e.paid);
    w.posting(account, -static_cast<std::int64_t>(e.paid));
    w.out += "\n";
  }
  out_ += w.out;
}

std::string write_journal(const JournalHeader& header, const std::vector<JournalLedger>& ledgers) {
  JournalWriter w(header);
  for (const JournalLedger& l : ledgers) w.add(l);
  return w.take();
}

}  // namespace datatools
