// The platform the programs stand on in place of DOS: files, directories,
// the clock and the starting of other programs. Everything the subsystems
// do to the outside world goes through one Platform, so that tests can set
// the date and later wrap it to inject faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "dos/status.h"

namespace dos {

// Open flags, combined with |.
enum OpenFlags : unsigned {
  kRead = 1u,
  kWrite = 2u,
  kCreate = 4u,     // create when missing
  kTruncate = 8u,   // empty on open
  kAppend = 16u,    // every write lands at the end
  kText = 32u,      // "\n" is written as CR LF, and CR LF read back as "\n"
  kExclusive = 64u, // fail when the file exists
  kNoWait = 128u,    // a FIFO without a reader fails to open instead of waiting
  kNoFollow = 256u,  // a link at the name fails to open: a work file is never read through one
  // A new empty file at the name: whatever stands there (a stale file, a
  // link, a FIFO) is removed first, never followed or written through, so
  // a link planted beside a data file cannot send the bytes elsewhere.
  kFresh = 512u,
  // A work file without a name in the folder `path` names, readable and
  // writable by this process alone (mode 0600) and gone once closed, even
  // after a crash: for a command's scratch space (the journal's sort).
  kTemporary = 1024u,
  // A file created here may be run as a program (mode 0777 less the umask,
  // where others get 0666 less it): the programs copied into a new office.
  kExecutable = 2048u,
  // A file this open makes is its owner's alone (mode 0600), whatever the
  // umask, until it is given other permissions.
  kPrivate = 4096u,
  // Only a regular file opens: a FIFO, a device (or a link to one) at the
  // name is refused at once, "Not a regular file", never waited on nor
  // read (/dev/zero would give endless zero records). The stores' files.
  kRegularOnly = 8192u
};

enum class FileKind { kMissing, kDirectory, kRegular, kDevice, kOther };  // kDevice: character device or FIFO

// Every call that can fail answers with a Status, or a Result holding its
// value, made where the system answered (from its errno, with the path and
// what was being done), so that the cause travels up to the notice that
// tells it. The calls that only ask a question (exists, is_directory,
// file_kind, is_link, same_file, ...) answer it: a path that cannot be
// looked at is not there for them.
//
// A regular file opened for reading reads ahead in blocks, so that reading
// it record by record costs few system calls. A write through the same
// handle, or a seek to another place than where the reader stands, drops
// what was read ahead: bytes another handle writes meanwhile are seen from
// such a seek on.
class File {
 public:
  virtual ~File() = default;
  // Bytes read; 0 at the end of the file.
  virtual Result<std::size_t> read(void* buffer, std::size_t count) = 0;
  // All the bytes, or the Status of why not (some may be down then).
  virtual Status write(const void* buffer, std::size_t count) = 0;
  virtual Status seek(std::int64_t position) = 0;
  virtual Result<std::int64_t> tell() = 0;
  virtual Result<std::int64_t> size() = 0;
  // Pushes what was written to the disk itself.
  virtual Status sync() = 0;
  virtual Status close() = 0;
  // Cuts the file to its first `length` bytes, in place: cutting shorter
  // needs no free space. Refused by a file that cannot be cut.
  virtual Status truncate(std::int64_t length);
  // Gives the file these permission bits, as chmod takes them (0644).
  // Refused by a file that has none.
  virtual Status set_permissions(unsigned bits);
  // When the file was last changed (its modification time), in seconds
  // since 1970, and that time given to it; refused by a file that has none.
  virtual Result<std::int64_t> modified();
  virtual Status set_modified(std::int64_t seconds);

  // For a file that leads to a device, a FIFO or a program, whose reader may
  // stop taking bytes: writes what it takes within wait_ms and never waits
  // longer. The bytes written (some or all of them), 0 when it took nothing
  // in that time. A file on the disk takes all at once.
  virtual Result<std::size_t> write_within(const void* buffer, std::size_t count, int wait_ms);
  // Closes, then waits up to wait_ms for a program the file leads to (a
  // pipe) to end: true once it ended with status 0 or there is none, false
  // while it still runs (call again to wait on); a failure when it or the
  // close failed.
  virtual Result<bool> close_within(int wait_ms);
  // Closes without waiting: a program the file leads to is stopped.
  virtual void abandon() { static_cast<void>(close()); }
  // The file's length when it was opened: what a read of it gives while
  // nothing is written to it, so that one read of that many bytes takes it
  // whole. -1 when that is not known.
  virtual std::int64_t opened_size() { return -1; }
  // Its permission bits (as chmod takes them) and its modification time
  // (seconds since 1970) when it was opened, from the same look as
  // opened_size: a walk that copies files needs no look of its own.
  // -1 when not known.
  virtual int opened_permissions() { return -1; }
  virtual std::int64_t opened_modified() { return -1; }
  // A name that leads to this very file while it is open (/proc/self/fd/N),
  // for a library that opens files by their names itself (libxlsxwriter
  // writing into a work file without a name); empty where there is none.
  virtual std::string open_name() const { return ""; }
};

// How a lock is held: shared locks beside one another, an exclusive one alone.
enum class LockMode { kShared, kExclusive };

// Held while it lives; the system lets go of it when the process ends, however it ends.
class Lock {
 public:
  virtual ~Lock() = default;
  // Whether the path still leads to what was locked: false once the folder
  // was moved away, whatever stands at its name now (a copy is another
  // folder, with no lock on it).
  virtual bool still_at(const std::string& path) const {
    (void)path;
    return true;
  }
};

struct DirEntry {
  std::string name;
  bool is_directory = false;
  std::int64_t size = 0;
  // list_names only: the folder itself says the name is a regular file,
  // not a link, FIFO or device; false when it does not say.
  bool is_file = false;
};

// A folder held open for a walk over its files: its names a batch at a
// time, so that a folder of any size is never held whole, and each of its
// files opened beside the folder's own handle, with no walk of the path.
class Folder {
 public:
  virtual ~Folder() = default;
  // The next names, as list_names tells them (in no set order); none once
  // every name was given.
  virtual Status next_names(std::vector<DirEntry>& batch) = 0;
  // A file of the folder by its name there, with Platform::open's flags; a
  // name with a "/", or "." or "..", is refused.
  virtual Result<std::unique_ptr<File>> open(const std::string& name, unsigned flags) = 0;
};

// Its calls may come from several threads at once (a File is used by one
// at a time): the reports read their ledgers in threads. The POSIX
// platform keeps nothing between calls; a wrapper that keeps something
// (the tests' fault platform) guards it.
class Platform {
 public:
  virtual ~Platform() = default;

  // Paths here are native; DOS paths are turned into native ones by Drives.
  // A file that is not there (or a folder on its way) is not found.
  virtual Result<std::unique_ptr<File>> open(const std::string& path, unsigned flags) = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual bool is_directory(const std::string& path) = 0;
  virtual Status make_directory(const std::string& path) = 0;
  virtual Status remove_file(const std::string& path) = 0;
  // Replaces `to` atomically when it exists.
  virtual Status rename_file(const std::string& from, const std::string& to) = 0;
  // Makes a rename or a new file in the folder survive a power cut.
  virtual Status sync_directory(const std::string& path) = 0;
  // Pushes everything written on the file system that holds `path` (file
  // contents and names alike) to the disk: one call in place of a sync per
  // file, for batch runs that write many files.
  virtual Status sync_file_system(const std::string& path) = 0;
  // The names in a folder, without "." and "..", in no set order.
  virtual Result<std::vector<DirEntry>> list_directory(const std::string& path) = 0;
  // The same names with no look at each file: is_directory and is_file as
  // the folder itself tells them, sizes -1. For a walk that opens every
  // file anyway.
  virtual Result<std::vector<DirEntry>> list_names(const std::string& path);
  // A folder opened for a walk over its files. By default its names are
  // list_names', and its files are opened by their paths through open().
  virtual Result<std::unique_ptr<Folder>> open_folder(const std::string& path);

  virtual std::time_t now() = 0;
  virtual std::tm local_time(std::time_t t) = 0;

  // Starts a program with an argument vector and waits: its exit status.
  // A program that could not be started fails with Status::Op::kStart; one
  // that was killed, or whose end could not be learnt, with kWait (a wait
  // that fails, other than by a signal's interruption, ends the wait; it is
  // not tried again).
  virtual Result<int> run_and_wait(const std::string& program, const std::vector<std::string>& argv) = 0;
  // Replaces the running program; returns only when that failed.
  virtual Status exec(const std::string& program, const std::vector<std::string>& argv) = 0;
  virtual bool is_executable(const std::string& path) = 0;
  virtual FileKind file_kind(const std::string& path) = 0;
  // Starts a program whose standard input is the returned file; closing the
  // file waits for the program and fails when it did not end with status 0.
  virtual Result<std::unique_ptr<File>> open_pipe(const std::string& program, const std::vector<std::string>& argv) = 0;
  // A lock on a folder or a file, held while it lives: shared ones beside
  // one another, an exclusive one alone, whoever holds the others (another
  // process, or another lock of this one). A tag (0 to 7; -1 for none)
  // lets others learn what holds it (lock_tags). Busy (Op::kLock) when a
  // lock that conflicts is held; not found when nothing is at the path.
  // A platform without locks lets everyone in.
  virtual Result<std::unique_ptr<Lock>> lock(const std::string& path, LockMode mode, int tag = -1);
  // The tags of the locks held on the path, bit n for tag n; -1 when the
  // platform cannot tell.
  virtual int lock_tags(const std::string& path);
  // A number that changes whenever the names in a folder change (its
  // modification time), or -1 when the platform cannot tell (no failure:
  // the folder is then listed afresh); lets Drives keep what it learnt of
  // a folder's names.
  virtual std::int64_t change_stamp(const std::string& path);
  // Removes an empty folder.
  virtual Status remove_directory(const std::string& path);
  // True when the path itself is a symbolic link (it is not followed).
  virtual bool is_link(const std::string& path);
  // The absolute path with every link, "." and ".." resolved.
  virtual Result<std::string> real_path(const std::string& path);
  // True when both paths lead to the same file or folder (one device, one
  // inode), however they are spelled (links, "..", another case); false
  // when either is missing. A platform that cannot tell compares the paths.
  virtual bool same_file(const std::string& a, const std::string& b);
  // The permission bits of what the path leads to, as chmod takes them
  // (0644); -1 when nothing is there or the platform cannot tell.
  virtual int permissions(const std::string& path);
  // Gives a folder (never a link) these permission bits.
  virtual Status set_folder_permissions(const std::string& path, unsigned bits);
  // The working folder, from the root; "." when it cannot be told.
  virtual std::string current_folder();
  // The folder that holds the running program's own file; empty when it
  // cannot be told.
  virtual std::string program_folder();
  // The value of an environment variable; empty when it is not set.
  virtual std::string environment(const std::string& name);
};

// The real platform over POSIX calls.
std::unique_ptr<Platform> make_posix_platform();

// Wraps any file so that its reads and writes translate line ends.
std::unique_ptr<File> make_text_file(std::unique_ptr<File> inner);

// The platform's folder for work files (kTemporary): TMPDIR, else /tmp.
std::string temporary_folder(Platform& p);

// Reads the whole file, opened with kRead and these flags (kNoFollow for a
// work file).
Result<std::string> read_whole_file(Platform& p, const std::string& path, unsigned flags = 0);
// Writes beside the target (path + ".new", made afresh: a stale file or a
// link there is removed, never written through), syncs, renames into place
// and syncs the folder: at every moment the target holds either its old or
// its new content. A Rewrite (dos/rewrite.h) of the whole content.
Status replace_file_atomically(Platform& p, const std::string& path, const std::string& content);

}  // namespace dos
