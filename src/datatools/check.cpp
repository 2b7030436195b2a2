/*
 * Reads an office's files one after another, prints a finding for whatever does not hold together,
 * and turns the counts into a summary and an exit status. One Check object serves one run: its
 * steps leave behind what later steps need, such as customer fingerprints for the index files, the
 * highest customer number for the ledgers, and a ledger with a bill run's charge for a missing
 * counter. Findings all pass through find(), which prints and counts them at once. With repair
 * asked for, the mending starts after the last check and works from the lists the checks filled.
 * The functions at the end shape findings as text or JSON and are the command's entry points.
 */
#include "datatools/check.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "datatools/cp437_text.h"
#include "datatools/export_rows.h"
#include "datatools/progress.h"
#include "dos/path_names.h"
#include "dos/text_slot.h"
#include "stores/customer_email.h"
#include "stores/customer_store.h"
#include "stores/index_lines.h"
#include "stores/index_store.h"
#include "stores/invoice_history.h"
#include "stores/ledger_date.h"
#include "stores/ledger_store.h"
#include "stores/office.h"

namespace datatools {

// The kind names in this text are the strings given to find() in the class below, so a kind added
// or renamed there has to change here too.
const char* const kCheckManual =
    "NAME\n"
    "    tallowby check - read every file of the office and report what is not sound\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby check [--json] [--repair] [--wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Reads billing.ini, the customer file, the two index files, the\n"
    "    invoice counter and every ledger, and changes none of them. Each\n"
    "    finding is one line: the file, the byte offset in it, and what is\n"
    "    wrong there:\n"
    "\n"
    "      no-record-mark     a record without its mark; after a customer\n"
    "                         record without one the billing program reads\n"
    "                         no further customers\n"
    "      torn-tail          bytes after the last whole record: a write\n"
    "                         that was cut short\n"
    "      unterminated-text  a text field without its end\n"
    "      balance            a ledger entry whose balance does not follow\n"
    "                         from the entries before it, as the ledger\n"
    "                         editor reckons it (billed - paid on the balance\n"
    "                         before; an entry with neither carries it), from\n"
    "                         the balance carried into the file\n"
    "      opening-balance    a history file whose year does not open with\n"
    "                         the closing balance of the year before\n"
    "      date               a ledger entry whose date is not MM/DD/YY of a\n"
    "                         real day (13/45/95, or none): export writes no\n"
    "                         date for it\n"
    "      no-customer        a ledger of a customer number that the customer\n"
    "                         file does not have\n"
    "      index              an index file that does not match the customer\n"
    "                         file (the lookup by letter may miss customers):\n"
    "                         what differs first (a customer added, a sort\n"
    "                         name changed, an active flag and its date);\n"
    "                         Index build for customer file, or --repair,\n"
    "                         makes it anew\n"
    "      email              a customer record's e-mail address bytes that\n"
    "                         are neither zero nor an address: mail leaves\n"
    "                         the customer out\n"
    "      invoice-counter    INVOCNUM.DAT does not hold a number, is cut\n"
    "                         short, or is missing though a ledger holds\n"
    "                         a charge of a bill run (the bill run then\n"
    "                         refuses to start; see tallowby counter)\n"
    "      month-end-journal  a month end was stopped half way; the billing\n"
    "                         program finishes it when it is next run\n"
    "      stray              a name ending in .CUR or .HIS (a folder too)\n"
    "                         that is no customer's ledger: six digits and\n"
    "                         .CUR, or a year's two digits, six digits and\n"
    "                         .HIS, in any letter case, are; the billing\n"
    "                         program and the tool leave any other alone\n"
    "      not-a-file         a folder, a device or a FIFO (or a link to\n"
    "                         one) where the office keeps a file\n"
    "                         (billing.ini, CUSTOMER.DAT, the index files,\n"
    "                         INVOCNUM.DAT, MONTHEND.JNL, a ledger):\n"
    "                         nothing can read or replace it\n"
    "      unreadable         a file that could not be read\n"
    "\n"
    "    A summary line ends the report.\n"
    "\n"
    "    The check reads with the data folder shared with other readers,\n"
    "    never while a billing program is at work on the data (it says so\n"
    "    and stops, or waits with --wait), so that it never reports a bill\n"
    "    run or a month end half way as findings.\n"
    "\n"
    "OPTIONS\n"
    "    --json\n"
    "           print each finding, and the summary, as one line of JSON:\n"
    "           {\"kind\":..., \"file\":..., \"offset\":..., \"message\":...}\n"
    "    --repair\n"
    "           also mend what can be mended without losing anything, and\n"
    "           say what was done: the index files are rebuilt from the\n"
    "           customer file, and a torn tail is moved into FILE.torn beside\n"
    "           its file. Everything else is left for a person, and the\n"
    "           ledgers left without a customer (a customer record cut short)\n"
    "           are named. It has the data folder alone: no reader and no\n"
    "           billing program beside it.\n"
    "\n"
    "EXIT STATUS\n"
    "    0  the office is sound (after --repair: nothing is left)\n"
    "    1  there are findings (left)\n"
    "    2  a file could not be read (or the office: none, or one at work),\n"
    "       or the command line was wrong\n"
    "\n"
    "EXAMPLES\n"
    "    tallowby check\n"
    "    tallowby -C /srv/office check --json > findings.json\n"
    "    tallowby check --repair\n";

namespace {

using billing::CustomerRecord;
using billing::LedgerEntry;
using billing::LedgerFile;
using Index = billing::Office::Index;

// One text field of a record, described by its place, so that a single loop (check_slots) serves
// customer, ledger and configuration records alike.
struct Slot {
  const char* name;
  std::size_t offset, size;
};

// The field's name is turned into a string as well, and ends up in messages: sort_name is shown as
// "sort name".
#define SLOT(type, field) Slot{#field, offsetof(type, field), sizeof(type::field)}

// The e-mail field is left out here because check_email judges it by rules of its own, where all
// zeros means no address.
const Slot kCustomerSlots[] = {
    SLOT(CustomerRecord, name),       SLOT(CustomerRecord, sort_name),  SLOT(CustomerRecord, active),
    SLOT(CustomerRecord, street1),    SLOT(CustomerRecord, street2),    SLOT(CustomerRecord, city),
    SLOT(CustomerRecord, state),      SLOT(CustomerRecord, zip),        SLOT(CustomerRecord, country),
    SLOT(CustomerRecord, comment1),   SLOT(CustomerRecord, comment2),   SLOT(CustomerRecord, comment3),
    SLOT(CustomerRecord, comment4),   SLOT(CustomerRecord, maintainer), SLOT(CustomerRecord, phone),
    SLOT(CustomerRecord, start_date), SLOT(CustomerRecord, stop_date),
};
const Slot kEntrySlots[] = {SLOT(LedgerEntry, date), SLOT(LedgerEntry, description), SLOT(LedgerEntry, tax_flag)};
const Slot kConfigSlots[] = {
    SLOT(billing::ConfigRecord, business_name),    SLOT(billing::ConfigRecord, business_street1),
    SLOT(billing::ConfigRecord, business_street2), SLOT(billing::ConfigRecord, business_city),
    SLOT(billing::ConfigRecord, business_state),   SLOT(billing::ConfigRecord, business_zip),
    SLOT(billing::ConfigRecord, business_phone),   SLOT(billing::ConfigRecord, service_message),
    SLOT(billing::ConfigRecord, due_day),          SLOT(billing::ConfigRecord, diskette_drive),
    SLOT(billing::ConfigRecord, before_or_after),  SLOT(billing::ConfigRecord, program_dir),
    SLOT(billing::ConfigRecord, data_dir),         SLOT(billing::ConfigRecord, keyboard_help),
    SLOT(billing::ConfigRecord, business_country), SLOT(billing::ConfigRecord, country_on_invoice),
    SLOT(billing::ConfigRecord, printer_port),     SLOT(billing::ConfigRecord, version_text),
};

#undef SLOT

// The record sizes are kept as signed 64-bit numbers, so a product such as n * kCustomerSize with
// a 32-bit n is reckoned in 64 bits and a far offset cannot overflow.
constexpr std::int64_t kCustomerSize = sizeof(CustomerRecord);
constexpr std::int64_t kEntrySize = sizeof(LedgerEntry);
constexpr std::int64_t kIndexSize = sizeof(billing::CustomerIndexEntry);

// A stored text for a message: UTF-8, blanks at the end dropped.
template <std::size_t N>
std::string stored(const char (&slot)[N]) {
  std::string s = dos::slot_text(slot);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return cp437_to_utf8(s);
}

// Control characters (from a damaged file, or in a file name) never reach the terminal as they are.
std::string printable(const std::string& s) {
  // Replaces byte for byte, so the length stays the same. Bytes from 0x80 up pass unchanged, which
  // keeps UTF-8 sequences whole.
  std::string out = s;
  for (char& ch : out)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
  return out;
}

bool carries_forward(const LedgerEntry& e) {
  // rfind with position 0 tests for the prefix alone, without searching the rest of the text. An
  // entry with an amount billed or paid does not count, whatever its description says.
  return e.billed == 0 && e.paid == 0 && dos::slot_text(e.description).rfind("Balance carried forward from", 0) == 0;
}

// Entries are counted from 0 in the code and from 1 in messages: i = 2 with a date and a
// description gives "entry 3 (01/15/95 Service)". Empty parts are left out, and the brackets too
// when both are empty.
std::string entry_text(std::size_t i, const LedgerEntry& e) {
  std::string what = stored(e.date);
  std::string description = stored(e.description);
  if (!description.empty()) what += (what.empty() ? "" : " ") + description;
  return "entry " + std::to_string(i + 1) + (what.empty() ? "" : " (" + what + ")");
}

// The texts of an index line, blanks at the end dropped.
template <std::size_t N>
std::string index_text(const char (&slot)[N]) {
  return stored(slot);
}

std::string active_and_date(const billing::CustomerIndexEntry& l) {
  std::string date = index_text(l.date_text);
  return "active " + index_text(l.active_text) + (date.empty() ? "" : " from " + date);
}

// What the first line that differs holds, against what the customer file gives.
std::string index_difference(const std::vector<billing::CustomerIndexEntry>& got,
                             const std::vector<billing::CustomerIndexEntry>& expected, std::size_t i, bool torn) {
  // Used by the messages about a wrong number of lines. A torn line is named apart because it is
  // not among the whole lines in got.
  const std::string counts =
      " (it has " + std::to_string(got.size()) + " lines" + (torn ? " and a torn one" : "") +
      "; the customer file gives " + std::to_string(expected.size()) + ")";
  // Both files have a line i, so the first field that differs names the cause. The customer number
  // has to be compared first: with different numbers the two lines belong to different customers,
  // and comparing their names or flags would mislead.
  if (i < got.size() && i < expected.size()) {
    const billing::CustomerIndexEntry &g = got[i], &e = expected[i];
    const std::string n = index_text(e.number_text);
    // The parameters are references to arrays, so sizeof a is the whole field and not the size of
    // a pointer. Bytes behind a text's end count as a difference too.
    auto differ = [&](const auto& a, const auto& b) { return std::memcmp(a, b, sizeof a) != 0; };
    if (differ(g.number_text, e.number_text))
      return "the index has customer " + index_text(g.number_text) + " there, the customer file customer " + n +
             " (a customer added, or a sort name changed)";
    if (differ(g.sort_key, e.sort_key))
      return "the sort name of customer " + n + " differs (\"" + index_text(g.sort_key) + "\" in the index, \"" +
             index_text(e.sort_key) + "\" in the customer file)";
    if (differ(g.active_text, e.active_text) || differ(g.date_text, e.date_text))
      return "the active flag or date of customer " + n + " differs (" + active_and_date(g) + " in the index, " +
             active_and_date(e) + " in the customer file)";
    if (differ(g.phone_text, e.phone_text)) return "the telephone of customer " + n + " differs";
    // Reached when the named fields agree and the difference lies in some other byte of the line.
    return "the line of customer " + n + " differs";
  }
  // One list ended before a difference was found. With 3 lines in the index and 5 expected, i is 3
  // and expected[3] is the first customer missing.
  if (i < expected.size()) return "customer " + index_text(expected[i].number_text) + " is not in it" + counts;
  if (i < got.size()) return "it goes on past the customer file's last customer" + counts;
  // Both lists agree to the end, so what remains is the bytes after the last whole line.
  return "its last line is torn" + counts;
}

// A line's fingerprint: the check of a sound index keeps these, 8 bytes a
// customer, in place of the lines themselves (FNV-1a, then mixed so that
// every bit of the line moves every bit of it).
std::uint64_t fingerprint(const billing::CustomerIndexEntry& e) {
  // Works on the raw bytes of the line, as the comparison with memcmp in check_index does. Equal
  // lines give equal fingerprints; two different lines sharing one is possible in principle, but
  // very unlikely.
  const auto* b = reinterpret_cast<const unsigned char*>(&e);
  std::uint64_t h = 1469598103934665603ull;
  // The multiplication wraps modulo 2^64, which is well defined for unsigned numbers.
  for (std::size_t i = 0; i < sizeof e; ++i) h = (h ^ b[i]) * 1099511628211ull;
  // A multiplication carries a bit's influence upwards only; the shifts to the right bring the
  // high bits down again, so that the low bits depend on them as well.
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  return h ^ (h >> 31);
}

// A torn tail that --repair may move aside.
struct TornTail {
  std::string path;
  // `whole` is the offset where the last whole record ends, `size` the length seen by the check.
  // Both are handed on when the tail is moved, so that a file changed in between can be told.
  std::int64_t whole = 0, size = 0;
};

// The counters and lists are never reset, so an object is good for one call of run().
class Check {
 public:
  // Under the data folder's lock: for reading, or with `repair` for writing.
  Check(ToolContext& c, bool json, bool repair)
      : c_(c), p_(c.platform), json_(json), repair_(repair), office_(*c.office) {}

  // The order of the steps matters. check_customers has to come before the index checks
  // (fingerprints, walk_end_) and before check_ledgers (highest_, customers_unknown_);
  // check_counter and check_ledgers both come before check_missing_counter, which joins what they
  // found.
  int run() {
    if (!p_.is_directory(office_.data_folder()))
      return cannot("The data folder " + office_.data_folder() + " that billing.ini names is not there.");
    billing::DataListing listing;
    if (!office_.list(listing).ok()) return cannot("The data folder " + office_.data_folder() + " cannot be read.");
    years_ = office_.years();
    // A reference into `listing`, which therefore has to live until the ledgers and the strays are
    // done.
    const billing::LedgerNames& ledgers = listing.ledgers;

    Progress progress(c_.err, c_.progress);
    // Lets find() end the progress line before it prints. It points at a local object, so it is
    // set back to null before the repair and the summary.
    progress_ = &progress;
    // The one step more than there are ledgers stands for the fixed files. With 3 ledgers the
    // total is 4, and check_ledgers counts 2, 3, 4.
    progress.start("Checking", static_cast<std::int64_t>(ledgers.size()) + 1);
    check_fixed_files();
    check_config();
    check_customers();
    check_index(Index::kByNumber);
    check_index(Index::kSorted);
    check_counter();
    check_month_end();
    check_ledgers(ledgers, progress);
    check_missing_counter();
    check_strays(listing.strays);
    progress.finish();
    progress_ = nullptr;

    // Comes after every check because it works from torn_, orphans_ and index_stale_, and before
    // the summary because it raises the count of repaired findings.
    if (repair_) repair();
    return summary();
  }

 private:
  // Before any file could be looked at.
  int cannot(const std::string& why) {
    // Goes to the error stream and is no finding: no summary follows, with --json neither.
    c_.err << "tallowby check: " << why << "\n";
    return kExitUnreadable;
  }

  std::string shown(const std::string& path) const { return office_.shown(path); }

  void find(const std::string& kind, const std::string& path, std::int64_t offset, const std::string& message) {
    // The path is shortened for display here, so callers pass the full path. The offset counts
    // bytes from the start of that file.
    Finding f{kind, shown(path), offset, message};
    // Off the progress line first, when both go to the terminal.
    if (progress_ && c_.progress) progress_->finish();
    // JSON escapes control characters itself; the plain line goes through printable() as a whole,
    // since file names and stored texts are both in it.
    c_.out << (json_ ? finding_json(f) : printable(finding_line(f))) << "\n";
    // With progress shown, the finding is pushed out now, before the next progress line is written
    // to the other stream.
    if (c_.progress) c_.out.flush();
    ++findings_;
  }
  // A file that is not a regular one is a finding of its own (told once:
  // the fixed names are told by check_fixed_files), not a file that failed.
  void unreadable(const std::string& path, const dos::Status& s) {
    // The failure may come from what the path is rather than from reading it, so its kind is
    // looked up first.
    const dos::FileKind kind = p_.file_kind(path);
    if (kind == dos::FileKind::kDevice || kind == dos::FileKind::kOther || kind == dos::FileKind::kDirectory) {
      // A fixed name has been reported by check_fixed_files, which ran earlier, so what is left to
      // tell here is a ledger's name. Neither case raises unreadable_, so the exit status is that
      // of findings (1), not that of an unreadable file (2).
      const std::vector<std::string> fixed = office_.fixed_files();
      if (std::find(fixed.begin(), fixed.end(), path) == fixed.end()) not_a_file(path, kind);
      return;
    }
    // Counted twice on purpose: as a finding, and in unreadable_, which decides the exit status in
    // summary().
    find("unreadable", path, 0, "could not be read: " + s.to_string());
    ++unreadable_;
  }
  void not_a_file(const std::string& path, dos::FileKind kind) {
    find("not-a-file", path, 0,
         std::string("is ") + (kind == dos::FileKind::kDirectory ? "a folder" : "a device, FIFO or socket") +
             " where the office keeps a file of that name: no program can read or replace it; move it out of the "
             "way");
  }

  // `at` is the record's offset in its file and `whose` the beginning of the message, so that the
  // finding points at the field itself and not just at its record.
  void check_slots(const std::string& path, const void* record, std::int64_t at, const std::string& whose,
                   const Slot* slots, std::size_t count) {
    const char* bytes = static_cast<const char*>(record);
    for (std::size_t i = 0; i < count; ++i) {
      const Slot& s = slots[i];
      // The search is held to the field's own bytes: a zero in the next field does not count as
      // this one's end, and nothing past the slot is read.
      if (std::memchr(bytes + s.offset, '\0', s.size)) continue;
      std::string field = s.name;
      for (char& c : field)
        if (c == '_') c = ' ';
      find("unterminated-text", path, at + static_cast<std::int64_t>(s.offset),
           whose + field + ": the text has no end in its " + std::to_string(s.size) + " bytes");
    }
  }

  std::int64_t size_of(const std::string& path) {
    // A size that cannot be had becomes -1, which torn_tail() passes over without a finding.
    return office_.size(path).value_or(-1);
  }

  void torn_tail(const std::string& path, std::int64_t size, std::int64_t record, const std::string& records) {
    if (size < 0 || size % record == 0) return;
    // The division drops the rest. With records of 100 bytes and a file of 250, whole is 200 and
    // the tail is 50 bytes. An empty file has no rest and gives no finding.
    std::int64_t whole = size / record * record;
    find("torn-tail", path, whole,
         std::to_string(size - whole) + (size - whole == 1 ? " byte" : " bytes") + " after the last whole " + records +
             " (" + std::to_string(record) + " bytes each): a write cut short");
    // Kept in every run, but acted on by repair() alone.
    torn_.push_back({path, whole, size});
  }

  void check_config() {
    ++files_;
    // Checks the record the office already holds; billing.ini is not read again here.
    check_slots(office_.config_file(), &office_.record(), 0, "", kConfigSlots, std::size(kConfigSlots));
  }

  // Zero is no address; anything else that is no address leaves the
  // customer out of the mail. Why, never the bytes themselves: they may be
  // anything, a terminal's escapes too.
  void check_email(const std::string& path, const CustomerRecord& r, std::int64_t at, std::int32_t n) {
    // Two cases are in order: nothing stored at all, and bytes that make an address. Whatever
    // passes this line has bytes but no address.
    if (!billing::has_email_bytes(r) || !billing::email_of(r).empty()) return;
    // Bounded by the field's size because the text may have no zero byte. A length equal to that
    // size is how the missing end is recognised below.
    const std::size_t length = ::strnlen(r.email, sizeof r.email);
    const std::string why =
        length == sizeof r.email
            ? "have no end (a zero byte) in their " + std::to_string(sizeof r.email) + " bytes"
            : "hold no address (" + billing::email_problem(std::string(r.email, length)) + ")";
    find("email", path, at + static_cast<std::int64_t>(offsetof(CustomerRecord, email)),
         "customer " + std::to_string(n) + "'s e-mail address bytes " + why +
             ": mail leaves the customer out; tallowby customer " + std::to_string(n) +
             " --email ADDRESS or --no-email sets them");
  }

  void check_customers() {
    billing::CustomerFile file = office_.customer_file();
    const std::string path = file.path();
    dos::Status s = file.open_for_reading();
    // No customer file is no finding by itself. highest_ stays -1, so check_ledgers then reports
    // every ledger it can read as one without a customer.
    if (s.is_not_found()) return;
    if (!s.ok()) {
      // Keeps the later steps from blaming index files and ledgers for customers that could not be
      // looked up.
      customers_unknown_ = true;
      return unreadable(path, s);
    }
    ++files_;
    highest_ = file.highest();
    torn_tail(path, size_of(path), kCustomerSize, "record");
    bool walk_ended = false;
    CustomerRecord r;
    // Customer numbers start at 0 and highest_ is itself a customer. With highest_ at -1 the loop
    // does not run, and the walk still counts as complete, with no lines.
    for (std::int32_t n = 0; n <= highest_; ++n) {
      const std::int64_t at = n * kCustomerSize;
      s = file.read(n, r);
      // A missing mark does not stop the check: later records are still read and their texts
      // checked. The record without the mark is skipped, its texts included.
      if (s.is_corruption()) {
        find("no-record-mark", path, at + static_cast<std::int64_t>(offsetof(CustomerRecord, record_mark)),
             "customer " + std::to_string(n) + " lacks its record mark" +
                 (walk_ended ? "" : ": the billing program reads no customer from here on"));
        // Set at the first missing mark only, since that is where the billing program stops. Marks
        // missing further on are findings too, but do not move it.
        if (!walk_ended) walk_end_ = n;
        walk_ended = true;
        continue;
      }
      // Leaves walked_ false, so index_is_sound() will not call an index sound from a list of
      // fingerprints that stops short.
      if (!s.ok()) return unreadable(path, s);
      check_slots(path, &r, at, "customer " + std::to_string(n) + ", ", kCustomerSlots, std::size(kCustomerSlots));
      check_email(path, r, at, n);
      // No number is left out before the walk ends, so index_lines_[n] belongs to customer n.
      // index_is_sound() relies on that.
      if (!walk_ended) index_lines_.push_back(fingerprint(billing::make_index_entry(r, n)));
    }
    walked_ = true;
  }

  // The lines the customer file gives, in number order, up to where its walk ends.
  std::vector<billing::CustomerIndexEntry> expected_index() {
    // Reads the customer file a second time, and is called only when an index could not be found
    // sound by fingerprints. In the usual case the full lines are never held in memory.
    std::vector<billing::CustomerIndexEntry> lines;
    billing::CustomerFile file = office_.customer_file();
    if (!file.open_for_reading().ok()) return lines;
    CustomerRecord r;
    // Goes no further than the fingerprints did, so it stops before the first customer without a
    // mark. Should a read fail now, the list ends there.
    for (std::int32_t n = 0; static_cast<std::size_t>(n) < index_lines_.size() && file.read(n, r).ok(); ++n)
      lines.push_back(billing::make_index_entry(r, n));
    return lines;
  }

  // Whether an index file holds just the lines the customer file gives (in
  // number order, or sorted), read a line at a time against their
  // fingerprints; false when it may not, and the file is compared whole.
  // An error reading it is its Status.
  dos::Result<bool> index_is_sound(Index which) {
    billing::IndexReader reader = office_.index_reader(which);
    // The index is opened before walked_ is looked at, so that a missing index file is told as
    // missing even when the customers were not read through.
    if (dos::Status s = reader.open(); !s.ok()) return s;
    if (!walked_) return false;
    const bool sorted = which == Index::kSorted;
    // A bit for each customer. The index in number order needs none, because there a line's
    // position is its customer number and cannot come twice.
    std::vector<bool> seen(sorted ? index_lines_.size() : 0);
    std::size_t kept = 0, position = 0;
    billing::CustomerIndexEntry line, last;
    for (;; ++position) {
      dos::Result<bool> read = reader.next(line);
      if (!read.ok()) return read.status();
      if (!*read) break;
      // The lines of customers after the walk's end are not compared (below).
      const long number = sorted ? std::atol(line.number_text) : static_cast<long>(position);
      // With walk_end_ at 5 the lines of customers 5 and up are skipped, and the 5 fingerprints of
      // customers 0 to 4 have to be matched by the rest.
      if (walk_end_ >= 0 && number >= walk_end_) continue;
      // A line for a customer the file does not have. The test also guards the lookup in
      // index_lines_ that follows.
      if (number < 0 || static_cast<std::size_t>(number) >= index_lines_.size()) return false;
      if (fingerprint(line) != index_lines_[static_cast<std::size_t>(number)]) return false;
      if (sorted) {
        // The same customer a second time: without this test a repeated line could make up in the
        // count for a missing one.
        if (seen[static_cast<std::size_t>(number)]) return false;
        seen[static_cast<std::size_t>(number)] = true;
        // In the sort's order: lines that compare alike by customer number.
        if (kept > 0 && (billing::sorts_before(line, last) ||
                         (!billing::sorts_before(last, line) && std::atol(last.number_text) > number)))
          return false;
        last = line;
      }
      ++kept;
    }
    // The lines counted are all within range, correct and of different customers, so an equal
    // count means that none is missing.
    return kept == index_lines_.size();
  }

  void check_index(Index which) {
    const bool sorted = which == Index::kSorted;
    const std::string path = office_.index_file(which);
    dos::Result<bool> sound = index_is_sound(which);
    // An index file that is not there is neither a finding nor counted among the files checked.
    if (sound.status().is_not_found()) return;
    if (!sound.ok()) return unreadable(path, sound.status());
    ++files_;
    if (customers_unknown_) return;  // nothing to hold it against
    // The size is tested apart from the lines: an index whose lines are all right but which has
    // bytes left over goes on to the full comparison and is reported as torn.
    if (*sound && size_of(path) % kIndexSize == 0) return;
    // What differs, from the lines themselves.
    std::vector<billing::CustomerIndexEntry> got;
    dos::Status s = office_.read_index(which, got);
    if (!s.ok()) return unreadable(path, s);
    std::vector<billing::CustomerIndexEntry> expected = expected_index();
    // expected_index() gives number order, so the lines for the sorted index need the sort before
    // they can be compared position by position.
    if (sorted) billing::sort_index_entries(expected);
    // A walk that ended early makes the lines of the customers before it;
    // those after it are for a person to look at with the record.
    if (walk_end_ >= 0) {
      // Takes the customers from walk_end_ on out of the index's lines, because the expected lines
      // stop there too; otherwise every such index would be reported as too long. In number order
      // the position is the customer number, in the sorted index the number is read from the line.
      std::vector<billing::CustomerIndexEntry> before;
      for (std::size_t n = 0; n < got.size(); ++n)
        if (sorted ? std::atol(got[n].number_text) < walk_end_ : n < static_cast<std::size_t>(walk_end_))
          before.push_back(got[n]);
      got.swap(before);
    }
    std::size_t i = 0;
    while (i < got.size() && i < expected.size() && std::memcmp(&got[i], &expected[i], sizeof got[i]) == 0) ++i;
    const std::int64_t size = size_of(path);
    // The full comparison can still find everything equal, and then there is nothing to report.
    if (i == got.size() && i == expected.size() && size % kIndexSize == 0) return;
    // One flag serves both index files, because a rebuild makes both. index_findings_ keeps how
    // many findings (1 or 2) that rebuild settles.
    index_stale_ = true;
    ++index_findings_;
    find("index", path, static_cast<std::int64_t>(i) * kIndexSize,
         "does not match the customer file from line " + std::to_string(i + 1) + " on: " +
             index_difference(got, expected, i, size % kIndexSize != 0) +
             "; the lookup by letter may miss or misname customers until the index is rebuilt with Index build "
             "for customer file (Special Program Menu) or tallowby check --repair");
  }

  void check_counter() {
    const billing::InvoiceCounter counter = office_.invoice_counter();
    const std::string& path = counter.path();
    dos::Result<std::string> read = counter.read_bytes();
    if (read.status().is_not_found()) {
      // Whether a missing counter is wrong depends on the ledgers, so the judgement is left to
      // check_missing_counter().
      counter_missing_ = true;
      return;
    }
    if (!read.ok()) return unreadable(path, read.status());
    const std::string& bytes = *read;
    ++files_;
    // The ten characters of the number cut short, with no end: a write or
    // a copy that stopped, whose number is a part of the last one given.
    const std::size_t digits = bytes.find_first_not_of(' ');
    // Has to come before the general test, which would take a shortened number for a good one.
    // Five blanks and "1234" are 9 bytes: a number by its look, but perhaps only the front of a
    // longer one. An empty or blank file is left to the general test.
    if (bytes.size() < 10 && digits != std::string::npos && bytes.find_first_not_of("0123456789", digits) == std::string::npos)
      return find("invoice-counter", path, static_cast<std::int64_t>(bytes.size()),
                  "is cut short: " + std::to_string(bytes.size()) + " of the 12 bytes a bill run writes, \"" + bytes +
                      "\"; if " + bytes.substr(digits) + " is not the last invoice number given, set the right one "
                      "with tallowby counter set N");
    // Takes the text up to the first zero byte, or all of it when there is none.
    std::string text = bytes.substr(0, bytes.find('\0'));
    std::size_t at = text.find_first_not_of(' ');
    std::size_t end = at == std::string::npos ? at : text.find_first_not_of("0123456789", at);
    // Blanks, at least one digit, then nothing but blanks and line ends. " 10234\r\n" passes: at
    // is 1, end is 6 and the rest is a line end. "12a4" fails, because "a4" follows the digits.
    bool number = at != std::string::npos && end != at &&
                  (end == std::string::npos || text.find_first_not_of(" \r\n", end) == std::string::npos);
    if (number && text.size() <= 11) return;
    // Where the fault starts: 0 when there is nothing but blanks, the end of the text when the
    // digits run to it and only the length is wrong, otherwise the first character after the
    // digits (2 for "12a4").
    std::size_t bad = at == std::string::npos ? 0 : end == std::string::npos ? text.size() : end;
    // At most 20 bytes are quoted, since a damaged file may hold any amount.
    find("invoice-counter", path, static_cast<std::int64_t>(bad),
         "holds \"" + cp437_to_utf8(text.substr(0, 20)) +
             "\", not the number of the last invoice given: the next bill run cannot number its bills from it");
  }

  // A name the office keeps a file under, taken by a folder or a device:
  // nothing can read or replace it, and the billing program takes a
  // folder MONTHEND.JNL for a month end that never finishes.
  void check_fixed_files() {
    for (const std::string& path : office_.fixed_files()) {
      // A missing file passes here; whether that matters is for the step that reads the file.
      const dos::FileKind kind = p_.file_kind(path);
      if (kind != dos::FileKind::kMissing && kind != dos::FileKind::kRegular) not_a_file(path, kind);
    }
  }

  // A counter made anew would give again the numbers already sent.
  void check_missing_counter() {
    // Needs both halves: no counter, and proof that bills were numbered before. An office that has
    // never billed may well have no counter.
    if (!counter_missing_ || charged_in_.empty()) return;
    find("invoice-counter", office_.invoice_counter().path(), 0,
         "is missing, but " + shown(charged_in_) + " holds a monthly charge of a bill run, so the office has billed: "
         "the bill run refuses to number from 10001 again. Put INVOCNUM.DAT back from a backup, or give the next "
         "invoice number with tallowby counter set N (tallowby counter proposes it)");
  }

  void check_month_end() {
    const billing::MonthEndJournal journal = office_.month_end_journal();
    // The file's presence is the finding; its contents are not read. A folder or device of this
    // name was told by check_fixed_files.
    if (p_.file_kind(journal.path()) != dos::FileKind::kRegular) return;
    find("month-end-journal", journal.path(), 0,
         "a month end was stopped half way; start the billing program, which finishes setting it right, and run "
         "End of month update again");
  }

  void check_strays(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const std::string path = office_.data_folder() + "/" + name;
      find("stray", path, 0,
           std::string(p_.is_directory(path) ? "a folder" : "a file") +
               " named like a ledger, but no customer's: the billing program and the tool leave it alone (a "
               "customer's is six digits and .CUR, or a year's two digits, six digits and .HIS)");
    }
  }

  // The balance a customer's history closed each year with, as the files store it.
  struct Closing {
    // Ordered by year, which check_entries uses to find the latest year up to a given one.
    std::map<int, std::pair<std::int32_t, std::string>> by_year;  // year: balance, file
  };

  // Depends on the order of the list: one customer's files have to stand together, with the
  // history years rising and the current file last. Otherwise the balances carried from file to
  // file would be missing when they are needed.
  void check_ledgers(const billing::LedgerNames& ledgers, Progress& progress) {
    Closing closing;
    std::int32_t customer = -1;
    std::int64_t done = 1;
    for (const LedgerFile& f : ledgers) {
      progress.update(++done);
      // The next customer starts without closing balances, so that none is carried over from the
      // one before.
      if (f.customer != customer) closing = Closing{};
      customer = f.customer;
      std::vector<LedgerEntry> entries;
      std::int64_t size = 0;
      billing::Ledger ledger = office_.ledger(f);
      dos::Status s = ledger.size(size);
      if (s.ok()) s = ledger.entries(entries);
      if (!s.ok()) {
        // No closing balance is noted for a history file that cannot be read, so the following
        // year is not held against it.
        unreadable(f.path, s);
        continue;
      }
      ++files_;
      // Whose ledger is whose is not known while the customer file cannot be read.
      const bool orphan = !customers_unknown_ && f.customer > highest_;
      if (orphan) orphans_[f.customer].push_back(f.name);
      if (orphan)
        find("no-customer", f.path, 0,
             "a ledger of customer " + std::to_string(f.customer) + ", whom the customer file does not have" +
                 (highest_ < 0 ? "" : " (its customers are 0 to " + std::to_string(highest_) + ")"));
      torn_tail(f.path, size, kEntrySize, "entry");
      check_entries(f, entries, closing);
      // Stops at the first charge found, and later ledgers are not searched: one is proof enough
      // that bills were numbered.
      for (std::size_t i = 0; i < entries.size() && charged_in_.empty(); ++i)
        if (billing::is_bill_run_charge(entries[i], dos::slot_text(office_.record().service_message)))
          charged_in_ = f.path;
      // Stored after check_entries, so a year is never compared with itself. A history file
      // without entries closes at 0.
      if (!f.current()) closing.by_year[f.year] = {entries.empty() ? 0 : entries.back().balance_due, f.name};
    }
  }

  void check_entries(const LedgerFile& f, const std::vector<LedgerEntry>& entries, const Closing& closing) {
    // Where the file's balances start from, and what that is called.
    std::int64_t balance = 0;
    std::string carried_in;
    bool year_before = false;
    if (f.current()) {
      // Finds the latest year not after years_.history. With 1994, 1995 and 1996 noted and history
      // at 1995, upper_bound gives 1996 and the step back gives 1995. With no such year the
      // balance starts at 0.
      auto it = closing.by_year.upper_bound(years_.history);
      if (it != closing.by_year.begin()) {
        --it;
        balance = it->second.first;
        carried_in = "the last balance of " + it->second.second;
      }
    } else if (auto it = closing.by_year.find(f.year - 1); it != closing.by_year.end()) {
      // Only the year directly before will do; after a gap in the years there is no closing
      // balance to hold this one to.
      balance = it->second.first;
      carried_in = "the closing balance of " + it->second.second;
      // Makes a mismatch in the first entry an opening-balance finding instead of a balance
      // finding.
      year_before = true;
    } else if (!entries.empty() && carries_forward(entries.front())) {
      // With no file of the year before, an entry that carries a balance forward is taken at its
      // word: it becomes the starting balance, and so agrees with itself.
      balance = entries.front().balance_due;
    }
    // After an entry whose stored balance is wrong, the next may follow
    // from the stored one or from the right one: either is the one fault.
    // A flag beside the value: GCC 12 warns, wrongly, that an optional<int64_t> here may be read unset.
    bool have_right = false;
    std::int64_t right = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const LedgerEntry& e = entries[i];
      const std::int64_t at = static_cast<std::int64_t>(i) * kEntrySize;
      // Unlike a customer record, an entry without its mark is still checked in full and its
      // balance still carried on.
      if (e.record_mark != billing::kRecordMark)
        find("no-record-mark", f.path, at + static_cast<std::int64_t>(offsetof(LedgerEntry, record_mark)),
             entry_text(i, e) + " lacks its record mark");
      check_slots(f.path, &e, at, "entry " + std::to_string(i + 1) + ", ", kEntrySlots, std::size(kEntrySlots));
      if (!has_a_day(e, billing::kFileYearsMiddle))
        find("date", f.path, at + static_cast<std::int64_t>(offsetof(LedgerEntry, date)),
             entry_text(i, e) + (stored(e.date).empty() ? " has no date" : ": its date is not MM/DD/YY of a real day") +
                 "; export writes no date for it");
      // `before` has 64 bits, so the sum is reckoned in 64 bits and a damaged amount cannot make
      // it overflow.
      auto after = [&](std::int64_t before) { return e.billed != 0 || e.paid != 0 ? before + e.billed - e.paid : before; };
      const std::int64_t expected = after(balance);
      // Say the balance is 100, then 50 is billed but 170 is stored where 150 is right: one
      // finding. If 20 is paid next, 150 (from 170) and 130 (from 150) are both accepted, so the
      // one fault is not reported twice.
      const bool follows = e.balance_due == expected || (have_right && e.balance_due == after(right));
      // The right balance is good for one entry after the fault. From then on the stored balance
      // alone counts.
      have_right = false;
      if (!follows) {
        have_right = true;
        right = expected;
        const std::int64_t field = at + static_cast<std::int64_t>(offsetof(LedgerEntry, balance_due));
        // The opening balance is worked back from the first entry: a stored 130 with 50 billed and
        // 20 paid means the year opened with 100.
        if (i == 0 && year_before)
          find("opening-balance", f.path, field,
               "the year opens with " + decimal_dollars(e.balance_due - e.billed + e.paid) + ", not with " +
                   carried_in + ", " + decimal_dollars(balance));
        else if (i == 0)
          find("balance", f.path, field,
               entry_text(i, e) + " holds the balance " + decimal_dollars(e.balance_due) + "; from the opening balance " +
                   decimal_dollars(balance) + (carried_in.empty() ? "" : " (" + carried_in + ")") + " it would be " +
                   decimal_dollars(expected));
        else
          find("balance", f.path, field,
               entry_text(i, e) + " holds the balance " + decimal_dollars(e.balance_due) +
                   "; from the entries before it, it would be " + decimal_dollars(expected));
      }
      // Goes on from the stored balance, right or wrong; going on from the expected one would
      // repeat a single fault for the entries after it.
      balance = e.balance_due;
    }
  }

  // ---- repair ----

  // A line of what --repair did ("repaired") or could not do ("not-repaired").
  void said(const std::string& kind, const std::string& path, const std::string& what) {
    // These lines tell what was done and do not count as findings. In JSON they carry no offset.
    if (json_)
      c_.out << "{\"kind\":" << json_string(kind) << ",\"file\":" << json_string(shown(path))
             << ",\"message\":" << json_string(what) << "}\n";
    else
      c_.out << printable(shown(path)) << ": " << (kind == "repaired" ? "repaired: " : "not repaired: ")
             << printable(what) << "\n";
  }
  void repaired(const std::string& path, const std::string& what) { said("repaired", path, what); }
  void not_repaired(const std::string& path, const std::string& why) { said("not-repaired", path, why); }

  void repair() {
    // The tails go first: tell_orphans() names the file that the customer file's tail was moved
    // to, and the rebuild then reads a customer file that ends at a whole record.
    for (const TornTail& t : torn_) move_tail(t);
    tell_orphans();
    if (torn_.empty() && !index_stale_) return;
    if (!index_stale_) return;
    // A rebuild stops at the first customer without a mark and would drop those after it from the
    // lookup, so the old index files are left as they are.
    if (walk_end_ >= 0)
      return not_repaired(office_.index_file(Index::kByNumber),
                          "customer " + std::to_string(walk_end_) + " lacks its record mark; an index rebuilt now "
                          "would end there and leave the customers after it out");
    rebuild();
  }

  // The tail's bytes written into <file>.torn (a name not taken), synced,
  // and only then cut off the file: a stop anywhere leaves them in one place or both.
  void move_tail(const TornTail& t) {
    billing::Office::TailAside how;
    using Step = billing::Office::TailAside::Step;
    dos::Status s = office_.set_tail_aside(t.path, t.whole, t.size, how);
    const std::string aside = dos::name_of(how.aside);
    // Success is mapped to kNone, so how.stopped_at is consulted only after a failure. The cases
    // that return leave the finding uncounted as repaired, and it shows in the summary as left.
    switch (s.ok() ? Step::kNone : how.stopped_at) {
      case Step::kNone: break;
      case Step::kChanged: return not_repaired(t.path, "it changed since it was read");
      case Step::kRead: return not_repaired(t.path, "its tail could not be read");
      case Step::kKeep: return not_repaired(t.path, "its tail could not be kept in " + aside);
      case Step::kCut: return not_repaired(t.path, "its tail is kept in " + aside + ", but the file could not be cut back");
    }
    ++repaired_findings_;
    // Remembered for tell_orphans(), which runs after the tails have been moved.
    if (t.path == office_.customer_file().path()) torn_customer_tail_ = aside;
    const std::int64_t bytes = t.size - t.whole;
    repaired(t.path, "moved the torn tail (" + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + ") to " +
                         aside + "; the file ends at its last whole record");
  }

  // Ledgers of customer numbers the customer file lacks are for a person:
  // said plainly, customer by customer, with what keeps them apart.
  void tell_orphans() {
    const std::string customers = office_.customer_file().path();
    // Mentioned for customer highest_ + 1 alone, because the cut record stood right after the last
    // whole one: with customers 0 to 41, the tail was the start of customer 42.
    const std::string aside = torn_customer_tail_.empty() ? "" : " (what was left of its record is in " +
                                                                     torn_customer_tail_ + ")";
    for (const auto& [customer, names] : orphans_) {
      std::string files;
      for (std::size_t i = 0; i < names.size(); ++i) files += (i ? ", " : "") + names[i];
      const std::string n = std::to_string(customer);
      not_repaired(customers, "customer " + n + " is not in it, so " +
                                  (names.size() == 1 ? "its ledger " + files + " is" : "its ledgers " + files + " are") +
                                  " left without a customer" +
                                  (customer == highest_ + 1 ? aside : "") + ". Add customer and tallowby import "
                                  "never give number " + n + " to a new customer while they are there; put "
                                  "CUSTOMER.DAT back from a backup to have the customer again");
    }
  }

  void rebuild() {
    billing::CustomerFile customers = office_.customer_file();
    dos::Status s = customers.open_for_reading();
    billing::IndexRebuild how(office_);
    // Skipped when the customer file could not be opened; either failure then ends in the same
    // message.
    if (s.ok()) s = office_.rebuild_index(customers, &how);
    const std::string index = office_.index_file(Index::kByNumber);
    if (!s.ok()) return not_repaired(index, "the index could not be rebuilt: " + s.to_string());
    // Both files are made anew in one go, so their one or two findings are settled together.
    repaired_findings_ += index_findings_;
    repaired(index, "rebuilt CUSTINDX.DAT and INDXSRTD from the customer file (" + std::to_string(how.lines()) +
                        " customers)");
  }

  int summary() {
    // With 3 findings and 2 repaired, 1 is left and the exit status is that of findings.
    int left = findings_ - repaired_findings_;
    // An unreadable file outranks the rest, here and in the exit status at the end, since an
    // office not fully read cannot be called sound.
    std::string status = unreadable_ ? "unreadable" : left ? "findings" : "sound";
    if (json_) {
      c_.out << "{\"kind\":\"summary\",\"files\":" << files_ << ",\"findings\":" << findings_
             << ",\"repaired\":" << repaired_findings_ << ",\"unreadable\":" << unreadable_ << ",\"status\":\""
             << status << "\"}\n";
    } else {
      // The business name comes from the configuration record and may hold anything, so it goes
      // through the same filter as the findings.
      c_.out << "Checked " << files_ << " files of "
             << printable(cp437_to_utf8(dos::slot_text(office_.record().business_name))) << ": ";
      if (findings_ == 0) c_.out << "the office is sound.\n";
      else {
        c_.out << findings_ << (findings_ == 1 ? " finding" : " findings");
        if (repair_) c_.out << ", " << repaired_findings_ << " repaired, " << left << " left for a person";
        if (unreadable_) c_.out << "; " << unreadable_ << (unreadable_ == 1 ? " file" : " files") << " could not be read";
        c_.out << ".\n";
      }
    }
    return unreadable_ ? kExitUnreadable : left ? kExitFindings : kExitDone;
  }

  ToolContext& c_;
  dos::Platform& p_;
  bool json_, repair_;
  // Taken from the context's pointer, which has to be set before a Check is made and stay valid
  // for the whole run.
  const billing::Office& office_;
  billing::OfficeYears years_;
  Progress* progress_ = nullptr;  // while the files are read
  // The number of the last customer; -1 while there is none, which puts every ledger past the end.
  std::int32_t highest_ = -1;
  bool customers_unknown_ = false;  // the customer file is there but could not be read: whose ledger is whose is not known
  std::int32_t walk_end_ = -1;  // the first customer without its mark: every walk ends there
  // The fingerprints of the lines the customer file gives, by number, up to
  // where its walk ends; walked_ once the walk read every record.
  std::vector<std::uint64_t> index_lines_;
  bool walked_ = false;
  bool index_stale_ = false;
  std::vector<TornTail> torn_;
  // files_ counts the files that were read, so missing and unreadable ones are not in it.
  // findings_ includes the unreadable ones.
  int files_ = 0, findings_ = 0, unreadable_ = 0;
  int repaired_findings_ = 0;  // each torn tail moved; both index findings at once when rebuilt
  int index_findings_ = 0;
  std::map<std::int32_t, std::vector<std::string>> orphans_;  // customers past the file's end: their ledgers
  std::string torn_customer_tail_;  // where --repair set the customer file's torn tail
  // Set by check_counter and judged by check_missing_counter once the ledgers are read.
  bool counter_missing_ = false;
  std::string charged_in_;  // the first ledger holding a charge of a bill run
};

}  // namespace

// Returned as it is, control characters included; find() filters the finished line.
std::string finding_line(const Finding& f) {
  return f.file + ", byte " + std::to_string(f.offset) + ": " + f.message;
}

// Bytes from 0x80 up are copied unchanged, so the text has to be valid UTF-8 already for the
// result to be valid JSON.
std::string json_string(const std::string& utf8) {
  std::string out = "\"";
  for (char ch : utf8) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20 || c == 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out.push_back(ch);
    }
  }
  return out + "\"";
}

// The offset is written as a bare number; the texts go through json_string(), which adds the
// quotation marks.
std::string finding_json(const Finding& f) {
  return "{\"kind\":" + json_string(f.kind) + ",\"file\":" + json_string(f.file) +
         ",\"offset\":" + std::to_string(f.offset) + ",\"message\":" + json_string(f.message) + "}";
}

// An empty string means the command line is in order. Of several names, the first is enough for
// the message.
std::string check_usage_fault(const Arguments& a) {
  return a.words.empty() ? "" : "it takes no names, only options: " + a.words[0];
}

// The constructor follows c.office at once, so the office has to be open and the data folder
// locked before this call.
int run_check(const Arguments& a, ToolContext& c) { return Check(c, a.has("json"), a.has("repair")).run(); }

}  // namespace datatools
