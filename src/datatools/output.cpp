/*
 * Gathers a command's text into blocks and passes them to a stream or to a billing::Rewrite. Calls
 * run begin, then write as often as needed, then finish, which alone commits the file. The first
 * failure stays in failed_, so later blocks are dropped and finish reports it.
 */
#include "datatools/output.h"

namespace datatools {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

Output::Output(dos::Platform& p, std::ostream& out, const std::string& path)
    : out_(out), path_(path), to_file_(!path.empty() && path != "-"), rewrite_(p, path) {}

bool Output::begin(std::string& problem) {
  if (!to_file_) return true;
  failed_ = rewrite_.begin();
  if (failed_.ok()) return true;
  problem = path_ + " could not be made: " + failed_.to_string() + ".";
  return false;
}

bool Output::write(const std::string& text) {
  // A text of 65536 bytes or more skips the copy, but only while nothing is held, or it would
  // overtake earlier text.
  if (held_.empty() && text.size() >= kBlock) return put(text);
  held_ += text;
  return held_.size() < kBlock || flush();
}

bool Output::flush() {
  bool ok = put(held_);
  held_.clear();
  return ok;
}

bool Output::put(const std::string& text) {
  if (!failed_.ok()) return false;
  if (to_file_) {
    failed_ = rewrite_.write(text.data(), text.size());
  } else {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out_) failed_ = dos::Status::io_error("standard output", 0);
  }
  return failed_.ok();
}

bool Output::finish(std::string& problem) {
  bool ok = flush();
  if (ok && to_file_) failed_ = rewrite_.commit();
  if (ok && !to_file_) out_.flush();
  // A failed flush of the stream shows in out_ and not in failed_, so both are tested.
  if (failed_.ok() && (to_file_ || out_)) return true;
  if (to_file_) rewrite_.abandon();
  problem = name() + " could not be written" + (failed_.ok() ? "" : ": " + failed_.to_string()) + ".";
  return false;
}

}  // namespace datatools
