// tallowby as a user runs it: its words, its exit statuses, and the PDFs
// tallowby pdf writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "pdf/pdf_writer.h"
#include "pdf_support.h"
#include "support/fixture.h"

using namespace pdf_testing;
using namespace testing_support;

namespace {

// The two form feeds make this a two-page stream, which is why the tests below expect a page count
// of 2. The literal is broken after \x0e because a hex escape takes every hex digit that follows,
// and the B of "Bills" would be read as part of it.
const std::string kStream = "\n\r\n\n\rGreenway Lawn Care\r\n\x0e" "Bills\n\rJos\x82\r\f" "two\r\f";

// An empty part is found in any text, so a "" in a table of expected words checks nothing by
// itself.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Status 2 goes with a command line that cannot be understood, 1 with a file that cannot be read
// or written, and 0 with help that was asked for. All the cases share one folder, so what one of
// them left behind would show in the checks after the loop.
TEST(Tallowby, AnswersEveryCommandLineWithAClearWordAndStatus) {
  TempFolder t;
  write_file(t / "run.prn", kStream);
  std::filesystem::create_directory(t / "folder");
  const struct {
    // The words after the program's name; the loop puts tallowby() in front, so the empty list is
    // the bare command.
    std::vector<std::string> args;
    int status;
    const char* out;  // in standard output
    const char* err;  // in standard error
  } cases[] = {
      {{}, 2, "", "tallowby: name a command"},
      {{"--help"}, 0, "SYNOPSIS", ""},
      {{"help"}, 0, "pdf         turn a printer stream", ""},
      {{"help", "pdf"}, 0, "tallowby pdf - turn a printer stream into a PDF", ""},
      {{"help", "nothing"}, 2, "", "no such command: nothing"},
      {{"frobnicate"}, 2, "", "tallowby: no such command: frobnicate\nTry 'tallowby --help'"},
      {{"pdf", "--help"}, 0, "EXIT STATUS", ""},
      {{"pdf", "-h"}, 0, "PAPERSIZE", ""},
      {{"pdf"}, 2, "", "tallowby pdf: name the printer stream to read"},
      {{"pdf", t / "run.prn", t / "run.prn"}, 2, "", "is one too many"},
      {{"pdf", "-x", t / "run.prn"}, 2, "", "unknown option -x\nTry 'tallowby pdf --help'"},
      {{"pdf", t / "run.prn", "-o"}, 2, "", "-o needs the name of the PDF to write"},
      {{"pdf", t / "run.prn", "-o", t / "a.pdf", "-o", t / "b.pdf"}, 2, "", "give -o once"},
      {{"pdf", t / "run.prn", "-o", t / "run.prn"}, 2, "", "the PDF would replace"},
      {{"pdf", t / "missing.prn"}, 1, "", "missing.prn: there is no such file"},
      {{"pdf", t / "folder"}, 1, "", "folder: this is a folder, not a file"},
      {{"pdf", t / "run.prn", "-o", t / "no/such/folder.pdf"}, 1, "",
       "no/such/folder.pdf could not be created (No such file or directory)"},
      // A file that opens and then fails to read.
      {{"pdf", "/proc/self/mem", "-o", t / "mem.pdf"}, 1, "", "/proc/self/mem could not be read (Input/output error)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {tallowby()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    Ran r = run(argv);
    EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
    EXPECT_TRUE(has(r.out, c.out)) << line << "\n" << r.out;
    EXPECT_TRUE(has(r.err, c.err)) << line << "\n" << r.err;
    // The out column is "" for these cases and would pass on any output, so an empty standard
    // output is asked for separately.
    if (c.status != 0) {
      EXPECT_EQ(r.out, "") << line;
    }
  }
  // Nothing was written by the commands that failed.
  for (const char* name : {"missing.pdf", "folder.pdf", "a.pdf", "b.pdf", "mem.pdf", "mem.pdf.new"})
    EXPECT_FALSE(file_exists(t / name)) << name;
  // One case names the stream itself as the PDF to write; its bytes must come through unchanged.
  EXPECT_EQ(read_file(t / "run.prn"), kStream);
}

TEST(Tallowby, WritesThePdfBesideItsFileOrWhereItIsTold) {
  TempFolder t;
  write_file(t / "run.prn", kStream);
  // The expected pages come from running the same bytes through the emulator here, so the text
  // read back from each PDF is held against the stream and not against a stored sample.
  std::vector<pdf::Page> pages = emulate(kStream);
  const struct {
    std::vector<std::string> args;
    std::string written;
  } cases[] = {
      {{"pdf", t / "run.prn"}, t / "run.pdf"},
      {{"pdf", t / "run.prn", "-o", t / "out.pdf"}, t / "out.pdf"},
      {{"pdf", t / "run.prn", "--output", t / "long.pdf"}, t / "long.pdf"},
      {{"pdf", t / "run.prn", "--output=" + t / "equals.pdf"}, t / "equals.pdf"},
      {{"pdf", "-o" + t / "joined.pdf", t / "run.prn"}, t / "joined.pdf"},
      {{"pdf", "--", t / "run.prn"}, t / "run.pdf"},
  };
  for (const auto& c : cases) {
    // Two cases write run.pdf. Without this removal the last one could pass on the file the first
    // one left.
    std::filesystem::remove(c.written);
    std::vector<std::string> argv = {tallowby()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The paper is set here because the text is read back below with the layout for letter;
    // another PAPERSIZE in the tester's environment would put the grid elsewhere.
    Ran r = run(argv, "", {{"PAPERSIZE", "letter"}});
    EXPECT_EQ(r.status, 0) << c.written << ": " << r.err;
    // A run that succeeds says nothing at all, on either stream.
    EXPECT_EQ(r.out + r.err, "") << c.written;
    EXPECT_EQ(page_count(c.written), 2) << c.written;
    EXPECT_EQ(grid_text(c.written, layouts(pages, pdf::paper_named("letter"))), texts(pages)) << c.written;
    EXPECT_FALSE(file_exists(c.written + ".new")) << c.written;
  }
  // An older PDF of that name is replaced.
  write_file(t / "run.pdf", "an old PDF");
  EXPECT_EQ(run({tallowby(), "pdf", t / "run.prn"}).status, 0);
  // The old bytes are no PDF, so counting two pages shows that the file was really replaced.
  EXPECT_EQ(page_count(t / "run.pdf"), 2);
}

TEST(Tallowby, APdfNeverReplacesTheOfficesFilesNorADevice) {
  TempFolder t;
  write_file(t / "run.prn", kStream);
  const std::string office = t / "office";
  write_file(office + "/billing.ini", config_bytes(sample_config()));
  write_file(office + "/$DATA/CUSTOMER.DAT", "customers");
  const struct {
    // Relative to the temporary folder. Billing.Ini differs from the real name only in case and is
    // refused as well, and $DATA/run.pdf does not exist beforehand, so the data folder is closed
    // to new files too.
    const char* name;
    const char* says;
  } refused[] = {
      {"office/billing.ini", " is the office's billing.ini"},
      {"office/Billing.Ini", " is the office's billing.ini"},
      {"office/$DATA/CUSTOMER.DAT", " is in the office's data folder"},
      {"office/$DATA/run.pdf", " is in the office's data folder"},
  };
  for (const auto& [name, says] : refused) {
    // -C names the office folder whose files are to be protected; the stream itself lies outside
    // it.
    Ran r = run({tallowby(), "-C", office, "pdf", t / "run.prn", "-o", t / name});
    EXPECT_EQ(r.status, 1) << name;
    // The slash binds tighter than the plus, so this looks for the full path followed at once by
    // the reason, as in ".../office/billing.ini is the office's billing.ini".
    EXPECT_TRUE(has(r.err, t / name + says)) << r.err;
    EXPECT_TRUE(has(r.err, "Name another file.")) << r.err;
    EXPECT_EQ(read_file(office + "/billing.ini"), config_bytes(sample_config())) << name;
    EXPECT_EQ(read_file(office + "/$DATA/CUSTOMER.DAT"), "customers") << name;
    EXPECT_FALSE(file_exists(office + "/$DATA/run.pdf")) << name;
  }

  // A PDF replaced keeps the permissions of the one before (the port
  // script's temporary file is its owner's alone).
  const std::string mine = t / "mine.pdf";
  write_file(mine, "an old PDF");
  // Owner read and write only, 0600, is narrower than the mode a new file commonly gets, so a
  // replacement that took the default mode would show in the check below.
  std::filesystem::permissions(mine, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(run({tallowby(), "-C", office, "pdf", t / "run.prn", "-o", mine}).status, 0);
  EXPECT_EQ(page_count(mine), 2);
  EXPECT_EQ(std::filesystem::status(mine).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A FIFO is written into and stays one.
  const std::string fifo = t / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto got = std::make_shared<std::string>();
  // The reading end is opened before the command starts. Without O_NONBLOCK this open would wait
  // for a writer that has not been started yet; with it, the command finds a reader already there.
  int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  // A pipe holds only a limited amount, so it has to be emptied while the command runs, or a PDF
  // larger than that would block the command for good.
  std::thread reader([fd, got] {
    // Linux tells no hang-up before a writer has come, so this waits for one.
    pollfd p{fd, POLLIN, 0};
    char buffer[65536];
    // Waiting in poll before each read keeps the non-blocking read from failing merely because no
    // data has come yet. The loop ends when read returns 0, once the writer has closed, or after
    // ten seconds of silence, so a command that never opens the FIFO cannot hang the test.
    for (ssize_t n; poll(&p, 1, 10000) > 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
      got->append(buffer, static_cast<std::size_t>(n));
    close(fd);
  });
  Ran r = run({tallowby(), "pdf", t / "run.prn", "-o", fifo});
  // The text must not be looked at before the thread has ended, since the thread appends to it
  // without a lock.
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // output begins with %PDF-.
  EXPECT_EQ(got->rfind("%PDF-", 0), 0u);
  write_file(t / "from-fifo.pdf", *got);
  EXPECT_EQ(page_count(t / "from-fifo.pdf"), 2);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_FALSE(file_exists(fifo + ".new"));
}

TEST(Tallowby, AnUnknownPaperIsSaidAndLetterUsed) {
  TempFolder t;
  write_file(t / "run.prn", kStream);
  Ran r = run({tallowby(), "pdf", t / "run.prn"}, "", {{"PAPERSIZE", "a4x"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.err, "the paper \"a4x\"")) << r.err;
  // Letter is 8.5 by 11 inches, and at 72 points to the inch that is 612 by 792, for both pages.
  EXPECT_EQ(page_sizes(t / "run.pdf"), (std::vector<std::pair<double, double>>{{612, 792}, {612, 792}}));
}

TEST(Tallowby, ReadsStandardInputAndWritesStandardOutput) {
  TempFolder t;
  Ran r = run({tallowby(), "pdf", "-", "-o", "-"}, kStream, {{"PAPERSIZE", "a4"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("%PDF-", 0), 0u);
  write_file(t / "out.pdf", r.out);
  EXPECT_EQ(page_count(t / "out.pdf"), 2);
  std::vector<std::pair<double, double>> sizes = page_sizes(t / "out.pdf");
  // This has to stop the test on a wrong count, because the next line takes the first element.
  ASSERT_EQ(sizes.size(), 2u);
  // A4 is 210 mm wide: 210 / 25.4 * 72 = 595.276 points, hence the small tolerance.
  EXPECT_NEAR(sizes[0].first, 595.28, 0.01) << "PAPERSIZE=a4";
  // "-" alone writes to standard output too.
  Ran alone = run({tallowby(), "pdf", "-"}, kStream);
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(alone.out.rfind("%PDF-", 0), 0u);
  // Standard input into a file.
  EXPECT_EQ(run({tallowby(), "pdf", "-", "-o", t / "from-stdin.pdf"}, kStream).status, 0);
  EXPECT_EQ(page_count(t / "from-stdin.pdf"), 2);
  // A full disk behind standard output is a file that could not be written.
  Ran full = run({"sh", "-c", "exec \"$0\" pdf - -o - >/dev/full", tallowby()}, kStream);
  // The shell takes tallowby() as $0 and exec puts the program in its own place, so this status is
  // the program's. Every write to /dev/full fails as on a full disk.
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(has(full.err, "tallowby pdf: the PDF could not be written to standard output")) << full.err;
}

}  // namespace
