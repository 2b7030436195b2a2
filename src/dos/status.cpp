#include "dos/status.h"

#include <cerrno>
#include <cstring>

namespace dos {

namespace {

// The system's text for an errno (strerror_r in its GNU form, which may
// hand back a static text instead of filling the buffer).
std::string system_text(int error_number) {
  char buffer[256];
  return ::strerror_r(error_number, buffer, sizeof buffer);
}

}  // namespace

Status Status::not_found(std::string path, std::string what) {
  const int error_number = what.empty() ? ENOENT : 0;  // before `what` is moved away
  return Status(Code::kNotFound, error_number, std::move(path), std::move(what));
}

Status Status::corruption(std::string path, std::string what) {
  return Status(Code::kCorruption, 0, std::move(path), std::move(what));
}

Status Status::io_error(std::string path, int error_number) {
  return Status(Code::kIoError, error_number, std::move(path), "");
}

Status Status::busy(std::string path, std::string what) {
  return Status(Code::kBusy, 0, std::move(path), std::move(what));
}

const std::string& Status::path() const {
  static const std::string none;
  return rep_ ? rep_->path : none;
}

std::string Status::to_string() const {
  if (!rep_) return "OK";
  if (!rep_->what.empty()) return rep_->what;
  return system_text(rep_->error_number != 0 ? rep_->error_number : EIO);
}

std::string with_cause(const std::string& text, const Status& cause) {
  if (cause.ok()) return text;
  const std::string named = "(" + cause.to_string() + ")";
  if (text.find('\n') != std::string::npos) return text + "\n" + named;
  if (!text.empty() && text.back() == '.') return text.substr(0, text.size() - 1) + " " + named + ".";
  return text + " " + named;
}

}  // namespace dos
