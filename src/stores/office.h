// The one front door to an office: its program folder (billing.ini,
// INDXSRTD, the work files) and its data folder (the customer file, the
// index, the ledgers, the invoice counter, the month-end's journal and its
// marker), found as the billing program has always found them (drive
// letters, program_dir, names in any letter case), and the data folder's
// lock. The billing program holds one for its whole run and each command
// of the tool one of its own; every data file is named, listed, opened,
// sized and cut back through it and the stores it hands out.
//
// The lock. One lock on the data folder itself, whose kind says who may
// work beside whom:
//   - a command that only reads takes it shared: readers work side by side;
//   - a command that writes, and the billing program (for its whole run),
//     take it exclusive: alone, with no reader beside them, so that no
//     reader meets a month-end, a bill run or an import half-way;
//   - nothing waits unless asked to: a lock that is held is refused at once,
//     or after `wait_seconds`, as busy, with who holds it ("a billing
//     program" or "another tallowby command") where the platform can tell.
// The lock sits on the folder, not on a file in it, so an office holds no
// file of the lock's own. A folder moved away and copied back under its
// name is another folder: `lock_in_place` tells the holder so, and takes
// the lock on the new one when it is free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/platform.h"
#include "dos/status.h"
#include "stores/config_record.h"
#include "stores/config_store.h"
#include "stores/customer_store.h"
#include "stores/index_store.h"
#include "stores/invoice_counter.h"
#include "stores/ledger_names.h"
#include "stores/ledger_store.h"
#include "stores/month_end_journal.h"
#include "stores/office_paths.h"
#include "stores/restore_journal.h"
#include "stores/send_log.h"

namespace billing {

// A customer's ledger as the data folder holds it, found by the name rule
// (stores/ledger_names.h).
struct LedgerFile {
  std::int32_t customer = 0;
  std::string name;   // as the folder spells it
  std::string path;   // native
  std::string year2;  // a history's two-digit year; empty for a current month
  // The file's four-digit year: a history's by file_year
  // (stores/ledger_date.h), a current month's the clock's. Readers date
  // each entry by its own date; this is for an entry that has none.
  int year = 0;
  bool current() const { return year2.empty(); }
};

// The ledgers of a listing, each kept in 8 bytes (a name the rule takes
// follows from its customer, its year and the letter case of its three
// letters) and handed out whole when asked for: an office of any size is
// cheap to hold.
class LedgerNames {
 public:
  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  LedgerFile operator[](std::size_t i) const;
  LedgerFile front() const { return (*this)[0]; }

  class Iterator {
   public:
    using value_type = LedgerFile;
    using difference_type = std::ptrdiff_t;
    Iterator(const LedgerNames* names, std::size_t at) : names_(names), at_(at) {}
    LedgerFile operator*() const { return (*names_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const LedgerNames* names_;
    std::size_t at_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, keys_.size()); }

 private:
  friend class Office;
  struct Key {
    std::int32_t customer = 0;
    std::int16_t year = 0;    // four digits; the current year for a month's
    std::uint8_t current = 0;  // 1: a month's .CUR, else a year's .HIS
    std::uint8_t small = 0;    // the small letters of the extension: 4 its first, 2, 1 its last
  };
  static_assert(sizeof(Key) == 8);
  // The key of a name the rule takes; a current month's in `this_year`.
  static Key key_of(const std::string& name, int this_year);
  static std::string name_of(const Key& k);
  static bool sorts_before(const Key& a, const Key& b);

  std::string folder_;
  std::vector<Key> keys_;
};

// The names of the data folder as the name rule sorts them.
struct DataListing {
  // A customer at a time, by number: its histories oldest first, then its
  // current month, so that each file's balances follow on from the one before.
  LedgerNames ledgers;
  // Names ending in .CUR or .HIS (any case) that are no customer's ledger,
  // and folders named so: every reader leaves them alone. Sorted.
  std::vector<std::string> strays;
};

// The years by the platform's clock, as the billing program takes them.
struct OfficeYears {
  int current = 0;       // four digits
  std::string current2;  // "95"
  // The year whose history opens the current month: the next year while
  // the month-end marker of the current year is there.
  int history = 0;
  std::string history2;
};

// The name index rebuilt from the customer file, as Index build makes it:
// a line per customer in number order into CUSTINDX.DAT (written beside
// the old one line by line and renamed over it), then the lines sorted
// into INDXSRTD (the same way). A stop anywhere leaves each file old or new.
class Office;

class IndexRebuild {
 public:
  // Where a rebuild stopped.
  enum class Step {
    kNone,
    kOpenIndex,     // the new CUSTINDX.DAT could not be made
    kReadCustomer,  // a customer record could not be read (customer())
    kWriteIndex,    // a line could not be written (customer(); -1: the last sync)
    kPlaceIndex,    // every line was written, the rename into place failed
    kWriteSorted,   // INDXSRTD could not be written: the old one stays
  };

  explicit IndexRebuild(const Office& office);
  // Into other files than the office's own (a restore's staged ones).
  IndexRebuild(dos::Platform& platform, const std::string& index_path, std::string sorted_path);

  // Makes the new CUSTINDX.DAT beside the old one.
  dos::Status begin();
  // The lines of an open customer file, from customer 0 up to the first
  // record that is not there whole or lacks its mark (which ends every walk),
  // then INDXSRTD. The caller's file keeps its handle; its place is its own.
  dos::Status run(CustomerFile& customers);

  Step stopped_at() const { return step_; }
  std::int32_t customer() const { return customer_; }
  // The customers in the index.
  std::size_t lines() const { return lines_; }

 private:
  dos::Status stop(Step step, dos::Status why);

  dos::Platform& platform_;
  std::string sorted_path_;
  IndexWriter index_;
  Step step_ = Step::kNone;
  std::int32_t customer_ = -1;
  std::size_t lines_ = 0;
};

class Office {
 public:
  // The office of a program folder (the folder that holds billing.ini);
  // nothing is read yet.
  Office(dos::Platform& platform, const std::string& program_folder);
  Office(const Office&) = delete;
  Office& operator=(const Office&) = delete;
  ~Office();

  // ---- billing.ini ----

  // Its path, found without regard to case.
  std::string config_file() const { return OfficePaths::config_file(*drives_); }
  dos::Status read_config(ConfigRecord& out, ConfigFound* found = nullptr) const;
  dos::Status write_config(const ConfigRecord& record) const;

  // For a command of the tool: the program folder taken from the root,
  // billing.ini read (its bytes kept, as a backup holds them) and the
  // office located by it. Not found when there is no billing.ini there (or
  // it is not a file); an I/O error when it cannot be read.
  dos::Status open();
  // The office's folders as a record names them (data_dir, program_dir):
  // after open(), or by the billing program once its record is sound (at
  // start-up and after Customize).
  void locate(const ConfigRecord& record);

  const ConfigRecord& record() const { return record_; }
  // billing.ini's bytes as open() read them.
  const std::string& config_bytes() const { return config_bytes_; }

  // ---- where ----

  dos::Platform& platform() const { return platform_; }
  dos::Drives& drives() const { return *drives_; }
  const OfficePaths& paths() const { return *paths_; }
  const std::string& program_folder() const { return drives_->start_folder(); }
  // Native, without a final "/"; the program folder when billing.ini names none.
  const std::string& data_folder() const { return data_folder_; }
  // A path as messages show it: from the program folder when it lies there.
  std::string shown(const std::string& path) const;
  // Makes the data folder billing.ini names when it is not there (and the
  // folders on its way), as the billing program does at start-up.
  dos::Status make_data_folder() const;

  // ---- the data files ----

  CustomerFile customer_file() const { return CustomerFile(platform_, paths_->customer_file()); }
  bool has_customer_file() const;
  // A customer's ledgers, spelled as the program spells them and found in
  // other letters when they are not there so.
  Ledger current_ledger(std::int32_t customer) const;
  Ledger history_ledger(const std::string& year2, std::int32_t customer) const;
  // True when the data folder surely holds no such ledger in any spelling,
  // known without a look at the disk: its names were listed while this
  // office holds it still (its lock for reading). For a reader that looks
  // for ledgers that are mostly not there (last year's histories).
  bool surely_lacks(const Ledger& ledger) const { return drives_->surely_missing(ledger.path()); }
  // A ledger as a listing found it.
  Ledger ledger(const LedgerFile& file) const { return Ledger(platform_, file.path); }
  // A ledger of the data folder by the name a listing or the month-end's
  // journal gives it, found in other letters.
  Ledger ledger_named(const std::string& name) const { return Ledger(platform_, paths_->data_file(name)); }
  InvoiceCounter invoice_counter() const { return InvoiceCounter(platform_, paths_->invoice_counter_file()); }
  // The mail commands' send log, and the file a message waits in for sendmail.
  SendLog send_log() const { return SendLog(platform_, paths_->send_log_file()); }
  std::string outbox_file() const { return paths_->outbox_file(); }
  MonthEndJournal month_end_journal() const;
  // The month-end marker of a year, "<yy>month.end" in the data folder:
  // there when it opens for reading; what it holds is never read.
  bool has_month_end_marker(const std::string& year2) const;
  OfficeYears years() const;
  // The current year alone (four digits): no look for the marker.
  int current_year() const;

  // The data folder's names sorted by the name rule; the ledgers' years
  // by years(). An I/O error when the folder cannot be listed.
  dos::Status list(DataListing& out) const;
  // The current months only, and one year's histories only (the month-end,
  // the year-end, Delete history accounts); strays of that kind beside them.
  dos::Status list_current_months(DataListing& out) const;
  dos::Status list_histories(const std::string& year2, DataListing& out) const;
  // The ledgers the data folder holds of the customer numbers `first` to
  // `last`. A number past the customer file's end that has any is no new
  // customer's: a customer record lost (a torn tail set aside, an older
  // customer file put back) left them, and a new customer given the number
  // would take over that balance and history.
  dos::Status ledgers_of(std::int32_t first, std::int32_t last, std::vector<LedgerFile>& out) const;

  // The name index: CUSTINDX.DAT in the data folder, INDXSRTD its sorted
  // copy in the program folder.
  enum class Index { kByNumber, kSorted };
  std::string index_file(Index which) const;
  // As read_index (stores/index_store.h) gives them.
  dos::Status read_index(Index which, std::vector<CustomerIndexEntry>& out) const;
  // One of them a line at a time.
  IndexReader index_reader(Index which) const { return IndexReader(platform_, index_file(which)); }
  // Whether an index file is what a rebuild would make of the customer
  // file as it stands: the line of every customer up to the first record
  // that is not there whole or lacks its mark, and nothing else (no other
  // line, no torn tail), in number order or, for INDXSRTD, sorted. An index
  // of another office, of an older customer file, or one a customer was
  // added or changed since, does not match. Not found when the index file
  // is not there; an error when it or the customer file cannot be read.
  dos::Result<bool> index_matches(Index which) const;
  // Both files made anew from an open customer file; `how`, when given,
  // says where it stopped and how many customers went in.
  dos::Status rebuild_index(CustomerFile& customers, IndexRebuild* how = nullptr) const;

  // The office's files of fixed names, where they are or would be:
  // billing.ini, the customer file, the index and its sorted copy, the
  // invoice counter and the month-end's journal.
  std::vector<std::string> fixed_files() const;

  // The length of a file of the office in bytes, a torn tail included;
  // not found when it is not there.
  dos::Result<std::int64_t> size(const std::string& path) const;
  // What setting a torn tail aside did.
  struct TailAside {
    enum class Step { kNone, kChanged, kRead, kKeep, kCut } stopped_at = Step::kNone;
    std::string aside;  // the file the tail went into
  };
  // The bytes of a file past `whole`, where `size` was its length when it
  // was read, written into a new file beside it (<file>.torn, or .torn.2
  // and on when that is taken) and synced, and only then the file cut back
  // to `whole` in place and synced: a stop anywhere leaves the tail in one
  // place or both.
  dos::Status set_tail_aside(const std::string& path, std::int64_t whole, std::int64_t size, TailAside& how) const;

  // ---- a restore ----

  // The restore journal in the program folder (stores/restore_journal.h).
  RestoreJournal restore_journal() const { return RestoreJournal(platform_, program_folder()); }
  // Before billing.ini is read: a restore that was cut off finished (or what
  // it staged removed, when it had put nothing in place). Busy while a
  // restore is at work (after `wait_seconds`); corruption for a journal no
  // restore wrote. `finished`, when given, says whether one was finished.
  dos::Status settle_restore(bool* finished = nullptr, int wait_seconds = 0) const {
    return restore_journal().settle(finished, wait_seconds);
  }

  // ---- the lock ----

  enum class LockKind {
    kReading,         // a command that only reads: beside other readers
    kWriting,         // a command that writes: alone
    kBillingProgram,  // the billing program, for its whole run: alone
    kRestoring,       // a restore, which holds the restore journal: alone
  };
  enum class Holder { kNobody, kUnknown, kBillingProgram, kCommand };

  // Takes the data folder's lock, asking again for up to `wait_seconds`
  // while another holds one in the way, or while a restore's journal is in
  // the program folder (but for the restore itself). Busy when it stays
  // held (holder() says by whom); not found when there is no data folder;
  // an I/O error when it cannot be opened. A lock already held on the data folder is given up
  // for the new kind; one held on a folder the office no longer names (after
  // Customize) is kept until the new one is taken.
  dos::Status lock(LockKind kind, int wait_seconds = 0);
  void unlock();
  // A lock is held, on the data folder as it now stands at its name.
  bool holds_lock() const;
  // After a refused lock: who holds it, as far as the platform can tell.
  Holder holder() const { return holder_; }
  // "A billing program", "Another tallowby command": who holds the lock,
  // to begin a message with.
  std::string holder_text() const;
  // For the holder of a lock: ok while the lock sits on the folder at the
  // data folder's name. A folder moved away (and maybe another put there)
  // is told, and the lock taken anew on what is there now: busy when
  // another holds it, not found when nothing is there.
  dos::Status lock_in_place();

 private:
  dos::Result<std::unique_ptr<dos::Lock>> try_lock(LockKind kind);
  dos::Status list_matching(bool current, bool histories, const std::string& year2, DataListing& out) const;

  dos::Platform& platform_;
  std::unique_ptr<dos::Drives> drives_;
  std::unique_ptr<OfficePaths> paths_;
  ConfigRecord record_{};
  std::string config_bytes_;
  std::string given_folder_;  // as the caller named it, for messages
  std::string data_folder_;

  std::unique_ptr<dos::Lock> lock_;
  LockKind lock_kind_ = LockKind::kReading;
  std::string locked_folder_;
  Holder holder_ = Holder::kNobody;
};

}  // namespace billing
