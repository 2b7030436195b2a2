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
// a regular file or a folder (links, devices, hard links), a folder inside
// data/ (an office has none), any name outside that layout (absolute, "..",
// ".", empty parts, control characters, bytes that are not UTF-8,
// backslashes), names given twice (letter case ignored, as the billing
// program ignores it), and more files than an office holds (OfficeCount).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/platform.h"

struct archive;
struct archive_entry;

namespace datatools {

extern const char* const kConfigMember;    // "billing.ini"
extern const char* const kDataMember;      // "data"
extern const char* const kManifestMember;  // "tallowby-backup.txt"

// What backup and restore share: the block files are read in, a size for
// a message ("12.5 kB", "3.1 MB"), a name in a folder, a number of two
// digits or more ("07").
constexpr std::size_t kFileBlock = 64 * 1024;
std::string size_text(std::int64_t bytes);
std::string in_folder(const std::string& folder, const std::string& name);
std::string two_digits(int v);

// Why a member name (as it would be stored, without a final "/") cannot be
// in a backup; empty when it may.
std::string member_name_problem(const std::string& name);

// What an archive of an office may hold by count, the same for the backup
// (which refuses an office past it) and the restore: a handful of files in
// the data folder besides the customers' ledgers, and ledgers of no more
// customer numbers than the customer file has customers, and a thousand.
class OfficeCount {
 public:
  static bool is_customer_file(const std::string& name);
  // A file of the data folder by its name there; false once there are too
  // many besides the ledgers (problem() says so).
  bool add(const std::string& name);
  void customer_file(std::int64_t bytes) { customer_bytes_ = bytes; }
  // Why the whole is no office's; empty when it may be one.
  std::string problem() const;

 private:
  std::size_t others_ = 0;
  // The customer numbers with ledgers, a bit each (a ledger's name has
  // six digits of number), and how many.
  std::vector<bool> numbers_;
  std::size_t customers_ = 0;
  std::int64_t customer_bytes_ = 0;
};

struct ScannedMember {
  std::string name;  // without a final "/"
  bool directory = false;
  std::int64_t size = 0;
  std::uint32_t crc = 0;  // CRC-32 of a file's bytes, known once it has been read
  unsigned permissions = 0644;  // as chmod takes them
  std::int64_t modified = 0;    // seconds since 1970
};

// The tar stream of a backup, written by libarchive and handed to a sink
// as it comes; compressing it is the caller's part (gzip_member).
class ArchiveWriter {
 public:
  // Takes the stream's bytes in order; false stops the archive.
  using Sink = std::function<bool(const char* bytes, std::size_t n)>;

  ArchiveWriter();
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // `stamp` is the time of what has none of its own (the manifest). With
  // a `spool` (a work file of the caller's, read and written), the
  // manifest waits there for the end instead of in memory: a line a file,
  // an office of any size.
  bool open(Sink sink, std::time_t stamp, std::unique_ptr<dos::File> spool = nullptr);
  bool add_directory(const std::string& name, unsigned permissions);
  // A file of `size` bytes whose contents come through write_data, with
  // its permission bits and its own modification time.
  bool begin_file(const std::string& name, std::int64_t size, unsigned permissions, std::int64_t modified);
  bool write_data(const char* bytes, std::size_t n);
  // Ends the archive with the manifest of every file added.
  bool finish();
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& what);
  bool end_file();
  bool add_to_manifest(const std::string& text);
  bool write_manifest();
  bool header(const std::string& name, bool directory, std::int64_t size, unsigned permissions,
              std::int64_t modified);

  archive* a_ = nullptr;
  archive_entry* entry_ = nullptr;  // one, cleared for each header
  Sink sink_;
  std::time_t stamp_ = 0;
  // The manifest so far, in pieces of a fixed size: it grows by its lines
  // alone (a string that doubled would hold up to twice them) and goes into
  // the archive piece by piece. With a spool, each full piece goes there.
  std::vector<std::string> manifest_;
  std::unique_ptr<dos::File> spool_;
  std::int64_t spooled_ = 0;
  std::string file_;  // the file being added
  std::int64_t expected_ = 0, written_ = 0;
  std::uint32_t crc_ = 0;
  std::size_t files_ = 0;
  std::string error_;
};

// A backup is a series of gzip members, each compressed on its own (a file
// of several members is one gzip file: gzip, tar and libarchive read it as
// one stream), so that its parts are compressed, and read back, in threads.
// Bytes as one member, at gzip's own default level (6), as gzip and tar
// write it: the archive as small as people expect of a .tar.gz, the cost
// of the compression spread over the threads.
std::string gzip_member(const char* bytes, std::size_t n);
// One whole member back: false with `why` unless it holds exactly
// `raw_size` bytes, its check sum and length agree, and it ends where
// `member` ends.
bool gunzip_member(const std::string& member, std::size_t raw_size, std::string& out, std::string& why);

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
  // Whether BackupScan::members lists them (a restore walks that list; a
  // scan that only checks holds no more for a larger archive).
  bool keep_members = true;
  // How many members the caller expects, when it knows (a backup reading
  // back what it wrote): room for what the scan keeps of each is made once.
  std::size_t expected_members = 0;
  // The caller holds every member to a name of a list of its own, whose
  // names it told apart in any letter case: the scan keeps no key of each
  // name for that.
  bool names_told_apart = false;
};

// Reads the archive to its end and checks it: the layout and names above,
// billing.ini there, every file against the manifest (and nothing in the
// manifest missing). `handler` sees the members as they come, before the
// manifest at the end has vouched for them: only a scan that ends ok may
// be trusted.
BackupScan scan_backup(dos::Platform& p, const std::string& path, const ScanHandler& handler = {});
// The same over a file open for reading, from where it stands; `path`
// names it in messages ("standard input").
BackupScan scan_backup(dos::File& file, const std::string& path, const ScanHandler& handler = {});

// The next piece of a tar stream already uncompressed, into `piece`
// (empty at its end); false with `why` when it cannot be had.
using TarSource = std::function<bool(std::string_view& piece, std::string& why)>;
// The same checks over such a stream; `path` names the archive in messages.
BackupScan scan_backup_tar(const std::string& path, const TarSource& source, const ScanHandler& handler = {});

}  // namespace datatools
