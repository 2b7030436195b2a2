#include "datatools/backup.h"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

#include "datatools/backup_archive.h"
#include "datatools/cp437_text.h"
#include "datatools/date_order.h"
#include "dos/ordered_work.h"
#include "datatools/progress.h"
#include "dos/path_names.h"
#include "dos/text_slot.h"
#include "stores/office.h"

namespace datatools {

const char* const kBackupManual =
    "NAME\n"
    "    tallowby backup - the whole office in one archive\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby backup [DEST|-] [--wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Writes billing.ini and the data folder it names into one compressed\n"
    "    archive, tallowby-BUSINESS-DATE-TIME.tar.gz, in the folder DEST (the\n"
    "    current folder without it). The archive is written beside its name,\n"
    "    read back whole and every file in it compared with the file it came\n"
    "    from; only then does it get its name and the backup say it is done.\n"
    "    Each file keeps its mode and its modification time in it. The archive\n"
    "    holds every customer, so it is its owner's alone (mode 0600); what\n"
    "    a backup cut off left beside (NAME.part) is removed by the next one.\n"
    "    DEST may not be the data folder or a folder inside it, where each\n"
    "    backup would be in the next.\n"
    "\n"
    "    With - the archive goes to standard output (a pipe, or a file the\n"
    "    shell opens), made and checked first in a work file without a name\n"
    "    in TMPDIR (else /tmp): nothing is written out unless it is whole and\n"
    "    sound. What it says goes to standard error.\n"
    "\n"
    "    While it reads, the backup holds the data folder (shared with other\n"
    "    readers, never beside a billing program), so that it never copies a\n"
    "    bill run or a month end half way. When a billing program is at work\n"
    "    on the data, the backup says so and stops, or waits for it with\n"
    "    --wait.\n"
    "\n"
    "    Links, devices, folders inside the data folder (an office has none)\n"
    "    and names that cannot be restored are left out, each named on\n"
    "    standard error. Two names that differ in letter case alone, which\n"
    "    the billing program takes for one file, stop the backup: both are\n"
    "    named, and no restore would take them.\n"
    "\n"
    "OPTIONS\n"
    "\n"
    "EXIT STATUS\n"
    "    0  the backup is written and checked\n"
    "    1  it is not: the message says why, and no archive is left\n"
    "    2  the command line was wrong\n"
    "\n"
    "EXAMPLES\n"
    "    tallowby backup /media/stick\n"
    "    tallowby -C /srv/office backup --wait 600 /var/backups\n"
    "    tallowby backup - | ssh vault 'cat > office.tar.gz'\n";

namespace {

using dos::OrderedWork;
using dos::spare_threads;

// The tar stream is cut into gzip members of this much, compressed and
// uncompressed in threads: large enough that a member's header and zlib's
// cold start cost nothing, small enough that every thread has work.
constexpr std::size_t kPart = 1024 * 1024;
// This bounds memory as well as threads: up to twice the thread count of parts may be pending, so
// eight threads mean at most 16 parts in flight.
constexpr unsigned kMostThreads = 8;
// The archive goes to the disk in tar's 10 KiB records, as libarchive
// wrote it when it compressed too, so that a disk that fails part way
// through is met part way through (a few hundred calls for a large office).
constexpr std::size_t kRecord = 10240;

// Letters of code page 437 with accents, from 0x80, as plain letters.
const char* const kPlainLetters[] = {"C", "u", "e",  "a",  "a", "a", "a", "c", "e", "e", "e", "i", "i",
                                     "i", "A", "A",  "E",  "ae", "AE", "o", "o", "o", "u", "u", "y", "O",
                                     "U", "",  "",   "",   "",  "f", "a", "i", "o", "u", "n", "N"};

// The names of the data folder's files, sorted: all in one block of text,
// a few bytes a file beside the name itself, so that an office of any
// size is cheap to hold.
class FileNames {
 public:
  // False once the names would not fit (far past any office).
  bool add(const std::string& name) {
    if (text_.size() + name.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
    at_.push_back(static_cast<std::uint32_t>(text_.size()));
    text_ += name;
    text_.push_back('\0');
    return true;
  }
  // In the order of their names in capitals, then as spelled: two that
  // differ in letter case alone stand side by side.
  void sort() {
    text_.shrink_to_fit();
    at_.shrink_to_fit();
    const char* text = text_.data();
    std::sort(at_.begin(), at_.end(), [text](std::uint32_t a, std::uint32_t b) {
      const int c = compare_ignoring_case(text + a, text + b);
      return c != 0 ? c < 0 : std::strcmp(text + a, text + b) < 0;
    });
  }
  static int compare_ignoring_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
      const int x = std::toupper(static_cast<unsigned char>(*a)), y = std::toupper(static_cast<unsigned char>(*b));
      if (x != y || x == 0) return x - y;
    }
  }
  std::size_t size() const { return at_.size(); }
  std::string operator[](std::size_t i) const { return text_.data() + at_[i]; }

 private:
  std::string text_;
  std::vector<std::uint32_t> at_;
};

class Backup {
 public:
  // Under the data folder's lock for reading, which the runner takes.
  Backup(ToolContext& c, std::string dest)
      : c_(c), p_(c.platform), dest_(std::move(dest)), to_output_(dest_ == "-"), office_(*c.office) {}

  int run() {
    // The parts, a megabyte each, come and go by the hundred and are
    // served from the heap; a block larger than two (the names, the
    // scan's keys: they grow with the office) is mapped and given back
    // whole. Left to itself the allocator raises that threshold to the
    // largest block freed, and freed blocks of that size then stay with
    // the process: 10-15 MiB more at 100,000 customers.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * kPart));
    if (!p_.is_directory(office_.data_folder()))
      return fail("The data folder " + office_.data_folder() + " that billing.ini names is not there.");
    if (to_output_ && c_.out_is_terminal)
      return fail("an archive is no text for the terminal: send standard output to a file or a program, as in "
                  "tallowby backup - > office.tar.gz.");
    if (!to_output_ && !p_.is_directory(dest_)) return fail("There is no folder " + dest_ + " to put the backup in.");
    if (!to_output_ && inside_data_folder(dest_))
      return fail(dest_ + " is in the data folder " + office_.data_folder() +
                  ": the backup would be in every backup after it. Name a folder outside it.");
    if (!to_output_) remove_leftovers();
    if (!(to_output_ ? make_work_file() : name_archive())) return fail(problem_);
    if (!list_data()) {
      discard();
      return fail(problem_);
    }
    if (office_.month_end_journal().exists())
      c_.err << "Note: a month-end was cut off before its end (MONTHEND.JNL). The backup holds the office as it "
                "is; the billing program finishes the month-end when it is run again.\n";
    for (const std::string& s : skipped_) c_.err << "Not backed up: " << s << "\n";
    // Kept as they are, as every file of the folder is; named, since no
    // reader of the office takes them for a customer's.
    if (billing::DataListing listing; office_.list(listing).ok())
      for (const std::string& name : listing.strays)
        c_.err << "Note: " << name << " is named like a ledger but is no customer's (tallowby check tells more); "
               << "it is backed up as it is.\n";
    if (p_.real_path(office_.data_folder()).value_or("") == p_.real_path(office_.program_folder()).value_or(""))
      c_.err << "Note: this office keeps its data in the program folder itself. Restore puts back only an office "
                "whose data folder is a folder of its own: give it one in Customize (Data Files, e.g. C:\\DATA\\).\n";
    if (!write_archive() || !compare_archive()) {
      discard();
      return fail(problem_);
    }
    if (to_output_) return hand_out();
    if (!p_.rename_file(part_, final_).ok() || !p_.sync_directory(dest_).ok()) {
      static_cast<void>(p_.remove_file(part_));
      return fail("The backup could not be given its name " + final_ + ".");
    }
    c_.out << "Backed up " << files_ << " files (" << size_text(bytes_) << ") to " << final_
           << "; every file was read back from it and compared.\n";
    return kExitDone;
  }

 private:
  int fail(const std::string& why) {
    c_.err << "tallowby backup: " << why << "\n";
    return kExitFailed;
  }

  // What a backup that failed leaves: nothing (a work file without a name goes with its handle).
  void discard() {
    if (!to_output_) static_cast<void>(p_.remove_file(part_));
  }

  // backup -: the archive is made and checked in a work file without a
  // name, and only then handed to standard output whole.
  bool make_work_file() {
    stamp_ = p_.now();
    const std::string folder = temporary_folder(p_);
    part_ = "the backup's work file in " + folder;
    final_ = "standard output";
    auto made = p_.open(folder, dos::kRead | dos::kWrite | dos::kTemporary);
    if (!made.ok()) return fail_with(part_ + " could not be made: " + made.status().to_string() + ".");
    part_file_ = std::move(made).value();
    return true;
  }

  int hand_out() {
    std::vector<char> block(kFileBlock);
    bool read = spool_->seek(0).ok();
    for (dos::Result<std::size_t> n = std::size_t{0}; read;) {
      n = spool_->read(block.data(), block.size());
      if (!n.ok()) read = false;
      if (!read || *n == 0) break;
      if (!c_.out.write(block.data(), static_cast<std::streamsize>(*n))) return fail("The archive could not be written to standard output.");
    }
    if (!read) return fail("The backup's work file could not be read again.");
    if (!c_.out.flush()) return fail("The archive could not be written to standard output.");
    c_.err << "Backed up " << files_ << " files (" << size_text(bytes_) << ") to standard output; every file was "
           << "read back from the archive and compared before it was written out.\n";
    return kExitDone;
  }

  // Whether a folder is the data folder or lies inside it, however spelled.
  bool inside_data_folder(const std::string& folder) {
    for (std::string f = p_.real_path(folder).value_or(""); !f.empty(); f = dos::folder_of(f)) {
      if (p_.same_file(f, office_.data_folder())) return true;
      if (f == "/") break;
    }
    return false;
  }

  // The .part files of this office's backups that were cut off (killed,
  // the power gone): each holds every customer. One that a backup still
  // writes is held by its lock and stays.
  void remove_leftovers() {
    dos::Result<std::vector<dos::DirEntry>> listed = p_.list_names(dest_);
    if (!listed.ok()) return;
    const std::string prefix = "tallowby-" + safe_file_name(dos::slot_text(office_.record().business_name)) + "-";
    for (const dos::DirEntry& e : *listed) {
      const std::string& n = e.name;
      if (n.compare(0, prefix.size(), prefix) != 0 || n.size() < prefix.size() + 5 ||
          n.compare(n.size() - 5, 5, ".part") != 0)
        continue;
      const std::string path = in_folder(dest_, n);
      if (p_.is_link(path) || p_.file_kind(path) != dos::FileKind::kRegular || !p_.open(path, dos::kRead).ok())
        continue;
      if (auto lock = p_.lock(path, dos::LockMode::kExclusive); lock.ok()) static_cast<void>(p_.remove_file(path));
    }
  }

  // The archive's name, and its .part made new beside it: its owner's
  // alone, and locked while it is written (so that the next backup tells
  // it from one cut off).
  bool name_archive() {
    std::tm t = p_.local_time(p_.now());
    stamp_ = p_.now();
    std::string base = backup_name(dos::slot_text(office_.record().business_name), t);
    for (int n = 1; n < 100; ++n) {
      std::string name = base;
      if (n > 1) name.insert(name.size() - 7, "-" + std::to_string(n));
      final_ = in_folder(dest_, name);
      part_ = final_ + ".part";
      if (p_.exists(final_) || p_.is_link(part_) || p_.exists(part_)) continue;
      auto created = p_.open(part_, dos::kWrite | dos::kCreate | dos::kExclusive | dos::kPrivate);
      if (!created.ok()) {
        if (p_.exists(part_)) continue;  // another backup took the name first
        return fail_with(part_ + " could not be created: " + created.status().to_string() + ".");
      }
      part_file_ = std::move(created).value();
      auto locked = p_.lock(part_, dos::LockMode::kExclusive);
      if (locked.ok()) part_lock_ = std::move(locked).value();
      return true;
    }
    return fail_with("Too many backups of this second in " + dest_ + ".");
  }

  // The files of the data folder, which holds no folders of the office's.
  // The folder is held open for the walk: each file is opened beside its
  // handle, by its name alone.
  bool list_data() {
    root_ = p_.real_path(office_.data_folder()).value_or("");
    if (root_.empty()) return fail_with("The data folder " + office_.data_folder() + " cannot be read.");
    dos::Result<std::unique_ptr<dos::Folder>> opened = p_.open_folder(root_);
    if (!opened.ok()) return fail_with("The folder " + root_ + " cannot be read.");
    folder_ = std::move(opened).value();
    // Names only: a name the folder tells to be a plain file needs no look
    // of its own (its size, mode and time come with opening it); any other
    // is looked at.
    std::vector<dos::DirEntry> batch;
    for (;;) {
      if (!folder_->next_names(batch).ok()) return fail_with("The folder " + root_ + " cannot be read.");
      if (batch.empty()) break;
      for (const dos::DirEntry& e : batch) {
        std::string path = in_folder(root_, e.name);
        bool file = e.is_file && member_name_problem(member_of(e.name)).empty();
        if (!file && p_.is_link(path)) {
          skipped_.push_back(shown_text(path) + " (a link)");
          continue;
        }
        if (!file && !member_name_problem(member_of(e.name)).empty()) {
          skipped_.push_back(shown_text(path) + " (a name a backup cannot hold)");
          continue;
        }
        dos::FileKind kind = file ? dos::FileKind::kRegular : p_.file_kind(path);
        if (kind == dos::FileKind::kDirectory) {
          skipped_.push_back(shown_text(path) + " (a folder: an office keeps none in its data folder)");
          continue;
        }
        if (kind != dos::FileKind::kRegular) {
          skipped_.push_back(shown_text(path) + " (neither a file nor a folder)");
          continue;
        }
        if (!names_.add(e.name)) return fail_with("The data folder " + root_ + " holds too many files.");
        if (!count_.add(e.name)) return counted();
      }
    }
    names_.sort();
    std::sort(skipped_.begin(), skipped_.end());
    // The billing program takes names in any letter case: a restore takes
    // no two that differ in it alone, so no backup holds them.
    for (std::size_t i = 1; i < names_.size(); ++i)
      if (const std::string a = names_[i - 1], b = names_[i]; FileNames::compare_ignoring_case(a.c_str(), b.c_str()) == 0)
        return fail_with("The data folder holds " + shown_text(in_folder(root_, a)) + " and " +
                         shown_text(in_folder(root_, b)) +
                         ", names that differ in letter case alone, so no restore would take its backup. Keep one of "
                         "them.");
    return true;
  }

  static std::string member_of(const std::string& name) { return std::string(kDataMember) + "/" + name; }

  // An office past what a restore takes: its backup would be of no use.
  bool counted() {
    std::string why = count_.problem();
    return why.empty() || fail_with("The data folder " + office_.data_folder() + " holds " + why +
                                    ", so no restore would take its backup. tallowby check tells what is amiss.");
  }

  // Returning false lets a step record its reason and leave in one statement; run prints it after
  // removing the .part file.
  bool fail_with(const std::string& why) {
    problem_ = why;
    return false;
  }

  // One gzip member of the archive, as it was written.
  struct Part {
    // packed tells compare_archive how many bytes to cut from the archive for this member, and raw
    // is the length handed to gunzip_member with them.
    std::size_t packed = 0, raw = 0;
  };

  // The tar stream goes to threads in parts; this thread writes each
  // compressed part as it comes back, in order.
  bool write_archive() {
    std::unique_ptr<dos::File> out = std::move(part_file_);
    const unsigned threads = spare_threads(kMostThreads);
    // A part done lets go of its raw bytes at once, not when it is taken:
    // what waits to be written in order is compressed.
    OrderedWork<std::string, std::string> packer(threads, [](std::string& raw) {
      std::string packed = gzip_member(raw.data(), raw.size());
      std::string().swap(raw);
      return packed;
    });
    std::vector<std::size_t> given;  // the raw size of each part handed on
    // Each part made room for once: appended to, a string would double
    // past the part's size, and the freed doublings of hundreds of parts
    // would stay with the process.
    std::string raw;
    raw.reserve(kPart + kFileBlock);
    bool written = true;
    auto put = [&](const std::string& packed) {
      for (std::size_t at = 0; at < packed.size(); at += kRecord) {
        std::size_t n = std::min(kRecord, packed.size() - at);
        if (!out->write(packed.data() + at, n).ok()) return written = false;
      }
      parts_.push_back({packed.size(), given[parts_.size()]});
      return true;
    };
    auto hand_on = [&] {
      // Each part done is written at once; with every thread busy and as
      // many waiting, the oldest is waited for, so memory stays bounded.
      while (std::optional<std::string> done = packer.try_take())
        if (!put(*done)) return false;
      while (packer.pending() >= 2 * threads)
        if (!put(packer.take())) return false;
      given.push_back(raw.size());
      packer.give(std::move(raw));
      raw.clear();
      raw.reserve(kPart + kFileBlock);
      return true;
    };
    auto drain = [&] {
      if (!raw.empty() && !hand_on()) return false;
      while (packer.pending() > 0)
        if (!put(packer.take())) return false;
      return true;
    };
    // Declared last, so that it is gone before what its sink uses.
    ArchiveWriter w;
    auto failed = [&] { return fail_with(written ? w.error() : part_ + " could not be written."); };
    ArchiveWriter::Sink sink = [&](const char* bytes, std::size_t n) {
      // Nothing may be thrown through libarchive.
      try {
        raw.append(bytes, n);
        return raw.size() < kPart || hand_on();
      } catch (const std::bad_alloc&) {
        return written = false;
      }
    };
    Progress progress(c_.err, c_.progress);
    progress.start("Backing up", static_cast<std::int64_t>(names_.size()));
    const std::string& config = office_.config_bytes();
    const int config_mode = p_.permissions(office_.config_file()), data_mode = p_.permissions(office_.data_folder());
    std::int64_t config_time = stamp_;
    if (auto config_file = p_.open(office_.config_file(), dos::kRead); config_file.ok())
      config_time = (*config_file)->modified().value_or(stamp_);
    // The manifest waits in a work file for the end, where one can be made
    // (in memory otherwise).
    auto spool = p_.open(temporary_folder(p_), dos::kRead | dos::kWrite | dos::kTemporary);
    if (!w.open(sink, stamp_, spool.ok() ? std::move(spool).value() : nullptr) ||
        !w.begin_file(kConfigMember, static_cast<std::int64_t>(config.size()), config_mode < 0 ? 0644 : config_mode,
                      config_time) ||
        !w.write_data(config.data(), config.size()) || !w.add_directory(kDataMember, data_mode < 0 ? 0755 : data_mode))
      return failed();
    std::vector<char> block(kFileBlock);
    for (std::size_t i = 0; i < names_.size(); ++i) {
      progress.update(static_cast<std::int64_t>(i + 1));
      const std::string name = names_[i], path = in_folder(root_, name);
      auto opened = folder_->open(name, dos::kRead);
      if (!opened.ok()) return fail_with(path + " cannot be read.");
      dos::File& in = **opened;
      // Its size, mode and time as it was opened: a file of the office is
      // read in one call when it fits the block (a read that asks for a
      // byte more than it holds meets its end at once).
      std::int64_t size = in.opened_size();
      if (size < 0) size = in.size().value_or(-1);
      if (size < 0) return fail_with(path + " cannot be read.");
      int mode = in.opened_permissions();
      if (mode < 0) mode = p_.permissions(path);
      std::int64_t modified = in.opened_modified();
      if (modified < 0) modified = in.modified().value_or(stamp_);
      if (!w.begin_file(member_of(name), size, mode < 0 ? 0644 : mode, modified)) return failed();
      // More than was there when it was opened is told as growing by the
      // writer; less, as shrinking when the file ends.
      for (std::int64_t left = size;;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left + 1, static_cast<std::int64_t>(block.size())));
        dos::Result<std::size_t> n = in.read(block.data(), want);
        if (!n.ok()) return fail_with(path + " cannot be read.");
        if (*n == 0) break;
        if (!w.write_data(block.data(), *n)) return failed();
        left -= static_cast<std::int64_t>(*n);
        if (*n < want) break;
      }
      ++files_;
      bytes_ += size;
      if (OfficeCount::is_customer_file(name)) count_.customer_file(size);
    }
    if (!counted()) return false;
    ++files_;  // billing.ini
    bytes_ += static_cast<std::int64_t>(office_.config_bytes().size());
    if (!w.finish()) return failed();
    if (!drain()) return fail_with(part_ + " could not be written.");
    if (to_output_) {
      spool_ = std::move(out);  // read back and handed out from here
      return true;
    }
    if (!out->sync().ok() || !out->close().ok()) return fail_with(part_ + " could not be put on the disk.");
    return true;
  }

  // Reads the archive back and holds every member against its file.
  bool compare_archive() {
    std::unique_ptr<dos::File> disk;
    std::string current;
    std::vector<char> block;
    std::size_t matched = 0, next_file = 0;  // members met; the data files met, in the order written
    std::int64_t compared = 0;          // bytes of the current file
    Progress progress(c_.err, c_.progress);
    progress.start("Comparing", static_cast<std::int64_t>(names_.size()) + 1);
    // A file whose length as opened was compared whole has ended: under
    // the lock nothing writes to it. Otherwise it is read for its end.
    auto disk_ended = [&](std::string& why) {
      if (!disk || (disk->opened_size() >= 0 && compared == disk->opened_size())) return true;
      char extra;
      if (disk->opened_size() >= 0 || disk->read(&extra, 1).value_or(1) != 0) {
        why = "The backup differs from " + current + ".";
        return false;
      }
      return true;
    };
    ScanHandler h;
    h.keep_members = false;
    // Every member is held to the next name of the walk's, told apart in
    // any letter case there.
    h.names_told_apart = true;
    h.expected_members = names_.size() + 3;
    h.begin = [&](const ScannedMember& m, std::string& why) {
      if (!disk_ended(why)) return false;
      disk.reset();
      compared = 0;
      progress.update(static_cast<std::int64_t>(++matched));
      if (m.name == kDataMember && m.directory) return true;
      // billing.ini first, then the data files in the order they were written.
      const bool config = m.name == kConfigMember && !m.directory;
      const std::string name = config || next_file >= names_.size() ? "" : names_[next_file];
      if (!config && (m.directory || name.empty() || m.name != member_of(name))) {
        why = "The backup holds " + m.name + ", which was not backed up.";
        return false;
      }
      current = config ? office_.config_file() : in_folder(root_, name);
      if (!config) ++next_file;
      auto opened = config ? p_.open(current, dos::kRead) : folder_->open(name, dos::kRead);
      if (!opened.ok()) {
        why = current + " cannot be read again.";
        return false;
      }
      disk = std::move(opened).value();
      return true;
    };
    h.data = [&](const ScannedMember&, const char* bytes, std::size_t n, std::string& why) {
      block.resize(n);
      std::size_t got = 0;
      while (got < n) {
        dos::Result<std::size_t> r = disk->read(block.data() + got, n - got);
        if (!r.ok() || *r == 0) break;
        got += *r;
      }
      compared += static_cast<std::int64_t>(got);
      if (got != n || !std::equal(block.begin(), block.end(), bytes)) {
        why = "The backup differs from " + current + ".";
        return false;
      }
      return true;
    };
    // The archive is read back from the disk part by part, as it was
    // written; threads uncompress the parts ahead of the comparison.
    std::unique_ptr<dos::File> reopened;
    if (to_output_) {
      if (!spool_->seek(0).ok()) return fail_with("The backup could not be read back.");
    } else {
      auto opened = p_.open(part_, dos::kRead);
      if (!opened.ok()) return fail_with("The backup could not be read back.");
      reopened = std::move(opened).value();
    }
    dos::File* archive = to_output_ ? spool_.get() : reopened.get();
    const unsigned threads = spare_threads(kMostThreads);
    struct Unpacked {
      bool whole = false;
      std::string bytes, why;
    };
    OrderedWork<std::pair<std::string, std::size_t>, Unpacked> unpacker(
        threads, [](std::pair<std::string, std::size_t>& part) {
          Unpacked u;
          u.whole = gunzip_member(part.first, part.second, u.bytes, u.why);
          std::string().swap(part.first);
          return u;
        });
    std::size_t next = 0;
    std::string piece_bytes;
    TarSource source = [&](std::string_view& piece, std::string& why) {
      for (; next < parts_.size() && unpacker.pending() < 2 * threads; ++next) {
        std::string packed(parts_[next].packed, '\0');
        std::size_t got = 0;
        while (got < packed.size()) {
          dos::Result<std::size_t> r = archive->read(packed.data() + got, packed.size() - got);
          if (!r.ok() || *r == 0) break;
          got += *r;
        }
        if (got != packed.size()) {
          why = "it is shorter than was written";
          return false;
        }
        unpacker.give({std::move(packed), parts_[next].raw});
      }
      piece = {};
      if (unpacker.pending() == 0) {
        char extra;
        if (archive->read(&extra, 1).value_or(1) != 0) {
          why = "it holds more than was written";
          return false;
        }
        return true;
      }
      Unpacked u = unpacker.take();
      if (!u.whole) {
        why = u.why;
        return false;
      }
      piece_bytes = std::move(u.bytes);
      piece = piece_bytes;
      return true;
    };
    BackupScan scan = scan_backup_tar(part_, source, h);
    if (!scan.ok) return fail_with(scan.problem.empty() ? "The backup could not be read back." : scan.problem);
    std::string why;
    if (!disk_ended(why)) return fail_with(why);
    // The tar ends before its stream does (the blocks after its end): the
    // rest is still uncompressed, so that every part is checked.
    for (std::string_view piece;;) {
      if (!source(piece, why)) return fail_with(part_ + " is damaged (" + why + ")");
      if (piece.empty()) break;
    }
    // Every member and billing.ini and the data folder.
    if (matched != names_.size() + 2) return fail_with("The backup read back lacks some of the files.");
    return true;
  }

  ToolContext& c_;
  dos::Platform& p_;
  std::string dest_;
  bool to_output_;                    // backup -
  std::unique_ptr<dos::File> spool_;  // the archive written, for backup -
  const billing::Office& office_;
  std::time_t stamp_ = 0;
  std::string final_, part_, problem_;
  std::unique_ptr<dos::File> part_file_;  // made by name_archive, written by write_archive
  std::unique_ptr<dos::Lock> part_lock_;
  std::string root_;                      // the data folder, as the system names it
  std::unique_ptr<dos::Folder> folder_;   // held open from the listing to the comparison
  FileNames names_;
  std::vector<Part> parts_;
  std::vector<std::string> skipped_;
  OfficeCount count_;
  std::size_t files_ = 0;
  std::int64_t bytes_ = 0;
};

}  // namespace

// Keeps letters and digits, turns accented letters into plain ones and each run of other
// characters into a single hyphen: "Smith & Sons" becomes "Smith-Sons".
std::string safe_file_name(const std::string& cp437) {
  std::string out;
  bool gap = false;
  for (char ch : cp437) {
    unsigned char c = static_cast<unsigned char>(ch);
    std::string piece;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) piece = std::string(1, ch);
    else if (c >= 0x80 && c < 0x80 + sizeof kPlainLetters / sizeof *kPlainLetters) piece = kPlainLetters[c - 0x80];
    else if (c == 0xE1) piece = "ss";
    if (piece.empty()) {
      gap = true;
      continue;
    }
    // The hyphen is written only when another usable character follows, and not at the start, so
    // leading and trailing punctuation leaves nothing behind.
    if (gap && !out.empty()) out.push_back('-');
    gap = false;
    out += piece;
  }
  // Cutting to 40 characters can leave a hyphen at the end, which is why the trimming comes after
  // it.
  if (out.size() > 40) out.resize(40);
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "office" : out;
}

std::string backup_name(const std::string& business_cp437, const std::tm& t) {
  return "tallowby-" + safe_file_name(business_cp437) + "-" + std::to_string(t.tm_year + 1900) + "-" +
         two_digits(t.tm_mon + 1) + "-" + two_digits(t.tm_mday) + "-" + two_digits(t.tm_hour) +
         two_digits(t.tm_min) + two_digits(t.tm_sec) + ".tar.gz";
}

std::string backup_usage_fault(const Arguments& a) {
  if (a.words.size() > 1) return "one folder to put the backup in, please.";
  return !a.words.empty() && a.words[0].empty() ? "a folder's name cannot be empty (. is the current folder)" : "";
}

int run_backup(const Arguments& a, ToolContext& c) { return Backup(c, a.words.empty() ? "." : a.words[0]).run(); }

}  // namespace datatools
