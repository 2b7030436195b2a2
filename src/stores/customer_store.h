// CUSTOMER.DAT as an object: record n is customer n, 512 bytes each, no
// header. The object owns the one handle on the file; the highest customer
// number follows from the file's size when it is opened and after every
// write through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "dos/status.h"
#include "stores/records.h"

namespace billing {

// The customer globals of a run: the record last read or being edited, the
// number the next read or write addresses, and the highest number as the
// customer file last showed it (-1 for an empty file).
struct CustomerState {
  CustomerRecord record{};
  std::int32_t current_customer = 0;
  std::int32_t highest_customer = -1;
};

class CustomerFile {
 public:
  // `path` is the native path of CUSTOMER.DAT; nothing is opened yet.
  CustomerFile(dos::Platform& platform, std::string path);

  // Opens the file for reading and writing, creating an empty one when
  // there is none; a handle already open is closed first.
  dos::Status open();
  // Opens the file for reading only and never makes one: not found when
  // there is none. For what must change nothing (a check of the files).
  dos::Status open_for_reading();
  void close();
  bool is_open() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

  // The number of the last whole record; -1 for an empty file. A torn tail
  // shorter than a record is no customer.
  std::int32_t highest() const { return highest_; }

  // Record n. Not found when there is no whole record n (the end of the
  // file, a torn tail, a negative n); corruption when it lacks its mark.
  // Either ends a walk over the customers; an I/O error does not, so that
  // customers behind an unreadable record are never passed over unseen.
  dos::Status read(std::int32_t n, CustomerRecord& out);
  // Whether a read that failed so ends a walk.
  static bool ends_walk(const dos::Status& s) { return s.is_not_found() || s.is_corruption(); }

  // Writes record n with its mark set, n from 0 to highest() + 1 (which
  // appends). The file is replaced whole in one rename, so a stop anywhere
  // leaves the old file or the new one; a torn tail is dropped. The handle
  // then reads the new file. Not found when n is past highest() + 1.
  dos::Status replace(std::int32_t n, const CustomerRecord& record);
  // Writes the record as it is after the last whole one, replacing the file
  // whole as replace() does; `number` gets the new customer's number.
  dos::Status append(const CustomerRecord& record, std::int32_t* number = nullptr);
  // Writes the records as they are after the last whole one in one
  // replacement of the file: all of them are added or none; `first` gets
  // the number of the first.
  dos::Status append_all(const std::vector<CustomerRecord>& records, std::int32_t* first = nullptr);

 private:
  dos::Status open_with(unsigned flags);
  // Puts the records from record n on (-1: after the last whole record).
  dos::Status put(std::int64_t n, const CustomerRecord* records, std::size_t count, std::int32_t* number);
  // Why there is no handle to use.
  dos::Status not_open() const;

  dos::Platform& platform_;
  std::string path_;
  std::unique_ptr<dos::File> file_;
  std::int32_t highest_ = -1;
  dos::Status reopen_failed_;  // the new file was written but would not open again
};

}  // namespace billing
