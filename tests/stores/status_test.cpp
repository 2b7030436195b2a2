// Status and Result, and the errno that the platform keeps for it.
#include "dos/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "dos/platform.h"
#include "support/fault_platform.h"
#include "support/temp_folder.h"

namespace {

using dos::Status;
using testing_support::FaultPlatform;
using testing_support::TempFolder;

// Each row builds one status through a factory and gives the answers expected of it, so a further
// kind of status is covered by adding a row.
TEST(Status, EachKindTellsItsCodeErrnoCauseAndMessage) {
  struct Case {
    const char* name;
    Status status;
    Status::Code code;
    // Zero for success, for an unknown cause and for causes told in words, except a held file,
    // which has its own words and still carries EWOULDBLOCK.
    int error_number;
    // What to_string() must give: the reason alone, without path or operation. An io_error with
    // errno 0 and no words falls back to the text for an input/output error.
    const char* cause;
    // What message() must give: operation, path, then cause. A status made without an operation
    // starts at the path, and success is plain OK.
    const char* message;
  };
  using Op = Status::Op;
  // The system's texts are spelled out in full, so these rows hold only where the C library words
  // its errors the same way.
  const Case cases[] = {
      {"ok", Status(), Status::Code::kOk, 0, "OK", "OK"},
      {"missing file", Status::not_found("/d/X.DAT"), Status::Code::kNotFound, ENOENT, "No such file or directory",
       "/d/X.DAT: No such file or directory"},
      {"missing record", Status::not_found("/d/X.DAT", "no customer 7"), Status::Code::kNotFound, 0, "no customer 7",
       "/d/X.DAT: no customer 7"},
      {"corruption", Status::corruption("/d/X.DAT", "customer 3 lacks its record mark"), Status::Code::kCorruption, 0,
       "customer 3 lacks its record mark", "/d/X.DAT: customer 3 lacks its record mark"},
      {"disk full", Status::io_error("/d/X.DAT", ENOSPC, Op::kWrite), Status::Code::kIoError, ENOSPC,
       "No space left on device", "writing /d/X.DAT: No space left on device"},
      {"cause unknown", Status::io_error("/d/X.DAT", 0), Status::Code::kIoError, 0, "Input/output error",
       "/d/X.DAT: Input/output error"},
      // At the platform's seam: a name that is not there is not found, whatever the call.
      {"open of a missing file", Status::from_errno(Op::kOpen, "/d/X.DAT", ENOENT), Status::Code::kNotFound, ENOENT,
       "No such file or directory", "opening /d/X.DAT: No such file or directory"},
      {"a file on the way", Status::from_errno(Op::kCreate, "/d/X.DAT", ENOTDIR), Status::Code::kNotFound, ENOTDIR,
       "Not a directory", "creating /d/X.DAT: Not a directory"},
      {"refused", Status::from_errno(Op::kMakeFolder, "/d/X.DAT", EACCES), Status::Code::kIoError, EACCES,
       "Permission denied", "making the folder /d/X.DAT: Permission denied"},
      {"rename", Status::rename_failed("/d/X.DAT.new", "/d/X.DAT", EXDEV), Status::Code::kIoError, EXDEV,
       "Invalid cross-device link", "renaming /d/X.DAT.new to /d/X.DAT: Invalid cross-device link"},
      {"told in words", Status::failed(Op::kClose, "/d/X.DAT", "it ended with status 3"), Status::Code::kIoError, 0,
       "it ended with status 3", "closing /d/X.DAT: it ended with status 3"},
      {"held", Status::busy("/d/X.DAT", "a billing program is at work on it"), Status::Code::kBusy, EWOULDBLOCK,
       "a billing program is at work on it", "locking /d/X.DAT: a billing program is at work on it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status.code(), c.code);
    // Each of the five predicates is compared with the code, so a row also fails when a second
    // predicate wrongly answers yes.
    EXPECT_EQ(c.status.ok(), c.code == Status::Code::kOk);
    EXPECT_EQ(c.status.is_not_found(), c.code == Status::Code::kNotFound);
    EXPECT_EQ(c.status.is_corruption(), c.code == Status::Code::kCorruption);
    EXPECT_EQ(c.status.is_io_error(), c.code == Status::Code::kIoError);
    EXPECT_EQ(c.status.is_busy(), c.code == Status::Code::kBusy);
    EXPECT_EQ(c.status.error_number(), c.error_number);
    EXPECT_EQ(c.status.to_string(), c.cause);
    EXPECT_EQ(c.status.message(), c.message);
    // One path serves all failing rows. The rename row fits too, because path() is the target and
    // not the .new file the rename started from.
    EXPECT_EQ(c.status.path(), c.code == Status::Code::kOk ? "" : "/d/X.DAT");
  }
}

// A store that wrote beside its file tells the failure of the file itself.
TEST(Status, AFailureToldOfAnotherFileKeepsWhatWasDoneAndWhy) {
  // about() swaps the path only: the operation and the errno text of the .new file's failure must
  // survive under the name the user knows.
  Status s = Status::io_error("/d/X.DAT.new", ENOSPC, Status::Op::kWrite).about("/d/X.DAT");
  EXPECT_EQ(s.path(), "/d/X.DAT");
  EXPECT_EQ(s.operation(), Status::Op::kWrite);
  EXPECT_EQ(s.message(), "writing /d/X.DAT: No space left on device");
  // Naming a file must not turn success into a failure, so a store can call about() without asking
  // ok() first.
  EXPECT_TRUE(Status().about("/d/X.DAT").ok());
}

TEST(Result, HoldsAValueOrTheStatusOfWhyNot) {
  // A unique_ptr cannot be copied, so this compiles only while Result takes its value in and gives
  // it out by move.
  dos::Result<std::unique_ptr<int>> held = std::make_unique<int>(7);
  ASSERT_TRUE(held.ok());
  EXPECT_TRUE(held.status().ok());
  // The std::move matters: value() has to be called on an rvalue for the pointer to leave the
  // Result.
  std::unique_ptr<int> taken = std::move(held).value();
  EXPECT_EQ(*taken, 7);

  // A Status converts straight into a failed Result, which lets a function return either one. With
  // no value held, value_or() gives its fallback, here -1.
  dos::Result<long> failed = Status::io_error("/d/X.DAT", EIO, Status::Op::kRead);
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.status().message(), "reading /d/X.DAT: Input/output error");
  EXPECT_EQ(failed.value_or(-1), -1);
  // With a value held the fallback is ignored: 3 comes back, not -1.
  EXPECT_EQ(dos::Result<long>(3L).value_or(-1), 3);
}

TEST(Status, CopiesKeepTheCauseAndOverwritesLeaveNoTrace) {
  Status full = Status::io_error("/d/A.DAT", ENOSPC);
  Status copy = full;
  // Starts as another kind with another path, so anything the assignment failed to overwrite would
  // show up as B.DAT or as not found.
  Status assigned = Status::not_found("/d/B.DAT");
  assigned = full;
  // The copy constructor and the copy assignment must give the same result, so both objects go
  // through the same checks.
  for (const Status* s : {&copy, &assigned}) {
    EXPECT_TRUE(s->is_io_error());
    EXPECT_EQ(s->path(), "/d/A.DAT");
    EXPECT_EQ(s->to_string(), "No space left on device");
  }
  // Going back to success has to drop the old path as well as the old code.
  assigned = Status();
  EXPECT_TRUE(assigned.ok());
  EXPECT_EQ(assigned.path(), "");
  EXPECT_TRUE(full.is_io_error());  // the source is untouched by the copies
}

// Pins where the cause is put: before the final full stop of a one-line text, on a line of its own
// after a text of several lines, and at the end where there is no full stop. An empty text still
// gets the separating space.
TEST(Status, ANoticeNamesTheCauseBeforeItsFullStop) {
  const Status full = Status::io_error("/d/A.DAT", ENOSPC);
  struct Case {
    const char* text;
    const Status* cause;
    const char* told;
  } cases[] = {
      {"The ledger could not be written.", &full, "The ledger could not be written (No space left on device)."},
      {"Could not write billing.ini.\nYour changes were\nnot saved.", &full,
       "Could not write billing.ini.\nYour changes were\nnot saved.\n(No space left on device)"},
      {"OPEN FOR INDEX FILE FAILED", &full, "OPEN FOR INDEX FILE FAILED (No space left on device)"},
      {"", &full, " (No space left on device)"},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::with_cause(c.text, *c.cause), c.told);
  // A success has no cause to tell, so the text comes back unchanged.
  EXPECT_EQ(dos::with_cause("Nothing went wrong.", Status()), "Nothing went wrong.");
  // A text that does not name the file gets the whole message.
  const Status capture = Status::io_error("LPT1/A.PRN", ENOSPC, Status::Op::kCreate);
  // with_message() places its brackets by the same rule as with_cause(), but fills them with
  // message(), which adds the operation and the path.
  EXPECT_EQ(dos::with_message("The printer LPT1 could not be reached.\nNothing was printed.", capture),
            "The printer LPT1 could not be reached.\nNothing was printed.\n(creating LPT1/A.PRN: No space left on device)");
  EXPECT_EQ(dos::with_message("Not printed.", capture), "Not printed (creating LPT1/A.PRN: No space left on device).");
}

// Each failing call of the real platform answers with the errno that caused
// it, the path and what was being done.
TEST(PlatformErrors, TheRealPlatformTellsTheCauseOfEachFailedCall) {
  TempFolder folder;
  auto platform = dos::make_posix_platform();
  dos::Platform& p = *platform;
  // FILE.DAT serves two ends: it is the plain file that makes paths through it fail with ENOTDIR,
  // and it keeps the folder from being empty for the remove_directory row.
  testing_support::write_file(folder / "FILE.DAT", "x");
  using Op = Status::Op;
  struct Case {
    const char* name;
    // Held as a function so that the call is made inside the loop, under its own trace, and not
    // while the table is built. Calls that return a Result are reduced to their status.
    std::function<Status()> fails;
    int error_number;
    Op op;
    // For a rename this is the target, not the source.
    std::string path;
  };
  // Each call is expected to fail and so to leave the folder as it was, which is why the rows do
  // not depend on their order.
  const Case cases[] = {
      {"open a missing file", [&] { return p.open(folder / "NONE.DAT", dos::kRead).status(); }, ENOENT, Op::kOpen,
       folder / "NONE.DAT"},
      {"open a folder", [&] { return p.open(folder.path(), dos::kRead).status(); }, EISDIR, Op::kOpen, folder.path()},
      {"create in a missing folder", [&] { return p.open(folder / "NO/X.DAT", dos::kWrite | dos::kCreate).status(); },
       ENOENT, Op::kCreate, folder / "NO/X.DAT"},
      {"make a folder that exists", [&] { return p.make_directory(folder.path()); }, EEXIST, Op::kMakeFolder,
       folder.path()},
      {"remove a missing file", [&] { return p.remove_file(folder / "NONE.DAT"); }, ENOENT, Op::kRemove,
       folder / "NONE.DAT"},
      {"rename a missing file", [&] { return p.rename_file(folder / "NONE.DAT", folder / "B.DAT"); }, ENOENT,
       Op::kRename, folder / "B.DAT"},
      {"rename into a file", [&] { return p.rename_file(folder / "FILE.DAT", folder / "FILE.DAT/B"); }, ENOTDIR,
       Op::kRename, folder / "FILE.DAT/B"},
      {"sync a missing folder", [&] { return p.sync_directory(folder / "NONE"); }, ENOENT, Op::kSync,
       folder / "NONE"},
      {"list a file", [&] { return p.list_directory(folder / "FILE.DAT").status(); }, ENOTDIR, Op::kList,
       folder / "FILE.DAT"},
      {"remove a folder that is not empty", [&] { return p.remove_directory(folder.path()); }, ENOTEMPTY,
       Op::kRemoveFolder, folder.path()},
      {"start a missing program", [&] { return p.run_and_wait(folder / "NONE", {"NONE"}).status(); }, ENOENT,
       Op::kStart, folder / "NONE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status s = c.fails();
    // ASSERT and not EXPECT: a call that succeeded may have changed the folder, and the rows after
    // it would then be judged on false ground.
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error_number(), c.error_number);
    EXPECT_EQ(s.operation(), c.op);
    EXPECT_EQ(s.path(), c.path);
    // Not found covers ENOENT and ENOTDIR alike. The other errnos in the table, such as EISDIR and
    // EEXIST, must not count as not found.
    EXPECT_EQ(s.is_not_found(), c.error_number == ENOENT || c.error_number == ENOTDIR);
  }
  // A rename names both its ends.
  EXPECT_EQ(p.rename_file(folder / "NONE.DAT", folder / "B.DAT").message(),
            "renaming " + (folder / "NONE.DAT") + " to " + (folder / "B.DAT") + ": No such file or directory");
}

TEST(PlatformErrors, AFileTellsTheCauseOfItsOwnFailedCall) {
  TempFolder folder;
  auto p = dos::make_posix_platform();
  testing_support::write_file(folder / "FILE.DAT", "abc");
  auto reading = p->open(folder / "FILE.DAT", dos::kRead);
  ASSERT_TRUE(reading.ok());
  char c = 'x';
  // The handle was opened for reading only, so the system itself refuses the write with EBADF;
  // nothing is injected in this test.
  Status refused = (*reading)->write(&c, 1);
  EXPECT_EQ(refused.error_number(), EBADF);
  EXPECT_EQ(refused.message(), "writing " + (folder / "FILE.DAT") + ": Bad file descriptor");
  // A position before the start of the file is refused with EINVAL.
  EXPECT_EQ((*reading)->seek(-1).error_number(), EINVAL);
  // A text file tells what the file beneath it says.
  auto text = dos::make_text_file(std::move(*reading));
  // The file was moved into the text file above, so from there on it can be reached only through
  // text.
  EXPECT_EQ(text->write("\n", 1).error_number(), EBADF);
}

// The fault platform gives its injected failures the errno it is told, and
// passes on the real errno of a call that really failed.
TEST(PlatformErrors, TheFaultPlatformTellsInjectedFailuresFromRealOnes) {
  TempFolder folder;
  auto real = dos::make_posix_platform();
  FaultPlatform faults(*real);
  // Set to something other than the errnos the real calls below produce, so that each answer shows
  // where it came from.
  faults.error_number = ENOSPC;
  testing_support::write_file(folder / "FILE.DAT", "abc");

  // The injected failure comes before the real rename is tried, so FILE.DAT keeps its name and can
  // be opened further down.
  faults.arm(FaultPlatform::Mode::kFail, 1, FaultPlatform::kRename);
  Status injected = faults.rename_file(folder / "FILE.DAT", folder / "B.DAT");
  EXPECT_EQ(injected.error_number(), ENOSPC);
  EXPECT_EQ(injected.path(), folder / "B.DAT");
  // Only the first was armed.
  EXPECT_EQ(faults.rename_file(folder / "NONE.DAT", folder / "B.DAT").error_number(), ENOENT);

  // Arming again starts the count at zero, and only writes are counted: the open does not count,
  // "d" is number 1 and passes, "e" is number 2 and fails.
  faults.arm(FaultPlatform::Mode::kFail, 2, FaultPlatform::kWrite);
  auto f = faults.open(folder / "FILE.DAT", dos::kWrite);
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE((*f)->write("d", 1).ok());
  Status full = (*f)->write("e", 1);
  EXPECT_EQ(full.error_number(), ENOSPC);
  EXPECT_EQ(full.message(), "writing " + (folder / "FILE.DAT") + ": No space left on device");
  // With the faults off, the EBADF below can only come from the real file, which has been closed
  // by then.
  faults.disarm();
  EXPECT_TRUE((*f)->close().ok());
  EXPECT_EQ((*f)->write("f", 1).error_number(), EBADF);
}

}  // namespace
