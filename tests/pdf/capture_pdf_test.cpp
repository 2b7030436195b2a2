// Print runs into a capture folder leave their PDF beside the capture
// file, made while they print: whole or not at all under its name,
// whatever stops the run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "bills/bill_support.h"
#include "frame/app.h"
#include "pdf/pdf_file.h"
#include "pdf_support.h"
#include "reports/printer.h"
#include "session/session.h"
#include "support/fault_platform.h"
#include "support/fixture.h"

using namespace pdf_testing;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// A heading, an SO title, é and ñ, two pages.
const std::string kRun =
    "\n\r\n\n\rGreenway Lawn Care\r\n\n\r  \x0e" "Income Report\n\rJos\x82 Pe\xa4" "a\r\f" "page two\r\f";

bool print_run(billing::App& app, const std::string& bytes) {
  billing::PrintRun run(app);
  bool opened = run.opened();
  run.write(bytes);
  bool ended = run.end();
  return opened && ended;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CapturePdf, LiesBesideTheCaptureFileAndShowsItsPages) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  ASSERT_TRUE(print_run(*o.app, kRun));
  std::string capture = o.app->printer.last_capture;
  std::string pdf = pdf::pdf_name_for(capture);
  ASSERT_EQ(fs::path(capture).extension(), ".PRN");
  EXPECT_EQ(read_file(capture), kRun) << "the capture file is the printer's bytes, nothing else";
  EXPECT_EQ(names_in(o.file("LPT1")),
            (std::vector<std::string>{fs::path(capture).filename().string(), fs::path(pdf).filename().string()}));
  std::vector<pdf::Page> pages = emulate(kRun);
  ASSERT_EQ(page_count(pdf), 2);
  pdf::Paper paper = pdf::system_paper();
  EXPECT_EQ(grid_text(pdf, layouts(pages, paper)), texts(pages));
  EXPECT_EQ(texts(pages)[0].back(), "José Peña");
}

// A long run's PDF is under way while the run still prints: the renderer
// takes the bytes as they reach the capture, and what it has made is in
// the file beside the PDF's name before the run ends.
TEST(CapturePdf, IsMadeWhileTheRunPrints) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  billing::PrintRun run(*o.app);
  ASSERT_TRUE(run.opened());
  std::string pdf = pdf::pdf_name_for(run.capture_path());
  std::string page;
  for (int line = 0; line < 60; ++line) page += "line " + std::to_string(line) + " of a page of a long run\r\n";
  page += "\f";
  int printed = 0;
  bool under_way = false;
  while (printed < 20000 && !under_way) {
    run.write(page);
    ++printed;
    under_way = printed % 100 == 0 && file_exists(pdf + ".new") && read_file(pdf + ".new").rfind("%PDF-", 0) == 0;
  }
  EXPECT_TRUE(under_way) << "nothing of the PDF was written while " << printed << " pages were printed";
  EXPECT_FALSE(file_exists(pdf)) << "the PDF is under its name before the run ended";
  ASSERT_TRUE(run.end());
  EXPECT_EQ(page_count(pdf), printed);
  EXPECT_FALSE(file_exists(pdf + ".new"));
}

TEST(CapturePdf, IsNamedAfterTheBusinessTheRunAndTheDay) {
  Office o;
  o.platform.set_date(1995, 6, 20, 10, 5);
  ASSERT_EQ(o.start(), -1);
  {
    billing::PrintRun run(*o.app, "Income report");
    run.write(kRun);
    ASSERT_TRUE(run.end());
  }
  std::string pdf = pdf::pdf_name_for(o.app->printer.last_capture);
  EXPECT_EQ(info(pdf, "Title"), "Greenway Lawn Care: Income report, June 20, 1995");
  EXPECT_EQ(info(pdf, "Subject"), "Income report printed by Greenway Lawn Care on June 20, 1995 at 10:05");
}

// The system names a paper libpaper does not know: the PDF is on letter,
// and the user is told once, not at every run.
TEST(CapturePdf, AnUnknownPaperIsToldOnce) {
  const char* old = std::getenv("PAPERSIZE");
  std::string kept = old ? old : "";
  // Whatever another test of this process told before: a known paper last.
  ::setenv("PAPERSIZE", "a4", 1);
  ASSERT_EQ(pdf::system_paper().name, "a4");
  ::setenv("PAPERSIZE", "a4x", 1);
  Office o;
  ASSERT_EQ(o.start(), -1);
  o.terminal.keep_snapshots = true;
  o.terminal.key(screen::kEsc);
  EXPECT_TRUE(print_run(*o.app, kRun));
  EXPECT_TRUE(bill_tests::was_said(o.terminal, "The paper \"a4x\""));
  EXPECT_EQ(page_sizes(pdf::pdf_name_for(o.app->printer.last_capture)),
            (std::vector<std::pair<double, double>>{{612, 792}, {612, 792}}));
  o.terminal.snapshots.clear();
  EXPECT_TRUE(print_run(*o.app, kRun));
  EXPECT_FALSE(bill_tests::was_said(o.terminal, "The paper")) << "told at every run";
  if (old) ::setenv("PAPERSIZE", kept.c_str(), 1);
  else ::unsetenv("PAPERSIZE");
}

TEST(CapturePdf, OtherPortsGetTheBytesAndNoPdf) {
  std::signal(SIGPIPE, SIG_IGN);
  Office o;
  ASSERT_EQ(o.start(), -1);
  write_file(o.file("LPT1"), "#!/bin/sh\ncat > '" + o.file("piped.prn") + "'\n");
  ::chmod(o.file("LPT1").c_str(), 0755);
  ASSERT_TRUE(print_run(*o.app, kRun));
  EXPECT_EQ(read_file(o.file("piped.prn")), kRun);
  for (const std::string& name : names_in(o.folder.path())) EXPECT_EQ(name.find(".pdf"), std::string::npos) << name;
}

// A program over a platform that fails what the test chooses: the files
// the `counted` test picks are the only ones whose operations count (the
// capture folder is there before, so that making it is no step).
struct Rig {
  Office office;
  FaultPlatform faults{office.platform};
  std::unique_ptr<billing::App> app;
  explicit Rig(std::function<bool(const std::string&)> counted) {
    fs::create_directories(office.file("LPT1"));
    faults.exempt = [counted](const std::string& path) { return !counted(path); };
    restart();
  }
  billing::App& restart() {
    faults.disarm();
    app = std::make_unique<billing::App>(faults, office.kit, office.folder.path());
    if (billing::start_billing(*app) != -1) throw std::runtime_error("start-up did not reach the menu");
    return *app;
  }
  std::string folder() const { return office.file("LPT1"); }
  // The run's files, by their endings.
  std::string with_ending(const std::string& ending) const {
    for (const std::string& n : names_in(folder()))
      if (n.size() > ending.size() && n.compare(n.size() - ending.size(), ending.size(), ending) == 0)
        return folder() + "/" + n;
    return "";
  }
};

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(CapturePdf, ARunThatFailsPartWayLeavesThePdfOfWhatWasPrinted) {
  Rig r([](const std::string& path) { return ends_with(path, ".PRN"); });
  // Enough for several blocks: the second write to the capture fails.
  std::string run;
  for (int page = 0; page < 40; ++page) {
    for (int line = 0; line < 60; ++line)
      run += "page " + std::to_string(page) + " line " + std::to_string(line) + " ..............\r\n";
    run += "\f";
  }
  r.office.terminal.keep_snapshots = true;
  r.office.terminal.key(screen::kEsc);
  r.faults.arm(FaultPlatform::Mode::kFail, 2, FaultPlatform::kWrite, true);
  // Printed page by page, as the runs do: the first blocks reach the file.
  billing::App& app = *r.app;
  billing::PrintRun prn(app);
  ASSERT_TRUE(prn.opened());
  for (std::size_t at = 0; at < run.size(); at = run.find('\f', at) + 1)
    prn.write(run.substr(at, run.find('\f', at) + 1 - at));
  EXPECT_FALSE(prn.end());
  EXPECT_TRUE(bill_tests::was_said(r.office.terminal,
                                   "The printer LPT1 could not be written. What was printed may be incomplete."));
  EXPECT_FALSE(bill_tests::was_said(r.office.terminal, "No PDF"));
  std::string printed = read_file(r.with_ending(".PRN"));
  ASSERT_LT(printed.size(), run.size());
  ASSERT_GT(printed.size(), 0u);
  std::string pdf = r.with_ending(".pdf");
  ASSERT_FALSE(pdf.empty());
  std::vector<pdf::Page> pages = emulate(printed);
  EXPECT_EQ(page_count(pdf), static_cast<int>(pages.size()));
  EXPECT_EQ(grid_text(pdf, layouts(pages, pdf::system_paper())), texts(pages));
}

TEST(CapturePdf, APdfThatCannotBeMadeIsToldAndTheRunStillCounts) {
  Rig r([](const std::string& path) { return ends_with(path, ".pdf.new"); });
  r.office.terminal.keep_snapshots = true;
  r.office.terminal.key(screen::kEsc);
  r.faults.arm(FaultPlatform::Mode::kFail, 1, FaultPlatform::kWrite, true);
  EXPECT_TRUE(print_run(*r.app, kRun)) << "the bytes reached the port";
  EXPECT_EQ(read_file(r.with_ending(".PRN")), kRun);
  EXPECT_TRUE(bill_tests::was_said(r.office.terminal, "Everything reached LPT1, but no PDF of the run was made"));
  EXPECT_EQ(names_in(r.folder()).size(), 1u) << "nothing is left beside the capture file";
}

// The PDF's name is on the disk once the run has ended: its folder is
// synced after the rename, so that a power cut then cannot take it away.
TEST(CapturePdf, ItsNameIsOnTheDiskWhenTheRunEnds) {
  Rig r([](const std::string& path) { return path.find(".pdf") != std::string::npos; });
  ASSERT_TRUE(print_run(*r.app, kRun));
  const std::string pdf = r.with_ending(".pdf");
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(r.faults.unsynced().names.count(FaultPlatform::normal(pdf)), 0u);
  EXPECT_EQ(r.faults.unsynced().contents.count(FaultPlatform::normal(pdf)), 0u);
}

// A run into a capture folder on a full disk says which file could not be
// made or written and why, whichever of them the disk refused.
TEST(CapturePdf, AFullDiskIsToldWithTheFileAndTheCause) {
  struct Case {
    const char* what;
    const char* ending;  // of the files the disk refuses
    unsigned opens;      // their opens fail; else their writes
    bool reached;
    std::vector<std::string> told;
  } cases[] = {
      {"the capture file cannot be made", ".PRN", FaultPlatform::kOpenForWriting, false,
       {"The printer LPT1 could not be reached. Nothing was printed.", "(creating LPT1/", ".PRN: No space left on device)"}},
      {"the capture file cannot be written", ".PRN", 0, false,
       {"The printer LPT1 could not be written. What was printed may be incomplete.", "(writing LPT1/",
        ".PRN: No space left on device)"}},
      {"the PDF cannot be written", ".pdf.new", 0, true,
       {"Everything reached LPT1, but no PDF of the run was made: LPT1/", ".pdf could not be written (No space left on device)."}},
  };
  for (const Case& c : cases) {
    Rig r([](const std::string&) { return true; });
    r.faults.error_number = ENOSPC;
    r.faults.files = {.picks = FaultPlatform::ending_with(c.ending), .opens = c.opens, .writes_after = c.opens ? -1 : 0};
    r.office.terminal.keep_snapshots = true;
    r.office.terminal.key(screen::kEsc);
    EXPECT_EQ(print_run(*r.app, kRun), c.reached) << c.what;
    for (const std::string& text : c.told) EXPECT_TRUE(bill_tests::was_said(r.office.terminal, text)) << c.what << ": " << text;
    EXPECT_EQ(r.office.terminal.keys_left(), 0u) << c.what;
  }
}

// Every operation of making the PDF stopped in turn, by a crash, a power
// cut after it, a failure or a full disk: the PDF's own name holds the
// whole PDF or nothing.
TEST(CapturePdf, IsWholeUnderItsNameOrNotThere) {
  auto pdf_files = [](const std::string& path) { return path.find(".pdf") != std::string::npos; };
  const struct {
    const char* what;
    FaultPlatform::Mode mode;
    bool power_cut;
    bool sticky;
  } modes[] = {
      {"crash", FaultPlatform::Mode::kCrash, false, false},
      {"power cut", FaultPlatform::Mode::kCrash, true, false},
      {"failure", FaultPlatform::Mode::kFail, false, false},
      {"full disk", FaultPlatform::Mode::kFail, false, true},
  };
  std::string whole;
  {
    Rig clean(pdf_files);
    ASSERT_TRUE(print_run(*clean.app, kRun));
    whole = read_file(clean.with_ending(".pdf"));
    ASSERT_EQ(whole.rfind("%PDF-", 0), 0u);
  }
  for (const auto& m : modes) {
    int steps = 0;
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(m.what) + " at step " + std::to_string(k));
      Rig r(pdf_files);
      for (int i = 0; i < 3; ++i) r.office.terminal.key(screen::kEsc);
      r.faults.arm(m.mode, k, ~0u, m.sticky);
      bool crashed = false;
      try {
        print_run(*r.app, kRun);
      } catch (const Crash&) {
        crashed = true;
      }
      bool fired = r.faults.fired();
      r.faults.disarm();
      if (m.power_cut && crashed) r.faults.power_cut();
      EXPECT_EQ(read_file(r.with_ending(".PRN")), kRun);
      std::string pdf = r.with_ending(".pdf");
      if (!pdf.empty()) {
        EXPECT_TRUE(read_file(pdf) == whole) << "part of a PDF under its name";
      }
      if (!fired) {
        EXPECT_FALSE(pdf.empty()) << "a run without a fault made no PDF";
        break;
      }
      ++steps;
      ASSERT_LT(k, 100) << "the PDF takes more steps than it should";
    }
    // Its open, its write, its sync and its rename at the least.
    EXPECT_GE(steps, 4) << m.what << ": the sweep did not reach the PDF's steps";
  }
}

}  // namespace
