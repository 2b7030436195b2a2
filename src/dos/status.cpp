/*
 * Builds the failures of the platform and the stores and turns them into text for the user. The
 * factories fill a Rep through the private constructor, while an ok Status has none, so the
 * readers test rep_ before they look inside. The cause comes from to_string; message puts the
 * operation and the file names before it, and with_cause or with_message sets one or the other
 * into a notice.
 */
#include "dos/status.h"

#include <cerrno>
#include <cstring>

namespace dos {

std::string system_text(int error_number) {
  // strerror_r in its GNU form, which may hand back a static text instead
  // of filling the buffer.
  char buffer[256];
  // The result becomes a std::string here, while the buffer it may point into still exists.
  return ::strerror_r(error_number, buffer, sizeof buffer);
}

Status Status::not_found(std::string path, std::string what) {
  // With no words given, ENOENT is kept so that to_string has a system text to fall back on.
  const int error_number = what.empty() ? ENOENT : 0;  // before `what` is moved away
  return Status(Code::kNotFound, Op::kNone, error_number, std::move(path), std::move(what));
}

Status Status::corruption(std::string path, std::string what) {
  return Status(Code::kCorruption, Op::kNone, 0, std::move(path), std::move(what));
}

Status Status::io_error(std::string path, int error_number, Op op) {
  return Status(Code::kIoError, op, error_number, std::move(path), "");
}

Status Status::from_errno(Op op, std::string path, int error_number) {
  const bool missing = error_number == ENOENT || error_number == ENOTDIR;
  return Status(missing ? Code::kNotFound : Code::kIoError, op, error_number, std::move(path), "");
}

Status Status::rename_failed(std::string from, std::string to, int error_number) {
  // from_errno returns a failure, so rep_ is set and can be written to directly. A source that is
  // gone (ENOENT) is thus told as not found, not as an I/O error.
  Status s = from_errno(Op::kRename, std::move(to), error_number);
  s.rep_->from = std::move(from);
  return s;
}

Status Status::failed(Op op, std::string path, std::string what) {
  return Status(Code::kIoError, op, 0, std::move(path), std::move(what));
}

Status Status::busy(std::string path, std::string what) {
  return Status(Code::kBusy, Op::kLock, EWOULDBLOCK, std::move(path), std::move(what));
}

const std::string& Status::path() const {
  // The caller gets a reference, so the empty path of an ok Status needs an object that outlives
  // the call.
  static const std::string none;
  return rep_ ? rep_->path : none;
}

Status Status::about(std::string path) && {
  if (rep_) rep_->path = std::move(path);
  return std::move(*this);
}

std::string Status::to_string() const {
  if (!rep_) return "OK";
  // Words given by the caller win over the errno: a busy lock shows its own text, though
  // error_number() still gives EWOULDBLOCK.
  if (!rep_->what.empty()) return rep_->what;
  return system_text(rep_->error_number != 0 ? rep_->error_number : EIO);
}

namespace {

// What was being done, as a message's first words.
const char* doing(Status::Op op) {
  switch (op) {
    case Status::Op::kNone: return "";
    case Status::Op::kOpen: return "opening";
    case Status::Op::kCreate: return "creating";
    case Status::Op::kRead: return "reading";
    case Status::Op::kWrite: return "writing";
    case Status::Op::kSeek: return "seeking in";
    case Status::Op::kSize: return "finding the size of";
    case Status::Op::kSync: return "syncing";
    case Status::Op::kClose: return "closing";
    case Status::Op::kTruncate: return "truncating";
    case Status::Op::kRename: return "renaming";
    case Status::Op::kRemove: return "removing";
    case Status::Op::kMakeFolder: return "making the folder";
    case Status::Op::kRemoveFolder: return "removing the folder";
    case Status::Op::kList: return "listing";
    case Status::Op::kLock: return "locking";
    case Status::Op::kStart: return "starting";
    case Status::Op::kWait: return "waiting for";
    case Status::Op::kPermissions: return "setting the permissions of";
    case Status::Op::kTimes: return "reading or setting the time of";
  }
  return "";
}

}  // namespace

std::string Status::message() const {
  if (!rep_) return "OK";
  // A rename reads "renaming A.DAT.new to A.DAT: " and the cause. With kNone the path comes first,
  // without a leading blank; with no path either, the cause stands alone.
  std::string told = doing(rep_->op);
  if (!rep_->from.empty()) told += " " + rep_->from + " to";
  if (!rep_->path.empty()) told += (told.empty() ? "" : " ") + rep_->path;
  return told.empty() ? to_string() : told + ": " + to_string();
}

namespace {

// `named` in brackets after the text, as with_cause places it.
std::string bracketed(const std::string& text, const std::string& named) {
  // Tested before the full stop, so a text in lines that ends in one keeps it and gets the
  // brackets on a new line.
  if (text.find('\n') != std::string::npos) return text + "\n(" + named + ")";
  if (!text.empty() && text.back() == '.') return text.substr(0, text.size() - 1) + " (" + named + ").";
  return text + " (" + named + ")";
}

}  // namespace

std::string with_cause(const std::string& text, const Status& cause) {
  return cause.ok() ? text : bracketed(text, cause.to_string());
}

std::string with_message(const std::string& text, const Status& cause) {
  return cause.ok() ? text : bracketed(text, cause.message());
}

}  // namespace dos
