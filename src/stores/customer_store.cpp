/*
 * Keeps customers as fixed-size records whose number is their position, counted from 0. Reads seek
 * straight to a record through the open handle. Replacing and appending share one path that copies
 * the file into memory, changes it, puts it in place whole and opens it again. The file must be
 * opened before either, and the highest number follows each successful write.
 */
#include "stores/customer_store.h"

#include <cerrno>
#include <cstring>

#include "stores/file_io.h"
#include "stores/rewrite.h"

namespace billing {

namespace {

constexpr std::int64_t kRecord = static_cast<std::int64_t>(sizeof(CustomerRecord));

std::string no_customer(std::int64_t n) { return "no customer " + std::to_string(n); }

}  // namespace

CustomerFile::CustomerFile(dos::Platform& platform, std::string path) : platform_(platform), path_(std::move(path)) {}

dos::Status CustomerFile::open() { return open_with(dos::kRead | dos::kWrite | dos::kCreate); }

dos::Status CustomerFile::open_for_reading() { return open_with(dos::kRead); }

dos::Status CustomerFile::open_with(unsigned flags) {
  close();
  auto opened = file_io::open(platform_, path_, flags);
  if (!opened.ok()) return opened.status();
  file_ = std::move(opened).value();
  dos::Result<std::int64_t> size = file_->size();
  if (!size.ok()) {
    close();
    return size.status();
  }
  // Division drops a torn tail. With 512-byte records, 1100 bytes hold two whole ones, so the
  // highest is 1; an empty file gives -1.
  highest_ = static_cast<std::int32_t>(*size / kRecord - 1);
  return {};
}

void CustomerFile::close() {
  // Read, or written only through a rewrite: nothing to lose on a close.
  if (file_) static_cast<void>(file_->close());
  file_.reset();
  reopen_failed_ = {};
}

// Tells a file that was never opened, or was closed, from one that could not be opened again after
// a write.
dos::Status CustomerFile::not_open() const {
  return reopen_failed_.ok() ? dos::Status::io_error(path_, EBADF) : reopen_failed_;
}

dos::Status CustomerFile::read(std::int32_t n, CustomerRecord& out) {
  if (!file_) return not_open();
  if (n < 0) return dos::Status::not_found(path_, no_customer(n));
  if (dos::Status s = file_->seek(n * kRecord); !s.ok()) return s;
  // Read into a local copy, so `out` changes only when the record is whole and carries its mark.
  CustomerRecord r;
  dos::Result<std::size_t> got = file_io::read_full(*file_, &r, sizeof r);
  if (!got.ok()) return got.status();
  if (*got < sizeof r) return dos::Status::not_found(path_, no_customer(n));
  if (r.record_mark != kRecordMark)
    return dos::Status::corruption(path_, "customer " + std::to_string(n) + " lacks its record mark");
  out = r;
  return {};
}

dos::Status CustomerFile::replace(std::int32_t n, const CustomerRecord& record) {
  // A negative number must stop here, because put takes it to mean append.
  if (n < 0) return dos::Status::not_found(path_, no_customer(n));
  CustomerRecord marked = record;
  marked.record_mark = kRecordMark;
  return put(n, &marked, 1, nullptr);
}

// The mark is written as the caller gives it, unlike in replace; read refuses a record that lacks
// it.
dos::Status CustomerFile::append(const CustomerRecord& record, std::int32_t* number) {
  return put(-1, &record, 1, number);
}

// One rewrite serves the whole list, where append in a loop would copy the file once for each
// record. `first` gets the number of the first one added.
dos::Status CustomerFile::append_all(const std::vector<CustomerRecord>& records, std::int32_t* first) {
  return put(-1, records.data(), records.size(), first);
}

// Puts the records from n (-1: after the last whole record) into a copy of
// the file, written beside it and renamed over it.
dos::Status CustomerFile::put(std::int64_t n, const CustomerRecord* records, std::size_t count,
                              std::int32_t* number) {
  if (!file_) return not_open();
  std::string bytes;
  if (dos::Status s = file_->seek(0); !s.ok()) return s;
  char buffer[65536];
  for (;;) {
    dos::Result<std::size_t> got = file_->read(buffer, sizeof buffer);
    if (!got.ok()) return got.status();
    if (*got == 0) break;
    bytes.append(buffer, *got);
  }
  // A torn tail is no record.
  constexpr std::size_t kSize = sizeof(CustomerRecord);
  bytes.resize(bytes.size() / kSize * kSize);
  std::size_t at = n < 0 ? bytes.size() : static_cast<std::size_t>(n) * kSize;
  // Equality passes, so a replace at the highest number plus one adds a record, while any number
  // beyond that would leave a gap and is refused.
  if (at > bytes.size()) return dos::Status::not_found(path_, no_customer(n));
  if (at + count * kSize > bytes.size()) bytes.resize(at + count * kSize);
  if (count > 0) std::memcpy(bytes.data() + at, records, count * kSize);

  dos::Status s = replace_whole_file(platform_, path_, bytes);
  if (!s.ok()) return s;
  // Set only after the file is in place, so a failed write leaves the old number standing.
  highest_ = static_cast<std::int32_t>(static_cast<std::int64_t>(bytes.size()) / kRecord - 1);
  if (number) *number = static_cast<std::int32_t>(static_cast<std::int64_t>(at) / kRecord);
  // The old handle reads the old file, which the rename unlinked.
  auto reopened = file_io::open(platform_, path_, dos::kRead | dos::kWrite);
  if (reopened.ok()) {
    file_ = std::move(reopened).value();
  } else {
    // The write itself succeeded, so the call still returns ok. The old handle is dropped rather
    // than left to show stale records, and later calls report why the file would not open.
    file_.reset();
    reopen_failed_ = reopened.status();
  }
  return {};
}

}  // namespace billing
