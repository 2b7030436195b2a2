#include "datatools/backup_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <algorithm>
#include <memory>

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
// Customer numbers have six digits in a ledger's name.
constexpr std::int32_t kNumbers = 1000000;
// billing.ini is held in memory, the manifest read as it comes: far above
// what they ever are, far below what would hurt (or take long to read).
constexpr std::int64_t kMaxConfig = 64 * 1024;
constexpr std::int64_t kMaxManifest = 64 * 1024 * 1024;
// What libarchive hands the sink at a time.
constexpr int kStreamBlock = 64 * 1024;

// CRC 0x2A and size 512 for data/A.DAT give "file 0000002a 512 data/A.DAT". The name comes last so
// that blanks in it need no quoting.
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
  // "file " fills 0 to 4, the CRC 5 to 12 and a blank 13, so the size starts at 14. The length is
  // tested before line[13] is looked at.
  if (line.compare(0, 5, "file ") != 0 || line.size() < 14 || line[13] != ' ') return false;
  l.crc = 0;
  for (std::size_t i = 5; i < 13; ++i) {
    // Lower-case digits alone are taken, as manifest_line writes them.
    int d = std::isdigit(static_cast<unsigned char>(line[i])) ? line[i] - '0'
            : line[i] >= 'a' && line[i] <= 'f'                ? line[i] - 'a' + 10
                                                               : -1;
    if (d < 0) return false;
    l.crc = (l.crc << 4) | static_cast<std::uint32_t>(d);
  }
  std::size_t i = 14;
  l.size = 0;
  for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
    // Tested before the multiplication: a value of at most 2^50, times ten plus a digit, stays far
    // inside 64 bits.
    if (l.size > (std::int64_t{1} << 50)) return false;
    l.size = l.size * 10 + (line[i] - '0');
  }
  // Refuses a size without digits, a line that ends before a name, and anything but one blank
  // between the two.
  if (i == 14 || i + 1 >= line.size() || line[i] != ' ') return false;
  name = line.substr(i + 1);
  return true;
}

// A name kept as 64 bits of it (FNV-1a), a few bytes a member however
// large the archive: two names of one archive that met in them could only
// have a sound archive refused, never let a damaged one through (each
// file is still held to its size and CRC-32).
std::uint64_t name_key(const std::string& name) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Keys met so far, in open addressing (a few bytes each).
class KeySet {
 public:
  // Room for n keys.
  void reserve(std::size_t n) {
    std::size_t size = 64;
    while (size < 2 * n) size *= 2;
    if (size > slots_.size()) resize(size);
  }
  // False when the key was met before.
  bool insert(std::uint64_t key) {
    if (key == 0) key = 1;  // 0 marks a free slot
    if ((used_ + 1) * 2 > slots_.size()) resize(slots_.empty() ? 64 : slots_.size() * 2);
    for (std::size_t i = key & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == key) return false;
      if (slots_[i] == 0) {
        slots_[i] = key;
        ++used_;
        return true;
      }
    }
  }

 private:
  void resize(std::size_t size) {
    std::vector<std::uint64_t> old(size, 0);
    old.swap(slots_);
    used_ = 0;
    for (std::uint64_t k : old)
      if (k != 0) insert(k);
  }
  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;
};

// A file the scan read, by the key of its name.
struct Found {
  std::uint64_t key = 0;
  std::int64_t size = 0;
  std::uint32_t crc = 0;
  bool listed = false;  // named by the manifest
};

// The manifest taken as it is read, each of its lines held at once against
// the files read before it (it is the last member), so that it is never
// held whole. What is wrong with it, in the order a reader would want it
// told: a manifest that is none, then a file missing or not as listed,
// then files it does not name.
class ManifestCheck {
 public:
  ManifestCheck(std::vector<Found>& found, std::string path) : found_(found), path_(std::move(path)) {
    std::sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) { return a.key < b.key; });
  }
  void take(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n && !unreadable_; ++i) {
      if (bytes[i] != '\n') {
        // No line of a manifest is longer than a member's name and its figures.
        if (line_.size() > kMaxName + 64) unreadable_ = true;
        line_.push_back(bytes[i]);
        continue;
      }
      end_line();
    }
  }
  std::string finish() {
    if (!line_.empty()) end_line();
    if (unreadable_ || !titled_ || !ended_) return path_ + " is damaged (its manifest cannot be read)";
    if (!problem_.empty()) return problem_;
    if (lines_ != found_.size()) return path_ + " is damaged: it holds files its manifest does not name";
    return "";
  }

 private:
  void end_line() {
    std::string line;
    line.swap(line_);
    if (!titled_) {
      titled_ = line == kManifestTitle;
      unreadable_ = !titled_;
      return;
    }
    if (ended_) {
      unreadable_ = true;
      return;
    }
    if (line.compare(0, 4, "end ") == 0) {
      ended_ = true;
      unreadable_ = line.substr(4) != std::to_string(lines_);
      return;
    }
    std::string name;
    Listed l;
    if (!parse_file_line(line, name, l)) {
      unreadable_ = true;
      return;
    }
    ++lines_;
    const std::uint64_t key = name_key(name);
    auto at = std::lower_bound(found_.begin(), found_.end(), key, [](const Found& f, std::uint64_t k) { return f.key < k; });
    // The file of that name not listed yet (one that matches, if two names met in their key).
    Found* first = nullptr;
    Found* match = nullptr;
    bool seen = false;
    for (; at != found_.end() && at->key == key; ++at) {
      seen = true;
      if (at->listed) continue;
      if (!first) first = &*at;
      if (!match && at->size == l.size && at->crc == l.crc) match = &*at;
    }
    Found* file = match ? match : first;
    // A name listed twice makes no manifest, whether its file is there or not.
    if (seen ? !file : !missing_.insert(key)) {
      unreadable_ = true;
      return;
    }
    if (file) file->listed = true;
    if (problem_.empty() && (!file || file->size != l.size || file->crc != l.crc))
      problem_ = file ? path_ + " is damaged: \"" + shown_text(name) + "\" does not hold what was backed up"
                      : path_ + " is not whole: \"" + shown_text(name) + "\" is missing";
  }

  std::vector<Found>& found_;
  std::string path_;
  KeySet missing_;  // names listed with no file of theirs
  std::string line_, problem_;
  bool titled_ = false, ended_ = false, unreadable_ = false;
  std::size_t lines_ = 0;
};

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

// With null bytes zlib gives back its starting value, which is how begin_file and scan_members
// begin a sum. The length goes to zlib as a uInt, so one piece must fit in that.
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
  std::int32_t number = -1;
  if (billing::is_current_month_name(name)) number = billing::customer_from_current_name(name);
  else if (billing::is_history_name(name)) number = billing::customer_from_history_name(name, name.substr(0, 2));
  else ++others_;
  if (number >= 0 && number < kNumbers) {
    if (numbers_.empty()) numbers_.resize(kNumbers);
    if (!numbers_[static_cast<std::size_t>(number)]) ++customers_;
    numbers_[static_cast<std::size_t>(number)] = true;
  }
  return others_ <= kMostOtherFiles;
}

std::string OfficeCount::problem() const {
  if (others_ > kMostOtherFiles)
    return "more than " + std::to_string(kMostOtherFiles) +
           " files in the data folder besides the ledgers, where an office keeps a handful";
  const std::int64_t customers = customer_bytes_ / static_cast<std::int64_t>(sizeof(billing::CustomerRecord));
  if (static_cast<std::int64_t>(customers_) > customers + kMostNumbersPast)
    return "the ledgers of " + std::to_string(customers_) + " customer numbers, and a customer file of " +
           std::to_string(customers) + " customers: more than an office holds";
  return "";
}

// ---- writing ----

namespace {

// The sink takes all n bytes or fails; there is no short write. The text set here is what fail
// later adds to its own message.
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

// Freeing a writer that finish has not closed may still push bytes through write_sink. sink_
// outlives this body, but whatever the sink refers to must be alive then too.
ArchiveWriter::~ArchiveWriter() {
  if (a_) archive_write_free(a_);
  if (entry_) archive_entry_free(entry_);
}

// Keeps the first error, since later ones mostly follow from it, and returns false so that callers
// can return its result directly.
bool ArchiveWriter::fail(const std::string& what) {
  if (error_.empty()) {
    error_ = what;
    const char* why = a_ ? archive_error_string(a_) : nullptr;
    if (why && *why) error_ += std::string(": ") + why;
  }
  return false;
}

bool ArchiveWriter::open(Sink sink, std::time_t stamp, std::unique_ptr<dos::File> spool) {
  stamp_ = stamp;
  spool_ = std::move(spool);
  sink_ = std::move(sink);
  a_ = archive_write_new();
  entry_ = archive_entry_new();
  manifest_.clear();
  static_cast<void>(add_to_manifest(std::string(kManifestTitle) + "\n"));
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
  // Tested before libarchive gets the bytes, because the header already promised the size. With
  // 100 expected and 96 written, a piece of 8 makes 104 and is refused. Data without an open file
  // ends here as well.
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
  ++files_;
  return add_to_manifest(manifest_line(name, written_, crc_)) || fail("the manifest could not be kept");
}

bool ArchiveWriter::add_to_manifest(const std::string& text) {
  constexpr std::size_t kPiece = 64 * 1024;
  if (!manifest_.empty() && manifest_.back().size() + text.size() > kPiece && spool_) {
    if (!spool_->write(manifest_.back().data(), manifest_.back().size()).ok()) return false;
    spooled_ += static_cast<std::int64_t>(manifest_.back().size());
    manifest_.back().clear();
  }
  if (manifest_.empty() || manifest_.back().size() + text.size() > kPiece) manifest_.emplace_back().reserve(kPiece);
  manifest_.back() += text;
  return true;
}

// The manifest's member: what was spooled, read back a piece at a time, then what is held.
bool ArchiveWriter::write_manifest() {
  std::int64_t size = spooled_;
  for (const std::string& piece : manifest_) size += static_cast<std::int64_t>(piece.size());
  if (!header(kManifestMember, false, size, 0644, stamp_)) return false;
  if (spooled_ > 0) {
    if (!spool_->seek(0).ok()) return false;
    std::string block(kStreamBlock, '\0');
    for (std::int64_t left = spooled_; left > 0;) {
      dos::Result<std::size_t> n = spool_->read(block.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, kStreamBlock)));
      if (!n.ok() || *n == 0) return false;
      if (archive_write_data(a_, block.data(), *n) != static_cast<la_ssize_t>(*n)) return false;
      left -= static_cast<std::int64_t>(*n);
    }
  }
  for (const std::string& piece : manifest_)
    if (archive_write_data(a_, piece.data(), piece.size()) != static_cast<la_ssize_t>(piece.size())) return false;
  return true;
}

bool ArchiveWriter::finish() {
  if (!error_.empty() || !end_file()) return false;
  if (!add_to_manifest("end " + std::to_string(files_) + "\n") || !write_manifest())
    return fail("the archive could not take its manifest");
  manifest_.clear();
  spool_.reset();
  if (archive_write_close(a_) != ARCHIVE_OK) return fail("the archive could not be finished");
  return true;
}

std::string gzip_member(const char* bytes, std::size_t n) {
  z_stream z{};
  // 15 bits of window, and 16 more for gzip's header and trailer.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
  // Into room for the worst case, kept by the thread from part to part;
  // what is handed back holds the compressed bytes alone.
  thread_local std::string room;
  room.resize(std::max<std::size_t>(room.size(), deflateBound(&z, static_cast<uLong>(n))));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
  z.avail_in = static_cast<uInt>(n);
  z.next_out = reinterpret_cast<Bytef*>(room.data());
  z.avail_out = static_cast<uInt>(room.size());
  int r = deflate(&z, Z_FINISH);
  std::string out(room.data(), z.total_out);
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
  // zlib reports the end of the stream after the trailer's check sum and length have agreed with
  // the bytes it produced.
  int r = inflate(&z, Z_FINISH);
  const char* message = z.msg;
  out.resize(z.total_out);
  // With raw_size 100 there is room for 101: a member of 101 bytes ends but has the wrong size,
  // and a longer one runs out of room before its end. Input left over means that something follows
  // the member.
  bool whole = r == Z_STREAM_END && z.avail_in == 0 && out.size() == raw_size;
  inflateEnd(&z);
  if (whole) return true;
  why = r == Z_STREAM_END ? (z.avail_in != 0 ? "a part ends before its place" : "a part holds other bytes than were written")
                          : std::string("a part cannot be uncompressed") + (message ? std::string(": ") + message : "");
  return false;
}

// ---- reading ----

namespace {

// Frees the libarchive handle on each way out of a scan.
struct Reader {
  archive* a = archive_read_new();
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() { archive_read_free(a); }
};

// Keeps the source's own reason, so that scan_backup_tar can show it when the archive does not
// even open. The source is borrowed for the length of the scan.
struct TarFeed {
  const TarSource* source;
  std::string why;
};

// The piece is handed on by pointer, so its bytes must stay in place until the source is asked
// again. An empty piece ends the stream.
la_ssize_t read_tar_feed(archive* a, void* data, const void** buffer) {
  auto* feed = static_cast<TarFeed*>(data);
  std::string_view piece;
  if (!(*feed->source)(piece, feed->why)) {
    // The reason goes in as an argument, so a percent sign in it is not read as a format.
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

  std::vector<Found> found;  // the files read
  KeySet names;               // upper case, as the billing program matches names
  OfficeCount count;
  std::unique_ptr<ManifestCheck> manifest;  // once the manifest is met
  bool manifest_seen = false, config_seen = false;
  found.reserve(handler.expected_members);
  if (!handler.names_told_apart) names.reserve(handler.expected_members);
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
    if (!handler.names_told_apart && !names.insert(name_key(dos::to_upper(m.name))))
      return refuse(path + " holds " + shown + " twice");
    const std::string data_prefix = std::string(kDataMember) + "/";
    const bool in_data = m.name.compare(0, data_prefix.size(), data_prefix) == 0;
    if (m.directory && in_data) return refuse(path + " holds " + shown + " as " + kNoFolders);
    if (m.directory) {
      if (handler.keep_members) scan.members.push_back(m);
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
    std::string* keep = m.name == kConfigMember ? &scan.config : nullptr;
    if (m.name == kManifestMember) manifest = std::make_unique<ManifestCheck>(found, path);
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
      if (manifest) manifest->take(block.data(), un);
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
    found.push_back({name_key(m.name), got, crc});
    scan.bytes += got;
    if (handler.keep_members) scan.members.push_back(m);
  }
  if (!manifest_seen) return refuse(path + " is not a whole backup: its manifest " + kManifestMember + " is missing");
  if (std::string why = manifest->finish(); !why.empty()) return refuse(why);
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
