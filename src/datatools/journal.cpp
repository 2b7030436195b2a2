#include "datatools/journal.h"

#include "datatools/export_rows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "datatools/cp437_text.h"
#include "datatools/date_order.h"
#include "dos/text_slot.h"

namespace datatools {

namespace {

const char* const kCash = "Assets:Cash";
const char* const kIncome = "Income:Charges";
const char* const kSalesTax = "Liabilities:Sales Tax";
const char* const kOpening = "Equity:Opening Balances";

// Stored text as one safe line of journal text, appended: UTF-8, single
// blanks (two end an account name), and none of the characters that would
// start a comment (';') or split payee from note ('|').
void append_journal_text(std::string& out, std::string_view cp437) {
  // Most texts are plain: printable ASCII, single blanks, blanks only at the end.
  std::size_t end = cp437.find_last_not_of(' ');
  // A text of blanks only has no last non-blank, so it takes the slow path and comes out empty.
  // With a first character that is no blank, the look back at i - 1 stays inside the text.
  bool plain = end != std::string_view::npos && cp437[0] != ' ';
  for (std::size_t i = 0; plain && i <= end; ++i) {
    unsigned char c = static_cast<unsigned char>(cp437[i]);
    plain = c >= 0x20 && c < 0x7F && c != ';' && c != '|' && !(c == ' ' && cp437[i - 1] == ' ');
  }
  if (plain) {
    out.append(cp437.substr(0, end + 1));
    return;
  }
  // Blanks are judged only against what this call appended, so text already in out is left alone.
  // As an example, "  A;  B " becomes "A, B".
  const std::size_t start = out.size();
  for (char ch : cp437) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == ';') c = ',';
    if (c == '|') c = '/';
    if (c == '\t' || c == ' ') {
      if (out.size() > start && out.back() != ' ') out.push_back(' ');
      continue;
    }
    if (c >= 0x20 && c < 0x7F) out.push_back(static_cast<char>(c));
    else out += cp437_to_utf8(std::string_view(&ch, 1));
  }
  while (out.size() > start && out.back() == ' ') out.pop_back();
}

std::string journal_text(std::string_view cp437) {
  std::string out;
  append_journal_text(out, cp437);
  return out;
}

// A slot filled to its last byte has no NUL, so the count stops at N too. The view borrows the
// slot and must not outlive it.
template <std::size_t N>
std::string_view slot_view(const char (&slot)[N]) {
  std::size_t n = 0;
  while (n < N && slot[n] != '\0') ++n;
  return std::string_view(slot, n);
}

// A transaction's text written at a cursor into room made for it
// beforehand: one copy into the journal per transaction, not one per piece.
class Cursor {
 public:
  // No put checks for room: the buffer must be sized beforehand for everything written through the
  // cursor.
  explicit Cursor(char* at) : at_(at) {}
  Cursor& put(std::string_view s) {
    std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
    return *this;
  }
  Cursor& put(char c) {
    *at_++ = c;
    return *this;
  }
  // Cents as "$12.34" or "$-0.05".
  Cursor& amount(std::int64_t cents) {
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart. The digits
    // then fill the buffer from its end: 1234 gives 4, 3, the point, 2, 1, and 5 still gets its
    // zeros, as 0.05.
    std::uint64_t v = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    *--p = static_cast<char>('0' + v % 10);
    *--p = static_cast<char>('0' + v / 10 % 10);
    *--p = '.';
    v /= 100;
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    put('$');
    if (cents < 0) put('-');
    return put(std::string_view(p, static_cast<std::size_t>(end - p)));
  }
  // A number and a line end.
  Cursor& line_number(std::size_t v) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    return put(std::string_view(p, static_cast<std::size_t>(end - p))).put('\n');
  }
  // Stored text as journal text (append_journal_text), at most 3 bytes a character.
  Cursor& text(std::string_view cp437) {
    // The same test for plain text as in append_journal_text, so that plain text skips the
    // temporary string; the two must change together, or one name could come out in two ways.
    std::size_t end = cp437.find_last_not_of(' ');
    bool plain = end != std::string_view::npos && cp437[0] != ' ';
    for (std::size_t i = 0; plain && i <= end; ++i) {
      unsigned char c = static_cast<unsigned char>(cp437[i]);
      plain = c >= 0x20 && c < 0x7F && c != ';' && c != '|' && !(c == ' ' && cp437[i - 1] == ' ');
    }
    if (plain) return put(cp437.substr(0, end + 1));
    std::string converted;
    append_journal_text(converted, cp437);
    return put(converted);
  }
  char* at() const { return at_; }
  void back_to(char* at) { at_ = at; }

 private:
  char* at_;
};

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

// Only the first three characters count, and case matters: "Tax credit" matches, "TAX" and "Sales
// Tax" do not.
bool is_tax_line(const billing::LedgerEntry& e) { return slot_view(e.description).substr(0, 3) == "Tax"; }


// "DATE (NUMBER) PAYEE | NOTE", hledger's payee and note; ledger takes it all as the payee.
void put_title(Cursor& c, std::string_view date, std::string_view number, std::string_view payee,
               std::string_view note_cp437, std::string_view note_text = {}) {
  c.put(date).put(' ').put(number);
  if (!payee.empty()) c.put(' ').put(payee);
  // Kept so that a note that comes out empty, such as one of blanks only, takes its separator away
  // with it.
  char* before = c.at();
  c.put(payee.empty() ? " " : " | ");
  char* mark = c.at();
  if (!note_text.empty()) c.put(note_text);
  else c.text(note_cp437);
  if (c.at() == mark) c.back_to(before);
  c.put('\n');
}

void put_posting(Cursor& c, std::string_view account, std::int64_t cents) {
  // A zero amount is left out, so add can offer both sides of charge and payment and only those
  // that move money appear. Two blanks must part account and amount, since a single one belongs to
  // the account name.
  if (cents == 0) return;
  c.put("    ").put(account).put("  ").amount(cents).put('\n');
}

// A stored MM/DD/YY (blanks after it) as ISO 8601 into `iso`, without
// making a string of it: the common case of every entry.
bool plain_iso_date(std::string_view t, int near_year, char (&iso)[11]) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  auto digit = [&](std::size_t i) { return t[i] >= '0' && t[i] <= '9'; };
  if (t.size() != 8 || t[2] != '/' || t[5] != '/' || !digit(0) || !digit(1) || !digit(3) || !digit(4) || !digit(6) ||
      !digit(7))
    return false;
  billing::Day day;
  if (!billing::read_day(t, near_year, day) || day.year < 0 || day.year > 9999) return false;
  const int y = day.year;
  iso[0] = static_cast<char>('0' + y / 1000);
  iso[1] = static_cast<char>('0' + y / 100 % 10);
  iso[2] = static_cast<char>('0' + y / 10 % 10);
  iso[3] = static_cast<char>('0' + y % 10);
  iso[4] = '-';
  iso[5] = t[0];
  iso[6] = t[1];
  iso[7] = '-';
  iso[8] = t[3];
  iso[9] = t[4];
  iso[10] = '\0';
  return true;
}

}  // namespace

std::string journal_amount(std::int64_t cents) {
  char room[32];
  Cursor c(room);
  c.amount(cents);
  return std::string(room, c.at());
}

std::string iso_date(const std::string& text, int near_year) {
  billing::Day day;
  if (!billing::read_day(text, near_year, day, true)) return "";
  char buf[40];  // room for any three ints: the compiler cannot see the ranges read_day keeps
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", day.year, day.month, day.day);
  return buf;
}

std::string journal_head_start(const JournalHeader& header) {
  std::string out = "; The books of " + journal_text(header.business_name) + ", exported by tallowby on " +
                    header.exported_on + ".\n";
  out += "; One transaction per ledger entry, in date order; the tag names the ledger file and the entry (from 1).\n\n";
  // ledger 3.3 takes the display format only as a sub-directive.
  out += "commodity $\n    format $1,000.00\n\n";
  return out + account_declaration(kCash);
}

std::string account_declaration(const std::string& account) { return "account " + account + "\n"; }

std::string journal_head_end() {
  std::string out;
  for (const char* a : {kSalesTax, kOpening, kIncome}) out += account_declaration(a);
  return out + "\ntag file\ntag entry\n\n";
}

std::string journal_head(const JournalHeader& header, const std::vector<std::string>& receivables) {
  std::string out = journal_head_start(header);
  for (const std::string& a : receivables) out += account_declaration(a);
  return out + journal_head_end();
}

std::string JournalWriter::take() {
  std::string taken;
  taken.swap(out_);
  return taken;
}

std::vector<std::string> JournalWriter::take_accounts() {
  std::vector<std::string> taken;
  taken.swap(accounts_);
  return taken;
}

void JournalWriter::add(const JournalLedger& l) {
  if (l.customer != customer_ || l.customer_name != customer_name_) {
    customer_ = l.customer;
    customer_name_ = l.customer_name;
    account_ = receivable(l);
    account_taken_ = taken_.count(account_) > 0;
    payee_ = journal_text(l.customer_name);
    char number[16];
    std::snprintf(number, sizeof number, "(%06ld)", static_cast<long>(l.customer));
    number_ = number;
  }
  char jan1[16];
  std::snprintf(jan1, sizeof jan1, "%04d-01-01", l.year);
  std::string last_date = jan1;
  const std::string tag = "    ; file: " + l.file_name + ", entry: ";
  // Room for the longest transaction: the opening one and an entry's, each
  // a title, a tag, a comment and four postings of texts of at most 3
  // bytes a character.
  const std::size_t room = 2 * (3 * (payee_.size() + tag.size() + 4 * account_.size()) + 1024);
  if (tx_.size() < room) tx_.resize(room);
  const std::vector<int> years = l.only_year ? entry_years(l.entries, l.year) : std::vector<int>();
  for (std::size_t i = 0; i < l.entries.size(); ++i) {
    const billing::LedgerEntry& e = l.entries[i];
    const std::string_view typed = slot_view(e.date);
    char iso[11];
    bool typed_bad = false;
    // Two-digit years as the files' years, never near the clock's.
    if (plain_iso_date(typed, billing::kFileYearsMiddle, iso)) {
      last_date.assign(iso, 10);
    } else if (std::string date = iso_date(std::string(typed), billing::kFileYearsMiddle); !date.empty()) {
      last_date = date;
    } else {
      typed_bad = true;  // the last good date stands
    }
    if (l.only_year && years[i] != l.only_year) continue;
    Cursor c(tx_.data());
    if (opened_.insert(l.customer).second) {
      std::int64_t before = static_cast<std::int64_t>(e.balance_due) - e.billed + e.paid;
      if (before != 0) {
        put_title(c, last_date, number_, payee_, {}, "Balance before the first exported entry");
        c.put(tag).line_number(i + 1);
        put_posting(c, account_, before);
        put_posting(c, kOpening, -before);
        c.put('\n');
      }
    }
    if (e.billed != 0 || e.paid != 0) {
      put_title(c, last_date, number_, payee_, slot_view(e.description));
      c.put(tag).line_number(i + 1);
      // No colon: hledger would take "typed:" for a tag.
      if (typed_bad) c.put("    ; date as typed \"").text(typed).put("\"\n");
      bool tax = is_tax_line(e);
      put_posting(c, account_, e.billed);
      put_posting(c, tax ? kSalesTax : kIncome, -static_cast<std::int64_t>(e.billed));
      put_posting(c, tax ? kSalesTax : kCash, e.paid);
      put_posting(c, account_, -static_cast<std::int64_t>(e.paid));
      c.put('\n');
    }
    if (c.at() != tx_.data() && !account_taken_) {
      accounts_.push_back(account_);
      taken_.insert(account_);
      account_taken_ = true;
    }
    out_.append(tx_.data(), static_cast<std::size_t>(c.at() - tx_.data()));
  }
}

std::string write_journal(const JournalHeader& header, const std::vector<JournalLedger>& ledgers) {
  JournalWriter w;
  for (const JournalLedger& l : ledgers) w.add(l);
  DateOrder order(nullptr, "");
  order.add(w.take());
  std::string out = journal_head(header, w.take_accounts());
  order.write([&](std::string_view piece) {
    out.append(piece);
    return true;
  });
  return out;
}

}  // namespace datatools
