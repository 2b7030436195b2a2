/*
 * Moves the configuration record between its file and memory as raw bytes, so the record's layout
 * in memory is the file's format.
 */
#include "stores/config_store.h"

#include <cstring>

#include "stores/file_io.h"
#include "stores/rewrite.h"

namespace billing {

dos::Status read_config(dos::Platform& platform, const std::string& path, ConfigRecord& out, ConfigFound* found) {
  ConfigFound seen;
  auto f = file_io::open(platform, path, dos::kRead | dos::kWrite);
  seen.writable = f.ok();
  // The second try covers a file that may be read but not written; `writable` keeps the answer of
  // the first.
  if (!f.ok() && platform.file_kind(path) == dos::FileKind::kRegular) f = file_io::open(platform, path, dos::kRead);
  seen.opened = f.ok();
  if (found) *found = seen;
  if (!f.ok()) return f.status();
  ConfigRecord r{};
  dos::Result<std::size_t> got = file_io::read_full(**f, &r, sizeof r);
  // `out` is still untouched here, so a read error leaves the caller's record as it was.
  if (!got.ok()) return got.status();
  if (found) found->whole = *got == sizeof r;
  // Random bytes may leave a slot without its terminator; every reader stops at the slot's end.
  out = r;
  return {};
}

ConfigRecord config_record_of(const std::string& bytes) {
  ConfigRecord r{};
  // Bytes past the record's size are ignored.
  std::memcpy(&r, bytes.data(), bytes.size() < sizeof r ? bytes.size() : sizeof r);
  return r;
}

dos::Status write_config(dos::Platform& platform, const std::string& path, const ConfigRecord& record) {
  return replace_whole_file(platform, path, std::string(reinterpret_cast<const char*>(&record), sizeof record));
}

}  // namespace billing
