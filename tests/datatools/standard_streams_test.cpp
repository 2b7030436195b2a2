// "-" for standard input or output where a command names a file: backup -
// writes the archive out only once it is whole and checked, restore - and
// import customers - keep what they read whole first (up to a limit) so
// that nothing is written from half of it, and so do they with a FIFO
// named (a shell's <(...)); and the built tallowby pipes one into the
// other, and a report's PDF on to another program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "data_office.h"
#include "programs.h"

namespace datatools {
namespace {

namespace fs = std::filesystem;
using datatools_testing::DataOffice;
using datatools_testing::run_command;
using datatools_testing::tree;
using testing_support::read_file;
using testing_support::write_file;

// Standard input holding `bytes`, given `step` bytes a read (a pipe gives
// little at a time); after `fail_at` bytes a read fails.
std::function<long(char*, std::size_t)> input_of(const std::string& bytes, std::size_t fail_at = std::string::npos,
                                                  std::size_t step = 1000) {
  // The lambda owns a copy of the bytes and its own position, so each copy of the function goes on
  // from where the one it was copied from stood, and the string given may go away.
  return [bytes, fail_at, step, at = std::size_t{0}](char* buffer, std::size_t size) mutable -> long {
    // Looked at before anything is counted, so the bytes before fail_at are still given in full.
    // With the default of npos it is never met, since the position stops at the end of the bytes.
    if (at >= fail_at) return -1;
    // The smallest of the four wins: 2500 bytes come as 1000, 1000, 500 and then 0, which is the
    // end of the input. With fail_at 1500 they come as 1000, 500 and then -1.
    std::size_t n = std::min({size, step, bytes.size() - at, fail_at - at});
    std::copy_n(bytes.data() + at, n, buffer);
    at += n;
    return static_cast<long>(n);
  };
}

int run_with_input(DataOffice& o, const std::string& command, const std::vector<std::string>& args,
                   std::function<long(char*, std::size_t)> input) {
  // Both streams are emptied first, so that what a test reads from them afterwards is this
  // command's alone.
  o.out.str("");
  o.err.str("");
  // The context is made here and not inside the office, as read_input has to be set before the
  // command runs.
  ToolContext c{o.platform, o.program, o.out, o.err, false};
  c.read_input = std::move(input);
  return run_command(c, command, args);
}

// The archive travels as a string from one office to another, and the restored files are compared
// with the source's own. The two refusals at the end reuse the first office.
TEST(StandardStreams, ABackupToStandardOutputRestoresFromStandardInput) {
  DataOffice from;
  auto before = tree(from.root.path());
  ASSERT_EQ(from.run("backup", {"-"}), kExitDone) << from.err.str();
  // Copied out now, as from.out is emptied further down.
  const std::string archive = from.out.str();
  // The two bytes that every gzip stream begins with.
  EXPECT_EQ(archive.substr(0, 2), "\x1f\x8b");
  // The summary has to go to the error stream: a single word of it in the output would become part
  // of the archive.
  EXPECT_EQ(from.err.str(), "Backed up 9 files (2.8 kB) to standard output; every file was read back from the "
                            "archive and compared before it was written out.\n");
  EXPECT_EQ(tree(from.root.path()), before);  // no file beside the office nor in it

  DataOffice to;
  const std::string into = to.root / "restored";
  ASSERT_EQ(run_with_input(to, "restore", {"-", "--into", into}, input_of(archive)), kExitDone) << to.err.str();
  // The source's files lead the loop, so a file lost on the way is found; a file too many in the
  // restored folder would not be.
  for (const auto& [name, bytes] : tree(from.data))
    EXPECT_EQ(read_file(into + "/$DATA/" + name), bytes) << name;
  EXPECT_EQ(read_file(into + "/billing.ini"), read_file(from.program + "/billing.ini"));

  // Never into a terminal, and a failed write is told.
  ToolContext c{from.platform, from.program, from.out, from.err, false};
  // The output is a string stream here, so the command has only this flag to go by.
  c.out_is_terminal = true;
  // The output still holds the first archive; it is emptied so that the check for "" can show that
  // not a byte was written this time.
  from.out.str("");
  from.err.str("");
  EXPECT_EQ(run_command(c, "backup", {"-"}), kExitFailed);
  EXPECT_EQ(from.out.str(), "");
  EXPECT_NE(from.err.str().find("an archive is no text for the terminal"), std::string::npos) << from.err.str();
  std::ostringstream broken;
  // With badbit set every write to the stream fails, as one to a closed pipe or a full disk would.
  // The message has another stream to go to.
  broken.setstate(std::ios::badbit);
  ToolContext b{from.platform, from.program, broken, from.err, false};
  from.err.str("");
  EXPECT_EQ(run_command(b, "backup", {"-"}), kExitFailed);
  EXPECT_NE(from.err.str().find("could not be written to standard output"), std::string::npos) << from.err.str();
}

// Each input goes wrong in its own way, yet all must end alike: the failed status, the reason
// together with "Nothing was restored.", and neither the settings file nor the data folder in
// place.
TEST(StandardStreams, ARestoreFromStandardInputTakesItWholeOrNothing) {
  DataOffice from;
  ASSERT_EQ(from.run("backup", {"-"}), kExitDone) << from.err.str();
  const std::string archive = from.out.str();
  struct Case {
    const char* what;
    // An empty function, made from nullptr, stands for a context that has no standard input at
    // all.
    std::function<long(char*, std::size_t)> input;
    const char* says;
  } cases[] = {
      {"an archive cut short", input_of(archive.substr(0, archive.size() / 2)), "standard input"},
      {"a read that fails half way", input_of(archive, archive.size() / 2), "standard input could not be read."},
      {"no input at all", nullptr, "there is no standard input to read."},
      // Told at its first block, not once 16 GB of it are kept (the read
      // failing after 64 MB says that it went on).
      {"zeros without end",
       [taken = std::size_t{0}](char* buffer, std::size_t size) mutable -> long {
         // This source never gives 0, so a reader that did not stop at the first block would go on
         // without end. Past 67,108,864 bytes it fails instead, and the message would then be the
         // one about reading, not the one expected.
         if ((taken += size) > (std::size_t{64} << 20)) return -1;
         std::fill_n(buffer, size, '\0');
         return static_cast<long>(size);
       },
       "standard input is not a backup: it is not a gzip-compressed tar archive."},
  };
  for (const Case& c : cases) {
    // A new office for each case, so that nothing left by one can help or spoil the next.
    DataOffice to;
    const std::string into = to.root / "restored";
    EXPECT_EQ(run_with_input(to, "restore", {"-", "--into", into}, c.input), kExitFailed) << c.what;
    EXPECT_NE(to.err.str().find(c.says), std::string::npos) << c.what << ": " << to.err.str();
    EXPECT_NE(to.err.str().find("Nothing was restored."), std::string::npos) << c.what << ": " << to.err.str();
    EXPECT_FALSE(fs::exists(into + "/billing.ini")) << c.what;
    EXPECT_FALSE(fs::exists(into + "/$DATA")) << c.what;
  }
}

// Calls spool_input by itself with a limit of 5000 bytes, once exactly at the limit and once a
// byte above it.
TEST(StandardStreams, StandardInputIsKeptUpToItsLimitInAFileWithoutAName) {
  DataOffice o;
  testing_support::TempFolder tmp;
  // The folder is new and empty, so a temporary file that kept a name in it would show in the
  // is_empty checks.
  setenv("TMPDIR", tmp.path().c_str(), 1);
  ToolContext c{o.platform, o.program, o.out, o.err, false};
  std::string problem;
  c.read_input = input_of(std::string(5000, 'x'));
  // Exactly as many bytes as the limit are still taken; the limit itself is allowed.
  std::unique_ptr<dos::File> kept = spool_input(c, 5000, problem);
  ASSERT_TRUE(kept) << problem;
  // The buffer is larger than what was kept, so bytes too many would show in the count. Nothing is
  // rewound first: the file has to come back standing at its start.
  std::string back(6000, '\0');
  EXPECT_EQ(kept->read(back.data(), back.size()).value_or(0), 5000u);
  // Looked at while the file is still open, so it has no name even during its use, not just after
  // it.
  EXPECT_TRUE(fs::is_empty(tmp.path()));
  c.read_input = input_of(std::string(5001, 'x'));
  // On a refusal the result is null and the reason is in problem.
  EXPECT_FALSE(spool_input(c, 5000, problem));
  EXPECT_EQ(problem, "standard input holds more than 5000 bytes; name a file instead.");
  EXPECT_TRUE(fs::is_empty(tmp.path()));
  unsetenv("TMPDIR");
}

TEST(StandardStreams, AnImportReadsItsSheetFromStandardInput) {
  DataOffice from;
  dos::set_slot(from.customers[0].zip, "02134");
  from.write_customers();
  ASSERT_EQ(from.run("export", {"--customers", "--xlsx"}), kExitDone);
  const std::string workbook = from.out.str();

  DataOffice to;
  // Without its data folder the office has no customers, so the imported ones are numbered from 0.
  fs::remove_all(to.data);
  ASSERT_EQ(run_with_input(to, "import", {"customers", "-"}, input_of(workbook)), kExitDone) << to.err.str();
  EXPECT_EQ(to.out.str(), "Imported 3 customers from standard input as numbers 0 to 2; the index was rebuilt "
                          "(3 customers).\n");
  EXPECT_EQ(run_with_input(to, "import", {"customers", "-", "--dry-run"}, input_of("Name;City\nAl;Troy\n;Xenia\n")),
            kExitFailed);
  EXPECT_EQ(to.err.str(), "standard input: line 3, name: is empty; a customer needs a name\n"
                          "tallowby import: 1 fault in standard input; nothing was imported. Mend the lines named "
                          "and import again.\n");
}

// A FIFO at `path` that gives `bytes` to the first reader that opens it,
// from a thread of its own; a reader that opens it again gets nothing
// (its end at once, not a wait for a writer that never comes).
struct Fifo {
  Fifo(const std::string& path, std::string bytes) {
    // Made before the thread starts, so the name is there as soon as the constructor returns.
    // mkfifo fails on a name that exists, so an old FIFO has to be removed before another is made
    // at its path.
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The path is captured by copy and the bytes are moved in, as the thread goes on after the
    // constructor's arguments are gone.
    writer = std::thread([this, path, bytes = std::move(bytes)] {
      // This open waits until a reader opens the other end.
      int fd = open(path.c_str(), O_WRONLY);
      for (std::size_t at = 0; fd >= 0 && at < bytes.size();) {
        // A pipe may take only part of what is offered, so the rest is offered again from where
        // the last write ended.
        ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      // Closing the only writing end is what tells the reader that the input is over.
      if (fd >= 0) close(fd);
      while (!done) {
        // With O_NONBLOCK the open fails at once while nobody reads. When a second reader is
        // waiting it succeeds, and the close straight after gives that reader its end.
        if (int again = open(path.c_str(), O_WRONLY | O_NONBLOCK); again >= 0) close(again);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  // The flag has to be set before the join, or the writer would loop on for ever. Some reader must
  // have opened the FIFO by then as well, since the writer's first open waits for one.
  ~Fifo() {
    done = true;
    writer.join();
  }
  // Atomic because the test's thread sets it while the writer reads it. It has its value before
  // the constructor's body starts the thread.
  std::atomic<bool> done = false;
  std::thread writer;
};

TEST(StandardStreams, AFifoNamedIsKeptWholeAsStandardInputIs) {
  DataOffice from;
  ASSERT_EQ(from.run("backup", {"-"}), kExitDone) << from.err.str();
  const std::string archive = from.out.str();
  ASSERT_EQ(from.run("export", {"--customers", "--xlsx"}), kExitDone);
  const std::string workbook = from.out.str();

  DataOffice to;
  const std::string fifo = to.root / "fifo", into = to.root / "restored";
  {
    // The block ends the writer before the FIFO is removed and made anew under the same name.
    Fifo given(fifo, archive);
    ASSERT_EQ(to.run("restore", {fifo, "--into", into}), kExitDone) << to.err.str();
  }
  EXPECT_EQ(read_file(into + "/$DATA/CUSTOMER.DAT"), from.file("CUSTOMER.DAT"));
  fs::remove(fifo);
  {
    // Half an archive restores nothing, and says what was read.
    Fifo given(fifo, archive.substr(0, archive.size() / 2));
    // Restored into a folder of its own, as the first one already holds a billing.ini that would
    // upset the check.
    EXPECT_EQ(to.run("restore", {fifo, "--into", to.root / "half"}), kExitFailed);
    EXPECT_NE(to.err.str().find(fifo), std::string::npos) << to.err.str();
    EXPECT_FALSE(fs::exists(to.root / "half/billing.ini"));
  }
  fs::remove(fifo);
  fs::remove_all(to.data);
  {
    Fifo given(fifo, workbook);
    ASSERT_EQ(to.run("import", {"customers", fifo}), kExitDone) << to.err.str();
    EXPECT_EQ(to.out.str(), "Imported 3 customers from " + fifo +
                                " as numbers 0 to 2; the index was rebuilt (3 customers).\n");
  }
  // What is no sheet says what it is.
  struct Unreadable {
    // The whole of the error text, compared exactly, so nothing else may be said beside it.
    std::string file, says;
  } unreadable[] = {{to.root.path(), "tallowby import: " + to.root.path() + " is a folder; name the sheet's file in it.\n"},
                    {to.root / "none.csv", "tallowby import: " + (to.root / "none.csv") +
                                               " cannot be read: No such file or directory.\n"}};
  for (const Unreadable& u : unreadable) {
    EXPECT_EQ(to.run("import", {"customers", u.file}), kExitFailed) << u.file;
    EXPECT_EQ(to.err.str(), u.says);
  }
}

TEST(StandardStreams, TheProgramPipesABackupIntoARestoreAndAnExportIntoAnImport) {
  DataOffice from;
  testing_support::TempFolder scratch;
  const std::string tool = std::string(PROGRAM_FOLDER) + "/tallowby";
  const std::string copy = scratch / "copy", fresh = scratch / "fresh";
  fs::create_directories(fresh);
  // The settings alone are copied, so the import has to start an office that has no customers yet.
  fs::copy_file(from.program + "/billing.ini", fresh + "/billing.ini");
  std::string out;
  // The words after the script become $0 to $3: the tool, the office, the restored copy and the
  // new office. With pipefail a failure on the left of a pipe counts too, and && stops at the
  // first step that fails.
  EXPECT_EQ(datatools_testing::run({"bash", "-c",
                                    "set -o pipefail; \"$0\" -C \"$1\" backup - | \"$0\" restore - --into \"$2\" && "
                                    "\"$0\" -C \"$1\" export --customers | \"$0\" -C \"$3\" import customers - && "
                                    "\"$0\" -C \"$2\" check && \"$0\" -C \"$3\" check",
                                    tool, from.program, copy, fresh},
                                   out, scratch.path()),
            0)
      << out;
  // The backup says this on its error stream, so out holds both streams of the commands.
  EXPECT_NE(out.find("to standard output; every file was read back"), std::string::npos) << out;
  EXPECT_NE(out.find("Imported 3 customers from standard input"), std::string::npos) << out;
  EXPECT_EQ(read_file(copy + "/$DATA/CUSTOMER.DAT"), from.file("CUSTOMER.DAT"));

  // The shell's <(...) for a file, and a PDF sent on down a pipe.
  const std::string again = scratch / "again";
  out.clear();
  // The shell passes a path for <(...), so this restore takes the way of a named file and not that
  // of "-". pipefail does not see the status of the backup inside it; a failure there has to show
  // in the restore.
  EXPECT_EQ(datatools_testing::run({"bash", "-c",
                                    "set -o pipefail; \"$0\" restore <(\"$0\" -C \"$1\" backup -) --into \"$2\" && "
                                    "\"$0\" -C \"$2\" report aging --all --pdf - | pdftotext - -",
                                    tool, from.program, again},
                                   out, scratch.path()),
            0)
      << out;
  EXPECT_EQ(read_file(again + "/$DATA/CUSTOMER.DAT"), from.file("CUSTOMER.DAT"));
  EXPECT_NE(out.find("tallowby report: standard output: 1 page"), std::string::npos) << out;
  for (const char* name : {"Ren\xC3\xA9 Dubois", "Ann Lee", "Bob \"Buzz\" Cole"})
    EXPECT_NE(out.find(name), std::string::npos) << name << ": " << out;
}

}  // namespace
}  // namespace datatools
