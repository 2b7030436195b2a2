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

namespace datatools {

const char* const kRestoreManual =
    "NAME\n"
    "    tallowby restore - an office back from a backup\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby restore ARCHIVE [--into FOLDER] [--force] [--wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Puts back what tallowby backup wrote: billing.ini into FOLDER (the\n"
    "    program folder without --into; made when missing) and the data\n"
    "    folder where that billing.ini names it, as the billing program finds\n"
    "    it from FOLDER. The data folder must lie inside FOLDER, or be the\n"
    "    one the billing.ini already in FOLDER names.\n"
    "\n"
    "    The archive is read to its end and checked before anything is\n"
    "    written: a damaged archive, or one holding anything but files and\n"
    "    folders of a backup, is refused. The files are unpacked beside their\n"
    "    place, read back and compared, and only then put in place. A restore\n"
    "    never leaves half an office.\n"
    "\n"
    "    An office already in FOLDER (a billing.ini, or a data folder with\n"
    "    files) is replaced only with --force, and never while a billing\n"
    "    program (or another command) is at work on it: restore has each data\n"
    "    folder it puts in place or replaces alone, from the moment the\n"
    "    archive has named it, and says so and stops, or waits with --wait.\n"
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
    "    tallowby restore /media/stick/tallowby-Greenway-Lawn-Care-1995-12-14-103000.tar.gz --force\n";

namespace {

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

// Removes a folder with everything in it, without following links (what a
// restore made, or left when it was cut off).
void remove_tree(dos::Platform& p, const std::string& path) {
  // What cannot be removed stays; a restore's next run removes it again.
  if (p.is_link(path) || !p.is_directory(path)) {
    static_cast<void>(p.remove_file(path));
    return;
  }
  if (auto entries = p.list_directory(path); entries.ok())
    for (const dos::DirEntry& e : *entries) remove_tree(p, in_folder(path, e.name));
  static_cast<void>(p.remove_directory(path));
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
        existing_(c.platform, into_) {}

  int run() {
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
      scan = scan_backup(p_, archive_, count);
    }
    if (!scan.ok) return fail(scan.problem + ". Nothing was restored.");
    if (!place(scan.config)) return kExitFailed;
    std::vector<billing::Office*> offices = {&incoming_};
    if (!old_data_.empty() && old_data_ != data_) offices.push_back(&existing_);
    for (billing::Office* office : offices) {
      if (!p_.is_directory(office->data_folder())) continue;
      if (office->lock(billing::Office::LockKind::kWriting, c_.wait_seconds).is_busy())
        return fail(data_folder_in_use(*office, true));
    }
    if (!p_.is_directory(into_) && !p_.make_directory(into_).ok())
      return fail("The folder " + into_ + " could not be made.");
    if (!make_parents(dos::folder_of(data_))) return fail("The folder for " + data_ + " could not be made.");
    // A link named as the data folder (to a stick, say) stays: the data goes where it points.
    place_ = p_.is_link(data_) ? p_.real_path(data_).value_or("") : data_;
    if (place_.empty()) return fail("The data folder " + data_ + " is a link to nothing.");
    std::tm t = p_.local_time(p_.now());
    stamp_ = stamp_text(t);
    staging_ = place_ + ".restoring";
    config_stage_ = in_folder(into_, "billing.ini.restoring");
    remove_tree(p_, staging_);
    static_cast<void>(p_.remove_file(config_stage_));  // a stopped restore's, when there is one
    if (!unpack(scan) || !check_unpacked(scan)) {
      clean_up();
      return kExitFailed;
    }
    return put_in_place(scan);
  }

 private:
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
    auto close_current = [&](std::string& why) {
      if (out && !out->close().ok()) {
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
      auto made = p_.open(path, dos::kWrite | dos::kCreate | dos::kExclusive);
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
    BackupScan second = scan_backup(p_, archive_, h);
    std::string why;
    if (!close_current(why)) return refuse(why + ". Nothing was restored.");
    if (!second.ok) return refuse(second.problem + ". Nothing was restored.");
    if (second.members.size() != first.members.size() || second.bytes != first.bytes)
      return refuse(archive_ + " changed while it was restored. Nothing was restored.");
    // What the renames below put in place must be on the disk first.
    if (!p_.sync_file_system(staging_).ok() || !p_.sync_file_system(into_).ok())
      return refuse("The restored files could not be put on the disk.");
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

  void clean_up() {
    remove_tree(p_, staging_);
    static_cast<void>(p_.remove_file(config_stage_));  // a stopped restore's, when there is one
  }

  int put_in_place(const BackupScan& scan) {
    std::string kept_data, kept_config;
    if (replacing_) {
      kept_data = place_ + ".before-restore-" + stamp_;
      if (!p_.rename_file(place_, kept_data).ok()) {
        clean_up();
        return fail("The data folder " + place_ + " could not be moved aside. Nothing was restored.");
      }
    }
    // A folder there with nothing in it is replaced by the rename itself.
    if (!p_.rename_file(staging_, place_).ok()) {
      if (replacing_) static_cast<void>(p_.rename_file(kept_data, place_));  // told below either way
      clean_up();
      return fail("The data folder could not be put in place at " + place_ + ". Nothing was restored.");
    }
    static_cast<void>(p_.sync_directory(dos::folder_of(place_)));  // in place already; the last sync below
    std::string config = in_folder(into_, kConfigMember);
    if (!old_config_.empty()) {
      kept_config = in_folder(into_, "billing.ini.before-restore-" + stamp_);
      // The same spelling is replaced in one rename, after a copy is kept;
      // another spelling is moved aside, so that one billing.ini is left.
      bool kept;
      if (old_config_ == config) {
        dos::Result<std::string> bytes = dos::read_whole_file(p_, old_config_);
        kept = bytes.ok() && dos::replace_file_atomically(p_, kept_config, *bytes).ok();
      } else {
        kept = p_.rename_file(old_config_, kept_config).ok();
      }
      if (!kept) {
        static_cast<void>(p_.remove_file(config_stage_));
        return fail("billing.ini in " + into_ + " could not be kept aside; the data folder is restored (the one "
                    "before is " + (kept_data.empty() ? std::string("gone: it was empty") : kept_data) +
                    "), billing.ini is the one that was there.");
      }
    }
    if (!p_.rename_file(config_stage_, config).ok() || !p_.sync_directory(into_).ok())
      return fail("billing.ini could not be put in place in " + into_ + "; the data folder is restored.");
    std::size_t files = 0;
    for (const ScannedMember& m : scan.members) files += m.directory ? 0 : 1;
    c_.out << "Restored " << files << " files (" << size_text(scan.bytes) << "): the data folder " << place_
           << " and " << config << ".\n";
    if (!kept_data.empty() || !kept_config.empty())
      c_.out << "The office that was there is kept as " << kept_data << (kept_data.empty() || kept_config.empty() ? "" : " and ")
             << kept_config << ".\n";
    return kExitDone;
  }

  ToolContext& c_;
  dos::Platform& p_;
  std::string archive_, into_;
  bool force_;
  // The office the backup names and the one it replaces, both in the folder restored into.
  billing::Office incoming_, existing_;
  std::string data_, old_data_, old_config_, place_, staging_, config_stage_, stamp_;
  bool replacing_ = false;
};

}  // namespace

std::string restore_usage_fault(const Arguments& a) {
  if (a.words.empty()) return "which backup? Name its archive.";
  return a.words.size() > 1 ? "one archive at a time, please." : "";
}

int run_restore(const Arguments& a, ToolContext& c) {
  return Restore(c, a.words[0], a.has("into") ? a.value("into") : c.program_folder, a.has("force")).run();
}

}  // namespace datatools
