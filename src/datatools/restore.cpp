#include "datatools/restore.h"

#include <algorithm>
#include <cstdio>

#include "datatools/backup_archive.h"
#include "datatools/progress.h"
#include "dos/drives.h"
#include "dos/path_names.h"
#include "dos/text_slot.h"
#include "stores/config_store.h"
#include "stores/office.h"
#include "stores/restore_journal.h"

namespace datatools {

const char* const kRestoreManual =
    "NAME\n"
    "    tallowby restore - an office back from a backup\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby restore ARCHIVE|- [--into FOLDER] [--force] [--wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Puts back what tallowby backup wrote: billing.ini into FOLDER (the\n"
    "    program folder without --into; made when missing) and the data\n"
    "    folder where that billing.ini names it, as the billing program finds\n"
    "    it from FOLDER. The data folder must lie inside FOLDER, or be the\n"
    "    one the billing.ini already in FOLDER names.\n"
    "\n"
    "    The archive is read to its end and checked before anything is\n"
    "    written: a damaged archive, or one holding anything but what an\n"
    "    office holds, is refused. The files are unpacked beside their place,\n"
    "    read back and compared, the name index made from the customer file\n"
    "    (CUSTINDX.DAT and INDXSRTD, so that the lookup by letter finds the\n"
    "    restored customers), and only then put in place, with a journal\n"
    "    (RESTORE.JNL in FOLDER). A restore never leaves half an office: one\n"
    "    cut off (killed, the power gone) before all is put in place is\n"
    "    finished by the next start of the billing program or of a tallowby\n"
    "    command on the office, or, when it had put nothing in place, what it\n"
    "    unpacked is removed. Each file gets back its mode (always readable\n"
    "    and writable by its owner) and its modification time; the data\n"
    "    folder keeps the mode of the folder it replaces, else the backup's.\n"
    "\n"
    "    With - the archive is read from standard input, kept whole first in\n"
    "    a work file without a name in TMPDIR (else /tmp), at most 16 GB, so\n"
    "    that it too is checked to its end before anything is written; so is\n"
    "    a FIFO named, or the shell's <(ssh vault cat office.tar.gz). What\n"
    "    does not begin as a gzip file does is refused at once.\n"
    "\n"
    "    An office already in FOLDER (a billing.ini, or a data folder with\n"
    "    files) is replaced only with --force, and never while a billing\n"
    "    program (or another command) is at work on it: restore has FOLDER\n"
    "    and each data folder it puts in place or replaces alone, from before\n"
    "    it unpacks anything, and says so and stops, or waits with --wait. A\n"
    "    second restore into the same FOLDER waits for the first or stops,\n"
    "    and no billing program or command works on the office meanwhile.\n"
    "    What it replaces is kept beside, as DATA.before-restore-DATE-TIME\n"
    "    and billing.ini.before-restore-DATE-TIME.\n"
    "    A folder that holds files but no CUSTOMER.DAT is not replaced.\n"
    "\n"
    "OPTIONS\n"
    "    -i FOLDER, --into FOLDER\n"
    "           restore there instead of the program folder\n"
    "    --force\n"
    "           replace the office that is there, keeping it beside\n"
    "\n"
    "EXIT STATUS\n"
    "    0  the office is restored\n"
    "    1  it is not: the message says why, and nothing was changed\n"
    "    2  the command line was wrong\n"
    "\n"
    "EXAMPLES\n"
    "    tallowby restore tallowby-Greenway-Lawn-Care-1995-12-14-103000.tar.gz --into /srv/office2\n"
    "    tallowby restore /media/stick/tallowby-Greenway-Lawn-Care-1995-12-14-103000.tar.gz --force\n"
    "    ssh vault 'cat office.tar.gz' | tallowby restore - --into /srv/office2\n";

namespace {

// restore - keeps standard input in a work file first, up to this much: far
// above the archive of any office, short of filling a disk with a stream.
constexpr std::int64_t kMostArchive = std::int64_t{16} << 30;

// 20241224-163005, for the names of what a restore keeps.
std::string stamp_text(const std::tm& t) {
  return std::to_string(t.tm_year + 1900) + two_digits(t.tm_mon + 1) + two_digits(t.tm_mday) + "-" +
         two_digits(t.tm_hour) + two_digits(t.tm_min) + two_digits(t.tm_sec);
}

// The native data folder that billing.ini's bytes name for an office:
// empty when they name none (the program folder itself then).
std::string data_folder_named(billing::Office& office, const std::string& config) {
  const billing::ConfigRecord r = billing::config_record_of(config);
  if (dos::slot_text(r.data_dir).empty()) return "";
  office.locate(r);
  return office.data_folder();
}

bool folder_is_empty(dos::Platform& p, const std::string& folder) {
  dos::Result<std::vector<dos::DirEntry>> entries = p.list_directory(folder);
  return entries.ok() && entries->empty();
}

bool inside(const std::string& folder, const std::string& path) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  if (path.compare(0, f.size() + 1, f + "/") != 0) return false;
  return path.find("/../") == std::string::npos && path.find("/./") == std::string::npos &&
         path.substr(path.size() >= 3 ? path.size() - 3 : 0) != "/..";
}

// Whether `path` leads inside `folder` as the disk stands: by its name, and
// through every link the part of it that is there already goes.
bool resolves_inside(dos::Platform& p, const std::string& folder, const std::string& path) {
  if (!inside(folder, path)) return false;
  // Nothing is there below a folder that is not there yet.
  if (!p.exists(folder)) return true;
  const std::string root = p.real_path(folder).value_or("");
  std::string there = path;
  while (there != folder && !p.exists(there) && !p.is_link(there)) there = dos::folder_of(there);
  // A link to nothing resolves nowhere.
  const std::string resolved = p.real_path(there).value_or("");
  return !root.empty() && !resolved.empty() && (resolved == root || inside(root, resolved));
}

std::string trimmed(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

class Restore {
 public:
  Restore(ToolContext& c, std::string archive, std::string into, bool force)
      : c_(c),
        p_(c.platform),
        archive_(std::move(archive)),
        into_(trimmed(std::move(into))),
        force_(force),
        incoming_(c.platform, into_),
        existing_(c.platform, into_),
        journal_(c.platform, into_) {}

  int run() {
    if (archive_ == "-" || p_.file_kind(archive_) == dos::FileKind::kDevice) {
      // Read twice, checked whole before anything is written: kept first
      // (so too a FIFO or a shell's <(...), which can be read only once).
      std::string problem;
      // A gzip stream, told by its first two bytes as the scan would tell it.
      static const Leading kGzip{"\x1f\x8b", "is not a backup: it is not a gzip-compressed tar archive"};
      spool_ = archive_ == "-" ? spool_input(c_, kMostArchive, problem, &kGzip)
                               : spool_file(c_, archive_, kMostArchive, problem, &kGzip);
      if (!spool_) return fail(problem + " Nothing was restored.");
    }
    BackupScan scan;
    {
      Progress progress(c_.err, c_.progress);
      progress.start("Checking the backup", 0);
      std::int64_t members = 0;
      ScanHandler count;
      count.begin = [&](const ScannedMember&, std::string&) {
        progress.update(++members);
        return true;
      };
      scan = scan_archive(count);
    }
    if (!scan.ok) return fail(scan.problem + ". Nothing was restored.");
    // The folder restored into holds the journal, whose lock keeps another
    // restore, the billing program and every command off the office from
    // here on.
    made_into_ = !p_.is_directory(into_);
    if (made_into_ && !p_.make_directory(into_).ok()) return fail("The folder " + into_ + " could not be made.");
    if (dos::Status s = journal_.hold(c_.wait_seconds); !s.ok()) {
      if (s.is_busy())
        return give_up("Another restore is at work on " + into_ +
                       ". Let it finish first, then try again (or give --wait SECONDS to wait for it).");
      return give_up(dos::with_cause("A restore into " + into_ + " that was cut off could not be set right.", s));
    }
    if (journal_.found_one())
      c_.err << "Note: a restore into " << into_ << " had been cut off; it is set right first.\n";
    if (!place(scan.config)) return give_up("");
    std::vector<billing::Office*> offices = {&incoming_};
    if (!old_data_.empty() && old_data_ != data_) offices.push_back(&existing_);
    for (billing::Office* office : offices) {
      if (!p_.is_directory(office->data_folder())) continue;
      if (office->lock(billing::Office::LockKind::kRestoring, c_.wait_seconds).is_busy())
        return in_use(*office);
    }
    // A link named as the data folder (to a stick, say) stays: the data goes where it points.
    place_ = p_.is_link(data_) ? p_.real_path(data_).value_or("") : data_;
    if (place_.empty()) return give_up("The data folder " + data_ + " is a link to nothing.");
    if (!name_staging()) return give_up("");
    if (dos::Status s = journal_.begin(record_); !s.ok())
      return give_up(dos::with_cause("The restore's journal could not be written in " + into_ + ".", s));
    begun_ = true;
    // A data folder that is not there yet is made empty, to be held.
    if (record_.made) {
      if (!make_parents(dos::folder_of(place_)) || !p_.make_directory(place_).ok())
        return give_up("The folder " + place_ + " could not be made.");
      if (incoming_.lock(billing::Office::LockKind::kRestoring, c_.wait_seconds).is_busy())
        return in_use(incoming_);
    }
    if (!p_.make_directory(staging_).ok() || !p_.set_folder_permissions(staging_, folder_mode(scan)).ok())
      return give_up("The folder " + staging_ + " could not be made.");
    if (!unpack(scan) || !check_unpacked(scan) || !stage_index()) return give_up("");
    return put_in_place(scan);
  }

 private:
  std::string shown_archive() const { return archive_ == "-" ? "standard input" : archive_; }

  // The archive read from its start: the file named, or standard input as it was kept.
  BackupScan scan_archive(const ScanHandler& h) {
    if (!spool_) return scan_backup(p_, archive_, h);
    if (!spool_->seek(0).ok()) {
      BackupScan scan;
      scan.problem = shown_archive() + " could not be read again";
      return scan;
    }
    return scan_backup(*spool_, shown_archive(), h);
  }

  int fail(const std::string& why) {
    c_.err << "tallowby restore: " << why << "\n";
    return kExitFailed;
  }
  bool refuse(const std::string& why) {
    fail(why);
    return false;
  }

  // Decides where the data folder goes and whether what is there may be replaced.
  bool place(const std::string& config) {
    data_ = data_folder_named(incoming_, config);
    std::string existing_config = existing_.config_file();
    bool has_config = p_.file_kind(existing_config) == dos::FileKind::kRegular;
    if (has_config) {
      old_config_ = existing_config;
      if (auto bytes = dos::read_whole_file(p_, existing_config); bytes.ok())
        old_data_ = data_folder_named(existing_, *bytes);
    }
    if (data_.empty() || data_ == into_) {
      fail("This backup keeps its data in the program folder itself; restore puts back only an office whose data "
           "folder is a folder of its own. Nothing was restored.");
      return false;
    }
    if (data_ != old_data_ && !resolves_inside(p_, into_, data_)) {
      fail("The backup's billing.ini keeps the data in " + data_ + ", outside " + into_ +
           (inside(into_, data_) ? " through a link" : "") +
           ". Restore writes only inside the folder it restores into, or over the office already there. Nothing "
           "was restored.");
      return false;
    }
    dos::FileKind kind = p_.file_kind(data_);
    if (kind != dos::FileKind::kMissing && kind != dos::FileKind::kDirectory) {
      fail(data_ + " is there and is not a folder. Nothing was restored.");
      return false;
    }
    bool has_data = kind == dos::FileKind::kDirectory && !folder_is_empty(p_, data_);
    if ((has_config || has_data) && !force_) {
      fail(std::string("There is an office in ") + into_ + " already (" +
           (has_config ? "billing.ini" : "") + (has_config && has_data ? " and " : "") +
           (has_data ? "the data folder " + data_ : "") +
           "). Give --force to replace it; it is kept beside. Nothing was restored.");
      return false;
    }
    if (has_data && !incoming_.has_customer_file()) {
      fail(data_ + " holds files but no CUSTOMER.DAT: it is not an office, and restore does not replace it. "
                   "Nothing was restored.");
      return false;
    }
    replacing_ = has_data;
    return true;
  }

  // The folders between the program folder and the data folder's parent.
  bool make_parents(const std::string& folder) {
    if (p_.is_directory(folder)) return true;
    if (!inside(into_, folder)) return false;
    return make_parents(dos::folder_of(folder)) && p_.make_directory(folder).ok();
  }

  std::string staged_path(const std::string& member) const {
    if (member == kConfigMember) return config_stage_;
    return staging_ + member.substr(std::string(kDataMember).size());
  }

  bool unpack(const BackupScan& first) {
    std::unique_ptr<dos::File> out;
    std::string current;
    std::int64_t done = 0;
    Progress progress(c_.err, c_.progress);
    progress.start("Restoring", static_cast<std::int64_t>(first.members.size()));
    ScannedMember member;
    // The file's own mode (readable and writable by its owner, as the
    // office's programs need, never run) and modification time.
    auto close_current = [&](std::string& why) {
      if (out && (!out->set_permissions((member.permissions & 0666) | 0600).ok() ||
                  !out->set_modified(member.modified).ok() || !out->close().ok())) {
        why = current + " could not be written";
        return false;
      }
      out.reset();
      return true;
    };
    ScanHandler h;
    h.begin = [&](const ScannedMember& m, std::string& why) {
      if (!close_current(why)) return false;
      progress.update(++done);
      std::string path = staged_path(m.name);
      if (m.directory) {
        if (!make_staged_folders(path)) why = path + " could not be made";
        return why.empty();
      }
      if (!make_staged_folders(dos::folder_of(path))) {
        why = dos::folder_of(path) + " could not be made";
        return false;
      }
      current = path;
      member = m;
      // Its owner's alone until it is whole and given the backup's mode.
      auto made = p_.open(path, dos::kWrite | dos::kCreate | dos::kExclusive | dos::kPrivate);
      if (!made.ok()) {
        why = path + " could not be made";
        return false;
      }
      out = std::move(made).value();
      return true;
    };
    h.data = [&](const ScannedMember&, const char* bytes, std::size_t n, std::string& why) {
      if (out->write(bytes, n).ok()) return true;
      why = current + " could not be written (is the disk full?)";
      return false;
    };
    BackupScan second = scan_archive(h);
    std::string why;
    if (!close_current(why)) return refuse(why + ". Nothing was restored.");
    if (!second.ok) return refuse(second.problem + ". Nothing was restored.");
    if (second.members.size() != first.members.size() || second.bytes != first.bytes)
      return refuse(shown_archive() + " changed while it was restored. Nothing was restored.");
    return true;
  }

  bool make_staged_folders(const std::string& folder) {
    if (p_.is_directory(folder)) return true;
    if (folder != staging_ && !make_staged_folders(dos::folder_of(folder))) return false;
    return p_.make_directory(folder).ok();
  }

  // Every unpacked file read back and held against what the archive vouched for.
  bool check_unpacked(const BackupScan& scan) {
    std::vector<char> block(kFileBlock);
    for (const ScannedMember& m : scan.members) {
      if (m.directory) continue;
      std::string path = staged_path(m.name);
      auto in = p_.open(path, dos::kRead);
      std::uint32_t crc = 0;
      std::int64_t size = 0;
      dos::Result<std::size_t> n = std::size_t{0};
      while (in.ok() && (n = (*in)->read(block.data(), block.size())).ok() && *n > 0) {
        crc = crc32_of(crc, block.data(), *n);
        size += static_cast<std::int64_t>(*n);
      }
      if (!in.ok() || !n.ok() || size != m.size || crc != m.crc)
        return refuse(path + " does not hold what the backup does. Nothing was restored.");
    }
    return true;
  }

  // The names of what this restore stages and keeps, new beside the office:
  // the time, and a number after it when a restore of the same second left
  // them.
  bool name_staging() {
    const std::string stamp = stamp_text(p_.local_time(p_.now()));
    const std::string index = incoming_.index_file(billing::Office::Index::kSorted);
    record_.data = journal_.data_for_journal(place_);
    record_.config = old_config_.empty() ? "" : dos::name_of(old_config_);
    record_.index = dos::name_of(index);
    record_.keep = replacing_;
    record_.made = !p_.exists(place_);
    for (int n = 1; n < 100; ++n) {
      record_.token = n == 1 ? stamp : stamp + "-" + std::to_string(n);
      bool taken = false;
      for (const std::string& name :
           {journal_.staged_data(record_), journal_.kept_data(record_), journal_.staged_config(record_),
            journal_.kept_config(record_), journal_.staged_index(record_)})
        taken = taken || p_.exists(name) || p_.is_link(name);
      if (taken) continue;
      staging_ = journal_.staged_data(record_);
      config_stage_ = journal_.staged_config(record_);
      return true;
    }
    return refuse("Too many restores of this second in " + into_ + ".");
  }

  // The data folder's mode: that of the folder it replaces, else the
  // backup's; its owner may always work in it.
  unsigned folder_mode(const BackupScan& scan) const {
    int mode = record_.made ? -1 : p_.permissions(place_);
    for (const ScannedMember& m : scan.members)
      if (mode < 0 && m.name == kDataMember) mode = static_cast<int>(m.permissions);
    return (static_cast<unsigned>(mode < 0 ? 0755 : mode) & 0777) | 0700;
  }

  // The name index made from the restored customer file, into the staged
  // data folder and beside INDXSRTD, as Index build makes it: the lookup
  // by letter never finds the old office's names. INDXSRTD keeps the mode
  // of the one it replaces, else takes billing.ini's.
  bool stage_index() {
    const std::string staged = journal_.staged_index(record_);
    int mode = p_.permissions(journal_.index_file(record_));
    if (mode < 0) mode = p_.permissions(config_stage_);
    dos::Status s = billing::rebuild_staged_index(p_, staging_, staged, mode);
    // What the renames put in place must be on the disk first.
    if (s.ok()) s = p_.sync_file_system(staging_);
    if (s.ok()) s = p_.sync_file_system(into_);
    if (!s.ok())
      return refuse(dos::with_cause("The restored files could not be put on the disk.", s) + " Nothing was restored.");
    return true;
  }

  // Stops before anything is in place: what was staged goes, and the
  // journal with it.
  int give_up(const std::string& why) {
    if (!why.empty()) fail(why + (why.back() == '.' ? " " : ". ") + "Nothing was restored.");
    // What could not be removed is removed at the next start, which the
    // journal left tells.
    const bool cleared = !begun_ || journal_.clear_away(record_).ok();
    static_cast<void>(journal_.end(!cleared));
    if (made_into_) static_cast<void>(p_.remove_directory(into_));
    return kExitFailed;
  }

  // Refused as every command is when another program holds the data folder.
  int in_use(const billing::Office& office) {
    fail(data_folder_in_use(office, true));
    return give_up("");
  }

  int put_in_place(const BackupScan& scan) {
    // From here on the restore is finished, by this run or the next start.
    if (dos::Status s = journal_.mark_staged(); !s.ok())
      return give_up(dos::with_cause("The restore's journal could not be written in " + into_ + ".", s));
    if (dos::Status s = journal_.finish(record_); !s.ok()) {
      static_cast<void>(journal_.end(true));
      return fail(dos::with_cause("The restored office could not be put in place in " + into_ + ".", s) +
                  " The next start of the billing program, or the next tallowby command on the office, finishes "
                  "putting it in place; until then nothing works on it.");
    }
    static_cast<void>(journal_.end());
    std::size_t files = 0;
    for (const ScannedMember& m : scan.members) files += m.directory ? 0 : 1;
    const std::string config = journal_.config_file();
    c_.out << "Restored " << files << " files (" << size_text(scan.bytes) << "): the data folder " << place_
           << " and " << config << ".\n";
    const std::string kept_data = replacing_ ? journal_.kept_data(record_) : "";
    const std::string kept_config = record_.config.empty() ? "" : journal_.kept_config(record_);
    if (!kept_data.empty() || !kept_config.empty())
      c_.out << "The office that was there is kept as " << kept_data
             << (kept_data.empty() || kept_config.empty() ? "" : " and ") << kept_config << ".\n";
    return kExitDone;
  }

  ToolContext& c_;
  dos::Platform& p_;
  std::string archive_, into_;
  std::unique_ptr<dos::File> spool_;  // restore - (or a FIFO): what it gave, kept
  bool force_;
  // The office the backup names and the one it replaces, both in the folder restored into.
  billing::Office incoming_, existing_;
  billing::RestoreJournal journal_;
  billing::RestoreJournal::Record record_;
  std::string data_, old_data_, old_config_, place_, staging_, config_stage_;
  bool replacing_ = false, made_into_ = false, begun_ = false;
};

}  // namespace

std::string restore_usage_fault(const Arguments& a) {
  if (a.words.empty()) return "which backup? Name its archive.";
  if (a.words.size() > 1) return "one archive at a time, please.";
  return a.words[0].empty() ? "an archive's name cannot be empty" : "";
}

int run_restore(const Arguments& a, ToolContext& c) {
  return Restore(c, a.words[0], a.has("into") ? a.value("into") : c.program_folder, a.has("force")).run();
}

}  // namespace datatools
