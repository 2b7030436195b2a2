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
  auto f = platform_.open(path_, dos::kRead | dos::kWrite);
  if (!f) return file_io::open_failure(platform_, path_);
  char text[kCounterSize + 1] = {};
  long got = file_io::read_full(*f, text, kCounterSize);
  if (got < 0) return file_io::file_failure(*f, path_);
  text[got] = '\0';
  last = std::strtol(text, nullptr, 10);
  return {};
}

dos::Status InvoiceCounter::read_bytes(std::string& out) const {
  out.clear();
  auto f = platform_.open(path_, dos::kRead);
  if (!f) return file_io::open_failure(platform_, path_);
  char block[256];
  for (long n; (n = f->read(block, sizeof block)) != 0;) {
    if (n < 0) return file_io::file_failure(*f, path_);
    out.append(block, static_cast<std::size_t>(n));
  }
  return {};
}

dos::Status InvoiceCounter::store(long last) {
  char stored[kCounterSize] = {};
  std::snprintf(stored, 11, " %09ld", last);
  return replace_whole_file(platform_, path_, std::string(stored, sizeof stored));
}

}  // namespace billing
