// The built billing program closes a month in a pseudo-terminal. The program
// reads the real clock; a small library put before the C library gives it
// the date of the test, so that both the month-end outside December and the
// December close can be shown whatever today is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "period_support.h"
#include "support/pty_program.h"

using namespace period_support;
using testing_support::PtyProgram;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

namespace {

// Builds the clock library once per test: time() answers the given moment.
std::string clock_library(const TempFolder& folder, long long when) {
  std::string source = folder / "clock.c", library = folder / "clock.so";
  write_file(source, "#include <time.h>\ntime_t time(time_t* t) { time_t v = " + std::to_string(when) +
                         "; if (t) *t = v; return v; }\n");
  std::string command = "cc -shared -fPIC -o '" + library + "' '" + source + "'";
  if (std::system(command.c_str()) != 0) return "";
  return library;
}

long long moment(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = 10, t.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&t));
}

struct ProgramOffice {
  TempFolder folder;
  ProgramOffice() {
    std::filesystem::copy_file(std::string(PROGRAM_FOLDER) + "/KESTRALP.EXE", folder / "KESTRALP.EXE");
    write_file(folder / "MAIN.HLP", read_file(testing_support::shipped_help_path()));
    write_file(folder / "billing.ini", testing_support::config_bytes(testing_support::sample_config()));
    write_file(folder / "$DATA/000123.CUR", entry_bytes("11/15/95", "Lawn Care", 3000, 0, 4567));
  }
  // Started at a date, through the clock library.
  std::unique_ptr<PtyProgram> start(const std::string& clock) {
    setenv("LD_PRELOAD", clock.c_str(), 1);
    // A sanitised build wants its own library first; the clock has no say in that.
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    auto run = std::make_unique<PtyProgram>(folder / "KESTRALP.EXE", folder.path());
    unsetenv("LD_PRELOAD");
    unsetenv("ASAN_OPTIONS");
    return run;
  }
};

TEST(MonthEndProgram, OutsideDecemberItAdvisesABackupAndEndsWithCode255) {
  ProgramOffice o;
  std::string clock = clock_library(o.folder, moment(1995, 11, 20));
  ASSERT_FALSE(clock.empty()) << "no C compiler for the clock library";
  auto run = o.start(clock);
  ASSERT_TRUE(run->wait_for("MAIN MENU (PF1 HELP).")) << run->screen_text();
  run->send("M");
  ASSERT_TRUE(run->wait_for("MONTH/YEAR END MENU")) << run->screen_text();
  run->send(PtyProgram::kEnter);
  ASSERT_TRUE(run->wait_for("Press Esc to leave help")) << run->screen_text();
  run->send(PtyProgram::kEsc);
  ASSERT_TRUE(run->wait_for("Please backup the data files at this time.")) << run->screen_text();
  EXPECT_NE(run->screen_text().find("directory  C:\\$DATA\\"), std::string::npos) << run->screen_text();
  run->send(PtyProgram::kEsc);
  EXPECT_EQ(run->wait_exit(), 255);
  EXPECT_EQ(read_file(o.folder / "$DATA/95000123.HIS"), entry_bytes("11/15/95", "Lawn Care", 3000, 0, 4567));
  EXPECT_FALSE(testing_support::file_exists(o.folder / "$DATA/000123.CUR"));
}

TEST(MonthEndProgram, InDecemberItCarriesTheBalancesAndTheMenuComesBack) {
  ProgramOffice o;
  std::string clock = clock_library(o.folder, moment(1995, 12, 14));
  ASSERT_FALSE(clock.empty()) << "no C compiler for the clock library";
  auto run = o.start(clock);
  ASSERT_TRUE(run->wait_for("MAIN MENU (PF1 HELP).")) << run->screen_text();
  run->send("M");
  ASSERT_TRUE(run->wait_for("MONTH/YEAR END MENU")) << run->screen_text();
  run->send(PtyProgram::kEnter);
  ASSERT_TRUE(run->wait_for("Press Esc to leave help")) << run->screen_text();
  run->send(PtyProgram::kEsc);
  ASSERT_TRUE(run->wait_for("Please wait until December 31st")) << run->screen_text();
  run->send(PtyProgram::kEsc);
  ASSERT_TRUE(run->wait_for(" End of month update ")) << run->screen_text();
  EXPECT_EQ(read_file(o.folder / "$DATA/96000123.HIS"),
            entry_bytes("01/01/96", "Balance carried forward from 95", 0, 0, 4567));
  run->send(PtyProgram::kEsc);
  run->send("Q");
  ASSERT_TRUE(run->wait_for("Do you wish to leave the BILLING program?")) << run->screen_text();
  run->send(PtyProgram::kEnter);
  EXPECT_EQ(run->wait_exit(), 0);
}

}  // namespace
