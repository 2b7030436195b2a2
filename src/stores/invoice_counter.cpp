/*
 * Keeps the last invoice number as a short text file, parsed on reading and replaced whole on
 * storing.
 */
#include "stores/invoice_counter.h"

#include <cstdio>
#include <cstdlib>

#include "stores/file_io.h"
#include "stores/rewrite.h"

namespace billing {

namespace {

constexpr std::size_t kCounterSize = 12;

}  // namespace

dos::Status InvoiceCounter::read(long& last) const {
  last = 0;
  auto f = file_io::open(platform_, path_, dos::kRead | dos::kWrite);
  if (!f.ok()) return f.status();
  // The extra byte leaves room for a terminator after a full 12-byte read.
  char text[kCounterSize + 1] = {};
  dos::Result<std::size_t> got = file_io::read_full(**f, text, kCounterSize);
  if (!got.ok()) return got.status();
  text[*got] = '\0';
  // Base 10 is given outright so that leading zeros do not make the number octal: " 000010001" is
  // 10001.
  last = std::strtol(text, nullptr, 10);
  return {};
}

dos::Result<std::string> InvoiceCounter::read_bytes() const { return file_io::read_whole(platform_, path_); }

dos::Status InvoiceCounter::store(long last) {
  char stored[kCounterSize] = {};
  std::snprintf(stored, 11, " %09ld", last);
  return replace_whole_file(platform_, path_, std::string(stored, sizeof stored));
}

}  // namespace billing
