// The built billing program in a pseudo-terminal prints the month's bills:
// the capture folder gets the capture file and its PDF, and the PDF's own
// name never holds part of one, also when the program is killed while
// writing it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "bills/bill_support.h"
#include "pdf/pdf_file.h"
#include "pdf/paper.h"
#include "pdf_support.h"
#include "stores/bill_index.h"
#include "support/fixture.h"
#include "support/pty_program.h"

using namespace pdf_testing;
using namespace testing_support;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct BillOffice {
  TempFolder folder;
  std::string lpt1 = folder / "LPT1";
  explicit BillOffice(int customers) {
    fs::copy_file(std::string(PROGRAM_FOLDER) + "/KESTRALP.EXE", folder / "KESTRALP.EXE");
    write_file(folder / "MAIN.HLP", read_file(shipped_help_path()));
    write_file(folder / "billing.ini", config_bytes(sample_config()));
    std::vector<bill_tests::Customer> list;
    // Code page 437: José Peña.
    list.push_back(bill_tests::who("Jos\x82 Pe\xa4" "a", "Y", 2500));
    for (int n = 1; n < customers; ++n) list.push_back(bill_tests::who("Customer " + std::to_string(n), "Y", 1500));
    write_file(folder / "$DATA/CUSTOMER.DAT", bill_tests::customer_file(list));
  }
  // Started, and the bill run for all customers begun.
  std::unique_ptr<PtyProgram> start_bills() {
    auto run = std::make_unique<PtyProgram>(folder / "KESTRALP.EXE", folder.path());
    if (!run->wait_for("MAIN MENU (PF1 HELP).")) return nullptr;
    run->send("P");
    if (!run->wait_for("MENU (PF1 HELP)")) return nullptr;
    // Bills; no sales message; all customers; the paper is aligned.
    for (const char* key : {"B", PtyProgram::kEsc, PtyProgram::kEsc, PtyProgram::kEsc}) run->send(key);
    return run;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(lpt1, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string with_ending(const std::string& ending) const {
    for (const std::string& n : names())
      if (n.size() > ending.size() && n.compare(n.size() - ending.size(), ending.size(), ending) == 0)
        return lpt1 + "/" + n;
    return "";
  }
};

bool whole_pdf(const std::string& bytes) {
  return bytes.rfind("%PDF-", 0) == 0 && bytes.size() > 6 && bytes.compare(bytes.size() - 6, 6, "%%EOF\n") == 0;
}

TEST(BillRunPdf, TheBuiltProgramLeavesTheCaptureFileAndItsPdf) {
  BillOffice office(3);
  auto run = office.start_bills();
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->wait_for("When the invoices are completed", 60s)) << run->screen_text();
  std::string capture = office.with_ending(".PRN");
  ASSERT_FALSE(capture.empty());
  std::string pdf = pdf::pdf_name_for(capture);
  // The list of the run's bills beside them, for tallowby bills and mail.
  EXPECT_EQ(office.names(), (std::vector<std::string>{fs::path(capture).filename(),
                                                      fs::path(billing::bill_index_for(capture)).filename(),
                                                      fs::path(pdf).filename()}));
  std::string printed = read_file(capture);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 3) << "one page a bill";
  std::vector<pdf::Page> pages = emulate(printed);
  ASSERT_EQ(page_count(pdf), 3);
  std::vector<std::vector<std::string>> text = grid_text(pdf, layouts(pages, pdf::system_paper()));
  EXPECT_EQ(text, texts(pages));
  ASSERT_FALSE(text.empty());
  bool named = false;
  for (const std::string& line : text[0]) named |= line.find("TO: José Peña") != std::string::npos;
  EXPECT_TRUE(named) << "the first bill is addressed in its own letters";
  run->send(PtyProgram::kEsc);
  run->send(PtyProgram::kEsc);
  run->send("Q");
  ASSERT_TRUE(run->wait_for("Do you wish to leave the BILLING program?"));
  run->send(PtyProgram::kEnter);
  EXPECT_EQ(run->wait_exit(), 0);
}

// Watched while it works and killed the moment its PDF is being written:
// the PDF's name holds nothing or a whole PDF at every look.
TEST(BillRunPdf, APdfIsNeverPartlyUnderItsName) {
  BillOffice office(400);
  auto run = office.start_bills();
  ASSERT_TRUE(run);
  bool killed_while_writing = false;
  auto deadline = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string pdf = office.with_ending(".pdf");
    if (!pdf.empty()) {
      std::string bytes = read_file(pdf);
      // Renamed into place only when whole, so it reads whole at once.
      EXPECT_TRUE(whole_pdf(bytes)) << "part of a PDF under " << pdf;
      break;
    }
    if (!office.with_ending(".pdf.new").empty()) {
      ASSERT_TRUE(run->kill(SIGKILL));
      killed_while_writing = true;
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(killed_while_writing) << "the run ended before its PDF was seen being written";
  std::string pdf = office.with_ending(".pdf");
  if (!pdf.empty()) {
    EXPECT_TRUE(whole_pdf(read_file(pdf))) << "the kill left part of a PDF under " << pdf;
  }
  // The PDF is made while the run prints, so the kill may come before the
  // capture is whole: what was printed is in it, the first bill first.
  std::string printed = read_file(office.with_ending(".PRN"));
  EXPECT_NE(printed.find("TO: Jos\x82 Pe\xa4" "a"), std::string::npos) << "the capture lost what was printed";
}

}  // namespace
