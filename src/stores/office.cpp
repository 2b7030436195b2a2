/*
 * Finds an office's files through its configuration, lists its ledgers, checks and rebuilds the
 * customer indexes, moves torn tails aside and locks the data folder. The constructor settles the
 * paths before the configuration is read; open() reads it and settles them again, and the methods
 * that need a file work from that shared state. A listing keeps small keys and spells a name out
 * when an entry is asked for. The lock belongs to the folder it was taken on, which the data
 * folder's name may later leave.
 */
#include "stores/office.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "dos/commands.h"
#include "dos/path_names.h"
#include "dos/text_slot.h"
#include "stores/file_io.h"
#include "stores/index_lines.h"
#include "stores/ledger_date.h"

namespace billing {

namespace {

// How often a lock that is to be waited for is asked for again.
constexpr std::chrono::milliseconds kLockPoll{200};

// The tags the lock carries, so that a refused one can say who holds it.
constexpr int kBillingProgramTag = 0;
constexpr int kWritingTag = 1;
constexpr int kReadingTag = 2;

std::string two_digits(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v % 100);
  return b;
}

std::string join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

// ---- IndexRebuild ----

IndexRebuild::IndexRebuild(const Office& office)
    : IndexRebuild(office.platform(), office.index_file(Office::Index::kByNumber),
                   office.index_file(Office::Index::kSorted)) {}

IndexRebuild::IndexRebuild(dos::Platform& platform, const std::string& index_path, std::string sorted_path)
    : platform_(platform), sorted_path_(std::move(sorted_path)), index_(platform, index_path) {}

dos::Status IndexRebuild::stop(Step step, dos::Status why) {
  step_ = step;
  index_.abandon();
  return why;
}

dos::Status IndexRebuild::begin() {
  if (dos::Status s = index_.begin(); !s.ok()) return stop(Step::kOpenIndex, s);
  return {};
}

// Adds each customer's line to the index by number, from customer 0 up, and keeps the lines in
// memory for the sorted copy. begin() must have succeeded first. The index by number is committed
// first, so a failure in the sorted one leaves it already in place.
dos::Status IndexRebuild::run(CustomerFile& customers) {
  std::vector<CustomerIndexEntry> entries;
  CustomerRecord record;
  dos::Status read;
  std::int32_t n = 0;
  // Entry n is customer n's, so a line that cannot be written names its customer.
  for (; n <= customers.highest() && (read = customers.read(n, record)).ok(); ++n) {
    entries.push_back(make_index_entry(record, n));
    if (dos::Status s = index_.add(entries.back()); !s.ok()) {
      // The count of lines written is also the number of the first one missing, because the lines
      // start at customer 0: with 12 written, customer 12 is named.
      customer_ = static_cast<std::int32_t>(index_.written());
      return stop(Step::kWriteIndex, s);
    }
  }
  // A record without its mark ends the index; one that could not be read
  // would leave the customers after it out without a word.
  if (n <= customers.highest() && !CustomerFile::ends_walk(read)) {
    customer_ = n;
    return stop(Step::kReadCustomer, read);
  }
  if (dos::Status s = index_.commit(); !s.ok()) {
    step_ = s.operation() == dos::Status::Op::kRename ? Step::kPlaceIndex : Step::kWriteIndex;
    customer_ = index_.written() < entries.size() ? static_cast<std::int32_t>(index_.written()) : -1;
    return s;
  }
  lines_ = entries.size();
  sort_index_entries(entries);
  if (dos::Status s = write_index(platform_, sorted_path_, entries); !s.ok()) {
    step_ = Step::kWriteSorted;
    return s;
  }
  return {};
}

// ---- Office ----

Office::Office(dos::Platform& platform, const std::string& program_folder)
    : platform_(platform),
      drives_(std::make_unique<dos::Drives>(platform, program_folder)),
      given_folder_(program_folder) {
  locate(record_);
}

Office::~Office() = default;

dos::Status Office::read_config(ConfigRecord& out, ConfigFound* found) const {
  return billing::read_config(platform_, config_file(), out, found);
}

dos::Status Office::write_config(const ConfigRecord& record) const {
  return billing::write_config(platform_, config_file(), record);
}

dos::Status Office::open() {
  // From the root, so that the ledgers are spelled without a look at the disk.
  if (dos::Result<std::string> absolute = platform_.real_path(given_folder_); absolute.ok())
    drives_ = std::make_unique<dos::Drives>(platform_, *absolute);
  const std::string config = config_file();
  if (platform_.file_kind(config) != dos::FileKind::kRegular) return dos::Status::not_found(config);
  dos::Result<std::string> bytes = file_io::read_whole(platform_, config);
  if (!bytes.ok()) return bytes.status();
  config_bytes_ = std::move(bytes).value();
  locate(config_record_of(config_bytes_));
  return {};
}

// Sets the three members by which files are found, so that they change together. The record is
// stored first because paths_ is built on the stored copy. An empty data_dir means the data lies
// in the start folder.
void Office::locate(const ConfigRecord& record) {
  record_ = record;
  paths_ = std::make_unique<OfficePaths>(*drives_, record_);
  data_folder_ = dos::slot_text(record_.data_dir).empty() ? drives_->start_folder() : paths_->data_folder();
}

std::string Office::shown(const std::string& path) const {
  const std::string& folder = program_folder();
  std::string p = path;
  // The slash is part of the comparison, so with the folder /srv/office the path
  // /srv/office/data/x becomes data/x, while /srv/office2/x stays whole.
  if (folder != "." && p.compare(0, folder.size() + 1, folder + "/") == 0) p = p.substr(folder.size() + 1);
  while (p.compare(0, 2, "./") == 0) p = p.substr(2);
  return p;
}

dos::Status Office::make_data_folder() const {
  // md takes the folder as billing.ini names it.
  const std::string data_dir = dos::slot_text(record_.data_dir);
  return data_dir.empty() ? dos::Status() : dos::md(*drives_, data_dir);
}

bool Office::has_customer_file() const { return platform_.file_kind(paths_->customer_file()) == dos::FileKind::kRegular; }

Ledger Office::current_ledger(std::int32_t customer) const {
  return Ledger(platform_, paths_->current_ledger(customer), paths_->finder());
}

Ledger Office::history_ledger(const std::string& year2, std::int32_t customer) const {
  return Ledger(platform_, paths_->history_ledger(year2, customer), paths_->finder());
}

MonthEndJournal Office::month_end_journal() const {
  return MonthEndJournal(platform_, paths_->data_file(kMonthEndJournal));
}

// Only a marker that opens for reading counts; one that is there but cannot be opened is taken as
// absent. For "95" the name is 95month.end.
bool Office::has_month_end_marker(const std::string& year2) const {
  return file_io::open(platform_, paths_->data_file(year2 + "month.end"), dos::kRead).ok();
}

int Office::current_year() const { return platform_.local_time(platform_.now()).tm_year + 1900; }

OfficeYears Office::years() const {
  OfficeYears y;
  y.current = current_year();
  y.current2 = two_digits(y.current);
  y.history = y.current + (has_month_end_marker(y.current2) ? 1 : 0);
  y.history2 = two_digits(y.history);
  return y;
}

dos::Status Office::list(DataListing& out) const { return list_matching(true, true, "", out); }

dos::Status Office::list_current_months(DataListing& out) const { return list_matching(true, false, "", out); }

dos::Status Office::list_histories(const std::string& year2, DataListing& out) const {
  return list_matching(false, true, year2, out);
}

// One pass over the data folder serves all the listings. Folders bearing a ledger's name, and
// names that only resemble one, go to the strays. When a batch fails, out is left part filled and
// unsorted, so it is of use only with an OK status.
dos::Status Office::list_matching(bool current, bool histories, const std::string& year2, DataListing& out) const {
  out = {};
  out.ledgers.folder_ = data_folder_;
  dos::Result<std::unique_ptr<dos::Folder>> opened = platform_.open_folder(data_folder_);
  if (!opened.ok()) return opened.status();
  dos::Folder& folder = **opened;
  // The clock's year alone: no look for the month-end marker.
  const int this_year = current_year();
  // The names a batch at a time: only the ledgers' keys are kept.
  std::vector<dos::DirEntry> batch;
  for (;;) {
    if (dos::Status s = folder.next_names(batch); !s.ok()) return s;
    if (batch.empty()) break;
    for (const dos::DirEntry& e : batch) {
      // Has to come first: the cut of the last four characters below would throw on a shorter
      // name.
      if (!looks_like_ledger_name(e.name)) continue;
      const bool cur = dos::equal_ignoring_case(e.name.substr(e.name.size() - 4), ".CUR");
      if (cur ? !current : !histories) continue;
      // One year's scan meets only that year's names, as "95*.his" would.
      if (!cur && !year2.empty() && !dos::equal_ignoring_case(e.name.substr(0, year2.size()), year2)) continue;
      const bool named = cur ? is_current_month_name(e.name) : is_history_name(e.name);
      if (e.is_directory || !named) {
        out.strays.push_back(e.name);
        continue;
      }
      out.ledgers.keys_.push_back(LedgerNames::key_of(e.name, this_year));
    }
  }
  out.ledgers.keys_.shrink_to_fit();
  std::sort(out.ledgers.keys_.begin(), out.ledgers.keys_.end(), LedgerNames::sorts_before);
  std::sort(out.strays.begin(), out.strays.end());
  return {};
}

// Both ends of the range count. The whole folder is listed and then sifted, so a narrow range
// costs as much reading as a wide one.
dos::Status Office::ledgers_of(std::int32_t first, std::int32_t last, std::vector<LedgerFile>& out) const {
  out.clear();
  // No data folder yet: no ledgers.
  if (!platform_.is_directory(data_folder_)) return {};
  DataListing listing;
  if (dos::Status s = list(listing); !s.ok()) return s;
  for (LedgerFile f : listing.ledgers)
    if (f.customer >= first && f.customer <= last) out.push_back(std::move(f));
  return {};
}

// ---- LedgerNames ----

LedgerNames::Key LedgerNames::key_of(const std::string& name, int this_year) {
  // Packs a name into numbers from which name_of() can spell it again. The name must be checked
  // beforehand, since the cuts and std::stoi throw on one that is malformed.
  Key k;
  k.current = dos::equal_ignoring_case(name.substr(name.size() - 4), ".CUR") ? 1 : 0;
  if (k.current) {
    k.customer = customer_from_current_name(name);
    k.year = static_cast<std::int16_t>(this_year);
  } else {
    const std::string year2 = name.substr(0, 2);
    k.customer = customer_from_history_name(name, year2);
    k.year = static_cast<std::int16_t>(file_year(std::stoi(year2)));
  }
  // One bit for each small letter of the extension, 4 for the first, 2 and 1 for the others:
  // 000123.Cur has a small u and r, so small is 3.
  for (std::size_t i = 0; i < 3; ++i)
    if (std::islower(static_cast<unsigned char>(name[name.size() - 3 + i]))) k.small |= static_cast<std::uint8_t>(4 >> i);
  return k;
}

// Spells the name in capitals, then lowers the letters whose bits are set: customer 123 of 1995
// with small at 7 gives 95000123.his.
std::string LedgerNames::name_of(const Key& k) {
  char name[32];
  if (k.current)
    std::snprintf(name, sizeof name, "%06ld.CUR", static_cast<long>(k.customer));
  else
    std::snprintf(name, sizeof name, "%02d%06ld.HIS", k.year % 100, static_cast<long>(k.customer));
  const std::size_t size = std::strlen(name);
  for (std::size_t i = 0; i < 3; ++i)
    if (k.small & (4 >> i)) name[size - 3 + i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[size - 3 + i])));
  return name;
}

bool LedgerNames::sorts_before(const Key& a, const Key& b) {
  if (a.customer != b.customer) return a.customer < b.customer;
  // True only when b is the current month, which puts a customer's histories, oldest year first,
  // ahead of the .CUR file.
  if (a.current != b.current) return b.current;
  if (a.year != b.year) return a.year < b.year;
  // The same file in other letters: capitals sort first, as the names do.
  return a.small < b.small;
}

// Builds name and path anew from the key at each call. i must be below the number of keys; year2
// stays empty for a .CUR file.
LedgerFile LedgerNames::operator[](std::size_t i) const {
  const Key& k = keys_[i];
  LedgerFile f;
  f.customer = k.customer;
  f.year = k.year;
  f.name = name_of(k);
  if (!k.current) f.year2 = f.name.substr(0, 2);
  f.path = join(folder_, f.name);
  return f;
}

std::string Office::index_file(Index which) const {
  return which == Index::kByNumber ? paths_->index_file() : paths_->sorted_index_file();
}

dos::Status Office::read_index(Index which, std::vector<CustomerIndexEntry>& out) const {
  return billing::read_index(platform_, index_file(which), out);
}

// Compares the index on disk with the lines the customer file gives now. False means they differ;
// an error status means the comparison could not be made.
dos::Result<bool> Office::index_matches(Index which) const {
  const std::string path = index_file(which);
  dos::Result<std::int64_t> bytes = size(path);
  if (!bytes.ok()) return bytes.status();
  if (*bytes % static_cast<std::int64_t>(sizeof(CustomerIndexEntry)) != 0) return false;
  std::vector<CustomerIndexEntry> got;
  if (dos::Status s = read_index(which, got); !s.ok()) return s;
  // The lines a rebuild would write, by customer number.
  std::vector<CustomerIndexEntry> lines;
  CustomerFile customers = customer_file();
  if (dos::Status s = customers.open_for_reading(); !s.ok() && !s.is_not_found()) return s;
  CustomerRecord record;
  for (std::int32_t n = 0; n <= customers.highest(); ++n) {
    dos::Status s = customers.read(n, record);
    if (CustomerFile::ends_walk(s)) break;
    if (!s.ok()) return s;
    if (static_cast<std::size_t>(n) >= got.size()) return false;
    lines.push_back(make_index_entry(record, n));
  }
  if (got.size() != lines.size()) return false;
  auto same = [](const CustomerIndexEntry& a, const CustomerIndexEntry& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  if (which == Index::kByNumber) return std::equal(got.begin(), got.end(), lines.begin(), same);
  // Sorted: each customer's own line once, in the order of the sort, which
  // keeps the number order among keys alike. That is the sorted copy.
  std::vector<bool> seen(lines.size());
  std::size_t before = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const char* digits = got[i].number_text;
    std::size_t n = 0, k = 0;
    for (; k < sizeof got[i].number_text && digits[k] >= '0' && digits[k] <= '9'; ++k) n = n * 10 + (digits[k] - '0');
    // The line's leading digits say whose it is. It fails with no digits, a number past the last
    // customer, a customer met before, or other contents than that customer's line. Both lists
    // being equally long, nobody can then be left out.
    if (k == 0 || n >= lines.size() || seen[n] || !same(got[i], lines[n])) return false;
    // Neighbours must be in order or, with keys alike, have the smaller number first: 3 then 7
    // passes, while 7 then 3 fails, since before is 7 and n is 3.
    if (i > 0 && !sorts_before(got[i - 1], got[i]) && (sorts_before(got[i], got[i - 1]) || before > n)) return false;
    seen[n] = true;
    before = n;
  }
  return true;
}

// Pass how to learn afterwards which step or customer stopped the rebuild; without it a local
// object does the work and is gone on return.
dos::Status Office::rebuild_index(CustomerFile& customers, IndexRebuild* how) const {
  IndexRebuild own(*this);
  IndexRebuild& rebuild = how ? *how : own;
  if (dos::Status s = rebuild.begin(); !s.ok()) return s;
  return rebuild.run(customers);
}

std::vector<std::string> Office::fixed_files() const {
  return {config_file(),
          paths_->customer_file(),
          paths_->index_file(),
          paths_->sorted_index_file(),
          paths_->invoice_counter_file(),
          paths_->data_file(kMonthEndJournal)};
}

dos::Result<std::int64_t> Office::size(const std::string& path) const {
  auto file = file_io::open(platform_, path, dos::kRead);
  if (!file.ok()) return file.status();
  return (*file)->size();
}

// Saves the bytes from whole to size in a new file beside the original, then cuts them off: with
// size 200 and whole 186, three entries stay and 14 bytes move. size is the length the caller saw
// earlier, and whole must not exceed it.
dos::Status Office::set_tail_aside(const std::string& path, std::int64_t whole, std::int64_t size,
                                   TailAside& how) const {
  how = {};
  auto fail = [&](TailAside::Step step, dos::Status why) {
    how.stopped_at = step;
    return why;
  };
  auto opened = file_io::open(platform_, path, dos::kRead | dos::kWrite);
  if (!opened.ok()) return fail(TailAside::Step::kChanged, opened.status());
  dos::File& file = **opened;
  if (file.size().value_or(-1) != size)
    return fail(TailAside::Step::kChanged, dos::Status::corruption(path, "it changed since it was read"));
  std::string tail(static_cast<std::size_t>(size - whole), '\0');
  if (dos::Status s = file.seek(whole); !s.ok()) return fail(TailAside::Step::kRead, s);
  dos::Result<std::size_t> got = file_io::read_full(file, tail.data(), tail.size());
  if (!got.ok()) return fail(TailAside::Step::kRead, got.status());
  if (*got != tail.size())
    return fail(TailAside::Step::kRead, dos::Status::corruption(path, "it is shorter than it was"));
  std::string aside = path + ".torn";
  // Earlier copies are kept: the names tried are .torn, .torn.2, .torn.3 and so on, and a link
  // counts as a name taken.
  for (int n = 2; platform_.exists(aside) || platform_.is_link(aside); ++n) aside = path + ".torn." + std::to_string(n);
  how.aside = aside;
  auto out = platform_.open(aside, dos::kWrite | dos::kCreate | dos::kExclusive | dos::kNoFollow);
  dos::Status kept = out.status();
  if (kept.ok()) kept = (*out)->write(tail.data(), tail.size());
  if (kept.ok()) kept = (*out)->sync();
  // Closed even after a failed write, but the close's own status counts only if nothing went wrong
  // before, so the first cause is the one reported.
  if (out.ok())
    if (dos::Status closed = (*out)->close(); kept.ok()) kept = std::move(closed);
  if (kept.ok()) kept = platform_.sync_directory(dos::folder_of(path));
  if (!kept.ok()) {
    static_cast<void>(platform_.remove_file(aside));
    return fail(TailAside::Step::kKeep, kept);
  }
  // The original is changed only now that the copy and its folder entry are synced, so a stop
  // midway does not lose the tail. A failure from here on leaves the copy where it is.
  dos::Status cut = file.truncate(whole);
  if (cut.ok()) cut = file.sync();
  if (cut.ok()) cut = file.close();
  if (!cut.ok()) return fail(TailAside::Step::kCut, cut);
  return {};
}

// ---- the lock ----

dos::Result<std::unique_ptr<dos::Lock>> Office::try_lock(LockKind kind) {
  // Readers share the lock among themselves; the other kinds take it alone. A restore has no tag
  // of its own and carries the writing one.
  const dos::LockMode mode = kind == LockKind::kReading ? dos::LockMode::kShared : dos::LockMode::kExclusive;
  const int tag = kind == LockKind::kBillingProgram ? kBillingProgramTag
                  : kind == LockKind::kReading      ? kReadingTag
                                                    : kWritingTag;
  return platform_.lock(data_folder_, mode, tag);
}

// Tries for the data folder's lock until wait_seconds have passed; 0 means a single try. Asking
// for the kind already held in place returns at once. A busy refusal sets holder_ for
// holder_text().
dos::Status Office::lock(LockKind kind, int wait_seconds) {
  holder_ = Holder::kNobody;
  const bool in_place = holds_lock();
  if (in_place && kind == lock_kind_) return {};
  // The same folder in another kind: let go first, since the new lock
  // would be refused beside it.
  if (in_place) unlock();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
  for (;;) {
    dos::Result<std::unique_ptr<dos::Lock>> taken = try_lock(kind);
    // A restore is at work on the office, or was cut off in it: nothing is
    // done with its data until the restore or the next start has settled it.
    if (taken.ok() && kind != LockKind::kRestoring && restore_journal().exists())
      taken = dos::Status::busy(data_folder_, "a restore is at work on the office");
    if (taken.ok()) {
      lock_ = std::move(taken).value();
      lock_kind_ = kind;
      locked_folder_ = data_folder_;
      // Only readers beside it: the folder's names stay as they are.
      if (kind == LockKind::kReading) drives_->hold_still(data_folder_);
      return {};
    }
    const dos::Status& s = taken.status();
    if (!s.is_busy() || std::chrono::steady_clock::now() >= until) {
      if (!s.is_busy()) return s;
      const bool restoring = kind != LockKind::kRestoring && restore_journal().exists();
      const int tags = restoring ? 1 << kWritingTag : platform_.lock_tags(data_folder_);
      // A billing program wins when several tags are set: 5, its bit with a reader's, gives
      // kBillingProgram, while 2 or 4 gives kCommand.
      holder_ = tags < 0 || tags == 0                    ? Holder::kUnknown
                : (tags & (1 << kBillingProgramTag)) != 0 ? Holder::kBillingProgram
                                                          : Holder::kCommand;
      return dos::Status::busy(data_folder_, holder_ == Holder::kBillingProgram ? "a billing program is at work on it"
                                             : holder_ == Holder::kCommand      ? "another tallowby command is at work on it"
                                                                                : "another program is at work on it");
    }
    std::this_thread::sleep_for(kLockPoll);
  }
}

// May be called with nothing locked. The hold on the folder's names ends before the lock does,
// since they can change once others may write.
void Office::unlock() {
  if (!locked_folder_.empty()) drives_->let_go(locked_folder_);
  lock_.reset();
  locked_folder_.clear();
}

// Having a lock object is not enough: locate() may have set another data folder, or another folder
// may now stand under the same name.
bool Office::holds_lock() const {
  if (!lock_) return false;
  // The folder the lock was taken on is still the data folder by name.
  return (locked_folder_ == data_folder_ || platform_.same_file(locked_folder_, data_folder_)) &&
         lock_->still_at(data_folder_);
}

std::string Office::holder_text() const {
  switch (holder_) {
    case Holder::kBillingProgram: return "A billing program";
    case Holder::kCommand: return "Another tallowby command";
    default: return "Another program";
  }
}

dos::Status Office::lock_in_place() {
  if (!lock_ || holds_lock()) return {};
  // The lock is on a folder that is no longer at the data folder's name:
  // what stands there now is nobody's until it is taken.
  const LockKind kind = lock_kind_;
  // The old lock lives in this local until the method returns, so the former folder stays locked
  // while the new one is tried for. If that fails, neither is held afterwards.
  std::unique_ptr<dos::Lock> old = std::move(lock_);
  drives_->let_go(locked_folder_);
  locked_folder_.clear();
  dos::Status s = lock(kind);
  if (!s.ok()) lock_.reset();
  return s;
}

}  // namespace billing
