// tallowby as a user runs it: its words, its exit statuses, and the PDFs
// tallowby pdf writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "pdf/pdf_writer.h"
#include "pdf_support.h"
#include "support/fixture.h"

using namespace pdf_testing;
using namespace testing_support;

namespace {

const std::string kStream = "\n\r\n\n\rGreenway Lawn Care\r\n\x0e" "Bills\n\rJos\x82\r\f" "two\r\f";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Tallowby, AnswersEveryCommandLineWithAClearWordAndStatus) {
  TempFolder t;
  write_file(t / "run.prn", kStream);
  std::filesystem::create_directory(t / "folder");
  const struct {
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
    if (c.status != 0) {
      EXPECT_EQ(r.out, "") << line;
    }
  }
  // Nothing was written by the commands that failed.
  for (const char* name : {"missing.pdf", "folder.pdf", "a.pdf", "b.pdf", "mem.pdf", "mem.pdf.new"})
    EXPECT_FALSE(file_exists(t / name)) << name;
  EXPECT_EQ(read_file(t / "run.prn"), kStream);
}

TEST(Tallowby, WritesThePdfBesideItsFileOrWhereItIsTold) {
  TempFolder t;
  write_file(t / "run.prn", kStream);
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
    std::filesystem::remove(c.written);
    std::vector<std::string> argv = {tallowby()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Ran r = run(argv, "", {{"PAPERSIZE", "letter"}});
    EXPECT_EQ(r.status, 0) << c.written << ": " << r.err;
    EXPECT_EQ(r.out + r.err, "") << c.written;
    EXPECT_EQ(page_count(c.written), 2) << c.written;
    EXPECT_EQ(grid_text(c.written, layouts(pages, pdf::paper_named("letter"))), texts(pages)) << c.written;
    EXPECT_FALSE(file_exists(c.written + ".new")) << c.written;
  }
  // An older PDF of that name is replaced.
  write_file(t / "run.pdf", "an old PDF");
  EXPECT_EQ(run({tallowby(), "pdf", t / "run.prn"}).status, 0);
  EXPECT_EQ(page_count(t / "run.pdf"), 2);
}

TEST(Tallowby, AnUnknownPaperIsSaidAndLetterUsed) {
  TempFolder t;
  write_file(t / "run.prn", kStream);
  Ran r = run({tallowby(), "pdf", t / "run.prn"}, "", {{"PAPERSIZE", "a4x"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.err, "the paper \"a4x\"")) << r.err;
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
  ASSERT_EQ(sizes.size(), 2u);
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
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(has(full.err, "tallowby pdf: the PDF could not be written to standard output")) << full.err;
}

}  // namespace
