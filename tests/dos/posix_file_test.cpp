/*
 * Checks the POSIX platform against real files, links, FIFOs, folders and pipes, with temporary
 * folders to hold them. The first tests are about where a handle stands: a read may fetch a block
 * ahead, yet tell, seek, write and truncate must act as though only the bytes given out had been
 * consumed. The later ones cover the flags that decide what open accepts or makes, folder identity
 * and locks, permissions, nameless work files and writes to a reader that has gone. Typically a
 * state is planted through the file system, the platform acts on it, and the result is read back
 * apart from the handle that made it. The permission tests change the umask, which belongs to the
 * whole process, and put it back at their end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>

#include <filesystem>
#include <unistd.h>

#include <string>

#include "dos/platform.h"
#include "support/fixture.h"
#include "support/not_a_file.h"

using testing_support::TempFolder;
using testing_support::write_file;

namespace {

// The bytes a read gave, -1 for a failed one.
long got_bytes(const dos::Result<std::size_t>& r) { return r.ok() ? static_cast<long>(*r) : -1; }

// A file of n 62-byte records, record i filled with the letter 'A' + i % 26.
std::string records(int n) {
  std::string s;
  // The letters repeat after 26 records: record 10 is all 'K', and record 26 is 'A' again. A
  // neighbour always has another letter, so a read that is off by one record shows.
  for (int i = 0; i < n; ++i) s.append(62, static_cast<char>('A' + i % 26));
  return s;
}

TEST(ReadOnlyFile, ReadsRecordByRecordAcrossItsBlocksAndKnowsWhereItStands) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  const std::string content = records(2000) + "tail";  // longer than one block of read-ahead
  write_file(folder / "L.HIS", content);
  auto opened = p->open(folder / "L.HIS", dos::kRead);
  ASSERT_TRUE(opened.ok());
  auto& f = *opened;
  std::string got;
  char rec[62];
  long n;
  // Any count but 62 ends the loop, a failed read's -1 included, so the check of n after it tells
  // a short tail from an error.
  while ((n = got_bytes(f->read(rec, sizeof rec))) == 62) {
    got.append(rec, 62);
    // The position must follow the bytes handed out, not how far the file was read ahead: after
    // the first record it is 62, even if a whole block has been fetched.
    ASSERT_EQ(f->tell().value(), static_cast<std::int64_t>(got.size()));
  }
  EXPECT_EQ(n, 4);  // the short tail, then the end
  got.append(rec, 4);
  EXPECT_EQ(got, content);
  // At the end a read succeeds with 0 bytes; it is not an error, which would come out as -1 here.
  EXPECT_EQ(got_bytes(f->read(rec, sizeof rec)), 0);

  // A seek starts afresh: it sees what another handle wrote meanwhile.
  ASSERT_TRUE(f->seek(62 * 10).ok());
  // One byte is enough to have the block fetched, record 11 with it, before the other handle
  // changes that record. Without this read the later seek would have nothing stale to drop.
  ASSERT_EQ(got_bytes(f->read(rec, 1)), 1);
  EXPECT_EQ(rec[0], 'K');
  {
    auto w = p->open(folder / "L.HIS", dos::kWrite);
    ASSERT_TRUE(w.ok() && (*w)->seek(62 * 11).ok());
    ASSERT_TRUE((*w)->write("zz", 2).ok());
  }
  ASSERT_TRUE(f->seek(62 * 11).ok());
  ASSERT_EQ(got_bytes(f->read(rec, 2)), 2);
  EXPECT_EQ(std::string(rec, 2), "zz");

  // A read larger than the block, after a small one, gives what was read
  // ahead first and then the rest.
  ASSERT_TRUE(f->seek(0).ok());
  ASSERT_EQ(got_bytes(f->read(rec, 62)), 62);
  // The buffer is 62 bytes larger than what is left, so the read has to stop at the end of the
  // file: 124004 - 62 = 123942 bytes.
  std::string rest(content.size(), '\0');
  ASSERT_EQ(got_bytes(f->read(rest.data(), rest.size())), static_cast<long>(content.size() - 62));
  rest.resize(content.size() - 62);
  std::string expected = content.substr(62);
  // Record 11 begins at 62 * 11 in the file but at 62 * 10 here, since the expected text starts
  // after record 0.
  expected.replace(62 * 10, 2, "zz");
  EXPECT_EQ(rest, expected);
}

// Seeking before each read is the pattern of a keyed walk. Whatever the handle keeps between
// seeks, a record must come back right, and a rewrite in the middle must neither be lost nor
// disturb the records after it.
TEST(ReadWriteFile, AWalkThatSeeksToEachRecordReadsThemAllAndWritesWhereItStands) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  const std::string content = records(1500);
  write_file(folder / "CUSTOMER.DAT", content);
  // kCreate on a file that is there must leave its content alone; the walk below would find
  // nothing otherwise.
  auto opened = p->open(folder / "CUSTOMER.DAT", dos::kRead | dos::kWrite | dos::kCreate);
  ASSERT_TRUE(opened.ok());
  auto& f = *opened;
  char rec[62];
  for (int n = 0; n < 1500; ++n) {
    ASSERT_TRUE(f->seek(62LL * n).ok());
    ASSERT_EQ(got_bytes(f->read(rec, 62)), 62) << n;
    ASSERT_EQ(rec[0], 'A' + n % 26) << n;
    if (n == 700) {
      // Rewrite the record just read, as an update does, then go on.
      ASSERT_TRUE(f->seek(62LL * n).ok());
      ASSERT_TRUE(f->write(std::string(62, '#').data(), 62).ok());
    }
  }
  // The last record read was 1499, so the handle stands at 93000, the end, and a further read
  // gives nothing and does not move it.
  EXPECT_EQ(got_bytes(f->read(rec, 62)), 0);
  EXPECT_EQ(f->tell().value(), 62LL * 1500);
  ASSERT_TRUE(f->seek(62LL * 700).ok());
  ASSERT_EQ(got_bytes(f->read(rec, 62)), 62);
  EXPECT_EQ(std::string(rec, 62), std::string(62, '#'));
  // Record 701 is read on from 700 without a seek. Its 'Z' (701 % 26 is 25) shows that the rewrite
  // stayed within its own 62 bytes.
  ASSERT_EQ(got_bytes(f->read(rec, 62)), 62);
  EXPECT_EQ(rec[0], 'A' + 701 % 26);
}

TEST(AppendFile, WritesGoToTheEndWhateverWasRead) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  write_file(folder / "000001.CUR", records(2));
  auto opened = p->open(folder / "000001.CUR", dos::kRead | dos::kWrite | dos::kAppend);
  ASSERT_TRUE(opened.ok());
  auto& f = *opened;
  char rec[62];
  // This leaves the reader at 62 of 124 bytes, so a write at its position would overwrite record 1
  // instead of adding to the file.
  ASSERT_EQ(got_bytes(f->read(rec, 62)), 62);
  ASSERT_TRUE(f->write("new", 3).ok());
  // The write moves the handle as well: it stands after the new bytes at 127, not at 62 + 3.
  EXPECT_EQ(f->tell().value(), 62 * 2 + 3);
  EXPECT_EQ(testing_support::read_file(folder / "000001.CUR"), records(2) + "new");
}

TEST(ReadWriteFile, WritesLandWhereTheReaderStands) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  write_file(folder / "C.DAT", records(3));
  auto opened = p->open(folder / "C.DAT", dos::kRead | dos::kWrite);
  ASSERT_TRUE(opened.ok());
  auto& f = *opened;
  char rec[62];
  ASSERT_EQ(got_bytes(f->read(rec, sizeof rec)), 62);
  // The handle has given out 62 bytes but may have read all 186 ahead. The write must go to 62; at
  // the place the read-ahead reached it would lengthen the file instead.
  ASSERT_TRUE(f->write("xy", 2).ok());
  EXPECT_EQ(f->tell().value(), 64);
  ASSERT_TRUE(f->seek(60).ok());
  // Bytes 60 and 61 are the end of record 0, 62 and 63 the two written, 64 and 65 what is left of
  // record 1: "AA", "xy", "BB". The seek back must also not bring up the bytes from before the
  // write.
  ASSERT_EQ(got_bytes(f->read(rec, 6)), 6);
  EXPECT_EQ(std::string(rec, 6), "AAxyBB");
}

// What may stand at the name of a file about to be written afresh.
enum class Stale { kNothing, kFile, kLinkToVictim, kLinkToNowhere, kFifo, kFolder };

// Puts one of the Stale kinds at the path. The victim file is made only for kLinkToVictim; for
// kLinkToNowhere its path is just what the link points to, so that a file appearing there proves a
// write through the link. The function returns void because ASSERT_EQ needs it, and a failed
// assertion leaves only this function, not the test that called it.
void plant(Stale what, const std::string& at, const std::string& victim) {
  namespace fs = std::filesystem;
  switch (what) {
    case Stale::kNothing: break;
    case Stale::kFile: write_file(at, "left by a run that stopped"); break;
    case Stale::kLinkToVictim: write_file(victim, "not yours"); fs::create_symlink(victim, at); break;
    case Stale::kLinkToNowhere: fs::create_symlink(victim, at); break;
    case Stale::kFifo: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
    case Stale::kFolder: fs::create_directory(at); break;
  }
}

// kFresh must replace the name itself, not open what it leads to. Opening a FIFO for writing in
// the plain way would also wait for a reader, so the FIFO case shows that it is replaced without
// being opened so.
TEST(FreshFile, TakesTheNameWhateverStoodThereAndNeverWritesThroughALink) {
  namespace fs = std::filesystem;
  struct Case {
    Stale stale;
    bool opens;
  } cases[] = {{Stale::kNothing, true},       {Stale::kFile, true}, {Stale::kLinkToVictim, true},
               {Stale::kLinkToNowhere, true}, {Stale::kFifo, true}, {Stale::kFolder, false}};
  for (const Case& c : cases) {
    const int which = static_cast<int>(c.stale);
    // The victim lies in a second folder, so the folder under test holds nothing but the planted
    // name.
    TempFolder folder, elsewhere;
    auto p = dos::make_posix_platform();
    const std::string at = folder / "TEMP.DAT", victim = elsewhere / "victim";
    plant(c.stale, at, victim);
    auto f = p->open(at, dos::kWrite | dos::kFresh);
    ASSERT_EQ(f.ok(), c.opens) << which;
    if (f.ok()) {
      ASSERT_TRUE((*f)->write("fresh", 5).ok()) << which;
      ASSERT_TRUE((*f)->close().ok()) << which;
      // symlink_status looks at the name itself. A plain status would follow a link that was left
      // in place and report the regular file behind it.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at))) << which;
      EXPECT_EQ(testing_support::read_file(at), "fresh") << which;
    } else {
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(at))) << which << ": a folder is not removed";
      // The message says "creating" though only kFresh was given, without kCreate.
      EXPECT_EQ(f.status().message(), "creating " + at + ": Is a directory") << which;
    }
    if (c.stale == Stale::kLinkToVictim) {
      EXPECT_EQ(testing_support::read_file(victim), "not yours");
    }
    if (c.stale == Stale::kLinkToNowhere) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(victim))) << "made through the link";
    }
  }
}

// The new content passes through a file beside the target, named with ".new" added, which then
// takes the target's name. Either name may already hold a link, so both are tried.
TEST(FreshFile, AReplacedFileIsNeverWrittenThroughALinkBesideItOrAtIt) {
  namespace fs = std::filesystem;
  for (const char* planted : {"INVOCNUM.DAT.new", "INVOCNUM.DAT"}) {
    TempFolder folder, elsewhere;
    auto p = dos::make_posix_platform();
    const std::string target = folder / "INVOCNUM.DAT", victim = elsewhere / "victim";
    // When the link is planted at the target itself, no old file is written first, as the name has
    // to be free for the link.
    if (folder / planted != target) write_file(target, "old");
    plant(Stale::kLinkToVictim, folder / planted, victim);
    ASSERT_TRUE(dos::replace_file_atomically(*p, target, "new").ok()) << planted;
    EXPECT_EQ(testing_support::read_file(victim), "not yours") << planted;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << planted;
    EXPECT_EQ(testing_support::read_file(target), "new") << planted;
    // The helper name must be gone after success, whether or not something stood there before.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target + ".new"))) << planted;
  }
}

TEST(NoFollow, AWorkFileIsNotReadThroughALink) {
  TempFolder folder, elsewhere;
  auto p = dos::make_posix_platform();
  plant(Stale::kLinkToVictim, folder / "SORTOUT.DAT", elsewhere / "victim");
  // ELOOP is what the system gives when an open that must not follow links meets one as the last
  // part of the path. The target here is a readable file, so the link alone causes the refusal.
  EXPECT_EQ(p->open(folder / "SORTOUT.DAT", dos::kRead | dos::kNoFollow).status().error_number(), ELOOP);
  write_file(folder / "YESINDX.DAT", "lines");
  // The flag is handed on to the open inside read_whole_file, and an ordinary file is read as
  // usual with it.
  dos::Result<std::string> read = dos::read_whole_file(*p, folder / "YESINDX.DAT", dos::kNoFollow);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, "lines");
}

// The flag judges what the path leads to, not the path: a link to a regular file is accepted,
// while a link to a device is refused. This differs from kNoFollow, which refuses the link itself.
TEST(RegularOnly, AFifoOrADeviceIsRefusedAtOnceAndAFileOpensThroughALink) {
  TempFolder folder, elsewhere;
  auto p = dos::make_posix_platform();
  write_file(elsewhere / "ledger", records(2));
  std::filesystem::create_symlink(elsewhere / "ledger", folder / "LINKED.CUR");
  struct Case {
    const char* name;
    testing_support::NotAFile kind;
  } cases[] = {{"PIPE.CUR", testing_support::NotAFile::kFifo}, {"ZERO.CUR", testing_support::NotAFile::kLinkToZero}};
  for (const Case& c : cases) {
    ASSERT_TRUE(testing_support::plant(folder / c.name, c.kind));
    // Opening a FIFO with no partner at its other end would normally block, so a mistake here
    // would show as a hang rather than as a failed check.
    testing_support::Watchdog guard(c.name);
    // Reading, writing (a FIFO without a reader), making: never a wait, never a read.
    for (unsigned flags : {0u + dos::kRead, 0u + dos::kWrite, 0u + (dos::kRead | dos::kWrite | dos::kCreate)}) {
      dos::Status s = p->open(folder / c.name, flags | dos::kRegularOnly).status();
      EXPECT_TRUE(s.is_io_error()) << c.name << " " << flags;
      // The verb follows the flags: with kCreate the message begins with "creating", without it
      // with "opening", even though nothing is made in either case.
      EXPECT_EQ(s.message(), std::string(flags & dos::kCreate ? "creating " : "opening ") + (folder / c.name) +
                                 ": Not a regular file")
          << flags;
    }
    EXPECT_FALSE(dos::read_whole_file(*p, folder / c.name, dos::kRegularOnly).ok()) << c.name;
  }
  dos::Result<std::string> linked = dos::read_whole_file(*p, folder / "LINKED.CUR", dos::kRegularOnly);
  ASSERT_TRUE(linked.ok()) << linked.status().message();
  EXPECT_EQ(*linked, records(2));
}

TEST(ReadWriteFile, CutsInPlaceAndReadsNothingPastTheNewEnd) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  write_file(folder / "95000001.HIS", records(3) + "torn");
  auto opened = p->open(folder / "95000001.HIS", dos::kRead | dos::kWrite);
  ASSERT_TRUE(opened.ok());
  auto& f = *opened;
  char rec[62];
  ASSERT_EQ(got_bytes(f->read(rec, 62)), 62);  // the rest is read ahead
  // Cutting 190 bytes to 124 leaves the position at 62. What was read ahead past 124 must no
  // longer be given out: the next read gets record 1 and the one after it 0 bytes, not record 2.
  ASSERT_TRUE(f->truncate(62 * 2).ok());
  EXPECT_EQ(f->size().value(), 62 * 2);
  EXPECT_EQ(got_bytes(f->read(rec, 62)), 62);
  EXPECT_EQ(got_bytes(f->read(rec, 62)), 0);
  ASSERT_TRUE(f->close().ok());
  EXPECT_EQ(testing_support::read_file(folder / "95000001.HIS"), records(2));
  // A file opened only for reading is not cut.
  auto r = p->open(folder / "95000001.HIS", dos::kRead);
  ASSERT_TRUE(r.ok());
  // The refused cut must leave the length as it was, which the size checked next confirms.
  EXPECT_EQ((*r)->truncate(0).error_number(), EINVAL);
  EXPECT_EQ((*r)->size().value(), 62 * 2);
}

}  // namespace

namespace {

// Identity is that of the folder reached, not of the text of the path. A path that leads nowhere
// is the same as nothing, not even as itself, so equal strings alone are not enough for true.
TEST(SameFile, OneFolderHoweverItIsSpelled) {
  TempFolder t;
  auto p = dos::make_posix_platform();
  ASSERT_TRUE(p->make_directory(t / "DATA").ok());
  ASSERT_TRUE(p->make_directory(t / "OTHER").ok());
  ASSERT_EQ(::symlink((t / "DATA").c_str(), (t / "LINK").c_str()), 0);
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {t / "DATA", t / "DATA/", true},
      {t / "DATA", t / "LINK/", true},
      {t / "DATA", t / "OTHER/../DATA", true},
      {t / "DATA", t / "OTHER", false},
      {t / "DATA", t / "MISSING", false},
      {t / "MISSING", t / "MISSING", false},
  };
  for (const Case& c : cases) EXPECT_EQ(p->same_file(c.a, c.b), c.same) << c.a << " " << c.b;
}

// All the locks here are taken in one process and still exclude one another, so a lock must belong
// to its handle and not to the process. A lock lasts as long as the handle returned for it, and
// its tag is visible to others only during that time.
TEST(FolderLock, ReadersShareItAndAWriterHasItAlone) {
  TempFolder t;
  auto p = dos::make_posix_platform();
  ASSERT_TRUE(p->make_directory(t / "DATA").ok());
  // A lock of the mode, tagged, or nullptr when it was refused as busy.
  auto take = [&](dos::LockMode mode, int tag = -1) {
    auto held = p->lock(t / "DATA", mode, tag);
    // Busy is the one refusal the callers expect; any other error is reported here, so that a
    // nullptr is not mistaken for a lock held by someone else.
    EXPECT_TRUE(held.ok() || held.status().is_busy()) << held.status().message();
    return held.ok() ? std::move(held).value() : nullptr;
  };
  const auto shared = dos::LockMode::kShared, exclusive = dos::LockMode::kExclusive;
  {
    auto reader = take(shared, 2);
    auto other_reader = take(shared);
    ASSERT_TRUE(reader && other_reader);
    EXPECT_FALSE(take(exclusive)) << "a writer while readers read";
    // The tags come back as bits: tag 2 gives 1 << 2, that is 4. The other reader was taken with
    // -1 and adds no bit.
    EXPECT_EQ(p->lock_tags(t / "DATA"), 1 << 2) << "the tagged reader is told";
    reader.reset();
    // Asked directly rather than through take, because the Status itself is checked. One shared
    // lock is left, and that is enough to keep a writer out.
    dos::Status refused = p->lock(t / "DATA", exclusive).status();
    EXPECT_EQ(refused.operation(), dos::Status::Op::kLock) << "a writer while one reader is left";
    EXPECT_EQ(refused.error_number(), EWOULDBLOCK);
    EXPECT_TRUE(refused.is_busy());
    EXPECT_EQ(p->lock_tags(t / "DATA"), 0);
  }
  // The inner block has ended, which released the remaining reader; with it still held this would
  // be refused. Tag 0 is a real tag and gives bit 1, unlike the 0 that means no tags.
  auto writer = take(exclusive, 0);
  ASSERT_TRUE(writer);
  EXPECT_FALSE(take(shared)) << "a reader while a writer writes";
  EXPECT_FALSE(take(exclusive)) << "a second writer";
  EXPECT_EQ(p->lock_tags(t / "DATA"), 1 << 0);
  // Moved away, the folder the lock holds is no longer at its name.
  EXPECT_TRUE(writer->still_at(t / "DATA"));
  ASSERT_TRUE(p->rename_file(t / "DATA", t / "MOVED").ok());
  // A new folder takes the old name, so still_at has to compare the folders themselves; asking
  // only whether the name exists would answer true.
  ASSERT_TRUE(p->make_directory(t / "DATA").ok());
  EXPECT_FALSE(writer->still_at(t / "DATA"));
  EXPECT_TRUE(writer->still_at(t / "MOVED"));
  writer.reset();
  EXPECT_TRUE(take(shared));
  EXPECT_TRUE(p->lock(t / "MISSING", shared).status().is_not_found());
}

}  // namespace

// With the umask at 0 nothing but kPrivate can narrow the mode, so 0600 shows that the flag works
// by itself, for a file made by kCreate and for one made by kFresh.
TEST(Permissions, APrivateFileIsItsOwnersAloneUntilGivenOthers) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  const mode_t was = umask(0);  // what a plain new file would get: everyone may write
  for (unsigned flags : {dos::kWrite | dos::kCreate | dos::kPrivate, dos::kWrite | dos::kFresh | dos::kPrivate}) {
    // The flags are part of the name, so each round makes a new file and does not meet the mode
    // left by the round before.
    const std::string path = folder / ("F" + std::to_string(flags));
    auto f = p->open(path, flags);
    ASSERT_TRUE(f.ok()) << flags;
    EXPECT_EQ(p->permissions(path), 0600) << flags;
    EXPECT_TRUE((*f)->set_permissions(0640).ok());
    EXPECT_EQ(p->permissions(path), 0640) << flags;
    EXPECT_TRUE((*f)->close().ok());
  }
  // In a folder open to all.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
  auto plain = p->open(folder / "plain", dos::kWrite | dos::kCreate);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(p->permissions(folder / "plain"), 0666);
  umask(was);
  // -1 stands for a path with no file, a value no mode can have.
  EXPECT_EQ(p->permissions(folder / "missing"), -1);
}

// A new file or folder is no more open than the folder it is made in,
// whatever the umask: an office whose folders are their owner's alone
// gets no file others may read.
TEST(Permissions, ANewFileIsNoMoreOpenThanItsFolder) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  const mode_t was = umask(022);
  struct Case {
    mode_t folder;
    unsigned flags;
    int made;
  } cases[] = {
      {0700, dos::kWrite | dos::kCreate, 0600},          {0700, dos::kWrite | dos::kFresh, 0600},
      {0700, dos::kWrite | dos::kCreate | dos::kExecutable, 0700},
      {0750, dos::kWrite | dos::kCreate, 0640},          {0755, dos::kWrite | dos::kCreate, 0644},
      {0755, dos::kWrite | dos::kCreate | dos::kExecutable, 0755},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string in = folder / ("in" + std::to_string(n++));
    ASSERT_EQ(::mkdir(in.c_str(), 0700), 0);
    // mkdir's mode passes through the umask, whereas chmod sets exactly the bits of the case.
    ASSERT_EQ(::chmod(in.c_str(), c.folder), 0);
    auto f = p->open(in + "/F", c.flags);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(p->permissions(in + "/F"), c.made) << std::oct << c.folder << " " << c.flags;
    // The same made through a handle on the folder.
    auto opened = p->open_folder(in);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE((*opened)->open("G", c.flags).ok());
    EXPECT_EQ(p->permissions(in + "/G"), c.made) << std::oct << c.folder << " " << c.flags << " in a folder's handle";
    ASSERT_TRUE(p->make_directory(in + "/D").ok());
    // A folder made inside follows the same rule from 0777, which the umask makes 0755: in a 0750
    // folder it gets 0750.
    EXPECT_EQ(p->permissions(in + "/D"), static_cast<int>(c.folder & 0755)) << std::oct << c.folder;
  }
  // A file that is there keeps its mode.
  const std::string kept = folder / "in0/F";
  // in0 is the first case's folder, of mode 0700, where a new file would get 0600. Finding 0640
  // after the next open shows that the limit applies to making a file, not to opening one.
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  ASSERT_TRUE(p->open(kept, dos::kWrite | dos::kCreate).ok());
  EXPECT_EQ(p->permissions(kept), 0640);
  umask(was);
}

TEST(TemporaryFile, HasNoNameAndReadsBackWhatWasWritten) {
  namespace fs = std::filesystem;
  TempFolder folder;
  auto p = dos::make_posix_platform();
  // With kTemporary the path names the folder to hold the file, not the file.
  auto opened = p->open(folder.path(), dos::kRead | dos::kWrite | dos::kTemporary);
  ASSERT_TRUE(opened.ok());
  auto& f = *opened;
  const std::string content = records(3000);  // past a block of read-ahead
  ASSERT_TRUE(f->write(content.data(), content.size()).ok());
  // Checked while the handle is still open, as the file must have no name even during its use, not
  // just after close.
  EXPECT_TRUE(fs::is_empty(folder.path())) << "a work file left a name";
  ASSERT_TRUE(f->seek(62 * 1000).ok());
  char rec[62];
  ASSERT_EQ(got_bytes(f->read(rec, sizeof rec)), 62);
  EXPECT_EQ(std::string(rec, 62), content.substr(62 * 1000, 62));
  ASSERT_TRUE(f->seek(0).ok());
  std::string back(content.size(), '\0');
  ASSERT_EQ(got_bytes(f->read(back.data(), back.size())), static_cast<long>(content.size()));
  EXPECT_EQ(back, content);
  EXPECT_TRUE(f->close().ok());
  EXPECT_TRUE(fs::is_empty(folder.path()));
  // The folder itself is not made when it is missing.
  EXPECT_TRUE(p->open(folder / "missing", dos::kRead | dos::kWrite | dos::kTemporary).status().is_not_found());
}

// A library that opens files by name writes into the work file through
// its open name, and the handle reads what it wrote; the name goes with it.
TEST(TemporaryFile, ALibraryReachesItByItsOpenName) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  auto f = p->open(folder.path(), dos::kRead | dos::kWrite | dos::kTemporary).value();
  const std::string name = f->open_name();
  ASSERT_FALSE(name.empty());
  // "wb" cuts the file it opens and writes from the start; through this name that must be the very
  // file the handle holds, not a new one.
  std::FILE* library = std::fopen(name.c_str(), "wb");
  ASSERT_NE(library, nullptr) << name;
  const std::string content = records(600);
  ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), library), content.size());
  // Closed before the handle reads, because the library may still keep bytes in its own buffer
  // until then.
  ASSERT_EQ(std::fclose(library), 0);
  ASSERT_TRUE(f->seek(0).ok());
  // One byte more than was written is asked for, so the exact count also proves that nothing
  // follows the content.
  std::string back(content.size() + 1, '\0');
  ASSERT_EQ(got_bytes(f->read(back.data(), back.size())), static_cast<long>(content.size()));
  EXPECT_EQ(back.substr(0, content.size()), content);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  ASSERT_TRUE(f->close().ok());
  // After close there is no file left to reach, so the name is empty rather than an old path that
  // might lead elsewhere.
  EXPECT_EQ(f->open_name(), "");
}

TEST(ExecutableFile, MayBeRunWhereAPlainOneMayNot) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  for (bool program : {true, false}) {
    const std::string at = folder / (program ? "prog" : "text");
    auto f = p->open(at, dos::kWrite | dos::kFresh | (program ? dos::kExecutable : 0u));
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE((*f)->write("#!/bin/sh\n", 10).ok());
    ASSERT_TRUE((*f)->close().ok());
    EXPECT_EQ(p->is_executable(at), program) << at;
  }
}

// A program that ends without reading what is written to it (a port script
// that refuses its printer), and a FIFO whose reader has gone: each write
// fails with EPIPE as a Status, in a process that leaves SIGPIPE as the
// system sets it (which would end it), and no SIGPIPE is left waiting.
TEST(PipeWrite, AReaderThatHasGoneIsAFailedWriteNeverASignal) {
  // A mebibyte is more than a pipe holds by default, so the write cannot end by merely filling the
  // buffer before the shell has gone.
  const std::string big(1 << 20, 'x');
  const struct {
    const char* what;
    std::function<dos::Status(dos::File&)> write;
  } ways[] = {
      {"write", [&](dos::File& f) { return f.write(big.data(), big.size()); }},
      {"write_within",
       [&](dos::File& f) {
         // A single try may take a part of the bytes, or none, and still succeed while the shell
         // is ending. The tries go on until one fails; if none of them does, the ok Status
         // returned leads to exit code 3.
         for (int i = 0; i < 1000; ++i) {
           dos::Result<std::size_t> n = f.write_within(big.data(), big.size(), 10);
           if (!n.ok()) return n.status();
         }
         return dos::Status();
       }},
  };
  for (const auto& way : ways) {
    EXPECT_EXIT(
        {
          std::signal(SIGPIPE, SIG_DFL);
          auto p = dos::make_posix_platform();
          auto pipe = p->open_pipe("/bin/sh", {"sh", "-c", "exit 0"});
          if (!pipe.ok()) std::_Exit(2);
          dos::Status s = way.write(**pipe);
          sigset_t pending;
          sigpending(&pending);
          std::_Exit(s.ok() || s.error_number() != EPIPE ? 3 : sigismember(&pending, SIGPIPE) ? 4 : 0);
        },
        ::testing::ExitedWithCode(0), "")
        << way.what;
  }
  // Opening a FIFO for writing waits until a reader opens it, and the reader waits likewise for a
  // writer, so the two opens need two threads. The join comes before the write: only then is the
  // reader's end surely closed.
  EXPECT_EXIT(
      {
        std::signal(SIGPIPE, SIG_DFL);
        TempFolder t;
        ::mkfifo((t / "PORT").c_str(), 0600);
        auto p = dos::make_posix_platform();
        // The reader opens the FIFO and goes before anything is written.
        std::thread reader([&] { ::close(::open((t / "PORT").c_str(), O_RDONLY)); });
        auto port = p->open(t / "PORT", dos::kWrite);
        reader.join();
        if (!port.ok()) std::_Exit(2);
        dos::Status s = (*port)->write(big.data(), big.size());
        std::_Exit(s.ok() || s.error_number() != EPIPE ? 3 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}
