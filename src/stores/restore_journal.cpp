/*
 * Lets a restore that is cut off at any step be carried on or undone by the next run, using what
 * the journal file says and which names exist on the disk. The restoring side calls hold, begin,
 * mark_staged and end in that order, and hold sets the lock and open file that the others use.
 * Others call settle, which takes the lock only for its own duration. Both ways read the journal
 * through parse, then go to finish when it says staged or to clear_away when it does not. The
 * index rebuild at the end works on a staged folder and shares no state with the class.
 */
#include "stores/restore_journal.h"

#include <chrono>
#include <thread>
#include <vector>

#include "dos/drives.h"
#include "dos/path_names.h"
#include "stores/customer_store.h"
#include "stores/index_store.h"
#include "stores/office.h"
#include "stores/office_paths.h"
#include "stores/rewrite.h"
#include "stores/file_io.h"

namespace billing {

const char* const kRestoreJournal = "RESTORE.JNL";

namespace {

const char* const kTitle = "tallowby restore 1";
constexpr std::chrono::milliseconds kLockPoll{200};

// The root is a case of its own so that "/" and "x" give "/x" and not "//x".
std::string join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The token becomes part of file names that are renamed and removed, so a slash or a dot in it
// must not pass.
bool is_token(const std::string& s) {
  if (s.empty() || s.size() > 40) return false;
  for (char c : s)
    if ((c < '0' || c > '9') && c != '-') return false;
  return true;
}

// A path the journal may name as the data folder: no "." or ".." in it,
// no empty part, not ending in "/".
bool is_plain_path(const std::string& s) {
  if (s.empty() || s.back() == '/') return false;
  std::size_t start = s[0] == '/' ? 1 : 0;
  // Takes one part per round: "/a//b" gives "a", then an empty part, and is refused. The last part
  // ends at the size, so start becomes size + 1 and the loop stops.
  while (start <= s.size()) {
    std::size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    std::string part = s.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool is_flag(const std::string& s) { return s == "0" || s == "1"; }

// Removes a folder with everything in it, never following a link; the
// first failure, after removing what it can.
dos::Status remove_tree(dos::Platform& p, const std::string& path) {
  // The link test comes first, so that a link to a folder is removed as a name and its target is
  // not entered.
  if (p.is_link(path) || !p.is_directory(path)) {
    dos::Status s = p.remove_file(path);
    return s.is_not_found() ? dos::Status() : s;
  }
  dos::Status first;
  auto entries = p.list_directory(path);
  if (!entries.ok()) first = entries.status();
  else
    for (const dos::DirEntry& e : *entries)
      if (dos::Status s = remove_tree(p, join(path, e.name)); first.ok()) first = s;
  if (dos::Status s = p.remove_directory(path); first.ok()) first = s;
  return first;
}

// A file removed, or not there.
dos::Status remove_if_there(dos::Platform& p, const std::string& path) {
  // A link counts as there even when exists says no, as it may for one whose target is gone.
  if (!p.exists(path) && !p.is_link(path)) return {};
  return p.remove_file(path);
}

// The journal's lines, each with its key, from text a cut-short write may
// have ended part-way: that last line is not one.
bool parse(const std::string& text, RestoreJournal::Record& r) {
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    std::size_t nl = text.find('\n', start);
    // Text after the last newline is dropped here: a journal ending in "stag" yields seven lines
    // and reads as not staged.
    if (nl == std::string::npos) break;
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  static const char* const kKeys[] = {"data", "token", "config", "index", "keep", "made"};
  r = {};
  // An empty journal is valid and gives an empty record; hold meets one each time it has just
  // created the file.
  if (lines.empty()) return true;
  if (lines[0] != kTitle) return false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Index 7 is the eighth line, after the title and six keys. It must be "staged" and the last,
    // or the whole journal is refused.
    if (i == 7) {
      if (line != "staged" || lines.size() != 8) return false;
      r.staged = true;
      break;
    }
    const std::string key = kKeys[i - 1];
    if (line.compare(0, key.size() + 1, key + " ") != 0 && line != key) return false;
    const std::string value = line.size() > key.size() ? line.substr(key.size() + 1) : "";
    // Values are checked by position. The config and index names are joined to the program folder
    // and renamed, so only the expected names pass, in whatever letter case the disk has them.
    const bool ok = i == 1   ? is_plain_path(value)
                    : i == 2 ? is_token(value)
                    : i == 3 ? value.empty() || dos::equal_ignoring_case(value, "billing.ini")
                    : i == 4 ? dos::equal_ignoring_case(value, OfficePaths::kSortedIndexName)
                             : is_flag(value);
    if (!ok) return false;
    std::string* text[] = {&r.data, &r.token, &r.config, &r.index};
    if (i <= 4) *text[i - 1] = value;
    if (i == 5) r.keep = value == "1";
    if (i == 6) r.made = value == "1";
  }
  return true;
}

// The order of the keys must stay that of kKeys in parse, which goes by line number. An empty
// config still writes its line, as "config " with nothing after it.
std::string head_text(const RestoreJournal::Record& r) {
  return std::string(kTitle) + "\ndata " + r.data + "\ntoken " + r.token + "\nconfig " + r.config + "\nindex " +
         r.index + "\nkeep " + (r.keep ? "1" : "0") + "\nmade " + (r.made ? "1" : "0") + "\n";
}

// A head whole enough to act on. One cut short was cut before anything was
// staged, which begins once the head is on the disk.
bool names_staging(const RestoreJournal::Record& r) { return !r.data.empty() && !r.token.empty() && !r.index.empty(); }

}  // namespace

// path_ is built from the member, since the parameter has been moved from by then; program_folder_
// must therefore stay declared before path_.
RestoreJournal::RestoreJournal(dos::Platform& platform, std::string program_folder)
    : platform_(platform), program_folder_(std::move(program_folder)), path_(join(program_folder_, kRestoreJournal)) {}

RestoreJournal::~RestoreJournal() = default;
RestoreJournal::RestoreJournal(RestoreJournal&&) noexcept = default;

std::string RestoreJournal::in_program_folder(const std::string& name) const { return join(program_folder_, name); }

// With the program folder "/office", "/office/data" is stored as "data" and "/srv/data" stays
// whole; data_folder turns both back.
std::string RestoreJournal::data_for_journal(const std::string& native) const {
  const std::string prefix = program_folder_ + "/";
  if (native.compare(0, prefix.size(), prefix) == 0) return native.substr(prefix.size());
  if (!native.empty() && native[0] == '/') return native;
  // Named from the working folder, outside the program folder: from the root.
  const std::string folder = platform_.real_path(dos::folder_of(native)).value_or("");
  // Only the parent was resolved, and the last name is put back as given, so a link there is kept
  // as a link. If the parent cannot be resolved the path goes in unchanged.
  return folder.empty() ? native : join(folder, dos::name_of(native));
}

std::string RestoreJournal::data_folder(const Record& r) const {
  return !r.data.empty() && r.data[0] == '/' ? r.data : join(program_folder_, r.data);
}

std::string RestoreJournal::config_file() const { return in_program_folder("billing.ini"); }

// `out` is written only on success, so a caller's record survives a failed read.
dos::Status RestoreJournal::read(Record& out) const {
  dos::Result<std::string> text = file_io::read_whole(platform_, path_);
  if (!text.ok() && !platform_.exists(path_)) return dos::Status::not_found(path_);
  if (!text.ok()) return text.status();
  Record r;
  if (!parse(*text, r)) return dos::Status::corruption(path_, "not a restore's journal");
  out = std::move(r);
  return {};
}

dos::Status RestoreJournal::hold(int wait_seconds) {
  found_ = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
  for (;;) {
    auto opened = platform_.open(path_, dos::kRead | dos::kWrite | dos::kCreate | dos::kPrivate);
    if (!opened.ok()) return opened.status();
    auto locked = platform_.lock(path_, dos::LockMode::kExclusive);
    // A lock won on a journal that its holder has since removed protects nothing, so the name is
    // checked again and the loop starts over.
    if (locked.ok() && (*locked)->still_at(path_)) {
      lock_ = std::move(locked).value();
      file_ = std::move(opened).value();
      break;
    }
    // Held by another restore; or removed under us by one that ended, and made anew.
    if (!locked.ok() && !locked.status().is_busy()) return locked.status();
    // The time is checked after a failed try, so a wait of 0 still tries once.
    if (!locked.ok() && std::chrono::steady_clock::now() >= until)
      return dos::Status::busy(program_folder_, "another restore is at work on it");
    if (!locked.ok()) std::this_thread::sleep_for(kLockPoll);
  }
  // One a restore cut off left: its office settled before this one goes on.
  Record r;
  if (dos::Status s = read(r); !s.ok()) return s;
  if (!names_staging(r) && !r.staged) return {};
  found_ = true;
  // The journal file stays after this, unlike in settle_held, because begin empties and reuses it.
  return r.staged ? finish(r) : clear_away(r);
}

// Needs a successful hold, which opens file_. Emptying first drops an earlier restore's "staged",
// which would otherwise vouch for files not yet written.
dos::Status RestoreJournal::begin(const Record& record) {
  const std::string head = head_text(record);
  dos::Status s = file_->truncate(0);
  if (s.ok()) s = file_->seek(0);
  if (s.ok()) s = file_->write(head.data(), head.size());
  if (s.ok()) s = file_->sync();
  // Its name on the disk too: a journal made here is new in the folder.
  if (s.ok()) s = platform_.sync_directory(program_folder_);
  return s;
}

// This is the turning point: before the line is synced a cut-off restore is cleared away, after it
// the restore is finished. The staged files must be synced before the call.
dos::Status RestoreJournal::mark_staged() {
  dos::Result<std::int64_t> size = file_->size();
  if (!size.ok()) return size.status();
  dos::Status s = file_->seek(*size);
  const std::string line = "staged\n";
  if (s.ok()) s = file_->write(line.data(), line.size());
  if (s.ok()) s = file_->sync();
  return s;
}

dos::Status RestoreJournal::end(bool keep) {
  dos::Status s;
  // Only the holder's to remove.
  if (!lock_) return s;
  if (!keep) {
    // Removed while the lock is still held, so a waiter that gets the lock next sees through
    // still_at that the journal is gone.
    s = platform_.remove_file(path_);
    if (s.ok()) s = platform_.sync_directory(program_folder_);
  }
  if (file_) static_cast<void>(file_->close());
  file_.reset();
  lock_.reset();
  return s;
}

dos::Status RestoreJournal::finish(const Record& r) {
  const std::string data = data_folder(r), staged = staged_data(r), kept = kept_data(r);
  // A staged name still there means its rename is not done. If the run stopped after data became
  // the kept folder, data is missing and kept exists, so the next run skips that move and only
  // renames staged to data.
  if (platform_.exists(staged)) {
    // The office there moved aside; an empty folder (made to hold the lock,
    // or found so) is replaced by the rename itself.
    if (r.keep && platform_.is_directory(data) && !platform_.exists(kept))
      if (dos::Status s = platform_.rename_file(data, kept); !s.ok()) return s;
    if (dos::Status s = platform_.rename_file(staged, data); !s.ok()) return s;
    if (dos::Status s = platform_.sync_directory(dos::folder_of(data)); !s.ok()) return s;
  }
  const std::string staged_config = this->staged_config(r), config = config_file();
  if (platform_.exists(staged_config)) {
    const std::string old = old_config(r), kept_config = this->kept_config(r);
    // The test for an empty name matters: old_config would then be the program folder itself with
    // a slash after it, which exists and would be renamed.
    if (!r.config.empty() && platform_.exists(old) && !platform_.exists(kept_config))
      if (dos::Status s = platform_.rename_file(old, kept_config); !s.ok()) return s;
    if (dos::Status s = platform_.rename_file(staged_config, config); !s.ok()) return s;
  }
  if (platform_.exists(staged_index(r)))
    if (dos::Status s = platform_.rename_file(staged_index(r), index_file(r)); !s.ok()) return s;
  // One sync covers the config and index renames; the journal may be removed only after it
  // succeeds.
  return platform_.sync_directory(program_folder_);
}

dos::Status RestoreJournal::clear_away(const Record& r) {
  dos::Status first;
  auto keep = [&](dos::Status s) {
    if (first.ok()) first = std::move(s);
  };
  if (platform_.exists(staged_data(r))) keep(remove_tree(platform_, staged_data(r)));
  keep(remove_if_there(platform_, staged_config(r)));
  keep(remove_if_there(platform_, staged_index(r)));
  // A rewrite of the staged index that was cut short can leave its own file beside it, under a
  // further name.
  keep(remove_if_there(platform_, Rewrite::beside(staged_index(r))));
  // Made empty to be held; anything in it now is not the restore's.
  if (r.made && platform_.is_directory(data_folder(r)))
    if (auto in = platform_.list_directory(data_folder(r)); in.ok() && in->empty())
      keep(platform_.remove_directory(data_folder(r)));
  if (first.ok()) first = platform_.sync_directory(program_folder_);
  return first;
}

dos::Status RestoreJournal::settle(bool* finished, int wait_seconds) {
  if (finished) *finished = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
  for (;;) {
    if (!exists()) return {};
    auto locked = platform_.lock(path_, dos::LockMode::kExclusive);
    if (!locked.ok() && locked.status().is_busy()) {
      if (std::chrono::steady_clock::now() >= until)
        return dos::Status::busy(program_folder_, "a restore is at work on it");
      std::this_thread::sleep_for(kLockPoll);
      continue;
    }
    // The journal went away between the two calls; the next round's exists check then ends the
    // loop, or a new journal is tried.
    if (!locked.ok() && locked.status().is_not_found()) continue;
    if (!locked.ok()) return locked.status();
    // Removed (and perhaps made anew by the next restore) meanwhile.
    if (!(*locked)->still_at(path_)) continue;
    lock_ = std::move(locked).value();
    dos::Status s = settle_held(finished);
    lock_.reset();
    return s;
  }
}

dos::Status RestoreJournal::settle_held(bool* finished) {
  Record r;
  dos::Status s = read(r);
  if (s.is_not_found()) return {};
  if (!s.ok()) return s;
  // A failure in either branch returns before the journal is removed, so the next start repeats
  // the work. A head too short to name anything staged falls through, and only the journal is
  // removed.
  if (r.staged) {
    if (s = finish(r); !s.ok()) return s;
    if (finished) *finished = true;
  } else if (names_staging(r)) {
    // What cannot be removed now is tried again at the next start.
    if (s = clear_away(r); !s.ok()) return s;
  }
  s = platform_.remove_file(path_);
  if (s.ok()) s = platform_.sync_directory(program_folder_);
  return s;
}

namespace {

// An empty file made to have these permission bits, which the index's
// rewrite then keeps.
dos::Status make_with_mode(dos::Platform& platform, const std::string& path, int mode) {
  if (mode < 0 || platform.exists(path)) return {};
  // Created private and exclusively, so the file is not open to others before its real mode is
  // set.
  auto made = platform.open(path, dos::kWrite | dos::kCreate | dos::kExclusive | dos::kPrivate);
  dos::Status s = made.status();
  if (s.ok()) s = (*made)->set_permissions(static_cast<unsigned>(mode));
  // Closed even when setting the mode failed; the earlier error is the one returned.
  if (made.ok())
    if (dos::Status closed = (*made)->close(); s.ok()) s = std::move(closed);
  return s;
}

}  // namespace

dos::Status rebuild_staged_index(dos::Platform& platform, const std::string& data_folder, const std::string& sorted,
                                 int sorted_mode) {
  std::string customers, index = join(data_folder, OfficePaths::kIndexFileName);
  dos::Result<std::vector<dos::DirEntry>> names = platform.list_names(data_folder);
  if (!names.ok()) return names.status();
  for (const dos::DirEntry& e : *names) {
    // If several names differ only in letter case, the last one listed is used.
    if (dos::equal_ignoring_case(e.name, OfficePaths::kCustomerFileName)) customers = join(data_folder, e.name);
    if (dos::equal_ignoring_case(e.name, OfficePaths::kIndexFileName)) index = join(data_folder, e.name);
  }
  if (dos::Status s = make_with_mode(platform, sorted, sorted_mode); !s.ok()) return s;
  // Must come before the index is written, since an index that already exists is left with the
  // mode it has.
  if (!customers.empty())
    if (dos::Status s = make_with_mode(platform, index, platform.permissions(customers)); !s.ok()) return s;
  if (customers.empty()) {
    if (dos::Status s = write_index(platform, index, {}); !s.ok()) return s;
    return write_index(platform, sorted, {});
  }
  CustomerFile file(platform, customers);
  if (dos::Status s = file.open_for_reading(); !s.ok()) return s;
  IndexRebuild rebuild(platform, index, sorted);
  if (dos::Status s = rebuild.begin(); !s.ok()) return s;
  return rebuild.run(file);
}

}  // namespace billing
