/*
 * Generates billing offices on disk for benchmarks, either many customers with short ledgers or
 * one customer with two long ones. Both public functions first lay down the start folder, then
 * build fixed-size records in memory and write their raw bytes to DATA. One Random is passed by
 * reference through all the builders, so adding, removing or moving a draw changes what follows
 * it. LedgerWriter carries the running balance from line to line, and in the many-customer office
 * also from the history file into the current-month file. Failures come back as false with a
 * reason, and files written up to then stay.
 */
#include "office_gen.h"

#include "support/sample_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dos/status.h"
#include "dos/text_slot.h"
#include "stores/records.h"

namespace bench {

namespace {

// splitmix64: the same numbers on every machine and library.
class Random {
 public:
  // Any seed will do, zero included, because next() adds the odd step before it mixes. The
  // arithmetic is unsigned, so overflow wraps by definition.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  long below(long n) { return static_cast<long>(next() % static_cast<std::uint64_t>(n)); }
  // Takes exactly one draw whatever the answer. below(100) gives 0 to 99, so chance(20) is true
  // for 0 to 19.
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

const char* const kFirstNames[] = {
    "James", "Mary",   "Robert", "Patricia", "John",    "Jennifer", "Michael", "Linda",   "David",  "Elizabeth",
    "Karen", "Thomas", "Nancy",  "Daniel",   "Lisa",    "Matthew",  "Betty",   "Anthony", "Sandra", "Mark",
    "Donna", "Paul",   "Carol",  "Steven",   "Michelle", "Andrew",  "Emily",   "Joshua",  "Amanda", "Kevin",
    "Laura", "Brian",  "Helen",  "George",   "Ruth",    "Edward",   "Sharon",  "Ronald",  "Anna",   "Walter",
};

// Last names over the whole alphabet, so the index and the letter lists
// see every letter.
const char* const kLastNames[] = {
    "Adams",   "Allen",    "Baker",   "Brown",   "Bryant",  "Carter",  "Clark",   "Collins", "Davis",   "Diaz",
    "Edwards", "Evans",    "Fisher",  "Foster",  "Garcia",  "Gray",    "Hall",    "Harris",  "Ingram",  "Irwin",
    "Jackson", "Johnson",  "King",    "Knight",  "Lewis",   "Lopez",   "Martin",  "Miller",  "Nelson",  "Nguyen",
    "Owens",   "Ortiz",    "Parker",  "Perez",   "Quinn",   "Quigley", "Roberts", "Russell", "Smith",   "Stewart",
    "Taylor",  "Turner",   "Underwood", "Upton", "Vaughn",  "Vega",    "Walker",  "White",   "Xavier",  "Xiong",
    "Young",   "York",     "Zimmer",  "Zamora",
};

const char* const kStreets[] = {"Elm",    "Oak",      "Maple",  "Cedar", "Pine",  "Walnut", "Hickory",
                                "Willow", "Sycamore", "Birch",  "Chestnut", "Spruce"};
const char* const kCities[] = {"Springfield", "Dayton", "Xenia", "Fairborn", "Beavercreek", "Kettering",
                               "Centerville", "Troy"};

// Sized by kMaintainers because make_customer indexes it modulo that constant. Too many names fail
// to compile, but too few would leave null pointers at the end.
const char* const kMaintainerNames[kMaintainers] = {
    "Tom Alvarez", "Sue Becker",  "Al Chen",     "Bo Dunn",     "Cy Ellis",  "Di Ford",    "Ed Grant",
    "Flo Hayes",   "Gus Ives",    "Hal Jensen",  "Ida Kent",    "Jo Lang",   "Kay Moss",   "Lou Noble",
    "Max Olsen",   "Ned Price",   "Ola Reyes",   "Pat Stone",   "Roy Tate",  "Sam Vance",
};

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Zero-padded so that the text fills the 8 characters of a ledger date: month 6, day 2 gives
// 06/02/95.
std::string date_text(int month, int day) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d/%02d/%s", month, day, kYear2);
  return b;
}

// Texts as the ledger editor writes them: the date to 8 characters, the
// description to 35, padded with blanks.
std::string fitted(const std::string& text, std::size_t width) {
  // Cut first, then padded, so the result has exactly the asked width for shorter and longer texts
  // alike.
  std::string t = text.substr(0, width);
  t.resize(width, ' ');
  return t;
}

// The tax on a charge as the ledger editor computes it: the configured
// single-precision rate, the product in double, + 0.5, truncated.
std::int32_t tax_on(std::int32_t billed, float rate) {
  // The rate has to stay single precision to give the same amounts. At a rate of 0.06, a charge of
  // 1025 makes 61.4999986, plus 0.5 truncates to 61, where a double rate would reach 62.
  return static_cast<std::int32_t>(static_cast<double>(billed) * static_cast<double>(rate) + 0.5);
}

// Builds one customer's ledger lines with running balances kept as the
// ledger editor keeps them.
class LedgerWriter {
 public:
  LedgerWriter(std::int32_t opening, float rate) : balance_(opening), rate_(rate) {}

  // Appends one entry, or two when taxed. From a balance of 5000, a taxed 2000 at 6% gives a
  // charge line with balance 7000 and then a tax line of 120 with balance 7120. Callers that count
  // entries must allow for the second one.
  void add(const std::string& date, const std::string& description, std::int32_t billed, std::int32_t paid,
           bool taxed) {
    billing::LedgerEntry e = billing::make_ledger_entry();
    dos::set_slot(e.date, fitted(date, 8));
    dos::set_slot(e.description, fitted(description, 35));
    e.billed = billed;
    e.paid = paid;
    if (billed != 0 || paid != 0) balance_ += billed - paid;
    e.balance_due = balance_;
    e.tax_flag[0] = taxed ? 'Y' : 'N';
    push(e);
    // The tax line repeats the date and comes straight after its charge. The charge's own
    // balance_due was stored before the tax was added.
    if (taxed) {
      billing::LedgerEntry t = billing::make_ledger_entry();
      dos::set_slot(t.date, fitted(date, 8));
      dos::set_slot(t.description, billing::kTaxLineText);
      t.billed = tax_on(billed, rate_);
      balance_ += t.billed;
      t.balance_due = balance_;
      push(t);
    }
  }
  // The year's opening line, unpadded like the year-end step writes it.
  void carried_forward(std::int32_t balance) {
    billing::LedgerEntry e = billing::make_ledger_entry();
    dos::set_slot(e.date, "01/01/95");
    dos::set_slot(e.description, "Balance carried forward from 94");
    // The amount appears as a balance alone and replaces the running balance instead of adding to
    // it, so whatever opening the constructor was given no longer matters.
    e.balance_due = balance;
    balance_ = balance;
    push(e);
  }

  std::int32_t balance() const { return balance_; }
  // Derived from the buffer, so it counts the entries since the last clear() and not those of the
  // writer's whole life.
  std::size_t count() const { return bytes_.size() / billing::kLedgerEntrySize; }
  const std::string& bytes() const { return bytes_; }
  // Drops the bytes but keeps balance_. Callers rely on this to go on with the same account in the
  // next file or block.
  void clear() { bytes_.clear(); }

 private:
  // The file image is the struct's memory as it stands, so a change to the layout of LedgerEntry
  // changes the files.
  void push(const billing::LedgerEntry& e) { bytes_.append(reinterpret_cast<const char*>(&e), sizeof e); }

  std::int32_t balance_;
  float rate_;
  std::string bytes_;
};

// write() may take less than it was given, so the loop goes on from where it stopped, and a call
// interrupted by a signal is repeated. On false, errno still holds the reason for the caller to
// report.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool write_file(const std::string& path, const std::string& bytes, std::string& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = path + ": " + dos::system_text(errno);
    return false;
  }
  bool ok = write_all(fd, bytes.data(), bytes.size());
  // close() stands on the left of && so that the descriptor is released after a failed write too.
  // A failing close counts as a failed file, since some write errors are reported there.
  ok = ::close(fd) == 0 && ok;
  if (!ok) error = path + ": " + dos::system_text(errno);
  return ok;
}

bool read_file(const std::string& path, std::string& out, std::string& error) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + dos::system_text(errno);
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      error = path + ": " + dos::system_text(errno);
      ::close(fd);
      return false;
    }
    // Zero bytes means end of file, so an empty file is a success with an empty result.
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool make_folder(const std::string& path, std::string& error) {
  // A folder that already exists is fine, which lets a run reuse its place. mkdir makes one level,
  // so the parent has to be there.
  if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
  error = path + ": " + dos::system_text(errno);
  return false;
}

// billing.ini, MAIN.HLP and an empty DATA folder.
bool write_start_folder(const std::string& folder, const std::string& help_file, std::string& error) {
  // The outer folder must come first, because DATA is made inside it.
  if (!make_folder(folder, error) || !make_folder(folder + "/DATA", error)) return false;
  billing::ConfigRecord config = office_config();
  std::string help;
  // The help text is read before either file is written, so an unreadable help file stops the work
  // with no billing.ini made.
  if (!read_file(help_file, help, error)) return false;
  return write_file(folder + "/billing.ini", std::string(reinterpret_cast<const char*>(&config), sizeof config),
                    error) &&
         write_file(folder + "/MAIN.HLP", help, error);
}

// Customer 42 gives 95000042.HIS. Six digits are a minimum width, so numbers above 999999 make the
// name longer than eight characters before the dot.
std::string history_name(long customer) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%06ld.HIS", kYear2, customer);
  return b;
}

std::string current_name(long customer) {
  char b[32];
  std::snprintf(b, sizeof b, "%06ld.CUR", customer);
  return b;
}

// The number decides just the maintainer; the other varied fields come from the random stream.
// Optional fields take extra draws when present, so one customer's details shift the draws of
// those after it.
billing::CustomerRecord make_customer(long number, Random& r) {
  billing::CustomerRecord c;
  // Slots that are not filled below must hold zeros, because the whole struct is written to disk
  // and stray memory would differ between runs.
  std::memset(&c, 0, sizeof c);
  const char* first = kFirstNames[r.below(std::size(kFirstNames))];
  const char* last = kLastNames[r.below(std::size(kLastNames))];
  dos::set_slot(c.name, std::string(first) + " " + last);
  // The same name with the last name in front, for ordering by last name.
  dos::set_slot(c.sort_name, std::string(last) + " " + first);
  bool active = r.chance(80);
  dos::set_slot(c.active, active ? "Y" : "N");
  char b[64];
  std::snprintf(b, sizeof b, "%ld %s Street", 10 + r.below(9000), kStreets[r.below(std::size(kStreets))]);
  dos::set_slot(c.street1, b);
  if (r.chance(20)) {
    std::snprintf(b, sizeof b, "Apt %ld", 1 + r.below(300));
    dos::set_slot(c.street2, b);
  }
  dos::set_slot(c.city, kCities[r.below(std::size(kCities))]);
  dos::set_slot(c.state, "Ohio");
  std::snprintf(b, sizeof b, "455%02ld", r.below(100));
  dos::set_slot(c.zip, b);
  if (r.chance(30)) {
    std::snprintf(b, sizeof b, "Gate code %04ld", r.below(10000));
    dos::set_slot(c.comment1, b);
  }
  if (r.chance(10)) dos::set_slot(c.comment2, "Beware of the dog");
  // Dealt out in turn, so customers 0, 20 and 40 share a maintainer and the groups differ in size
  // by one at most.
  dos::set_slot(c.maintainer, kMaintainerNames[number % kMaintainers]);
  std::snprintf(b, sizeof b, "(937) 555-%04ld", r.below(10000));
  dos::set_slot(c.phone, b);
  // About one in twenty has no monthly charge; the rest get 1500 to 9000 in steps of 500.
  c.monthly_charge = r.chance(5) ? 0 : static_cast<std::int32_t>(1500 + 500 * r.below(16));
  char started[64];
  // Drawn before the active test, so inactive customers use up these numbers too. Days stop at 28
  // to be valid in any month.
  std::snprintf(started, sizeof started, "%02ld/%02ld/9%ld", 1 + r.below(12), 1 + r.below(28), r.below(5));
  // An active customer gets a start date and an inactive one a stop date, not both. Stop dates
  // fall in January to May, before the current month.
  if (active)
    dos::set_slot(c.start_date, started);
  else
    dos::set_slot(c.stop_date, date_text(1 + static_cast<int>(r.below(5)), 1 + static_cast<int>(r.below(28))));
  c.record_mark = billing::kRecordMark;
  return c;
}

// Five months of seven lines each after the carried-forward line: the
// month's charge, a taxed extra with its tax line, a payment, a comment,
// another taxed extra with its tax line. 36 lines in all.
void write_history(LedgerWriter& w, const billing::CustomerRecord& c, Random& r) {
  // A quarter of the customers start at zero, the others below 20000. The second draw happens just
  // for the latter.
  std::int32_t opening = static_cast<std::int32_t>(r.below(4)) == 0 ? 0 : static_cast<std::int32_t>(r.below(20000));
  w.carried_forward(opening);
  std::string service = "Lawn Care";
  for (int m = 1; m <= 5; ++m) {
    std::int32_t charge = c.monthly_charge;
    w.add(date_text(m, 1), service + " for " + kMonthNames[m - 1], charge, 0, false);
    w.add(date_text(m, 5), "Fertilizer treatment", static_cast<std::int32_t>(1000 + 250 * r.below(8)), 0, true);
    // Most people pay what they owe; some pay part, some too much.
    std::int32_t owed = w.balance();
    // Seven in ten clear the balance. The others pay half plus up to 2999: owing 4000 they pay
    // 2000 to 4999, so the balance can fall below zero.
    std::int32_t paid = r.chance(70) ? owed : static_cast<std::int32_t>(owed / 2 + r.below(3000));
    // Both branches add one entry, which keeps the month at seven lines and the history at the
    // length the caller checks.
    if (paid != 0) w.add(date_text(m, 12), "Payment - thank you", 0, paid, false);
    else w.add(date_text(m, 12), "No payment received", 0, 0, false);
    w.add(date_text(m, 15), "Service visit", 0, 0, false);
    w.add(date_text(m, 20), "Mulch delivery", static_cast<std::int32_t>(500 + 100 * r.below(20)), 0, true);
  }
}

// The current month: a payment and a taxed extra with its tax line. The
// month's service charge is left for the bill run to post.
void write_current(LedgerWriter& w, Random& r) {
  // Works on the writer that wrote the history, so this is the balance at the end of May. If
  // nothing is owed, a payment of 1000 to 2999 is made up so that the line still carries an
  // amount.
  std::int32_t owed = w.balance();
  w.add(date_text(kCurrentMonth, 2), "Payment - thank you", 0, owed > 0 ? owed : 1000 + static_cast<std::int32_t>(r.below(2000)),
        false);
  w.add(date_text(kCurrentMonth, 8), "Hedge trimming", static_cast<std::int32_t>(2000 + 500 * r.below(6)), 0, true);
}

}  // namespace

// Used both for billing.ini and for the tax rate of the ledgers, so the generated tax lines agree
// with the configuration beside them.
billing::ConfigRecord office_config() { return testing_support::sample_config("C:\\DATA\\"); }

bool write_customer_office(const std::string& folder, long customers, std::uint64_t seed,
                           const std::string& help_file, OfficeStats& stats, std::string& error) {
  stats = OfficeStats{};
  if (!write_start_folder(folder, help_file, error)) return false;
  const std::string data = folder + "/DATA/";
  const float rate = office_config().sales_tax_rate;
  Random r(seed);
  std::string records;
  // Records are gathered in memory in customer order, so record n belongs to the ledger files
  // numbered n.
  records.reserve(static_cast<std::size_t>(customers) * sizeof(billing::CustomerRecord));
  for (long n = 0; n < customers; ++n) {
    billing::CustomerRecord c = make_customer(n, r);
    records.append(reinterpret_cast<const char*>(&c), sizeof c);
    if (c.active[0] == 'Y') ++stats.active;

    LedgerWriter w(0, rate);
    write_history(w, c, r);
    // Guards the promised length: a line added to write_history without changing kHistoryEntries
    // stops the run here.
    if (w.count() != kHistoryEntries) {
      error = "history of the wrong length";
      return false;
    }
    if (!write_file(data + history_name(n), w.bytes(), error)) return false;
    stats.bytes += static_cast<std::int64_t>(w.bytes().size());
    // Empties the buffer for the second file while the balance goes on, so the current month
    // continues the history.
    w.clear();
    write_current(w, r);
    if (w.count() != kCurrentEntries) {
      error = "current month of the wrong length";
      return false;
    }
    if (!write_file(data + current_name(n), w.bytes(), error)) return false;
    stats.bytes += static_cast<std::int64_t>(w.bytes().size());
    stats.ledger_files += 2;
  }
  if (!write_file(data + "CUSTOMER.DAT", records, error)) return false;
  // The byte total covers the ledgers and the customer file, not billing.ini, MAIN.HLP or the bill
  // counter.
  stats.bytes += static_cast<std::int64_t>(records.size());
  // The five months' bill runs numbered a bill for every customer, from
  // 10001 and round again after 99999, as INVOCNUM.DAT keeps it.
  const long given = 5 * customers;
  char counter[12] = {};
  // Twenty customers make 100 bills, so the last number is 10100. After 89999 bills it is 99999
  // and the next is 10001; with no customers it is 10000. The text takes ten characters, and the
  // two zero bytes after it are written as part of the 12-byte record.
  std::snprintf(counter, 11, " %09ld", given == 0 ? 10000 : (given - 1) % 89999 + 10001);
  if (!write_file(data + "INVOCNUM.DAT", std::string(counter, sizeof counter), error)) return false;
  stats.customers = customers;
  return true;
}

bool write_ledger_office(const std::string& folder, long entries, std::uint64_t seed, const std::string& help_file,
                         OfficeStats& stats, std::string& error) {
  stats = OfficeStats{};
  if (!write_start_folder(folder, help_file, error)) return false;
  const std::string data = folder + "/DATA/";
  Random r(seed);
  billing::CustomerRecord c = make_customer(0, r);
  // Overrides what make_customer drew, so that for any seed the one customer is active and has a
  // monthly charge.
  dos::set_slot(c.active, "Y");
  dos::set_slot(c.stop_date, "");
  dos::set_slot(c.start_date, "03/01/90");
  if (c.monthly_charge == 0) c.monthly_charge = 2500;
  if (!write_file(data + "CUSTOMER.DAT", std::string(reinterpret_cast<const char*>(&c), sizeof c), error))
    return false;

  // A long ledger of the same kinds of lines as the customer offices: a
  // charge, a taxed extra and its tax line, a payment of what is owed.
  // Written a block at a time so that memory stays small.
  const float rate = office_config().sales_tax_rate;
  // Both files start from a zero balance with no carried-forward line, but they share the random
  // stream, so their amounts differ.
  for (const std::string& name : {history_name(0), current_name(0)}) {
    int fd = ::open((data + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = data + name + ": " + dos::system_text(errno);
      return false;
    }
    LedgerWriter w(0, rate);
    // Entries already on disk; those still in the writer come on top, so the position in the file
    // is written plus w.count().
    long written = 0;
    int line = 0;
    while (written < entries) {
      int month = 1 + (line / 40) % 12, day = 1 + line % 28;
      switch (line % 4) {
        case 0: w.add(date_text(month, day), "Lawn Care service", c.monthly_charge, 0, false); break;
        case 1:
          // A taxed line makes two entries; the last slot gets a comment instead.
          if (written + static_cast<long>(w.count()) + 2 <= entries)
            w.add(date_text(month, day), "Fertilizer treatment", static_cast<std::int32_t>(1000 + 250 * r.below(8)), 0,
                  true);
          else
            w.add(date_text(month, day), "Service visit", 0, 0, false);
          break;
        // Paying the exact balance brings it back to zero in each round of four lines, so it does
        // not grow with the length of the ledger.
        case 2: w.add(date_text(month, day), "Payment - thank you", 0, w.balance(), false); break;
        default: w.add(date_text(month, day), "Service visit", 0, 0, false); break;
      }
      ++line;
      long pending = static_cast<long>(w.count());
      // Writes out when the ledger is complete or 16384 entries are waiting, which bounds the
      // memory however many entries are asked for.
      if (written + pending >= entries || pending >= 16384) {
        std::size_t keep = static_cast<std::size_t>(std::min(pending, entries - written));
        if (!write_all(fd, w.bytes().data(), keep * billing::kLedgerEntrySize)) {
          error = data + name + ": " + dos::system_text(errno);
          ::close(fd);
          return false;
        }
        written += static_cast<long>(keep);
        // The balance survives the clear, so the next block continues without a break.
        w.clear();
      }
    }
    if (::close(fd) != 0) {
      error = data + name + ": " + dos::system_text(errno);
      return false;
    }
    stats.bytes += static_cast<std::int64_t>(entries) * static_cast<std::int64_t>(billing::kLedgerEntrySize);
    stats.ledger_files += 1;
  }
  stats.customers = 1;
  stats.active = 1;
  return true;
}

}  // namespace bench
