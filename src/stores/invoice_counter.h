// INVOCNUM.DAT: the last invoice number given, 12 bytes: printf " %09ld",
// its NUL and one more zero byte. How many numbers are drawn at a time, and
// whether a missing counter may be made anew, stay with the bill run.
#pragma once

#include <string>

#include "dos/platform.h"
#include "dos/status.h"

namespace billing {

class InvoiceCounter {
 public:
  // `path` is the native path of INVOCNUM.DAT.
  InvoiceCounter(dos::Platform& platform, std::string path) : platform_(platform), path_(std::move(path)) {}

  // The number stored: the value of the text's leading number (blanks
  // skipped), 0 when it holds none. Not found when there is no counter yet.
  // It is opened for reading and writing, so a counter that could be read
  // but never stored again is an error here, before any number is given.
  dos::Status read(long& last) const;
  // The counter's bytes as they stand, for a check of them: opened for
  // reading only. Not found when there is no counter yet.
  dos::Result<std::string> read_bytes() const;
  // Stores the number, written beside and renamed, synced: the counter
  // holds the old number or the new one, and the new one is on the disk
  // when this returns.
  dos::Status store(long last);

  const std::string& path() const { return path_; }

  // The number given after `last`: 10001 again after 99999 (and after
  // anything stored that could be no invoice number).
  static long next_after(long last) { return last >= 0 && last < 99999 ? last + 1 : 10001; }

 private:
  dos::Platform& platform_;
  std::string path_;
};

}  // namespace billing
