#include "datatools/backup_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "datatools/cp437_text.h"
#include "dos/drives.h"
#include "stores/ledger_names.h"
#include "stores/office_paths.h"
#include "stores/records.h"

namespace datatools {

const char* const kConfigMember = "billing.ini";
const char* const kDataMember = "data";
const char* const kManifestMember = "tallowby-backup.txt";
const char* const kNoFolders = "a folder inside the data folder, which an office never has";

namespace {

const char* const kManifestTitle = "tallowby backup 1";
constexpr std::size_t kMaxName = 1024;
constexpr std::size_t kMaxPart = 255;
// What an office's data folder holds beside the ledgers (its few files of
// fixed names, the month-end's marker, tails set aside), and how many
// customer numbers past its customer file may have ledgers (those a
// customer file cut short leaves): far above any office, far below an
// archive that would take hours or gigabytes to unpack.
constexpr std::size_t kMostOtherFiles = 1000;
constexpr std::int64_t kMostNumbersPast = 1000;
// billing.ini and the manifest are held in memory: far above what they
// ever are, far below what would hurt.
constexpr std::int64_t kMaxConfig = 64 * 1024;
constexpr std::int64_t kMaxManifest = 64 * 1024 * 1024;
// What libarchive hands the sink at a time.
constexpr int kStreamBlock = 64 * 1024;

std::string manifest_line(const std::string& name, std::int64_t size, std::uint32_t crc) {
  char head[64];
  std::snprintf(head, sizeof head, "file %08" PRIx32 " %" PRId64 " ", crc, size);
  return head + name + "\n";
}

struct Listed {
  std::int64_t size = 0;
  std::uint32_t crc = 0;
};

// "file CRC SIZE NAME": CRC eight hex digits, SIZE decimal, NAME the rest of the line.
bool parse_file_line(const std::string& line, std::string& name, Listed& l) {
  if (line.compare(0, 5, "file ") != 0 || line.size() < 14 || line[13] != ' ') return false;
  l.crc = 0;
  for (std::size_t i = 5; i < 13; ++i) {
    int d = std::isdigit(static_cast<unsigned char>(line[i])) ? line[i] - '0'
            : line[i] >= 'a' && line[i] <= 'f'                ? line[i] - 'a' + 10
                                                               : -1;
    if (d < 0) return false;
    l.crc = (l.crc << 4) | static_cast<std::uint32_t>(d);
  }
  std::size_t i = 14;
  l.size = 0;
  for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
    if (l.size > (std::int64_t{1} << 50)) return false;
    l.size = l.size * 10 + (line[i] - '0');
  }
  if (i == 14 || i + 1 >= line.size() || line[i] != ' ') return false;
  name = line.substr(i + 1);
  return true;
}

// The manifest's files by name; false when it is not one.
bool parse_manifest(const std::string& text, std::map<std::string, Listed>& files) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kManifestTitle) return false;
  bool ended = false;
  while (std::getline(in, line)) {
    if (ended) return false;
    if (line.compare(0, 4, "end ") == 0) {
      if (line.substr(4) != std::to_string(files.size())) return false;
      ended = true;
      continue;
    }
    std::string name;
    Listed l;
    if (!parse_file_line(line, name, l) || !files.emplace(name, l).second) return false;
  }
  return ended;
}

struct Source {
  dos::File* file = nullptr;
  std::vector<char> buffer = std::vector<char>(kFileBlock);
};

la_ssize_t read_source(archive* a, void* data, const void** buffer) {
  auto* s = static_cast<Source*>(data);
  dos::Result<std::size_t> n = s->file->read(s->buffer.data(), s->buffer.size());
  if (!n.ok()) {
    archive_set_error(a, n.status().error_number() != 0 ? n.status().error_number() : EIO,
                      "the archive could not be read");
    return -1;
  }
  *buffer = s->buffer.data();
  return static_cast<la_ssize_t>(*n);
}

}  // namespace

std::uint32_t crc32_of(std::uint32_t crc, const char* bytes, std::size_t n) {
  return static_cast<std::uint32_t>(::crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(n)));
}

std::string member_name_problem(const std::string& name) {
  if (name.empty()) return "an empty name";
  if (name[0] == '/') return "an absolute name";
  if (name.size() > kMaxName) return "a name that is too long";
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return "a control character in its name";
    if (c == '\\') return "a backslash in its name";
  }
  if (!is_utf8(name)) return "a name that is not UTF-8";
  std::vector<std::string> parts;
  for (std::size_t i = 0;;) {
    std::size_t j = name.find('/', i);
    parts.push_back(name.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  for (const std::string& part : parts) {
    if (part.empty()) return "an empty part in its name";
    if (part == "." || part == "..") return "a \"" + part + "\" in its name";
    if (part.size() > kMaxPart) return "a name that is too long";
  }
  if (parts.size() == 1 && (name == kConfigMember || name == kManifestMember || name == kDataMember)) return "";
  if (parts[0] == kDataMember) return parts.size() == 2 ? "" : std::string(kNoFolders);
  return "a name outside a backup's layout";
}

std::string size_text(std::int64_t bytes) {
  char b[32];
  if (bytes < 1024 * 1024) std::snprintf(b, sizeof b, "%.1f kB", static_cast<double>(bytes) / 1024);
  else std::snprintf(b, sizeof b, "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
  return b;
}

std::string in_folder(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string two_digits(int v) {
  char b[12];  // any int, so that nothing is cut
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

bool OfficeCount::is_customer_file(const std::string& name) {
  return dos::equal_ignoring_case(name, billing::OfficePaths::kCustomerFileName);
}

bool OfficeCount::add(const std::string& name) {
  if (billing::is_current_month_name(name)) numbers_.insert(billing::customer_from_current_name(name));
  else if (billing::is_history_name(name)) numbers_.insert(billing::customer_from_history_name(name, name.substr(0, 2)));
  else ++others_;
  return others_ <= kMostOtherFiles;
}

std::string OfficeCount::problem() const {
  if (others_ > kMostOtherFiles)
    return "more than " + std::to_string(kMostOtherFiles) +
           " files in the data folder besides the ledgers, where an office keeps a handful";
  const std::int64_t customers = customer_bytes_ / static_cast<std::int64_t>(sizeof(billing::CustomerRecord));
  if (static_cast<std::int64_t>(numbers_.size()) > customers + kMostNumbersPast)
    return "the ledgers of " + std::to_string(numbers_.size()) + " customer numbers, and a customer file of " +
           std::to_string(customers) + " customers: more than an office holds";
  return "";
}

// ---- writing ----

namespace {

la_ssize_t write_sink(archive* a, void* data, const void* buffer, size_t n) {
  auto* sink = static_cast<ArchiveWriter::Sink*>(data);
  if (!(*sink)(static_cast<const char*>(buffer), n)) {
    archive_set_error(a, EIO, "the archive could not be written");
    return -1;
  }
  return static_cast<la_ssize_t>(n);
}

}  // namespace

ArchiveWriter::ArchiveWriter() = default;

ArchiveWriter::~ArchiveWriter() {
  if (a_) archive_write_free(a_);
  if (entry_) archive_entry_free(entry_);
}

bool ArchiveWriter::fail(const std::string& what) {
  if (error_.empty()) {
    error_ = what;
    const char* why = a_ ? archive_error_string(a_) : nullptr;
    if (why && *why) error_ += std::string(": ") + why;
  }
  return false;
}

bool ArchiveWriter::open(Sink sink, std::time_t stamp) {
  stamp_ = stamp;
  sink_ = std::move(sink);
  a_ = archive_write_new();
  entry_ = archive_entry_new();
  manifest_ = std::string(kManifestTitle) + "\n";
  // The stream in large blocks, the last one cut short: fewer calls of
  // the sink, and no blank padding after the end of the archive.
  if (archive_write_set_format_pax_restricted(a_) != ARCHIVE_OK ||
      archive_write_set_bytes_per_block(a_, kStreamBlock) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(a_, 1) != ARCHIVE_OK ||
      archive_write_open(a_, &sink_, nullptr, write_sink, nullptr) != ARCHIVE_OK)
    return fail("the archive could not be started");
  return true;
}

bool ArchiveWriter::header(const std::string& name, bool directory, std::int64_t size, unsigned permissions,
                           std::int64_t modified) {
  archive_entry_clear(entry_);
  archive_entry_set_pathname(entry_, (directory ? name + "/" : name).c_str());
  archive_entry_set_filetype(entry_, directory ? AE_IFDIR : AE_IFREG);
  archive_entry_set_perm(entry_, static_cast<mode_t>(permissions & 0777));
  archive_entry_set_size(entry_, directory ? 0 : size);
  archive_entry_set_mtime(entry_, static_cast<time_t>(modified), 0);
  return archive_write_header(a_, entry_) == ARCHIVE_OK || fail("the archive could not take " + name);
}

bool ArchiveWriter::add_directory(const std::string& name, unsigned permissions) {
  if (!error_.empty() || !end_file()) return false;
  return header(name, true, 0, permissions, stamp_);
}

bool ArchiveWriter::begin_file(const std::string& name, std::int64_t size, unsigned permissions,
                               std::int64_t modified) {
  if (!error_.empty() || !end_file() || !header(name, false, size, permissions, modified)) return false;
  file_ = name;
  expected_ = size;
  written_ = 0;
  crc_ = crc32_of(0, nullptr, 0);
  return true;
}

bool ArchiveWriter::write_data(const char* bytes, std::size_t n) {
  if (!error_.empty()) return false;
  if (file_.empty() || written_ + static_cast<std::int64_t>(n) > expected_)
    return fail(file_ + " grew while it was read");
  if (archive_write_data(a_, bytes, n) != static_cast<la_ssize_t>(n)) return fail("the archive could not take " + file_);
  crc_ = crc32_of(crc_, bytes, n);
  written_ += static_cast<std::int64_t>(n);
  return true;
}

bool ArchiveWriter::end_file() {
  if (file_.empty()) return true;
  std::string name;
  name.swap(file_);
  if (written_ != expected_) return fail(name + " shrank while it was read");
  if (archive_write_finish_entry(a_) != ARCHIVE_OK) return fail("the archive could not take " + name);
  manifest_ += manifest_line(name, written_, crc_);
  ++files_;
  return true;
}

bool ArchiveWriter::finish() {
  if (!error_.empty() || !end_file()) return false;
  std::string manifest = manifest_ + "end " + std::to_string(files_) + "\n";
  if (!header(kManifestMember, false, static_cast<std::int64_t>(manifest.size()), 0644, stamp_) ||
      archive_write_data(a_, manifest.data(), manifest.size()) != static_cast<la_ssize_t>(manifest.size()))
    return fail("the archive could not take its manifest");
  if (archive_write_close(a_) != ARCHIVE_OK) return fail("the archive could not be finished");
  return true;
}

std::string gzip_member(const char* bytes, std::size_t n) {
  z_stream z{};
  // 15 bits of window, and 16 more for gzip's header and trailer.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
  std::string out(deflateBound(&z, static_cast<uLong>(n)), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
  z.avail_in = static_cast<uInt>(n);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // The bound holds everything: anything else is zlib failing to allocate.
  if (r != Z_STREAM_END) throw std::bad_alloc();
  return out;
}

bool gunzip_member(const std::string& member, std::size_t raw_size, std::string& out, std::string& why) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) throw std::bad_alloc();
  // One byte of room more than is due, so that a member holding more shows it.
  out.resize(raw_size + 1);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
  z.avail_in = static_cast<uInt>(member.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int r = inflate(&z, Z_FINISH);
  const char* message = z.msg;
  out.resize(z.total_out);
  bool whole = r == Z_STREAM_END && z.avail_in == 0 && out.size() == raw_size;
  inflateEnd(&z);
  if (whole) return true;
  why = r == Z_STREAM_END ? (z.avail_in != 0 ? "a part ends before its place" : "a part holds other bytes than were written")
                          : std::string("a part cannot be uncompressed") + (message ? std::string(": ") + message : "");
  return false;
}

// ---- reading ----

namespace {

struct Reader {
  archive* a = archive_read_new();
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() { archive_read_free(a); }
};

struct TarFeed {
  const TarSource* source;
  std::string why;
};

la_ssize_t read_tar_feed(archive* a, void* data, const void** buffer) {
  auto* feed = static_cast<TarFeed*>(data);
  std::string_view piece;
  if (!(*feed->source)(piece, feed->why)) {
    archive_set_error(a, EIO, "%s", feed->why.c_str());
    return -1;
  }
  *buffer = piece.data();
  return static_cast<la_ssize_t>(piece.size());
}

// The members of an archive opened for reading, checked as the header tells.
BackupScan scan_members(archive* a, const std::string& path, const ScanHandler& handler) {
  BackupScan scan;
  auto refuse = [&](const std::string& why) {
    scan.problem = why;
    return scan;
  };
  auto damaged = [&](const std::string& where) {
    const char* why = archive_error_string(a);
    return refuse(path + " is damaged (" + where + (why && *why ? std::string(": ") + why : "") + ")");
  };

  std::map<std::string, Listed> found;  // the files read, by name
  std::set<std::string> names;  // upper case, as the billing program matches names
  OfficeCount count;
  std::string manifest;
  bool manifest_seen = false, config_seen = false;
  std::vector<char> block(kFileBlock);
  for (;;) {
    archive_entry* e = nullptr;
    int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return damaged("at a member's header");
    const char* raw = archive_entry_pathname(e);
    if (!raw) return refuse(path + " holds a member without a name");
    ScannedMember m;
    m.name = raw;
    mode_t type = archive_entry_filetype(e);
    m.directory = type == AE_IFDIR;
    m.permissions = static_cast<unsigned>(archive_entry_perm(e));
    m.modified = static_cast<std::int64_t>(archive_entry_mtime(e));
    if (m.directory && !m.name.empty() && m.name.back() == '/') m.name.pop_back();
    // A name from outside: its control bytes shown, never sent to the terminal.
    const std::string shown = "\"" + shown_text(m.name) + "\"";
    if (manifest_seen) return refuse(path + " holds " + shown + " after its manifest");
    if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(e) || archive_entry_symlink(e))
      return refuse(path + " holds " + shown + ", which is neither a file nor a folder");
    if (std::string why = member_name_problem(m.name); !why.empty())
      return refuse(path + " holds " + shown + ", with " + why);
    bool top_file = m.name == kConfigMember || m.name == kManifestMember;
    if ((top_file && m.directory) || (m.name == kDataMember && !m.directory))
      return refuse(path + " holds " + shown + " as a " + (m.directory ? "folder" : "file"));
    std::string upper = dos::to_upper(m.name);
    if (!names.insert(upper).second) return refuse(path + " holds " + shown + " twice");
    const std::string data_prefix = std::string(kDataMember) + "/";
    const bool in_data = m.name.compare(0, data_prefix.size(), data_prefix) == 0;
    if (m.directory && in_data) return refuse(path + " holds " + shown + " as " + kNoFolders);
    if (m.directory) {
      scan.members.push_back(m);
      if (handler.begin) {
        std::string why;
        if (!handler.begin(m, why)) return refuse(why);
      }
      continue;
    }
    if (!archive_entry_size_is_set(e) || archive_entry_size(e) < 0) return damaged("the size of " + shown);
    // A file with holes (GNU tar --sparse) is no damage, and no member a
    // backup writes either: told as what it is.
    if (archive_entry_sparse_count(e) > 0)
      return refuse(path + " holds " + shown + " as a sparse file (with holes), which tallowby backup never writes");
    m.size = archive_entry_size(e);
    if (in_data) {
      const std::string file = m.name.substr(data_prefix.size());
      if (!count.add(file)) return refuse(path + " holds " + count.problem());
      if (OfficeCount::is_customer_file(file)) count.customer_file(m.size);
    }
    bool kept = m.name == kManifestMember || m.name == kConfigMember;
    if (kept && m.size > (m.name == kManifestMember ? kMaxManifest : kMaxConfig))
      return refuse(path + " holds a " + shown + " far too large to be one");
    std::string* keep = m.name == kManifestMember ? &manifest : m.name == kConfigMember ? &scan.config : nullptr;
    bool handled = !kept || m.name == kConfigMember;
    if (handled && handler.begin) {
      std::string why;
      if (!handler.begin(m, why)) return refuse(why);
    }
    std::uint32_t crc = crc32_of(0, nullptr, 0);
    std::int64_t got = 0;
    for (;;) {
      la_ssize_t n = archive_read_data(a, block.data(), block.size());
      if (n < 0) return damaged("in " + shown);
      if (n == 0) break;
      std::size_t un = static_cast<std::size_t>(n);
      crc = crc32_of(crc, block.data(), un);
      got += n;
      if (keep) keep->append(block.data(), un);
      if (handled && handler.data) {
        std::string why;
        if (!handler.data(m, block.data(), un, why)) return refuse(why);
      }
    }
    if (got != m.size) return damaged("in " + shown + ", cut short");
    if (m.name == kManifestMember) {
      manifest_seen = true;
      continue;
    }
    config_seen = config_seen || m.name == kConfigMember;
    m.crc = crc;
    found[m.name] = Listed{got, crc};
    scan.bytes += got;
    scan.members.push_back(m);
  }
  if (!manifest_seen) return refuse(path + " is not a whole backup: its manifest " + kManifestMember + " is missing");
  std::map<std::string, Listed> listed;
  if (!parse_manifest(manifest, listed)) return refuse(path + " is damaged (its manifest cannot be read)");
  for (const auto& [name, l] : listed) {
    auto it = found.find(name);
    if (it == found.end()) return refuse(path + " is not whole: \"" + shown_text(name) + "\" is missing");
    if (it->second.size != l.size || it->second.crc != l.crc)
      return refuse(path + " is damaged: \"" + shown_text(name) + "\" does not hold what was backed up");
  }
  if (found.size() != listed.size()) return refuse(path + " is damaged: it holds files its manifest does not name");
  if (!config_seen) return refuse(path + " is not a backup of an office: it holds no billing.ini");
  if (std::string why = count.problem(); !why.empty()) return refuse(path + " holds " + why);
  scan.ok = true;
  return scan;
}

}  // namespace

BackupScan scan_backup(dos::Platform& p, const std::string& path, const ScanHandler& handler) {
  auto opened = p.open(path, dos::kRead);
  if (!opened.ok()) {
    BackupScan scan;
    scan.problem = path + " cannot be opened (" + opened.status().to_string() + ")";
    return scan;
  }
  return scan_backup(**opened, path, handler);
}

BackupScan scan_backup(dos::File& file, const std::string& path, const ScanHandler& handler) {
  BackupScan scan;
  Source source;
  source.file = &file;
  Reader reader;
  archive_read_support_filter_gzip(reader.a);
  archive_read_support_format_tar(reader.a);
  if (archive_read_open(reader.a, &source, nullptr, read_source, nullptr) != ARCHIVE_OK) {
    scan.problem = path + " is not a backup: it is not a gzip-compressed tar archive";
    return scan;
  }
  return scan_members(reader.a, path, handler);
}

BackupScan scan_backup_tar(const std::string& path, const TarSource& source, const ScanHandler& handler) {
  TarFeed feed{&source, {}};
  Reader reader;
  archive_read_support_format_tar(reader.a);
  if (archive_read_open(reader.a, &feed, nullptr, read_tar_feed, nullptr) != ARCHIVE_OK) {
    BackupScan scan;
    scan.problem = path + " is not a backup: it is not a tar archive" + (feed.why.empty() ? "" : " (" + feed.why + ")");
    return scan;
  }
  return scan_members(reader.a, path, handler);
}

}  // namespace datatools
