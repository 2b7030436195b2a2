// Backup and restore: the office comes back byte for byte; a damaged or
// hostile archive is refused with nothing written; an office there already
// is replaced only with --force and kept; the data folder's lock is honoured.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "datatools/backup.h"
#include "datatools/backup_archive.h"
#include "datatools/restore.h"
#include "stores/restore_journal.h"
#include "data_office.h"
#include "support/fault_platform.h"
#include "support/fixture.h"

namespace datatools {
namespace {

namespace fs = std::filesystem;
using datatools_testing::run_command;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

// Every file below a folder with its bytes, by path relative to it; folders end in "/".
std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> t;
  // A folder that is not there gives an empty map, as an empty folder does; a caller that must
  // tell the two apart compares the tree of the folder above.
  if (!fs::exists(root)) return t;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    // A link to a folder is listed as a folder too, but the walk does not go through it, so what
    // it leads to is not counted twice.
    if (e.is_directory()) t[rel + "/"] = "";
    else t[rel] = read_file(e.path().string());
  }
  return t;
}

// The files directly in a folder, by name: what a backup holds of a data folder.
std::map<std::string, std::string> files_in(const std::string& folder) {
  std::map<std::string, std::string> t;
  // Does not go into sub-folders, so comparing tree() of a restored data folder with this also
  // proves that no folder was restored.
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) t[e.path().filename().string()] = read_file(e.path().string());
  return t;
}

// Repeatable bytes that hardly compress: the same count and seed give the same string, and the
// unsigned arithmetic wraps by definition. Tests use different seeds where a mix-up of two files
// should show.
std::string binary_bytes(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = static_cast<char>(seed >> 16);
  }
  return s;
}

billing::ConfigRecord config_with_data(const std::string& data_dir) {
  return testing_support::sample_config(data_dir);
}

// A program folder with billing.ini and a data folder of every kind of file.
struct OfficeFolder {
  // Declared first because program and data are built from it, and members are initialised in the
  // order they are declared.
  TempFolder root;
  std::string program = root / "office";
  std::string data = program + "/$DATA";
  testing_support::TestPlatform platform;
  std::ostringstream out, err;

  // The argument only changes what billing.ini says. The files go to $DATA under the program
  // folder whatever it is, so a test that passes another folder has to move them there and set
  // data again.
  explicit OfficeFolder(const std::string& data_dir = "C:\\$DATA\\") {
    // The fixed clock is what makes the names in archive_name() and the
    // ".before-restore-19951214-103000" suffixes predictable.
    platform.set_date(1995, 12, 14, 10, 30);
    write_file(program + "/billing.ini", testing_support::config_bytes(config_with_data(data_dir)));
    write_file(program + "/MAIN.HLP", "help");
    write_customers({"Ann Lee", "Bob Cole", "Cy Dunn"});
    // The length is given because the text ends in two NULs, which a plain C string would lose:
    // ten characters and two NULs make twelve.
    write_file(data + "/INVOCNUM.DAT", std::string(" 000010004\0\0", 12));
    write_file(data + "/000001.CUR", binary_bytes(62 * 2, 3));
    write_file(data + "/95000001.HIS", binary_bytes(300000, 4));  // larger than a read block
    write_file(data + "/EMPTY.TXT", "");
    // Folders, which an office never has in its data folder.
    write_file(data + "/old/94000001.HIS", binary_bytes(62, 5));
    fs::create_directories(data + "/empty folder");
    // Comes last, since each write above sets a new modification time.
    same_times();
  }

  // Every file of the office changed at one moment, so that two backups of
  // it are the same bytes whenever they were written.
  void same_times() const {
    // 14 December 1995, 10:30 UTC.
    const auto moment = std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{818937000}});
    // Goes through the top level of the two folders only. A constructor or test that adds files
    // later must call this again if it needs equal archives.
    for (const std::string& folder : {program, data})
      for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) fs::last_write_time(e.path(), moment);
  }

  // The customer file, and the index as a rebuild leaves it.
  void write_customers(const std::vector<std::string>& names) {
    std::vector<billing::CustomerRecord> records;
    std::vector<billing::CustomerIndexEntry> lines;
    for (const std::string& name : names) {
      records.push_back(datatools_testing::customer(name, name, "Y"));
      // The size is read before the push, so the first customer gets number 0, the second 1,
      // matching their places in the customer file.
      lines.push_back(billing::make_index_entry(records.back(), static_cast<std::int32_t>(lines.size())));
    }
    write_file(data + "/CUSTOMER.DAT", datatools_testing::bytes_of(records));
    write_file(data + "/CUSTINDX.DAT", datatools_testing::bytes_of(lines));
    // Sorted only after CUSTINDX.DAT is written: that file keeps the order of the customer
    // numbers, while INDXSRTD in the program folder gets the same entries sorted.
    billing::sort_index_entries(lines);
    write_file(program + "/INDXSRTD", datatools_testing::bytes_of(lines));
  }

  // Takes the platform as an argument so that a test can put a faulty or watching one in front of
  // the real one. Both streams belong to the office and keep growing from command to command, so a
  // test that must see only the latest message empties err first.
  ToolContext context(dos::Platform& p) { return ToolContext{p, program, out, err, false}; }
  ToolContext context() { return context(platform); }

  int backup(std::vector<std::string> args) {
    ToolContext c = context();
    return run_command(c, "backup", args);
  }
  int restore(std::vector<std::string> args) {
    ToolContext c = context();
    return run_command(c, "restore", args);
  }
  // Made of the business name in the sample configuration and the clock set in the constructor; a
  // change to either must be made here too.
  std::string archive_name() const { return "tallowby-Greenway-Lawn-Care-1995-12-14-103000.tar.gz"; }
  // Uses EXPECT, not ASSERT, because ASSERT returns without a value and so works only in void
  // functions. After a failed backup the path is still returned and the caller's next check fails
  // on it.
  std::string make_backup() {
    fs::create_directories(root / "backups");
    EXPECT_EQ(backup({root / "backups"}), kExitDone) << err.str();
    return root / "backups" + "/" + archive_name();
  }
};

TEST(Backup, RestoredIntoAnEmptyFolderIsTheSameByteForByte) {
  OfficeFolder o;
  std::string archive = o.make_backup();
  EXPECT_EQ(tree(o.root / "backups"), (std::map<std::string, std::string>{{o.archive_name(), read_file(archive)}}))
      << "no .part is left beside";
  // billing.ini and the six files directly in the data folder. The file in old/ is not counted,
  // nor is INDXSRTD, which lies in the program folder.
  EXPECT_NE(o.out.str().find("7 files"), std::string::npos) << o.out.str();
  EXPECT_NE(o.err.str().find("Not backed up: " + o.data + "/empty folder (a folder: an office keeps none in its data"),
            std::string::npos)
      << o.err.str();
  EXPECT_NE(o.err.str().find(o.data + "/old (a folder"), std::string::npos) << o.err.str();

  // The layout: billing.ini, the data folder under data/, the manifest last.
  BackupScan scan = scan_backup(o.platform, archive);
  // The scan passes over the manifest: the names below hold billing.ini, the data folder and its
  // files, and no entry for tallowby-backup.txt.
  ASSERT_TRUE(scan.ok) << scan.problem;
  std::vector<std::string> names;
  for (const ScannedMember& m : scan.members) names.push_back(m.name + (m.directory ? "/" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"billing.ini", "data/", "data/000001.CUR", "data/95000001.HIS",
                                             "data/CUSTINDX.DAT", "data/CUSTOMER.DAT", "data/EMPTY.TXT",
                                             "data/INVOCNUM.DAT"}));

  std::string copy = o.root / "copy";
  ASSERT_EQ(o.restore({archive, "--into", copy}), kExitDone) << o.err.str();
  EXPECT_EQ(tree(copy + "/$DATA"), files_in(o.data));
  EXPECT_EQ(read_file(copy + "/billing.ini"), read_file(o.program + "/billing.ini"));
  // INDXSRTD is not among the archive's members above, so the restore has to build it from the
  // customers it brings back.
  EXPECT_EQ(read_file(copy + "/INDXSRTD"), read_file(o.program + "/INDXSRTD"));
  EXPECT_EQ(tree(copy).size(), files_in(o.data).size() + 3) << "billing.ini, INDXSRTD and $DATA/, nothing else";
}

TEST(Backup, ALinkOrADeviceInTheDataFolderIsNamedAndLeftOut) {
  OfficeFolder o;
  ASSERT_EQ(symlink("/etc", (o.data + "/etc-link").c_str()), 0);
  // Opening a pipe that has no writer normally blocks, so a backup that tried to read it would
  // hang here instead of naming it.
  ASSERT_EQ(mkfifo((o.data + "/pipe").c_str(), 0600), 0);
  std::string archive = o.make_backup();
  EXPECT_NE(o.err.str().find("etc-link (a link)"), std::string::npos) << o.err.str();
  EXPECT_NE(o.err.str().find("pipe (neither a file nor a folder)"), std::string::npos) << o.err.str();
  BackupScan scan = scan_backup(o.platform, archive);
  ASSERT_TRUE(scan.ok);
  for (const ScannedMember& m : scan.members) EXPECT_EQ(m.name.find("etc"), std::string::npos) << m.name;
}

// The walk holds the folder's names a few bytes each and the read-back
// checks the manifest as it comes: an office of many ledgers (a manifest
// larger than a read block) is written in the order of its names and
// comes back whole.
TEST(Backup, AnOfficeOfManyLedgersIsWrittenInNameOrderAndRestoredWhole) {
  OfficeFolder o;
  for (int n = 0; n < 1000; ++n) {
    // The .CUR files are made from 000999 down and the .HIS files from 95000000 up, so the order
    // in which they were made is not the order of their names.
    char name[16];
    std::snprintf(name, sizeof name, "%06d.CUR", 999 - n);
    // The seed changes with the number and the two kinds differ in length, so one ledger's bytes
    // under another's name would show in the comparison.
    write_file(o.data + "/" + name, binary_bytes(62, n));
    std::snprintf(name, sizeof name, "95%06d.HIS", n);
    write_file(o.data + "/" + name, binary_bytes(124, n + 7));
  }
  o.same_times();
  std::string archive = o.make_backup();
  BackupScan scan = scan_backup(o.platform, archive);
  ASSERT_TRUE(scan.ok) << scan.problem;
  std::vector<std::string> data_files;
  for (const ScannedMember& m : scan.members)
    if (m.name.rfind("data/", 0) == 0) data_files.push_back(m.name.substr(5));
  std::vector<std::string> on_disk;
  // The map sorts by name, byte by byte, which gives the order the archive must have.
  for (const auto& [name, bytes] : files_in(o.data)) on_disk.push_back(name);
  EXPECT_EQ(data_files, on_disk) << "every file once, in the order of the names";

  std::string copy = o.root / "copy";
  // The ledgers carry 1000 customer numbers, 0 to 999, against three customers in the file. That
  // is 997 more than the file holds and is still accepted; the archive refused further down has
  // 1001 more.
  ASSERT_EQ(o.restore({archive, "--into", copy}), kExitDone) << o.err.str();
  EXPECT_EQ(tree(copy + "/$DATA"), files_in(o.data));
}

// Two names the billing program takes for one: no restore takes them, so
// no backup is made of them, and both are named.
TEST(Backup, TwoNamesThatDifferInLetterCaseAloneAreRefused) {
  OfficeFolder o;
  // Needs a file system that tells letter case apart; on another one the second write would
  // replace the first and there would be no clash.
  write_file(o.data + "/NOTE.TXT", "one");
  write_file(o.data + "/note.txt", "two");
  fs::create_directories(o.root / "backups");
  EXPECT_EQ(o.backup({o.root / "backups"}), kExitFailed);
  EXPECT_NE(o.err.str().find(o.data + "/NOTE.TXT and " + o.data + "/note.txt, names that differ in letter case alone"),
            std::string::npos)
      << o.err.str();
  // Neither an archive nor a .part may remain after the refusal.
  EXPECT_TRUE(tree(o.root / "backups").empty());
}

// What no restore would take is not backed up either, and is told.
TEST(Backup, AnOfficePastWhatARestoreTakesIsRefused) {
  OfficeFolder o;
  // With CUSTOMER.DAT, CUSTINDX.DAT, EMPTY.TXT and INVOCNUM.DAT these make 1004 files that are not
  // ledgers, just over the limit of 1000.
  for (int n = 0; n < 1000; ++n) write_file(o.data + "/NOTE" + std::to_string(n) + ".TXT", "");
  fs::create_directories(o.root / "backups");
  EXPECT_EQ(o.backup({o.root / "backups"}), kExitFailed);
  EXPECT_NE(o.err.str().find("more than 1000 files in the data folder besides the ledgers, where an office keeps a "
                             "handful, so no restore would take its backup"),
            std::string::npos)
      << o.err.str();
  EXPECT_TRUE(tree(o.root / "backups").empty());
}

TEST(Backup, ABackupIntoTheDataFolderIsRefused) {
  OfficeFolder o;
  fs::create_directory_symlink(o.data, o.root / "data-link");
  // The folder itself, a folder in it, a link to it and a roundabout spelling of it: comparing the
  // text of the paths would catch only the first two.
  for (const std::string& dest : {o.data, o.data + "/old", o.root / "data-link", o.program + "/./$DATA/old/.."}) {
    auto before = tree(o.root.path());
    o.err.str("");
    EXPECT_EQ(o.backup({dest}), kExitFailed) << dest;
    EXPECT_NE(o.err.str().find(dest + " is in the data folder"), std::string::npos) << o.err.str();
    EXPECT_EQ(tree(o.root.path()), before) << dest;
  }
}

// A backup cut off (killed, the power gone) leaves its .part, which holds
// every customer: it is its owner's alone, and the next backup of the
// office removes it. One that another backup is writing stays.
TEST(Backup, TheDataIsItsOwnersAloneAndWhatACutOffBackupLeftIsRemoved) {
  OfficeFolder o;
  const std::string backups = o.root / "backups";
  // Three leftovers that differ in one respect each: this one is the same office's and nobody
  // holds it, the next is the same office's but locked, the third belongs to an office of another
  // name.
  const std::string killed = backups + "/tallowby-Greenway-Lawn-Care-1995-12-13-170000.tar.gz.part";
  const std::string writing = backups + "/tallowby-Greenway-Lawn-Care-1995-12-14-102959.tar.gz.part";
  const std::string other = backups + "/tallowby-Other-Office-1995-12-13-170000.tar.gz.part";
  for (const std::string& f : {killed, writing, other}) write_file(f, "customers");
  // The lock is what marks a .part as still being written. It is held until the test ends, so the
  // backup below meets it.
  auto held = o.platform.lock(writing, dos::LockMode::kExclusive, -1);
  ASSERT_TRUE(held.ok());

  // The .part as it is made, looked at before the first byte goes in.
  struct Watching : dos::ForwardingPlatform {
    using ForwardingPlatform::ForwardingPlatform;
    int made = -1;
    dos::Result<std::unique_ptr<dos::File>> open(const std::string& path, unsigned flags) override {
      auto f = inner_.open(path, flags);
      // The mode is read inside open(), before the caller gets the file to write to. A mode
      // tightened only after the first bytes would therefore be caught. The length is tested first
      // because the comparison counts back from the end of the path.
      if (f.ok() && (flags & dos::kCreate) && path.size() > 5 && path.compare(path.size() - 5, 5, ".part") == 0)
        made = inner_.permissions(path);
      return f;
    }
  } watching(o.platform);
  // With no mask the system takes away no permission bits, so 0600 can only come from the mode the
  // backup asks for. The mask belongs to the whole process and is put back before the ASSERT,
  // which may leave the test early.
  const mode_t was = umask(0);
  ToolContext c = o.context(watching);
  const int status = run_command(c, "backup", {backups});
  umask(was);
  ASSERT_EQ(status, kExitDone) << o.err.str();
  EXPECT_EQ(watching.made, 0600);
  // The finished archive must be as private as its .part was.
  EXPECT_EQ(fs::status(backups + "/" + o.archive_name()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(writing));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_FALSE(fs::exists(backups + "/" + o.archive_name() + ".part"));
}

TEST(Backup, WaitsForTheBillingProgramOrRefuses) {
  OfficeFolder o;
  fs::create_directories(o.root / "backups");
  // Stands in for a running billing program by holding the data folder's lock until reset() is
  // called.
  auto held = testing_support::hold_data_folder(o.platform, o.program);
  ASSERT_TRUE(held);
  EXPECT_EQ(o.backup({o.root / "backups"}), kExitFailed);
  EXPECT_NE(o.err.str().find("A billing program is at work"), std::string::npos) << o.err.str();
  EXPECT_TRUE(tree(o.root / "backups").empty());

  // Lets go after 0.3 seconds, well inside the five that --wait allows. The main thread leaves the
  // lock alone until join() returns.
  std::thread leaves([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    held.reset();
  });
  EXPECT_EQ(o.backup({o.root / "backups", "--wait", "5"}), kExitDone) << o.err.str();
  leaves.join();
  EXPECT_TRUE(fs::exists(o.root / "backups" + "/" + o.archive_name()));
}

TEST(Backup, AFailedWriteLeavesNoArchive) {
  OfficeFolder o;
  fs::create_directories(o.root / "backups");
  // Fails the first, second or fifth write. Each round has a new FaultPlatform, so the count
  // starts again.
  for (int n : {1, 2, 5}) {
    testing_support::FaultPlatform faulty(o.platform);
    faulty.arm(testing_support::FaultPlatform::Mode::kFail, n, testing_support::FaultPlatform::kWrite, true);
    ToolContext c = o.context(faulty);
    EXPECT_EQ(run_command(c, "backup", {o.root / "backups"}), kExitFailed) << n;
    EXPECT_TRUE(tree(o.root / "backups").empty()) << n;
  }
}

// A disk that spoils the first byte of one file the first time it is read
// (or written): what only reading the bytes back can catch.
class SpoilingPlatform : public dos::ForwardingPlatform {
 public:
  SpoilingPlatform(dos::Platform& real, std::string name, bool on_write)
      : ForwardingPlatform(real), name_(std::move(name)), on_write_(on_write) {}

  dos::Result<std::unique_ptr<dos::File>> open(const std::string& path, unsigned flags) override {
    auto f = inner_.open(path, flags);
    bool writing = (flags & (dos::kWrite | dos::kAppend)) != 0;
    // The file passes through unchanged if it did not open, if one was spoiled already, if it is
    // opened for the other direction, or if its path does not end in the name. Callers give the
    // name with its slash, so a longer name with the same ending does not match.
    if (!f.ok() || spoiled_ || writing != on_write_ || path.size() < name_.size() ||
        path.compare(path.size() - name_.size(), name_.size(), name_) != 0)
      return f;
    // Set when the file is opened, so only this one handle is affected. A second open of the same
    // file gives the true bytes, and that difference is what the comparison can find.
    spoiled_ = true;
    return std::make_unique<Spoiled>(std::move(f).value());
  }
  // The folder's files through open() above.
  dos::Result<std::unique_ptr<dos::Folder>> open_folder(const std::string& path) override {
    // Forwarding would let the real platform open the folder's files itself, past the open()
    // above, and nothing would be spoiled.
    return dos::Platform::open_folder(path);
  }
  bool spoiled() const { return spoiled_; }

 private:
  struct Spoiled : dos::ForwardingFile {
    using ForwardingFile::ForwardingFile;
    bool done = false;
    dos::Result<std::size_t> read(void* b, std::size_t n) override {
      dos::Result<std::size_t> got = inner_->read(b, n);
      // Flips the lowest bit of the first byte of the first read that returns anything; a read of
      // nothing leaves the fault waiting.
      if (got.ok() && *got > 0 && !done) static_cast<char*>(b)[0] ^= 1, done = true;
      return got;
    }
    dos::Status write(const void* b, std::size_t n) override {
      // The caller's buffer is const and must stay as it is, so the changed byte goes into a copy.
      std::string bytes(static_cast<const char*>(b), n);
      if (n > 0 && !done) bytes[0] ^= 1, done = true;
      return inner_->write(bytes.data(), n);
    }
  };
  std::string name_;
  bool on_write_;
  bool spoiled_ = false;
};

TEST(Backup, AFileMisreadIntoTheArchiveIsCaughtByTheComparison) {
  OfficeFolder o;
  fs::create_directories(o.root / "backups");
  // Only the first reading is wrong, so the archive faithfully holds a wrong byte. It shows only
  // when the office's file is read again and compared.
  SpoilingPlatform disk(o.platform, "/CUSTOMER.DAT", false);
  ToolContext c = o.context(disk);
  EXPECT_EQ(run_command(c, "backup", {o.root / "backups"}), kExitFailed);
  EXPECT_TRUE(disk.spoiled());
  EXPECT_NE(o.err.str().find("The backup differs from"), std::string::npos) << o.err.str();
  EXPECT_TRUE(tree(o.root / "backups").empty());
}

// The gzip members of a file one after another, each uncompressed whole;
// empty when the bytes are not such a series.
std::vector<std::string> gzip_members(const std::string& file) {
  std::vector<std::string> members;
  std::size_t at = 0;
  while (at < file.size()) {
    z_stream z{};
    // 15 asks for the largest window and the added 16 for the gzip format alone, so a bare zlib
    // stream is refused.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
    std::string out;
    char buf[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + at));
    z.avail_in = static_cast<uInt>(file.size() - at);
    int r;
    // inflate() stops at the end of one member even if more input follows, and total_in then says
    // where the next begins. Input that breaks off or is damaged ends the loop with another code,
    // which gives the empty result below.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      r = inflate(&z, Z_NO_FLUSH);
      out.append(buf, sizeof buf - z.avail_out);
    } while (r == Z_OK);
    at += z.total_in;
    inflateEnd(&z);
    // Tested after inflateEnd(), so the stream's memory is released on failure too.
    if (r != Z_STREAM_END) return {};
    members.push_back(std::move(out));
  }
  return members;
}

// An office whose tar stream is several megabytes: the archive is cut
// into gzip members that are compressed, and read back, apart.
struct LargeOffice : OfficeFolder {
  LargeOffice() {
    // One file that hardly compresses and one that compresses very well, about 5.5 million bytes
    // together, so the members come out with very different sizes.
    write_file(data + "/96000001.HIS", binary_bytes(2500000, 6));
    std::string text;
    for (int i = 0; text.size() < 3000000; ++i) text += "LEDGER ENTRY " + std::to_string(i) + std::string(49, ' ');
    write_file(data + "/96000002.HIS", text);
    // The base constructor set its times before these two files existed, so it has to be done
    // again for them.
    same_times();
  }
};

TEST(Backup, ALargeOfficeIsManyGzipMembersThatTarAndRestoreRead) {
  LargeOffice o;
  std::string archive = o.make_backup();
  std::vector<std::string> members = gzip_members(read_file(archive));
  EXPECT_GT(members.size(), 3u);

  std::string copy = o.root / "copy";
  ASSERT_EQ(o.restore({archive, "--into", copy}), kExitDone) << o.err.str();
  EXPECT_EQ(tree(copy + "/$DATA"), files_in(o.data));

  // Any tar reads it as one gzip file.
  std::string untarred = o.root / "untarred";
  fs::create_directories(untarred);
  // Needs a tar command on the machine. The quotes keep a space in the temporary path from
  // splitting it.
  ASSERT_EQ(std::system(("tar xzf '" + archive + "' -C '" + untarred + "'").c_str()), 0);
  EXPECT_EQ(tree(untarred + "/data"), files_in(o.data));
  EXPECT_EQ(read_file(untarred + "/billing.ini"), read_file(o.program + "/billing.ini"));
}

// A disk that flips one byte of the archive, at a chosen place, as it is written.
class FlippingPlatform : public dos::ForwardingPlatform {
 public:
  FlippingPlatform(dos::Platform& real, std::int64_t at) : ForwardingPlatform(real), at_(at) {}
  dos::Result<std::unique_ptr<dos::File>> open(const std::string& path, unsigned flags) override {
    auto f = inner_.open(path, flags);
    // Only a .part opened for writing is wrapped, so the office's own files are read unharmed.
    if (!f.ok() || (flags & dos::kWrite) == 0 || path.size() < 5 || path.compare(path.size() - 5, 5, ".part") != 0)
      return f;
    return std::make_unique<Flipping>(std::move(f).value(), at_);
  }

 private:
  struct Flipping : dos::ForwardingFile {
    Flipping(std::unique_ptr<dos::File> f, std::int64_t at) : ForwardingFile(std::move(f)), at(at) {}
    std::int64_t at, written = 0;
    dos::Status write(const void* b, std::size_t n) override {
      std::string bytes(static_cast<const char*>(b), n);
      // The place counts from the start of the archive and is turned into one in this write. With
      // 4096 bytes written and a place of 5000, byte 904 of this write is changed. This holds as
      // long as the archive is written from front to back.
      if (at >= written && at < written + static_cast<std::int64_t>(n)) bytes[at - written] ^= 0x10;
      written += static_cast<std::int64_t>(n);
      return inner_->write(bytes.data(), n);
    }
  };
  std::int64_t at_;
};

TEST(Backup, AnArchiveSpoiledOnTheWayToTheDiskIsCaughtByTheReadBack) {
  // The length is taken from a good backup of an equal office. With the same contents, clock and
  // file times the archive comes out the same, so the middle and the last byte are where they are
  // expected in the one that is spoiled.
  std::int64_t size = 0;
  {
    LargeOffice good;
    size = static_cast<std::int64_t>(read_file(good.make_backup()).size());
  }
  // Its gzip header, the middle (inside some member's compressed data), its last byte (a member's trailer).
  for (std::int64_t at : {std::int64_t{0}, size / 2, size - 1}) {
    // A new office for each place, with its own empty backups folder, so that anything found there
    // was left by this round.
    LargeOffice o;
    fs::create_directories(o.root / "backups");
    FlippingPlatform disk(o.platform, at);
    ToolContext c = o.context(disk);
    EXPECT_EQ(run_command(c, "backup", {o.root / "backups"}), kExitFailed) << at;
    EXPECT_TRUE(tree(o.root / "backups").empty()) << at;
  }
}

// A command line that cannot be understood ends with kExitUsage, one that can but names something
// missing with kExitFailed, and --help counts as done.
TEST(Backup, Arguments) {
  OfficeFolder o;
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {{{"--wait"}, kExitUsage},      {{"--wait", "soon"}, kExitUsage}, {{"--zip"}, kExitUsage},
               {{"a", "b"}, kExitUsage},      {{"--help"}, kExitDone},          {{o.root / "missing"}, kExitFailed}};
  for (const Case& c : cases) EXPECT_EQ(o.backup(c.args), c.status) << c.args[0];
  Case restores[] = {{{}, kExitUsage}, {{"a.tar.gz", "b.tar.gz"}, kExitUsage}, {{"a.tar.gz", "--into"}, kExitUsage},
                     {{"--help"}, kExitDone}, {{o.root / "missing.tar.gz"}, kExitFailed}};
  // The first case has no arguments at all, so its label cannot be taken from args[0].
  for (const Case& c : restores) EXPECT_EQ(o.restore(c.args), c.status) << (c.args.empty() ? "" : c.args[0]);
  OfficeFolder bare;
  fs::remove(bare.program + "/billing.ini");
  EXPECT_EQ(bare.backup({}), kExitFailed);
  EXPECT_NE(bare.err.str().find("There is no billing.ini"), std::string::npos) << bare.err.str();
}

// ---- damaged archives ----

// Restore refuses, and neither the folder it was to restore into nor
// anything beside it appears.
void expect_refused(OfficeFolder& o, const std::string& archive, const std::string& why, const std::string& says) {
  // Taken after the caller has written its archive, which must therefore lie there already. Since
  // the tree starts at the root, a "copy" folder, a staging folder or a journal left behind would
  // all show.
  auto before = tree(o.root.path());
  // Emptied so that the texts looked for below come from this restore and not from the backup or
  // case before. An empty "says" matches any message.
  o.err.str("");
  EXPECT_EQ(o.restore({archive, "--into", o.root / "copy"}), kExitFailed) << why;
  EXPECT_EQ(tree(o.root.path()), before) << why;
  EXPECT_NE(o.err.str().find(says), std::string::npos) << why << ": " << o.err.str();
  EXPECT_NE(o.err.str().find("Nothing was restored"), std::string::npos) << why;
  // Whatever the archive names, no control byte of it reaches the terminal.
  std::string said = o.err.str();
  // Takes off the newline that ends the message. Any other newline counts as a control character,
  // so the message has to be a single line.
  said.pop_back();
  // The literal has eleven characters and the length given is twelve, so its closing NUL is
  // searched for as well.
  EXPECT_EQ(said.find_first_of(std::string("\x01\x02\x03\x07\x08\t\n\r\x1b\x7f\x9b", 12)), std::string::npos)
      << why << ": " << said;
}

TEST(Restore, RefusesADamagedArchiveAndWritesNothing) {
  OfficeFolder o;
  std::string good = read_file(o.make_backup());
  std::string bad = o.root / "bad.tar.gz";
  struct Case {
    std::string name;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"empty", ""},
      {"not an archive", "CUSTOMER.DAT and more\n"},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"cut before the manifest", good.substr(0, good.size() - 60)},
  };
  // Bits flipped all through the compressed stream, past the gzip header
  // and short of its end (where a flip may hit bits that mean nothing).
  for (std::size_t at = 12; at < good.size() * 9 / 10; at += good.size() / 23) {
    std::string b = good;
    b[at] = static_cast<char>(b[at] ^ 0x10);
    cases.push_back({"bit flipped at " + std::to_string(at), b});
  }
  for (const Case& c : cases) {
    write_file(bad, c.bytes);
    // No text is asked for, because what a damaged stream is refused for depends on where the
    // damage lies.
    expect_refused(o, bad, c.name, "");
  }
}

// ---- hostile archives ----

struct Member {
  std::string name;
  // The type and the link together choose the entry: AE_IFLNK uses the link as a symbolic one, a
  // regular file with a link is a hard link, and a regular file without one carries its bytes.
  mode_t type = AE_IFREG;
  std::string bytes;
  std::string link;  // symbolic or hard
};

// An archive of the members as given, with a manifest that vouches for their files.
void write_archive(const std::string& path, const std::vector<Member>& members, bool manifest = true) {
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  // ASSERT leaves only this function, not the test that called it; the restore would then meet the
  // archive of the case before, or none.
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  std::string listed = "tallowby backup 1\n";
  int files = 0;
  auto add = [&](const Member& m) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_filetype(e, m.type);
    archive_entry_set_perm(e, 0644);
    if (m.type == AE_IFLNK) archive_entry_set_symlink(e, m.link.c_str());
    if (!m.link.empty() && m.type == AE_IFREG) archive_entry_set_hardlink(e, m.link.c_str());
    // The header goes out before the data and must state its length. Links, folders and devices
    // carry none, so theirs is 0.
    archive_entry_set_size(e, m.type == AE_IFREG && m.link.empty() ? static_cast<la_int64_t>(m.bytes.size()) : 0);
    archive_write_header(a, e);
    if (m.type == AE_IFREG && m.link.empty()) {
      archive_write_data(a, m.bytes.data(), m.bytes.size());
      char line[64];
      // One manifest line, such as "file 0000abcd 512 data/CUSTOMER.DAT": the CRC-32 in eight hex
      // digits, the size, then the name up to the end of the line.
      std::snprintf(line, sizeof line, "file %08x %zu ", crc32_of(0, m.bytes.data(), m.bytes.size()), m.bytes.size());
      listed += line + m.name + "\n";
      ++files;
    }
    archive_entry_free(e);
  };
  for (const Member& m : members) add(m);
  // The text and the count are put together before add() runs, so the manifest does not list
  // itself: two files give "end 2". Callers that bring a manifest of their own pass false.
  if (manifest) add({"tallowby-backup.txt", AE_IFREG, listed + "end " + std::to_string(files) + "\n", ""});
  archive_write_close(a);
  archive_write_free(a);
}

TEST(Restore, RefusesAHostileArchiveAndWritesNothing) {
  OfficeFolder o;
  const std::string ini = testing_support::config_bytes(config_with_data("C:\\$DATA\\"));
  // A sound configuration, so that a case which uses it is refused for its other members.
  const Member config{"billing.ini", AE_IFREG, ini, ""};
  // 512 bytes are one customer record, hence the "customer file of 1 customers" expected below.
  const Member customers{"data/CUSTOMER.DAT", AE_IFREG, std::string(512, 'c'), ""};
  // Empty files by the thousand, and the ledgers of a thousand customers
  // more than the customer file holds.
  std::vector<Member> junk_files = {config, customers}, ledgers_of_many = {config, customers};
  // With CUSTOMER.DAT the first list has 1002 files that are not ledgers. The second has the
  // ledgers of numbers 0 to 1000.
  for (int n = 0; n < 1001; ++n) {
    junk_files.push_back({"data/" + std::to_string(n) + ".TXT", AE_IFREG, "", ""});
    char name[16];
    std::snprintf(name, sizeof name, "%06d.CUR", n);
    ledgers_of_many.push_back({std::string("data/") + name, AE_IFREG, "", ""});
  }
  // Adds number 999999 through a history file alone. That makes 1002 numbers, so both kinds of
  // ledger must be counted.
  ledgers_of_many.push_back({"data/95999999.HIS", AE_IFREG, "", ""});
  struct Case {
    std::string name;
    std::vector<Member> members;
    std::string says;
    bool manifest = true;
  } cases[] = {
      {"absolute name", {config, customers, {"/tmp/evil", AE_IFREG, "x", ""}}, "an absolute name"},
      {"up and out", {config, {"data/../../evil", AE_IFREG, "x", ""}}, "\"..\""},
      {"up from the top", {config, {"../evil", AE_IFREG, "x", ""}}, "\"..\""},
      {"a dot", {config, {"data/./CUSTOMER.DAT", AE_IFREG, "x", ""}}, "\".\""},
      {"empty part", {config, {"data//CUSTOMER.DAT", AE_IFREG, "x", ""}}, "an empty part"},
      {"backslash", {config, {"data/..\\evil", AE_IFREG, "x", ""}}, "backslash"},
      {"control character", {config, {"data/a\nb", AE_IFREG, "x", ""}}, "control character"},
      {"a terminal's escape in a name", {config, {"data/\x1b]2;owned\x07\x1b[2J", AE_IFREG, "x", ""}},
       "\"data/\\x1b]2;owned\\x07\\x1b[2J\", with a control character"},
      {"symbolic link", {config, customers, {"data/passwd", AE_IFLNK, "", "/etc/passwd"}}, "neither a file nor a folder"},
      {"hard link", {config, customers, {"data/ini", AE_IFREG, "", "billing.ini"}}, "neither a file nor a folder"},
      {"device", {config, {"data/tty", AE_IFCHR, "", ""}}, "neither a file nor a folder"},
      {"fifo", {config, {"data/pipe", AE_IFIFO, "", ""}}, "neither a file nor a folder"},
      {"twice in other letters", {config, customers, {"data/customer.dat", AE_IFREG, "x", ""}}, "twice"},
      {"inside a file", {config, customers, {"data/CUSTOMER.DAT/x", AE_IFREG, "x", ""}},
       "with a folder inside the data folder"},
      {"a folder in the data folder", {config, customers, {"data/old", AE_IFDIR, "", ""}},
       "\"data/old\" as a folder inside the data folder"},
      {"a file in a folder in it", {config, customers, {"data/old/94000001.HIS", AE_IFREG, "x", ""}},
       "\"data/old/94000001.HIS\", with a folder inside the data folder"},
      {"the month-end's journal as a folder", {config, customers, {"data/MONTHEND.JNL", AE_IFDIR, "", ""}},
       "\"data/MONTHEND.JNL\" as a folder"},
      {"a name that is not UTF-8", {config, customers, {"data/caf\xe9\xff.TXT", AE_IFREG, "x", ""}},
       "\"data/caf\\xe9\\xff.TXT\", with a name that is not UTF-8"},
      {"more files than an office has", junk_files, "more than 1000 files in the data folder besides the ledgers"},
      {"ledgers of more customers than it has", ledgers_of_many,
       "the ledgers of 1002 customer numbers, and a customer file of 1 customers"},
      {"outside the layout", {config, {"programs/KESTRALP.EXE", AE_IFREG, "x", ""}}, "outside a backup's layout"},
      {"data as a file", {config, {"data", AE_IFREG, "x", ""}}, "as a file"},
      {"no billing.ini", {customers}, "no billing.ini"},
      {"no manifest", {config, customers}, "manifest", false},
      {"after the manifest", {config}, "after its manifest"},
      {"billing.ini sends the data out",
       {{"billing.ini", AE_IFREG, testing_support::config_bytes(config_with_data((o.root / "elsewhere") + "/")), ""},
        customers},
       "outside"},
      {"billing.ini climbs out",
       {{"billing.ini", AE_IFREG, testing_support::config_bytes(config_with_data("C:\\..\\..\\tmp\\")), ""}, customers},
       "outside"},
  };
  std::string path = o.root / "hostile.tar.gz";
  for (const Case& c : cases) {
    write_archive(path, c.members, c.manifest);
    // write_archive() puts its manifest last and so cannot make this case. The archive just
    // written is replaced by one whose manifest is an ordinary member in the middle.
    if (c.name == "after the manifest") {
      // The manifest, then one member more.
      std::vector<Member> ms = {config, {"tallowby-backup.txt", AE_IFREG, "tallowby backup 1\nend 0\n", ""}, customers};
      write_archive(path, ms, false);
    }
    expect_refused(o, path, c.name, c.says);
  }
}

// What GNU tar makes of a file with holes is no damaged archive, and no
// backup either.
TEST(Restore, ASparseMemberIsToldForWhatItIs) {
  OfficeFolder o;
  const std::string packed = o.root / "packed";
  write_file(packed + "/billing.ini", testing_support::config_bytes(config_with_data("C:\\$DATA\\")));
  write_file(packed + "/data/HOLES.BIN", "");
  // Makes the empty file one mebibyte long without writing to it, which leaves a hole where the
  // file system supports them. tar's --sparse then stores it as a sparse member.
  fs::resize_file(packed + "/data/HOLES.BIN", 1 << 20);
  const std::string archive = o.root / "sparse.tar.gz";
  ASSERT_EQ(std::system(("tar --sparse -czf '" + archive + "' -C '" + packed + "' billing.ini data").c_str()), 0);
  // The message has to name the sparse file, so that a user does not take a sound archive for a
  // damaged one.
  expect_refused(o, archive, "sparse", "holds \"data/HOLES.BIN\" as a sparse file (with holes)");
}

// These archives unpack without error, and only the manifest's text is wrong. One group of
// messages is for a manifest that can be read but disagrees with the files, the other for one that
// breaks its own form.
TEST(Restore, RefusesAManifestThatDoesNotVouchForTheFiles) {
  OfficeFolder o;
  const Member config{"billing.ini", AE_IFREG, testing_support::config_bytes(config_with_data("C:\\$DATA\\")), ""};
  std::string path = o.root / "forged.tar.gz";
  struct Case {
    const char* name;
    std::string manifest;
    const char* says;
  } cases[] = {
      {"wrong CRC", "tallowby backup 1\nfile 00000000 376 billing.ini\nend 1\n", "does not hold what was backed up"},
      {"wrong size", "tallowby backup 1\nfile 00000000 10 billing.ini\nend 1\n", "does not hold what was backed up"},
      {"names a missing file", "tallowby backup 1\nfile 00000000 1 data/X\nend 1\n", "is missing"},
      {"leaves a file out", "tallowby backup 1\nend 0\n", "does not name"},
      {"no end", "tallowby backup 1\n", "manifest cannot be read"},
      {"count wrong", "tallowby backup 1\nend 3\n", "manifest cannot be read"},
      // A name twice, whatever its line says, and whether its file is there or not.
      {"a file twice", "tallowby backup 1\nfile 00000000 376 billing.ini\nfile 00000000 376 billing.ini\nend 2\n",
       "manifest cannot be read"},
      {"a missing file twice", "tallowby backup 1\nfile 00000000 1 data/X\nfile 00000000 1 data/X\nend 2\n",
       "manifest cannot be read"},
      {"a line after its end", "tallowby backup 1\nend 0\nend 0\n", "manifest cannot be read"},
      {"no title", "file 00000000 376 billing.ini\nend 1\n", "manifest cannot be read"},
      {"a line that lists nothing", "tallowby backup 1\nfile zz 376 billing.ini\nend 1\n", "manifest cannot be read"},
  };
  for (const Case& c : cases) {
    // The manifest is passed as an ordinary last member and the built-in one is switched off, so
    // the forged text is the only one in the archive.
    write_archive(path, {config, {"tallowby-backup.txt", AE_IFREG, c.manifest, ""}}, false);
    expect_refused(o, path, c.name, c.says);
  }
}

// ---- an office there already ----

TEST(Restore, ReplacesAnOfficeOnlyWithForceAndKeepsIt) {
  OfficeFolder o;
  std::string archive = o.make_backup();
  auto backed_up = files_in(o.data);
  std::string ini_before = read_file(o.program + "/billing.ini");
  // The office goes on after the backup: a new month file, a changed customer.
  write_file(o.data + "/000002.CUR", binary_bytes(62, 9));
  write_file(o.data + "/CUSTOMER.DAT", binary_bytes(4 * 512, 10));
  // The whole tree, sub-folders included, because the folder set aside must keep even what a
  // backup leaves out.
  auto after = tree(o.data);

  EXPECT_EQ(o.restore({archive}), kExitFailed);
  EXPECT_NE(o.err.str().find("--force"), std::string::npos) << o.err.str();
  EXPECT_EQ(tree(o.data), after);

  ASSERT_EQ(o.restore({archive, "--force"}), kExitDone) << o.err.str();
  // The data folder is replaced, not merged: 000002.CUR, made after the backup, is gone, and so
  // are the sub-folders the backup skipped.
  EXPECT_EQ(tree(o.data), backed_up);
  EXPECT_EQ(read_file(o.program + "/billing.ini"), ini_before);
  EXPECT_EQ(tree(o.data + ".before-restore-19951214-103000"), after);
  EXPECT_EQ(read_file(o.program + "/billing.ini.before-restore-19951214-103000"), ini_before);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(o.program)) names.insert(e.path().filename().string());
  // MAIN.HLP is not part of a backup and stays as it was. INDXSRTD has no copy set aside, since it
  // can be built again from the customers.
  EXPECT_EQ(names, (std::set<std::string>{"$DATA", "$DATA.before-restore-19951214-103000", "INDXSRTD", "MAIN.HLP",
                                          "billing.ini", "billing.ini.before-restore-19951214-103000"}))
      << "nothing staged is left, nor the journal";
}

// The name index is the restored customer file's, INDXSRTD in the program
// folder too, even when the backup's own was out of date: the lookup by
// letter never offers the names of the office that was there.
TEST(Restore, LeavesTheIndexOfTheCustomersItRestores) {
  OfficeFolder o;
  // The index of three customers, kept to be put back once there are four.
  const std::string stale = read_file(o.data + "/CUSTINDX.DAT"), stale_sorted = read_file(o.program + "/INDXSRTD");
  o.write_customers({"Ann Lee", "Bob Cole", "Cy Dunn", "Al Adams"});
  // What the index of the four customers should be, saved before the old one is put over it.
  const std::string index = read_file(o.data + "/CUSTINDX.DAT"), sorted = read_file(o.program + "/INDXSRTD");
  write_file(o.data + "/CUSTINDX.DAT", stale);
  write_file(o.program + "/INDXSRTD", stale_sorted);
  std::string archive = o.make_backup();
  o.write_customers({"Zed Young", "Yul Zorn"});  // another office, with its own index

  ASSERT_EQ(o.restore({archive, "--force"}), kExitDone) << o.err.str();
  // The archive holds the index of three customers beside a customer file of four, so an index
  // merely copied out of it would fail here.
  EXPECT_EQ(read_file(o.data + "/CUSTINDX.DAT"), index);
  EXPECT_EQ(read_file(o.program + "/INDXSRTD"), sorted);
}

fs::perms mode_of(const std::string& path) { return fs::status(path).permissions() & fs::perms::all; }

// The backup keeps each file's mode and its own modification time, and a
// restore gives them back; the data folder takes the mode of the folder
// it replaces, else the backup's.
TEST(Restore, GivesBackEachFilesModeAndTime) {
  OfficeFolder o;
  // A fixed mask makes the result independent of the user's. Under 022 a new file would usually
  // come out as 0644, so the 0600 expected below has to be set by the restore.
  const mode_t was = umask(022);
  const fs::perms mine = fs::perms::owner_read | fs::perms::owner_write, folder = fs::perms::owner_all;
  for (const auto& e : fs::directory_iterator(o.data))
    if (e.is_regular_file()) fs::permissions(e.path(), mine);
  fs::permissions(o.data, folder);
  fs::permissions(o.program + "/billing.ini", mine);
  // 0640, unlike any other file here, so that it can be told whether INDXSRTD kept its own mode or
  // took another file's.
  fs::permissions(o.program + "/INDXSRTD", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::remove(o.data + "/CUSTINDX.DAT");  // made by the restore: with the customer file's mode
  // Far enough back that a file stamped with the time of the restore cannot be mistaken for it.
  const auto march = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(o.data + "/000001.CUR", march);
  std::string archive = o.make_backup();
  BackupScan scan = scan_backup(o.platform, archive);
  ASSERT_TRUE(scan.ok) << scan.problem;
  for (const ScannedMember& m : scan.members) {
    if (m.name == "data/000001.CUR") {
      EXPECT_EQ(m.permissions, 0600u);
    }
  }

  // The folder was 0700 when it was backed up. The change makes its mode differ from the backup's,
  // so the two restores below show which of them is used.
  fs::permissions(o.data, folder | fs::perms::group_read | fs::perms::group_exec);  // 0750, as the user set it since
  ASSERT_EQ(o.restore({archive, "--force"}), kExitDone) << o.err.str();
  const std::string copy = o.root / "copy";
  ASSERT_EQ(o.restore({archive, "--into", copy}), kExitDone) << o.err.str();
  umask(was);
  EXPECT_EQ(mode_of(o.data), folder | fs::perms::group_read | fs::perms::group_exec);
  // Nothing was there to be replaced, so the folder's mode comes from the backup.
  EXPECT_EQ(mode_of(copy + "/$DATA"), folder);
  for (const std::string& office : {o.program, copy}) {
    for (const auto& e : fs::directory_iterator(office + "/$DATA")) EXPECT_EQ(mode_of(e.path()), mine) << e.path();
    EXPECT_EQ(mode_of(office + "/billing.ini"), mine) << office;
    EXPECT_EQ(fs::last_write_time(office + "/$DATA/000001.CUR"),
              std::chrono::floor<std::chrono::seconds>(march))
        << office;
  }
  EXPECT_EQ(mode_of(o.program + "/INDXSRTD"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(mode_of(copy + "/INDXSRTD"), mine) << "billing.ini's, where there was none";
}

TEST(Restore, TakesAnEmptyFolderWithoutForce) {
  OfficeFolder o;
  std::string archive = o.make_backup();
  std::string copy = o.root / "copy";
  // An empty data folder does not count as an office, so there is nothing for --force to protect.
  fs::create_directories(copy + "/$DATA");  // made ready, nothing in it
  write_file(copy + "/KESTRALP.EXE", "program");  // the programs may be there
  ASSERT_EQ(o.restore({archive, "--into", copy}), kExitDone) << o.err.str();
  EXPECT_EQ(tree(copy + "/$DATA"), files_in(o.data));
}

TEST(Restore, NeverReplacesWhatIsNotAnOffice) {
  OfficeFolder o;
  std::string archive = o.make_backup();
  std::string copy = o.root / "copy";
  // A folder without a customer file may hold anything, and --force gives leave to replace an
  // office only.
  write_file(copy + "/$DATA/letter.txt", "Dear Sir");
  EXPECT_EQ(o.restore({archive, "--into", copy, "--force"}), kExitFailed);
  EXPECT_NE(o.err.str().find("no CUSTOMER.DAT"), std::string::npos) << o.err.str();
  EXPECT_EQ(tree(copy), (std::map<std::string, std::string>{{"$DATA/", ""}, {"$DATA/letter.txt", "Dear Sir"}}));
}

TEST(Restore, NeverWhileABillingProgramWorksOnTheData) {
  OfficeFolder o;
  std::string archive = o.make_backup();
  auto held = testing_support::hold_data_folder(o.platform, o.program);
  ASSERT_TRUE(held);
  auto before = tree(o.program);
  // --force is no way round the lock: it agrees to the replacing, not to doing so while the data
  // is in use.
  EXPECT_EQ(o.restore({archive, "--force"}), kExitFailed);
  EXPECT_NE(o.err.str().find("A billing program is at work"), std::string::npos) << o.err.str();
  EXPECT_EQ(tree(o.program), before);
}

// A restore holds the folder it restores into before it stages anything:
// a second one into the same folder waits for it or refuses, and nothing
// works on an office while a restore is at work on it.
TEST(Restore, OneAtATimeAndNothingBesideIt) {
  OfficeFolder o;
  std::string archive = o.make_backup();
  const std::string copy = o.root / "copy";
  // Made beforehand because the journal is a file in this very folder.
  fs::create_directories(copy);
  billing::RestoreJournal first(o.platform, copy);
  ASSERT_TRUE(first.hold(0).ok());
  // Without --wait a restore that finds the journal held gives up. The tree below shows that it
  // left the first one's journal in place and added nothing.
  EXPECT_EQ(o.restore({archive, "--into", copy}), kExitFailed);
  EXPECT_NE(o.err.str().find("Another restore is at work on " + copy + ". Let it finish first"), std::string::npos)
      << o.err.str();
  EXPECT_EQ(tree(copy), (std::map<std::string, std::string>{{"RESTORE.JNL", ""}})) << "the first one's journal alone";

  std::thread ends([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Ends the first restore during the second one's five-second wait. The result is dropped on
    // purpose; if ending failed, the restore below would fail as well.
    static_cast<void>(first.end());
  });
  EXPECT_EQ(o.restore({archive, "--into", copy, "--wait", "5"}), kExitDone) << o.err.str();
  ends.join();
  EXPECT_EQ(tree(copy + "/$DATA"), files_in(o.data));

  // Now the journal of the office itself is held. An export, which only reads, is refused too, and
  // the data folder's lock cannot be had.
  billing::RestoreJournal at_work(o.platform, o.program);
  ASSERT_TRUE(at_work.hold(0).ok());
  o.err.str("");
  ToolContext c = o.context();
  EXPECT_EQ(run_command(c, "export", {"--customers"}), kExitFailed);
  EXPECT_NE(o.err.str().find("A restore is at work on the office in " + o.program), std::string::npos) << o.err.str();
  EXPECT_FALSE(testing_support::hold_data_folder(o.platform, o.program)) << "no billing program starts";
}

TEST(Restore, AFailureWhileUnpackingLeavesTheOfficeAsItWas) {
  OfficeFolder o;
  std::string archive = o.make_backup();
  write_file(o.data + "/000002.CUR", binary_bytes(62, 9));
  auto before = tree(o.root.path());
  // The first, third and eighth write fail in turn on the same office, so each round also shows
  // that the one before left nothing in the way.
  for (int n : {1, 3, 8}) {
    testing_support::FaultPlatform faulty(o.platform);
    faulty.arm(testing_support::FaultPlatform::Mode::kFail, n, testing_support::FaultPlatform::kWrite, true);
    ToolContext c = o.context(faulty);
    EXPECT_EQ(run_command(c, "restore", {archive, "--force"}), kExitFailed) << n;
    EXPECT_EQ(tree(o.root.path()), before) << n;
  }
}

TEST(Restore, AFileSpoiledOnTheWayToTheDiskIsCaughtBeforeTheOfficeIsTouched) {
  OfficeFolder o;
  std::string archive = o.make_backup();
  write_file(o.data + "/000002.CUR", binary_bytes(62, 9));
  auto before = tree(o.root.path());
  // Here the fault is in the writing: the first CUSTOMER.DAT the restore writes is spoiled, and
  // reading it back must show that before anything is swapped.
  SpoilingPlatform disk(o.platform, "/CUSTOMER.DAT", true);
  ToolContext c = o.context(disk);
  EXPECT_EQ(run_command(c, "restore", {archive, "--force"}), kExitFailed);
  EXPECT_TRUE(disk.spoiled());
  EXPECT_NE(o.err.str().find("does not hold what the backup does"), std::string::npos) << o.err.str();
  // The tree starts above the office, so neither staged files nor a folder set aside may be left.
  EXPECT_EQ(tree(o.root.path()), before);
}

TEST(Restore, KeepsALinkedDataFolderLinked) {
  OfficeFolder o("D:\\");
  // D: is the sub-folder D of the program folder, here a link to a stick.
  std::string stick = o.root / "stick";
  // The files move to the stick, the link takes their place, and data is set to the path through
  // the link so that the helpers go on working.
  fs::rename(o.data, stick);
  fs::create_symlink(stick, o.program + "/D");
  o.data = o.program + "/D";
  std::string archive = o.make_backup();
  // Made after the backup, this file marks the old contents: it must vanish from the stick and
  // turn up in the folder set aside.
  write_file(stick + "/000002.CUR", "new");
  ASSERT_EQ(o.restore({archive, "--force"}), kExitDone) << o.err.str();
  EXPECT_TRUE(fs::is_symlink(o.program + "/D"));
  EXPECT_FALSE(fs::exists(stick + "/000002.CUR"));
  EXPECT_TRUE(fs::exists(stick + "/CUSTOMER.DAT"));
  // The old folder is set aside next to the link's target, not next to the link.
  EXPECT_TRUE(fs::exists(stick + ".before-restore-19951214-103000/000002.CUR"));
}

// A drive letter is a sub-folder of the folder restored into; a link
// there leads out of it, and nothing is written through it.
TEST(Restore, NeverWritesOutOfTheFolderThroughALinkInIt) {
  OfficeFolder o("E:\\EVIL\\");
  fs::create_directories(o.program + "/E");
  fs::rename(o.data, o.program + "/E/EVIL");
  o.data = o.program + "/E/EVIL";
  std::string archive = o.make_backup();
  const std::string outside = o.root / "outside", copy = o.root / "copy";
  fs::create_directories(outside);
  fs::create_directories(copy);
  // E exists in the copy, but as a link, so E/EVIL would be made in the folder outside.
  fs::create_directory_symlink(outside, copy + "/E");
  EXPECT_EQ(o.restore({archive, "--into", copy}), kExitFailed);
  EXPECT_NE(o.err.str().find("outside " + copy + " through a link"), std::string::npos) << o.err.str();
  EXPECT_TRUE(fs::is_empty(outside));
  // billing.ini would lie safely inside the copy, yet it is missing too: the link is noticed
  // before the first file is put in place.
  EXPECT_FALSE(fs::exists(copy + "/billing.ini"));
}

TEST(Restore, FolderNamesRelativeToTheCurrentFolderWork) {
  OfficeFolder o;
  // A month-end's journal left in the data folder makes the backup warn, not fail, and the journal
  // is backed up with the other files.
  write_file(o.data + "/MONTHEND.JNL", "A 000001.CUR 95000001.HIS 300000\n");
  std::string was = fs::current_path();
  // The current folder belongs to the whole process, so it is put back further down for the tests
  // that follow.
  fs::current_path(o.root.path());
  fs::create_directories("backups");
  // Built by hand because context() passes the full path of the program folder, and the relative
  // one is what is tested.
  ToolContext c{o.platform, "office", o.out, o.err, false};
  EXPECT_EQ(run_command(c, "backup", {"backups"}), kExitDone) << o.err.str();
  EXPECT_NE(o.err.str().find("a month-end was cut off"), std::string::npos) << o.err.str();
  std::string archive = "backups/" + o.archive_name();
  EXPECT_EQ(run_command(c, "restore", {archive, "--into", "copy"}), kExitDone) << o.err.str();
  // The second restore replaces what the first one made, so setting an office aside is tried with
  // a relative path too.
  EXPECT_EQ(run_command(c, "restore", {archive, "--into", "copy", "--force"}), kExitDone) << o.err.str();
  fs::current_path(was);
  EXPECT_EQ(tree(o.root / "copy/$DATA"), files_in(o.data));
  EXPECT_TRUE(fs::exists(o.root / "copy/$DATA.before-restore-19951214-103000/CUSTOMER.DAT"));
}

TEST(Restore, AnOfficeWithItsDataInTheProgramFolderIsBackedUpButNotRestored) {
  // "C:\" alone is the program folder itself, so the customer file is written there and not in
  // $DATA.
  OfficeFolder o("C:\\");
  write_file(o.program + "/CUSTOMER.DAT", binary_bytes(512, 1));
  std::string archive = o.make_backup();
  EXPECT_NE(o.err.str().find("keeps its data in the program folder itself"), std::string::npos) << o.err.str();
  // The backup only warns, but the restore refuses: replacing the data folder as a whole would
  // here mean replacing the program folder.
  expect_refused(o, archive, "data in the program folder", "program folder itself");
}

TEST(BackupName, IsSafeForAFileName) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so this is 24 December 2024, 09:05:07. The single
  // digits show that the name pads with zeros.
  t.tm_year = 124, t.tm_mon = 11, t.tm_mday = 24, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
  // Each run of spaces, dots, slashes and signs becomes one dash, with none left at the ends, so
  // "../../etc/passwd" gives "etc-passwd". Accented bytes become plain letters (\x82 to e, \x81 to
  // u, \xE1 to ss), and a name with nothing left becomes "office". One literal is split because
  // the "e" after \xE1 would be read as another hex digit.
  struct Case {
    const char* business;
    const char* name;
  } cases[] = {
      {"Greenway Lawn Care", "tallowby-Greenway-Lawn-Care-2024-12-24-090507.tar.gz"},
      {"Caf\x82 & Pools, Inc.", "tallowby-Cafe-Pools-Inc-2024-12-24-090507.tar.gz"},
      {"../../etc/passwd", "tallowby-etc-passwd-2024-12-24-090507.tar.gz"},
      {"  ", "tallowby-office-2024-12-24-090507.tar.gz"},
      {"Stra\xE1" "e M\x81ller", "tallowby-Strasse-Muller-2024-12-24-090507.tar.gz"},
  };
  for (const Case& c : cases) EXPECT_EQ(backup_name(c.business, t), c.name) << c.business;
}

}  // namespace
}  // namespace datatools
