// dist/printers/cups-port as the billing program starts it: linked in as
// LPT1, the print run on its standard input, and lp (here a stand-in that
// keeps what it was given) to hand the PDF to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "pdf_support.h"
#include "support/fixture.h"

using namespace pdf_testing;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

struct PortFolder {
  TempFolder folder;
  std::string bin = folder / "bin";
  PortFolder(bool lp_works = true) {
    fs::copy_file(tallowby(), folder / "tallowby");
    fs::create_symlink(std::string(SOURCE_FOLDER) + "/dist/printers/cups-port", folder / "LPT1");
    // lp keeps its arguments, one a line, the file it was given and that
    // file's mode while it had it.
    write_file(bin + "/lp", std::string("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '") +
                                folder / "lp.args" + "'\nfor a; do last=$a; done\ncp \"$last\" '" +
                                folder / "printed.pdf" + "'\nstat -c %a \"$last\" > '" + folder / "lp.mode" +
                                "'\nexit " + (lp_works ? "0" : "3") + "\n");
    ::chmod((bin + "/lp").c_str(), 0755);
  }
  Ran print(const std::string& stream, const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> e = env;
    e["PATH"] = bin + ":/usr/bin:/bin";
    return run({folder / "LPT1"}, stream, e);
  }
};

// Read once, before the tests start, and shared by them unchanged.
const std::string kBills = read_file(std::string(GOLDEN_FOLDER) + "/bills/first_run.prn");

TEST(CupsPort, HandsThePdfOfTheRunToTheNamedPrinter) {
  PortFolder p;
  const mode_t was = ::umask(022);
  Ran r = p.print(kBills, {{"TALLOWBY_PRINTER", "Office"}});
  ::umask(was);
  ASSERT_EQ(r.status, 0) << read_file(p.folder / "cups-port.log");
  EXPECT_EQ(r.out + r.err, "") << "the billing program's screen gets nothing";
  std::string args = read_file(p.folder / "lp.args");
  EXPECT_EQ(args.substr(0, args.rfind("--\n") + 3), "-d\nOffice\n-t\nTallowby billing\n--\n");
  EXPECT_EQ(page_count(p.folder / "printed.pdf"), static_cast<int>(emulate(kBills).size()));
  // The run's PDF waits for the print service as its owner's alone, whatever the umask.
  EXPECT_EQ(read_file(p.folder / "lp.mode"), "600\n");
}

TEST(CupsPort, WithoutANameTheDefaultPrinterPrints) {
  PortFolder p;
  ASSERT_EQ(p.print(kBills, {}).status, 0) << read_file(p.folder / "cups-port.log");
  // A match at position 0 shows that no "-d" comes before the title.
  EXPECT_EQ(read_file(p.folder / "lp.args").rfind("-t\nTallowby billing\n--\n", 0), 0u);
}

TEST(CupsPort, AFailureIsAStatusAndALineInTheLog) {
  const struct {
    const char* what;
    std::string printer;
    bool lp_works;
    int status;
    const char* logged;
  } cases[] = {
      {"a name that is a command", "Office; touch pwned", true, 2, "is not a queue name"},
      {"a name that is an option", "-h", true, 2, "is not a queue name"},
      {"lp refuses", "Office", false, 3, "lp could not take the PDF (status 3)"},
  };
  for (const auto& c : cases) {
    PortFolder p(c.lp_works);
    Ran r = p.print(kBills, {{"TALLOWBY_PRINTER", c.printer}});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_NE(read_file(p.folder / "cups-port.log").find(c.logged), std::string::npos) << c.what;
    EXPECT_FALSE(file_exists(p.folder / "pwned")) << c.what;
    // These two cases have a working lp, so status 2 comes from the script's own check of the
    // name, made before lp is called. With status 3 lp.args does exist, since lp writes it before
    // it fails.
    if (c.status == 2) {
      EXPECT_FALSE(file_exists(p.folder / "lp.args")) << c.what << ": lp was called";
    }
  }
}

// A log the port cannot write (a read-only program folder; here a folder
// at its name, which no one can write to as a file, root too): the shell's
// complaint never reaches the billing program's screen, the print goes on,
// and what went wrong goes to the system log.
TEST(CupsPort, ALogThatCannotBeWrittenPutsNothingOnTheScreen) {
  for (bool lp_works : {true, false}) {
    PortFolder p(lp_works);
    fs::create_directory(p.folder / "cups-port.log");
    write_file(p.bin + "/logger", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + p.folder / "logged" + "'\n");
    ::chmod((p.bin + "/logger").c_str(), 0755);
    Ran r = p.print(kBills, {{"TALLOWBY_PRINTER", "Office"}});
    EXPECT_EQ(r.out + r.err, "") << lp_works;
    EXPECT_EQ(r.status, lp_works ? 0 : 3);
    EXPECT_EQ(page_count(p.folder / "printed.pdf"), static_cast<int>(emulate(kBills).size())) << lp_works;
    if (lp_works) {
      EXPECT_FALSE(file_exists(p.folder / "logged"));
    } else {
      EXPECT_EQ(read_file(p.folder / "logged"), "-t cups-port -p lpr.err -- lp could not take the PDF (status 3) (the log " +
                                                    p.folder / "cups-port.log" + " cannot be written)\n");
    }
  }
}

}  // namespace
