// The mail run stopped at every step of its own: the fault platform crashes
// each operation in turn (as a kill there would stop it), and a rerun
// sends the rest; in all, no customer gets two messages, and one that got
// none is listed as unknown (the kill fell between its log line and the
// end of its data).
#include <gtest/gtest.h>

#include <map>

#include "mail_support.h"
#include "support/fault_platform.h"

using namespace delivery_testing;
using bill_tests::who;

namespace {

TEST(MailFaults, AStopAtEveryStepAndARerunSendEachMessageOnceInAll) {
  MailOffice office({who("Ann Able", "Y", 1000), who("Ben Best", "Y", 2000), who("Cy Cole", "Y", 3000)});
  office.set_emails({"ann@example.com", "ben@example.com", "cy@example.com"});
  office.print_bills();
  const std::string server_folder = office.o.folder / "server";
  SmtpServer server(server_folder);
  office.smtp_settings(server.port());
  // The text written once, so that every run does the same steps.
  ASSERT_EQ(office.tool({"mail", "bills", "--dry-run", office.o.folder / "dry"}), 0) << office.err.str();

  using Mode = testing_support::FaultPlatform::Mode;
  for (Mode mode : {Mode::kCrash, Mode::kFullDisk}) {
  int stopped = 0;
  for (int n = 1;; ++n) {
    fs::remove_all(server_folder);
    fs::create_directories(server_folder);
    fs::remove(office.o.data("SENDLOG.TXT"));
    testing_support::FaultPlatform faults(office.o.platform);
    faults.arm(mode, n, testing_support::FaultPlatform::kChanges | testing_support::FaultPlatform::kSync,
               mode == Mode::kFullDisk);
    std::ostringstream out, err;
    datatools::ToolContext c{faults, office.o.folder.path(), out, err};
    bool crash = false;
    try {
      tools::run_tool({"mail", "bills"}, c);
    } catch (const testing_support::Crash&) {
      crash = true;
    }
    if (!faults.fired()) break;
    ++stopped;
    // The run again, whole.
    office.tool({"mail", "bills"});
    std::map<std::string, int> got;
    for (auto& m : server.messages()) ++got[m["to-address"]];
    int unknown = 0;
    for (const char* who : {"ann@example.com", "ben@example.com", "cy@example.com"}) {
      EXPECT_LE(got[who], 1) << "stopped at step " << n << ": " << who << " got two";
      if (got[who] == 0) {
        ++unknown;
        EXPECT_NE(office.out.str().find(std::string("<") + who + ">"), std::string::npos)
            << "stopped at step " << n << ": " << who << " got none and is not listed as unknown\n"
            << office.out.str();
      }
    }
    EXPECT_LE(unknown, 1) << "stopped at step " << n;
    EXPECT_TRUE(crash || mode == Mode::kFullDisk) << "a full disk is told, never a crash";
    EXPECT_FALSE(crash && mode == Mode::kFullDisk);
  }
  EXPECT_GT(stopped, 6) << "the sweep reached the sender's steps";
  }
}

}  // namespace
