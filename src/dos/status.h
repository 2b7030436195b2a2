// The one result type of the platform and the stores: ok, or what went
// wrong, with the file it went wrong on, what was being done to it and the
// cause the system gave, so that a notice can say "No space left on
// device" instead of a bare "failed", and a message "writing
// /x/LPT1/A.PRN: No space left on device". An ok Status holds no memory
// and costs a null pointer. Result<T> is a value or the Status of why
// there is none.
#pragma once

#include <cassert>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace dos {

class [[nodiscard]] Status {
 public:
  enum class Code : unsigned char {
    kOk,
    kNotFound,    // the file, or the record asked for, is not there
    kCorruption,  // it is there but is not what the program writes
    kIoError,     // the system refused or failed an operation
    kBusy,        // another program holds it (a lock): asking again later may do
  };

  // What was being done when it went wrong; the message leads with it.
  enum class Op : unsigned char {
    kNone,  // no one call: a record that breaks the rules, say
    kOpen,
    kCreate,
    kRead,
    kWrite,
    kSeek,
    kSize,
    kSync,
    kClose,
    kTruncate,
    kRename,
    kRemove,
    kMakeFolder,
    kRemoveFolder,
    kList,
    kLock,
    kStart,  // a program
    kWait,   // for a program to end
    kPermissions,  // given to a file
    kTimes,        // a file's modification time, read or given
  };

  Status() noexcept = default;  // ok
  Status(const Status& other) : rep_(other.rep_ ? std::make_unique<Rep>(*other.rep_) : nullptr) {}
  Status& operator=(const Status& other) {
    if (this != &other) rep_ = other.rep_ ? std::make_unique<Rep>(*other.rep_) : nullptr;
    return *this;
  }
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;

  // Missing: a file (its cause is the system's text for ENOENT) or a record
  // past the end (give `what`, "no record 12").
  static Status not_found(std::string path, std::string what = "");
  static Status corruption(std::string path, std::string what);
  // error_number is the errno of the failed call; 0 when the platform could
  // not tell, which reads as the system's text for EIO.
  static Status io_error(std::string path, int error_number, Op op = Op::kNone);
  // A failed system call as the platform reports it: a name that is not
  // there (ENOENT; ENOTDIR, a folder on the way is a file) is not found,
  // any other errno an I/O error.
  static Status from_errno(Op op, std::string path, int error_number);
  // A rename's failure names both ends; `to` is its path.
  static Status rename_failed(std::string from, std::string to, int error_number);
  // A failure with no errno, its cause in words ("it ended with status 3").
  static Status failed(Op op, std::string path, std::string what);
  // A lock another program holds; `what` says which, for the user.
  static Status busy(std::string path, std::string what);

  bool ok() const { return rep_ == nullptr; }
  bool is_not_found() const { return code() == Code::kNotFound; }
  bool is_corruption() const { return code() == Code::kCorruption; }
  bool is_io_error() const { return code() == Code::kIoError; }
  bool is_busy() const { return code() == Code::kBusy; }
  Code code() const { return rep_ ? rep_->code : Code::kOk; }
  Op operation() const { return rep_ ? rep_->op : Op::kNone; }

  // The errno of an I/O error, of a missing file or of a lock held
  // (EWOULDBLOCK); 0 otherwise.
  int error_number() const { return rep_ ? rep_->error_number : 0; }
  // The file concerned, as the caller named it; empty when ok.
  const std::string& path() const;
  // The same failure told of the file it was for: a store that wrote
  // beside its file (A.DAT.new) names the file itself.
  Status about(std::string path) &&;
  // The cause: the system's own text for an errno ("No space left on
  // device"), or what was found wrong; "OK" when ok.
  std::string to_string() const;
  // The file, what was being done and the cause, for a line of its own:
  // "writing /x/A.DAT: No space left on device"; "OK" when ok.
  std::string message() const;

 private:
  struct Rep {
    Code code;
    Op op;
    int error_number;
    std::string path;
    std::string what;
    std::string from;  // a rename's source
  };
  Status(Code code, Op op, int error_number, std::string path, std::string what)
      : rep_(std::make_unique<Rep>(Rep{code, op, error_number, std::move(path), std::move(what), {}})) {}

  std::unique_ptr<Rep> rep_;
};

// The system's own text for an errno ("No space left on device"), the one
// place it is made.
std::string system_text(int error_number);

// A notice's text with the cause of a failure after it, in brackets: in a
// running text before its final full stop ("The ledger could not be
// written (No space left on device)."), in a text laid out in lines as a
// line of its own, so that its lines stay as they were. An ok status
// leaves the text as it is.
std::string with_cause(const std::string& text, const Status& cause);
// The same with the whole message in the brackets: for a text that does
// not name the file, "(writing LPT1/A.PRN: No space left on device)".
std::string with_message(const std::string& text, const Status& cause);

// A value, or the Status of why there is none. Like Status it has no
// conversion to bool: ok() is asked, and the Status passed on.
template <typename T>
class [[nodiscard]] Result {
 public:
  template <typename U = T,
            typename = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                        !std::is_same_v<std::decay_t<U>, Status> &&
                                        !std::is_same_v<std::decay_t<U>, Result>>>
  Result(U&& value) : value_(std::forward<U>(value)) {}
  // A failure: never an ok Status.
  Result(Status failure) : status_(std::move(failure)) {
    assert(!status_.ok());
    if (status_.ok()) status_ = Status::io_error("", 0);
  }

  bool ok() const { return status_.ok(); }
  // Never moved out: a Result stays failed however its Status is taken.
  const Status& status() const { return status_; }

  T& value() & {
    assert(ok());
    return *value_;
  }
  const T& value() const& {
    assert(ok());
    return *value_;
  }
  T value() && {
    assert(ok());
    return std::move(*value_);
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The value, or `fallback` after a failure.
  T value_or(T fallback) const& { return ok() ? *value_ : std::move(fallback); }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace dos
