/*
 * Writes and reads the tab-separated list of a run's bills. The writer must be begun first; its
 * lines then gather in memory, go to the rewrite in blocks, and take the list's name at commit.
 * The first failure is kept and handed back by later calls, so a caller may add bills without
 * checking each one. Reading is strict: one bad line refuses the whole list.
 */
#include "stores/bill_index.h"
#include "stores/file_io.h"

#include <cstdlib>

namespace billing {

namespace {

// Written as the first field and compared exactly on reading, so changing it makes lists already
// on disk unreadable.
constexpr const char* kHeading = "tallowby bills 1";

// A text of the list: no tab or line end of its own, no control byte.
std::string field(std::string text) {
  // The cast keeps code page 437 letters: where char is signed, bytes above 127 are negative and
  // would be blanked as less than 32.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return text;
}

// Empty fields are kept, so n tabs give n + 1 fields and an empty line gives one empty field.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '\t') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

bool number(const std::string& s, std::int64_t& out) {
  // Eighteen characters, a minus sign included, cannot overflow 64 bits, so strtoll needs no range
  // check.
  if (s.empty() || s.size() > 18) return false;
  std::size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size() || s.find_first_not_of("0123456789", i) != std::string::npos) return false;
  out = std::strtoll(s.c_str(), nullptr, 10);
  return true;
}

}  // namespace

std::string bill_index_for(const std::string& capture) {
  std::string::size_type slash = capture.rfind('/');
  std::string::size_type dot = capture.rfind('.');
  // A dot before the last slash belongs to a folder: run.1/JUNE gives run.1/JUNE.bills, while
  // run.1/JUNE.PRN also gives run.1/JUNE.bills.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return capture + ".bills";
  return capture.substr(0, dot) + ".bills";
}

bool is_bill_index(const std::string& name) {
  return name.size() > 6 && name.compare(name.size() - 6, 6, ".bills") == 0;
}

BillIndexWriter::BillIndexWriter(dos::Platform& platform, const std::string& capture)
    : rewrite_(platform, bill_index_for(capture)) {}

dos::Status BillIndexWriter::begin(const std::string& date, const std::string& due_date) {
  failed_ = rewrite_.begin();
  begun_ = failed_.ok();
  if (!begun_) return failed_;
  held_ = std::string(kHeading) + "\t" + field(date) + "\t" + field(due_date) + "\n";
  return failed_;
}

// The lines go to the file a block at a time: the name shows the list only
// once it is whole, so nothing is gained by writing a line at a time.
constexpr std::size_t kHeldBlock = 64 * 1024;

dos::Status BillIndexWriter::write_held() {
  if (failed_.ok() && !held_.empty()) failed_ = rewrite_.write(held_.data(), held_.size());
  // Dropped after a failure too, as the list can no longer be completed.
  held_.clear();
  return failed_;
}

dos::Status BillIndexWriter::add(const BillListing& b) {
  if (!begun_ || !failed_.ok()) return failed_;
  held_ += std::to_string(b.invoice) + "\t" + std::to_string(b.customer) + "\t" + std::to_string(b.amount_due) +
           "\t" + std::to_string(b.from) + "\t" + std::to_string(b.to) + "\t" + field(b.sort_name) + "\n";
  return held_.size() < kHeldBlock ? failed_ : write_held();
}

dos::Status BillIndexWriter::commit() {
  if (!begun_) return failed_;
  if (!write_held().ok()) {
    // The half-written copy is given up, so it never takes the list's name.
    rewrite_.abandon();
    return failed_;
  }
  begun_ = false;
  return rewrite_.commit();
}

// After a failure `out` may hold the bills read before the bad line, so use it only when the
// status is ok.
dos::Status read_bill_index(dos::Platform& platform, const std::string& path, BillIndex& out) {
  out = BillIndex{};
  dos::Result<std::string> text = file_io::read_whole(platform, path);
  if (!text.ok()) return std::move(text).status();
  const std::string& t = *text;
  std::size_t at = 0;
  for (int line = 1; at < t.size(); ++line) {
    std::size_t end = t.find('\n', at);
    if (end == std::string::npos)
      return dos::Status::corruption(path, "line " + std::to_string(line) + " has no end");
    std::vector<std::string> f = split_tabs(t.substr(at, end - at));
    at = end + 1;
    auto wrong = [&] { return dos::Status::corruption(path, "line " + std::to_string(line) + " is not a bill's"); };
    if (line == 1) {
      if (f.size() != 3 || f[0] != kHeading)
        return dos::Status::corruption(path, "it is no list of the bills of a run");
      out.date = f[1];
      out.due_date = f[2];
      continue;
    }
    std::int64_t n[5];
    if (f.size() != 6) return wrong();
    for (int i = 0; i < 5; ++i)
      if (!number(f[i], n[i])) return wrong();
    BillListing b;
    b.invoice = static_cast<std::int32_t>(n[0]);
    b.customer = static_cast<std::int32_t>(n[1]);
    b.amount_due = n[2];
    b.from = n[3];
    b.to = n[4];
    b.sort_name = f[5];
    // The ranges are checked on the 64-bit values, so a number cut short by the casts above is
    // never kept. The amount has no check, since a credit is negative.
    if (n[0] < 0 || n[0] > 99999 || n[1] < 0 || n[1] > INT32_MAX || b.from < 0 || b.to < b.from) return wrong();
    out.bills.push_back(std::move(b));
  }
  // A heading with a date but no bills passes: it is a run that listed nothing.
  if (out.date.empty() && out.bills.empty()) return dos::Status::corruption(path, "it is empty");
  return {};
}

}  // namespace billing
