#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "dos/path_names.h"
#include "dos/platform.h"

extern char** environ;

namespace dos {
namespace {

using Op = Status::Op;

// How a file stood when it was opened (see File::opened_size).
struct Opened {
  std::int64_t size = -1;
  int permissions = -1;
  std::int64_t modified = -1;
};

// A write that never raises SIGPIPE: into a pipe, a FIFO or a socket whose
// reader has gone it fails with EPIPE, whatever the process does with the
// signal (a port script that ends before it read the run is a failed
// write, told as one, not the end of the program). The signal is held back
// for this thread while it writes, and one the write raised taken off.
ssize_t write_without_sigpipe(int fd, const void* buffer, std::size_t count) {
  sigset_t pipe_signal, before, pending;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  const bool was_pending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  ssize_t n = ::write(fd, buffer, count);
  const int error = errno;
  // Raised also by a write that put some bytes in before the reader went.
  if (!was_pending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
    const timespec now{0, 0};
    while (::sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return n;
}

// A read-ahead block given back by a handle closed on this thread, for the
// next one to read here: a walk that opens a file per customer takes none
// from the heap.
std::unique_ptr<char[]>& spare_block() {
  thread_local std::unique_ptr<char[]> spare;
  return spare;
}

class PosixFile : public File {
 public:
  // read_ahead: a regular file opened for reading (see File); append: every
  // write lands at the end; opened: how it stood then (its length -1 when
  // not known). `path` names the file in its failures.
  PosixFile(int fd, std::string path, bool read_ahead = false, bool append = false, Opened opened = {})
      : fd_(fd), path_(std::move(path)), read_ahead_(read_ahead), append_(append), opened_(opened) {}
  ~PosixFile() override { static_cast<void>(close()); }

  Result<std::size_t> read(void* buffer, std::size_t count) override {
    if (fd_ < 0) return failed(Op::kRead, EBADF);
    auto* p = static_cast<char*>(buffer);
    std::size_t done = take_ahead(p, count);
    if (done == count) return done;
    if (!read_ahead_ || count - done >= kReadAhead) {
      Result<std::size_t> n = read_direct(p + done, count - done);
      if (!n.ok()) return n;
      return done + *n;
    }
    while (done < count) {
      // Not zeroed first: the read fills what is used of it.
      if (!block_) block_ = spare_block() ? std::move(spare_block()) : std::unique_ptr<char[]>(new char[kReadAhead]);
      ahead_ = 0;
      next_ = 0;
      Result<std::size_t> n = read_some(block_.get(), kReadAhead);
      if (!n.ok()) return n;
      ahead_ = *n;
      if (*n == 0) break;
      done += take_ahead(p + done, count - done);
      // A file gives less than a whole block only at its end: no second
      // look for the end (a ledger read whole costs two reads, not three).
      if (*n < kReadAhead) break;
    }
    return done;
  }

  Status write(const void* buffer, std::size_t count) override {
    if (fd_ < 0) return failed(Op::kWrite, EBADF);
    if (!drop_read_ahead()) return failed(Op::kWrite, errno);
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < count) {
      ssize_t n = put(p + done, count - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        pos_ = -1;
        return failed(Op::kWrite, errno);
      }
      done += static_cast<std::size_t>(n);
    }
    pos_ = append_ || pos_ < 0 ? -1 : pos_ + static_cast<std::int64_t>(done);
    return {};
  }

  Result<std::size_t> write_within(const void* buffer, std::size_t count, int wait_ms) override {
    if (fd_ < 0) return failed(Op::kWrite, EBADF);
    if (!drop_read_ahead()) return failed(Op::kWrite, errno);
    pollfd p{fd_, POLLOUT, 0};
    int ready = ::poll(&p, 1, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) return std::size_t{0};
      return failed(Op::kWrite, errno);
    }
    if (ready == 0) return std::size_t{0};
    // Ready, but perhaps for less than count bytes: the write must not block
    // for the rest. An error or a hang-up is told by the write itself.
    int flags = ::fcntl(fd_, F_GETFL);
    bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
    if (blocking) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    ssize_t n = put(buffer, count);
    int error = errno;
    if (blocking) ::fcntl(fd_, F_SETFL, flags);
    if (n < 0) {
      if (error == EAGAIN || error == EINTR) return std::size_t{0};
      pos_ = -1;
      return failed(Op::kWrite, error);
    }
    pos_ = append_ || pos_ < 0 ? -1 : pos_ + n;
    return static_cast<std::size_t>(n);
  }

  Status seek(std::int64_t position) override {
    if (fd_ < 0 || position < 0) return failed(Op::kSeek, fd_ < 0 ? EBADF : EINVAL);
    // Going on from where the reader stands (a walk over the records) keeps
    // what was read ahead; a seek anywhere else reads afresh.
    if (unread() > 0 && pos_ >= 0 && position == pos_ - static_cast<std::int64_t>(unread())) return {};
    // Already there (a ledger just opened, or read to the end it is appended at).
    if (unread() == 0 && pos_ >= 0 && position == pos_) return {};
    ahead_ = 0;
    next_ = 0;
    pos_ = ::lseek(fd_, position, SEEK_SET);
    if (pos_ != position) {
      const int error = pos_ < 0 ? errno : EIO;
      pos_ = -1;
      return failed(Op::kSeek, error);
    }
    return {};
  }
  Result<std::int64_t> tell() override {
    if (fd_ < 0) return failed(Op::kSeek, EBADF);
    if (pos_ < 0) pos_ = ::lseek(fd_, 0, SEEK_CUR);
    if (pos_ < 0) return failed(Op::kSeek, errno);
    return pos_ - static_cast<std::int64_t>(unread());
  }
  Result<std::int64_t> size() override {
    struct stat st;
    if (fd_ < 0) return failed(Op::kSize, EBADF);
    if (::fstat(fd_, &st) != 0) return failed(Op::kSize, errno);
    return static_cast<std::int64_t>(st.st_size);
  }
  Status sync() override {
    if (fd_ < 0) return failed(Op::kSync, EBADF);
    return ::fsync(fd_) == 0 ? Status() : failed(Op::kSync, errno);
  }
  Status set_permissions(unsigned bits) override {
    if (fd_ < 0) return failed(Op::kPermissions, EBADF);
    while (::fchmod(fd_, static_cast<mode_t>(bits & 07777)) != 0)
      if (errno != EINTR) return failed(Op::kPermissions, errno);
    return {};
  }
  Result<std::int64_t> modified() override {
    struct stat st;
    if (fd_ < 0) return failed(Op::kTimes, EBADF);
    if (::fstat(fd_, &st) != 0) return failed(Op::kTimes, errno);
    return static_cast<std::int64_t>(st.st_mtime);
  }
  Status set_modified(std::int64_t seconds) override {
    if (fd_ < 0) return failed(Op::kTimes, EBADF);
    // The access time is now; only the modification time is the file's.
    const struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(seconds), 0}};
    return ::futimens(fd_, times) == 0 ? Status() : failed(Op::kTimes, errno);
  }
  Status truncate(std::int64_t length) override {
    if (fd_ < 0) return failed(Op::kTruncate, EBADF);
    if (length < 0) return failed(Op::kTruncate, EINVAL);
    if (!drop_read_ahead()) return failed(Op::kTruncate, errno);
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0)
      if (errno != EINTR) return failed(Op::kTruncate, errno);
    return {};
  }
  std::int64_t opened_size() override { return opened_.size; }
  int opened_permissions() override { return opened_.permissions; }
  std::int64_t opened_modified() override { return opened_.modified; }
  Status close() override {
    if (block_ && !spare_block()) spare_block() = std::move(block_);
    block_.reset();
    ahead_ = 0;
    next_ = 0;
    if (fd_ < 0) return {};
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? Status() : failed(Op::kClose, errno);
  }
  std::string open_name() const override { return fd_ < 0 ? "" : "/proc/self/fd/" + std::to_string(fd_); }

 protected:
  Status failed(Op op, int error_number) const { return Status::from_errno(op, path_, error_number); }
  const std::string& path() const { return path_; }

 private:
  static constexpr std::size_t kReadAhead = 32768;

  std::size_t unread() const { return ahead_ - next_; }
  // Serves what was read ahead; the bytes taken.
  std::size_t take_ahead(char* p, std::size_t count) {
    std::size_t take = std::min(count, unread());
    if (take > 0) std::memcpy(p, block_.get() + next_, take);
    next_ += take;
    return take;
  }
  // Until count bytes or the end of the file.
  Result<std::size_t> read_direct(char* p, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      Result<std::size_t> n = read_some(p + done, count - done);
      if (!n.ok()) return n;
      if (*n == 0) break;
      done += *n;
    }
    return done;
  }
  Result<std::size_t> read_some(char* p, std::size_t count) {
    for (;;) {
      ssize_t n = ::read(fd_, p, count);
      if (n >= 0) {
        if (pos_ >= 0) pos_ += n;
        return static_cast<std::size_t>(n);
      }
      if (errno != EINTR) {
        pos_ = -1;
        return failed(Op::kRead, errno);
      }
    }
  }
  // One write(2); a file not known to be a regular one (a pipe, a FIFO, a
  // device) never raises SIGPIPE.
  ssize_t put(const void* buffer, std::size_t count) {
    return opened_.size >= 0 ? ::write(fd_, buffer, count) : write_without_sigpipe(fd_, buffer, count);
  }
  // Puts the file position back where the reader stands.
  bool drop_read_ahead() {
    std::size_t back = unread();
    ahead_ = 0;
    next_ = 0;
    if (back == 0) return true;
    pos_ = ::lseek(fd_, -static_cast<off_t>(back), SEEK_CUR);
    return pos_ >= 0;
  }

  int fd_;
  std::string path_;
  bool read_ahead_;
  bool append_;
  Opened opened_;
  std::int64_t pos_ = 0;  // the descriptor's offset; -1 when not known
  std::unique_ptr<char[]> block_;  // kReadAhead bytes once a read needs them
  std::size_t ahead_ = 0;          // bytes of block_ read ahead
  std::size_t next_ = 0;
};

// How a program that was waited for ended, as its exit status or the
// Status of why there is none.
Result<int> program_ended(const std::string& program, int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return Status::failed(Op::kWait, program, std::string("it was stopped by a signal (") +
                                                  ::strsignal(WTERMSIG(status)) + ")");
  return Status::failed(Op::kWait, program, "its end could not be learnt");
}

// The writing end of a pipe into a program; closing waits for the program.
class PipeFile : public PosixFile {
 public:
  PipeFile(int fd, pid_t pid, const std::string& program) : PosixFile(fd, program), pid_(pid) {}
  ~PipeFile() override { static_cast<void>(close()); }
  Status close() override {
    Status closed = PosixFile::close();
    if (pid_ <= 0) return closed;
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    const int error = errno;
    pid_ = -1;
    if (r < 0) return closed.ok() ? failed(Op::kWait, error) : closed;
    Status ended = end_status(status);
    return closed.ok() ? ended : closed;
  }
  Status sync() override { return {}; }

  Result<bool> close_within(int wait_ms) override {
    Status closed = PosixFile::close();
    if (!closed.ok() && closing_.ok()) closing_ = std::move(closed);
    if (pid_ <= 0) return ended_now();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        if (closing_.ok()) closing_ = end_status(status);
        return ended_now();
      }
      if (r < 0 && errno != EINTR) {
        if (closing_.ok()) closing_ = failed(Op::kWait, errno);
        pid_ = -1;
        return ended_now();
      }
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void abandon() override {
    static_cast<void>(PosixFile::close());
    if (pid_ <= 0) return;
    // Asked to end, then made to if it has not within a second; its group
    // holds whatever it started.
    const pid_t group = pid_;
    ::kill(-group, SIGTERM);
    Result<bool> ended = close_within(1000);
    if (ended.ok() && !*ended) {
      ::kill(-group, SIGKILL);
      while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
  }

 private:
  // The program's end: ok only for status 0.
  Status end_status(int status) const {
    Result<int> ended = program_ended(path(), status);
    if (!ended.ok()) return ended.status();
    if (*ended == 0) return {};
    return Status::failed(Op::kClose, path(), "it ended with status " + std::to_string(*ended));
  }
  // Done: true, or how it failed.
  Result<bool> ended_now() {
    if (closing_.ok()) return true;
    return closing_;
  }

  pid_t pid_;
  Status closing_;  // the first failure of a close_within: the close or the program's end
};

// flock() on the path's own handle for the lock itself, and a read lock on
// one byte of it per tag (an open file description's lock, F_OFD_SETLK:
// both go with the handle, and locks of one process conflict like any).
class FdLock : public Lock {
 public:
  explicit FdLock(int fd) : fd_(fd) {}
  ~FdLock() override { ::close(fd_); }
  bool still_at(const std::string& path) const override {
    struct stat held, there;
    return ::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
           held.st_ino == there.st_ino;
  }

 private:
  int fd_;
};

struct flock tag_range(int tag, short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = tag;
  range.l_len = 1;
  return range;
}

// The names in a folder; with `look`, each one's kind and size too (a
// stat beside the folder's own handle, no walk of the whole path), else the
// kind the folder tells and size -1.
Result<std::vector<DirEntry>> read_folder_names(const std::string& path, bool look) {
  std::vector<DirEntry> out;
  DIR* d = ::opendir(path.empty() ? "." : path.c_str());
  if (!d) return Status::from_errno(Op::kList, path, errno);
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    DirEntry entry;
    entry.name = e->d_name;
    struct stat st;
    if (!look && e->d_type != DT_UNKNOWN) {
      entry.is_directory = e->d_type == DT_DIR;
      entry.is_file = e->d_type == DT_REG;
      entry.size = -1;
    } else if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0) {
      entry.is_directory = S_ISDIR(st.st_mode);
      entry.size = look ? st.st_size : -1;
    }
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  return out;
}

// What kRegularOnly refuses with, in the system's own manner ("Is a directory").
constexpr const char* kNotRegular = "Not a regular file";

// The open flags of the system for the platform's.
int system_flags(unsigned flags) {
  int oflags = O_CLOEXEC;
  const unsigned writes = kWrite | kAppend | kFresh;
  if ((flags & kRead) && (flags & writes))
    oflags |= O_RDWR;
  else if (flags & writes)
    oflags |= O_WRONLY;
  else
    oflags |= O_RDONLY;
  if (flags & kCreate) oflags |= O_CREAT;
  if (flags & kTruncate) oflags |= O_TRUNC;
  if (flags & kAppend) oflags |= O_APPEND;
  if (flags & kExclusive) oflags |= O_EXCL;
  if (flags & (kNoWait | kRegularOnly)) oflags |= O_NONBLOCK;
  if (flags & kNoFollow) oflags |= O_NOFOLLOW;
  return oflags;
}

mode_t system_mode(unsigned flags) { return (flags & kPrivate) ? 0600 : (flags & kExecutable) ? 0777 : 0666; }

// The permission bits of a folder (given by a handle, else by the path of a
// file in it): what a new file there may have at most, so that in a folder
// of its owner's alone a new file is its owner's alone whatever the umask
// (all of them when the folder cannot be looked at).
mode_t folder_allows(int folder_fd, const std::string& path) {
  struct stat st;
  const std::string folder = folder_of(path);
  const int looked = folder_fd >= 0 ? ::fstat(folder_fd, &st) : ::stat(folder.empty() ? "." : folder.c_str(), &st);
  return looked == 0 ? st.st_mode & 0777 : 0777;
}

// The mode a file opened with these flags is made with, if it is made.
mode_t new_file_mode(unsigned flags, int folder_fd, const std::string& path) {
  const mode_t mode = system_mode(flags);
  return flags & (kCreate | kFresh) ? mode & folder_allows(folder_fd, path) : mode;
}

Op open_op(unsigned flags) { return flags & (kCreate | kFresh | kTemporary) ? Op::kCreate : Op::kOpen; }

// A descriptor just opened as a File: a folder is refused; a regular file
// read reads ahead and knows its length.
Result<std::unique_ptr<File>> opened_file(int fd, const std::string& path, unsigned flags) {
  // ENXIO: a FIFO opened for writing, without a reader.
  if (fd < 0 && (flags & kRegularOnly) && errno == ENXIO) return Status::failed(open_op(flags), path, kNotRegular);
  if (fd < 0) return Status::from_errno(open_op(flags), path, errno);
  struct stat st;
  bool known = ::fstat(fd, &st) == 0;
  bool regular = known && S_ISREG(st.st_mode);
  // Not waiting was for the open alone. A regular file never waits, so only
  // another kind has it taken back (two calls fewer for every ledger read).
  if ((flags & (kNoWait | kRegularOnly)) && !regular) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (known && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Status::from_errno(open_op(flags), path, EISDIR);
  }
  if ((flags & kRegularOnly) && !regular) {
    ::close(fd);
    return Status::failed(open_op(flags), path, kNotRegular);
  }
  bool reads = (flags & kRead) != 0 || (flags & (kWrite | kAppend | kFresh)) == 0;
  Opened opened;
  if (known) {
    opened.size = regular ? static_cast<std::int64_t>(st.st_size) : -1;
    opened.permissions = static_cast<int>(st.st_mode & 07777);
    opened.modified = static_cast<std::int64_t>(st.st_mtime);
  }
  std::unique_ptr<File> f = std::make_unique<PosixFile>(fd, path, reads && regular, (flags & kAppend) != 0, opened);
  if (flags & kText) f = make_text_file(std::move(f));
  return f;
}

bool is_plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Names this many at a time: a walk holds a batch, never the folder.
constexpr std::size_t kNamesBatch = 4096;

// A folder's handle, its files opened beside it (openat) and its names
// read a batch at a time. A file made afresh or without a name goes by its
// path, as the platform makes those.
class PosixFolder : public Folder {
 public:
  PosixFolder(Platform& platform, int fd, std::string path) : platform_(platform), fd_(fd), path_(std::move(path)) {}
  ~PosixFolder() override {
    if (names_) ::closedir(names_);
    ::close(fd_);
  }

  Status next_names(std::vector<DirEntry>& batch) override {
    batch.clear();
    if (!names_) {
      int listing = ::dup(fd_);
      if (listing < 0 || !(names_ = ::fdopendir(listing))) {
        const int error = errno;
        if (listing >= 0) ::close(listing);
        return Status::from_errno(Op::kList, path_, error);
      }
    }
    while (batch.size() < kNamesBatch) {
      errno = 0;
      dirent* e = ::readdir(names_);
      if (!e) {
        if (errno != 0) return Status::from_errno(Op::kList, path_, errno);
        break;
      }
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      DirEntry& entry = batch.emplace_back();
      entry.name = e->d_name;
      entry.size = -1;
      struct stat st;
      if (e->d_type != DT_UNKNOWN) {
        entry.is_directory = e->d_type == DT_DIR;
        entry.is_file = e->d_type == DT_REG;
      } else if (::fstatat(fd_, e->d_name, &st, 0) == 0) {
        entry.is_directory = S_ISDIR(st.st_mode);
      }
    }
    return {};
  }

  Result<std::unique_ptr<File>> open(const std::string& name, unsigned flags) override {
    const std::string path = join_path(path_, name);
    if (!is_plain_name(name)) return Status::from_errno(open_op(flags), path, EINVAL);
    if (flags & (kFresh | kTemporary)) return platform_.open(path, flags);
    return opened_file(::openat(fd_, name.c_str(), system_flags(flags), new_file_mode(flags, fd_, path)), path, flags);
  }

 private:
  Platform& platform_;
  int fd_;
  std::string path_;
  DIR* names_ = nullptr;  // on a handle of its own, once names are asked for
};

class PosixPlatform : public Platform {
 public:
  Result<std::unique_ptr<File>> open(const std::string& path, unsigned flags) override {
    const int oflags = system_flags(flags);
    const mode_t mode = new_file_mode(flags, -1, path);
    int fd = (flags & kTemporary) ? open_temporary(path)
             : (flags & kFresh)   ? open_fresh(path, oflags, mode)
                                  : ::open(path.c_str(), oflags, mode);
    return opened_file(fd, path, flags);
  }

  Result<std::unique_ptr<Folder>> open_folder(const std::string& path) override {
    int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::from_errno(Op::kOpen, path, errno);
    return std::unique_ptr<Folder>(std::make_unique<PosixFolder>(*this, fd, path));
  }

  bool exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }
  bool is_directory(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  Status make_directory(const std::string& path) override {
    return answer(::mkdir(path.c_str(), 0777 & folder_allows(-1, path)), Op::kMakeFolder, path);
  }
  Status remove_file(const std::string& path) override { return answer(::unlink(path.c_str()), Op::kRemove, path); }
  Status rename_file(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    return Status::rename_failed(from, to, errno);
  }
  Status sync_directory(const std::string& path) override {
    int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::from_errno(Op::kSync, path, errno);
    Status s = answer(::fsync(fd), Op::kSync, path);
    ::close(fd);
    return s;
  }
  Status sync_file_system(const std::string& path) override {
    int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Status::from_errno(Op::kSync, path, errno);
    Status s = answer(::syncfs(fd), Op::kSync, path);
    ::close(fd);
    return s;
  }
  Result<std::vector<DirEntry>> list_directory(const std::string& path) override {
    return read_folder_names(path, true);
  }
  Result<std::vector<DirEntry>> list_names(const std::string& path) override { return read_folder_names(path, false); }

  std::time_t now() override { return std::time(nullptr); }
  std::tm local_time(std::time_t t) override {
    std::tm out{};
    ::localtime_r(&t, &out);
    return out;
  }

  Result<int> run_and_wait(const std::string& program, const std::vector<std::string>& argv) override {
    std::vector<char*> args = c_args(argv);
    pid_t pid;
    if (int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ); rc != 0)
      return Status::from_errno(Op::kStart, program, rc);
    int status = 0;
    // Any other failure (no such child: SIGCHLD ignored, say) will not
    // mend by asking again.
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return Status::from_errno(Op::kWait, program, errno);
    }
    return program_ended(program, status);
  }

  Status exec(const std::string& program, const std::vector<std::string>& argv) override {
    std::vector<char*> args = c_args(argv);
    ::execv(program.c_str(), args.data());
    return Status::from_errno(Op::kStart, program, errno);
  }

  bool is_executable(const std::string& path) override {
    struct stat st;
    // The kind is tested as well because folders carry execute permission too, where it means
    // leave to enter them.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
  }

  FileKind file_kind(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return FileKind::kMissing;
    if (S_ISDIR(st.st_mode)) return FileKind::kDirectory;
    if (S_ISREG(st.st_mode)) return FileKind::kRegular;
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return FileKind::kDevice;
    return FileKind::kOther;
  }

  Result<std::unique_ptr<Lock>> lock(const std::string& path, LockMode mode, int tag) override {
    // Nothing is read through it: a FIFO at the name is locked, not waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Status::from_errno(Op::kLock, path, errno);
    if (::flock(fd, (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return Status::busy(path, "another program holds it");
      return Status::io_error(path, error, Op::kLock);
    }
    // A file system without record locks keeps the lock all the same, untold.
    if (tag >= 0 && tag < 8) {
      struct flock range = tag_range(tag, F_RDLCK);
      static_cast<void>(::fcntl(fd, F_OFD_SETLK, &range));
    }
    return std::unique_ptr<Lock>(std::make_unique<FdLock>(fd));
  }

  int lock_tags(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    int tags = 0;
    for (int tag = 0; tag < 8 && tags >= 0; ++tag) {
      // Any lock on the byte stands in the way of a write lock, and is told.
      struct flock range = tag_range(tag, F_WRLCK);
      if (::fcntl(fd, F_OFD_GETLK, &range) != 0) tags = -1;
      else if (range.l_type != F_UNLCK) tags |= 1 << tag;
    }
    ::close(fd);
    return tags;
  }

  int permissions(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }
  Status set_folder_permissions(const std::string& path, unsigned bits) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Status::from_errno(Op::kPermissions, path, errno);
    Status s = answer(::fchmod(fd, static_cast<mode_t>(bits & 07777)), Op::kPermissions, path);
    ::close(fd);
    return s;
  }

  bool same_file(const std::string& a, const std::string& b) override {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
  }

  std::int64_t change_stamp(const std::string& path) override {
    struct stat st;
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return -1;
    // Seconds and nanoseconds are joined into one number, so 2 s and 5 ns give 2000000005;
    // present-day times, near 1.7e18, fit in 64 bits.
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }

  Status remove_directory(const std::string& path) override {
    return answer(::rmdir(path.c_str()), Op::kRemoveFolder, path);
  }
  bool is_link(const std::string& path) override {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  Result<std::string> real_path(const std::string& path) override {
    char* resolved = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
    if (!resolved) return Status::from_errno(Op::kNone, path, errno);
    std::string out = resolved;
    std::free(resolved);
    return out;
  }

  std::string current_folder() override {
    char path[PATH_MAX];
    return ::getcwd(path, sizeof path) ? path : ".";
  }
  std::string program_folder() override {
    char path[PATH_MAX];
    // readlink adds no closing zero, so the string is built from the length it returns.
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string self(path, static_cast<std::size_t>(n));
    std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? "" : self.substr(0, slash);
  }
  std::string environment(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
  }

  Result<std::unique_ptr<File>> open_pipe(const std::string& program, const std::vector<std::string>& argv) override {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Status::from_errno(Op::kStart, program, errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // A group of its own, so that a script given up is stopped with every
    // program it started (an lp, a sleep).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args = c_args(argv);
    pid_t pid;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
      ::close(fds[1]);
      return Status::from_errno(Op::kStart, program, rc);
    }
    return std::make_unique<PipeFile>(fds[1], pid, program);
  }

 private:
  // O_EXCL makes the name ours: it never follows a link, and one planted
  // between the removal and the open makes the open fail rather than
  // write through it. A few tries, then it is refused.
  static int open_temporary(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // A file system without unnamed files: a name of our own, taken away at once.
    std::string name = folder + "/.tallowby-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
  }

  static int open_fresh(const std::string& path, int oflags, mode_t mode) {
    oflags = (oflags & ~O_TRUNC) | O_CREAT | O_EXCL | O_NOFOLLOW;
    for (int attempt = 0; attempt < 3; ++attempt) {
      int fd = ::open(path.c_str(), oflags, mode);
      if (fd >= 0 || errno != EEXIST) return fd;
      // unlink takes the link itself, never what it points at; a folder stays.
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    }
    errno = EEXIST;
    return -1;
  }

  // The Status of a call that returns 0 when done and sets errno otherwise.
  static Status answer(int rc, Op op, const std::string& path) {
    return rc == 0 ? Status() : Status::from_errno(op, path, errno);
  }

  // The pointers lead into the strings of argv, which must outlive the call that uses them; the
  // null marks the end of the list. Nothing is put in front, so argv must already begin with the
  // program's own name.
  static std::vector<char*> c_args(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
  }
};

// Line-end translation over any file. Reads keep a lone CR; a CR LF split
// across two reads is joined by holding the CR back.
class TextFile : public File {
 public:
  explicit TextFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}

  Result<std::size_t> read(void* buffer, std::size_t count) override {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      if (pos_ == buf_.size()) {
        buf_.resize(4096);
        Result<std::size_t> n = inner_->read(buf_.data(), buf_.size());
        if (!n.ok()) {
          buf_.clear();
          pos_ = 0;
          return n;
        }
        buf_.resize(*n);
        pos_ = 0;
        if (*n == 0) {
          if (held_cr_) {
            held_cr_ = false;
            out[done++] = '\r';
            continue;
          }
          break;
        }
      }
      char c = buf_[pos_++];
      if (held_cr_) {
        held_cr_ = false;
        if (c == '\n') {
          out[done++] = '\n';
          continue;
        }
        out[done++] = '\r';
        if (done == count) {
          --pos_;
          break;
        }
      }
      if (c == '\r') {
        held_cr_ = true;
        continue;
      }
      out[done++] = c;
    }
    return done;
  }

  Status write(const void* buffer, std::size_t count) override {
    const auto* in = static_cast<const char*>(buffer);
    std::string converted;
    converted.reserve(count + count / 16);
    for (std::size_t i = 0; i < count; ++i) {
      if (in[i] == '\n') converted.push_back('\r');
      converted.push_back(in[i]);
    }
    return inner_->write(converted.data(), converted.size());
  }

  Status seek(std::int64_t position) override {
    buf_.clear();
    pos_ = 0;
    held_cr_ = false;
    return inner_->seek(position);
  }
  Result<std::int64_t> tell() override {
    Result<std::int64_t> at = inner_->tell();
    if (!at.ok()) return at;
    return *at - static_cast<std::int64_t>(buf_.size() - pos_);
  }
  Result<std::int64_t> size() override { return inner_->size(); }
  Status sync() override { return inner_->sync(); }
  Status close() override { return inner_->close(); }
  Status truncate(std::int64_t length) override {
    buf_.clear();
    pos_ = 0;
    held_cr_ = false;
    return inner_->truncate(length);
  }
  Status set_permissions(unsigned bits) override { return inner_->set_permissions(bits); }
  Result<std::int64_t> modified() override { return inner_->modified(); }
  Status set_modified(std::int64_t seconds) override { return inner_->set_modified(seconds); }

 private:
  std::unique_ptr<File> inner_;
  std::string buf_;
  std::size_t pos_ = 0;
  bool held_cr_ = false;
};

}  // namespace

Status File::truncate(std::int64_t) { return Status::io_error("", EINVAL, Status::Op::kTruncate); }
Status File::set_permissions(unsigned) { return Status::io_error("", ENOTSUP, Status::Op::kPermissions); }
Result<std::int64_t> File::modified() { return Status::io_error("", ENOTSUP, Status::Op::kTimes); }
Status File::set_modified(std::int64_t) { return Status::io_error("", ENOTSUP, Status::Op::kTimes); }

Result<std::size_t> File::write_within(const void* buffer, std::size_t count, int) {
  if (Status s = write(buffer, count); !s.ok()) return s;
  return count;
}

Result<bool> File::close_within(int) {
  if (Status s = close(); !s.ok()) return s;
  return true;
}

Result<std::unique_ptr<Lock>> Platform::lock(const std::string&, LockMode, int) { return std::make_unique<Lock>(); }

int Platform::lock_tags(const std::string&) { return -1; }

std::int64_t Platform::change_stamp(const std::string&) { return -1; }

Result<std::vector<DirEntry>> Platform::list_names(const std::string& path) {
  Result<std::vector<DirEntry>> listed = list_directory(path);
  if (listed.ok())
    for (DirEntry& e : *listed) e.size = -1;
  return listed;
}

namespace {

// A folder by its path: its names from one list_names, its files opened
// by their paths, both through the platform it came from.
class PathFolder : public Folder {
 public:
  PathFolder(Platform& platform, std::string path) : platform_(platform), path_(std::move(path)) {}

  Status next_names(std::vector<DirEntry>& batch) override {
    batch.clear();
    if (!listed_) {
      Result<std::vector<DirEntry>> listed = platform_.list_names(path_);
      if (!listed.ok()) return listed.status();
      names_ = std::move(listed).value();
      listed_ = true;
    }
    for (; next_ < names_.size() && batch.size() < kNamesBatch; ++next_) batch.push_back(std::move(names_[next_]));
    return {};
  }
  Result<std::unique_ptr<File>> open(const std::string& name, unsigned flags) override {
    const std::string path = join_path(path_, name);
    if (!is_plain_name(name)) return Status::from_errno(open_op(flags), path, EINVAL);
    return platform_.open(path, flags);
  }

 private:
  Platform& platform_;
  std::string path_;
  bool listed_ = false;
  std::vector<DirEntry> names_;
  std::size_t next_ = 0;
};

}  // namespace

Result<std::unique_ptr<Folder>> Platform::open_folder(const std::string& path) {
  if (!is_directory(path)) return Status::from_errno(Op::kOpen, path, exists(path) ? ENOTDIR : ENOENT);
  return std::unique_ptr<Folder>(std::make_unique<PathFolder>(*this, path));
}

Status Platform::remove_directory(const std::string& path) {
  return Status::io_error(path, ENOTSUP, Status::Op::kRemoveFolder);
}

bool Platform::is_link(const std::string&) { return false; }

Result<std::string> Platform::real_path(const std::string& path) { return path; }

bool Platform::same_file(const std::string& a, const std::string& b) { return a == b; }

int Platform::permissions(const std::string&) { return -1; }

Status Platform::set_folder_permissions(const std::string& path, unsigned) {
  return Status::io_error(path, ENOTSUP, Status::Op::kPermissions);
}

std::string Platform::current_folder() { return "."; }

std::string Platform::program_folder() { return ""; }

std::string Platform::environment(const std::string&) { return ""; }

std::unique_ptr<Platform> make_posix_platform() { return std::make_unique<PosixPlatform>(); }

std::unique_ptr<File> make_text_file(std::unique_ptr<File> inner) {
  return std::make_unique<TextFile>(std::move(inner));
}

std::string temporary_folder(Platform& p) {
  std::string folder = p.environment("TMPDIR");
  return folder.empty() ? "/tmp" : folder;
}

Result<std::string> read_whole_file(Platform& p, const std::string& path, unsigned flags) {
  Result<std::unique_ptr<File>> opened = p.open(path, kRead | flags);
  if (!opened.ok()) return opened.status();
  File& f = **opened;
  std::string out;
  char buf[65536];
  for (;;) {
    Result<std::size_t> n = f.read(buf, sizeof buf);
    if (!n.ok()) return n.status();
    if (*n == 0) break;
    out.append(buf, *n);
  }
  return out;
}

}  // namespace dos
