// The one result type of the platform and the stores: ok, or what went
// wrong, with the file it went wrong on and the cause the system gave, so
// that a notice can say "No space left on device" instead of a bare
// "failed". An ok Status holds no memory and costs a null pointer.
#pragma once

#include <memory>
#include <string>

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
  static Status io_error(std::string path, int error_number);
  // Held by another program; `what` says which, for the user.
  static Status busy(std::string path, std::string what);

  bool ok() const { return rep_ == nullptr; }
  bool is_not_found() const { return code() == Code::kNotFound; }
  bool is_corruption() const { return code() == Code::kCorruption; }
  bool is_io_error() const { return code() == Code::kIoError; }
  bool is_busy() const { return code() == Code::kBusy; }
  Code code() const { return rep_ ? rep_->code : Code::kOk; }

  // The errno of an I/O error or of a missing file; 0 otherwise.
  int error_number() const { return rep_ ? rep_->error_number : 0; }
  // The file concerned, as the caller named it; empty when ok.
  const std::string& path() const;
  // The cause: the system's own text for an errno ("No space left on
  // device"), or what was found wrong; "OK" when ok.
  std::string to_string() const;

 private:
  struct Rep {
    Code code;
    int error_number;
    std::string path;
    std::string what;
  };
  Status(Code code, int error_number, std::string path, std::string what)
      : rep_(std::make_unique<Rep>(Rep{code, error_number, std::move(path), std::move(what)})) {}

  std::unique_ptr<Rep> rep_;
};

// A notice's text with the cause of a failure after it, in brackets: in a
// running text before its final full stop ("The ledger could not be
// written (No space left on device)."), in a text laid out in lines as a
// line of its own, so that its lines stay as they were. An ok status
// leaves the text as it is.
std::string with_cause(const std::string& text, const Status& cause);

}  // namespace dos
