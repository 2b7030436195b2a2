// The backup archive: a gzip-compressed tar (written by libarchive) of
//   billing.ini            the configuration
//   data/                  the data folder, with everything in it
//   tallowby-backup.txt    the manifest, last: every file's size and CRC-32
// The manifest is what lets a restore tell a sound archive from a damaged
// one: gzip's own check is not applied by the reader when the tar ends
// before the gzip trailer, and a flipped bit inside the compressed data
// can decode to other bytes without an error.
//
// An archive is outside input: scan_backup refuses any member that is not
// a regular file or a folder (links, devices, hard links), any name outside
// that layout (absolute, "..", ".", empty parts, control characters,
// backslashes), names given twice (letter case ignored, as the billing
// program ignores it) and a file in the place of a folder.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/platform.h"

struct archive;

namespace datatools {

extern const char* const kConfigMember;    // "billing.ini"
extern const char* const kDataMember;      // "data"
extern const char* const kManifestMember;  // "tallowby-backup.txt"

// Why a member name (as it would be stored, without a final "/") cannot be
// in a backup; empty when it may.
std::string member_name_problem(const std::string& name);

class ArchiveWriter {
 public:
  ArchiveWriter();
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Creates the file new (never over another) for writing the archive.
  bool open(dos::Platform& p, const std::string& path, std::time_t stamp);
  bool add_directory(const std::string& name);
  // A file of `size` bytes whose contents come through write_data.
  bool begin_file(const std::string& name, std::int64_t size);
  bool write_data(const char* bytes, std::size_t n);
  // Ends the archive with the manifest of every file added; syncs and closes.
  bool finish();
  const std::string& error() const { return error_; }

 private:
  struct Sink;
  bool fail(const std::string& what);
  bool end_file();
  bool header(const std::string& name, bool directory, std::int64_t size);

  archive* a_ = nullptr;
  std::unique_ptr<Sink> sink_;
  std::time_t stamp_ = 0;
  std::string manifest_;
  std::string file_;  // the file being added
  std::int64_t expected_ = 0, written_ = 0;
  std::uint32_t crc_ = 0;
  std::size_t files_ = 0;
  std::string error_;
};

struct ScannedMember {
  std::string name;  // without a final "/"
  bool directory = false;
  std::int64_t size = 0;
  std::uint32_t crc = 0;  // CRC-32 of a file's bytes, known once it has been read
};

// CRC-32 of bytes, going on from `crc` (0 to start).
std::uint32_t crc32_of(std::uint32_t crc, const char* bytes, std::size_t n);

struct BackupScan {
  bool ok = false;
  std::string problem;              // why the archive is refused
  std::string config;               // billing.ini's bytes
  std::vector<ScannedMember> members;  // every file and folder, in the archive's order (not the manifest)
  std::int64_t bytes = 0;           // of all files
};

// What a scan does with each member as it is read: `begin` when a member
// starts, `data` with its bytes in pieces; false from either stops the
// scan with the reason they set.
struct ScanHandler {
  std::function<bool(const ScannedMember&, std::string& problem)> begin;
  std::function<bool(const ScannedMember&, const char* bytes, std::size_t n, std::string& problem)> data;
};

// Reads the archive to its end and checks it: the layout and names above,
// billing.ini there, every file against the manifest (and nothing in the
// manifest missing). `handler` sees the members as they come, before the
// manifest at the end has vouched for them: only a scan that ends ok may
// be trusted.
BackupScan scan_backup(dos::Platform& p, const std::string& path, const ScanHandler& handler = {});

}  // namespace datatools
