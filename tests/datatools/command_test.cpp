// The one runner of tallowby's commands: every way of writing an option
// reads the same, faults are told before anything is opened, each command
// holds the data folder as its entry in the table says, and each page is
// a manual page of the options the command takes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "data_office.h"
#include "periodend/handlers.h"
#include "screen/keys.h"
#include "session/session.h"
#include "dos/forwarding_platform.h"
#include "support/fault_platform.h"
#include "tools/command.h"

namespace datatools {
namespace {

using datatools_testing::DataOffice;
using datatools_testing::tree;
using testing_support::read_file;
using testing_support::write_file;

// "tallowby NAME: WHY" and the hint, as a usage error writes it.
std::string usage(const std::string& name, const std::string& why) {
  return "tallowby " + name + ": " + why + "\nTry 'tallowby " + name + " --help' for how to use it.\n";
}

TEST(Options, EveryWayOfWritingThemReadsTheSame) {
  DataOffice o;
  ASSERT_EQ(o.run("export", {"--customers"}), kExitDone) << o.err.str();
  const std::string customers = o.out.str();
  ASSERT_EQ(o.run("export", {"--ledgers", "--year", "95"}), kExitDone) << o.err.str();
  const std::string ledgers95 = o.out.str();
  ASSERT_NE(ledgers95, customers);

  const std::string f = o.root / "out.csv";
  struct Case {
    std::vector<std::string> args;
    const std::string& written;
  } cases[] = {
      {{"--customers", "--output=" + f}, customers},
      {{"--customers", "--output", f}, customers},
      {{"--customers", "-o", f}, customers},
      {{"--customers", "-o" + f}, customers},
      {{"-co", f}, customers},              // letters bundled, the last taking the next word
      {{"-co" + f}, customers},             // ... or the rest of its own
      {{"--cust", "--out=" + f}, customers},  // a beginning of a long name that fits one option
      {{"-o", f, "-c"}, customers},
      {{"--customers", "-o", f, "-C", o.program}, customers},  // -C after the command's name
      {{"--ledgers", "--year=95", "-o", f}, ledgers95},
      {{"-ly95", "-o", f}, ledgers95},
      {{"-l", "-y", "1995", "--output", f}, ledgers95},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    std::filesystem::remove(f);
    EXPECT_EQ(o.run("export", c.args), kExitDone) << line << "\n" << o.err.str();
    EXPECT_EQ(read_file(f), c.written) << line;
    EXPECT_EQ(o.out.str() + o.err.str(), "") << line;
  }
  // Options after the words, and before them.
  write_file(o.root / "sheet.csv", "Name\r\nCy Young\r\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"customers", o.root / "sheet.csv", "--dry-run"},
                                               {"--dry-run", "customers", o.root / "sheet.csv"},
                                               {"customers", "-n", o.root / "sheet.csv"}}) {
    EXPECT_EQ(o.run("import", args), kExitDone) << args[0] << o.err.str();
    EXPECT_NE(o.out.str().find("nothing was written (--dry-run)"), std::string::npos) << o.out.str();
  }
}

TEST(Options, AFaultIsToldBeforeAnythingIsOpened) {
  DataOffice o;
  // A billing program at work: a command that went as far as the office would say so instead.
  auto held = testing_support::hold_data_folder(o.platform, o.program);
  ASSERT_TRUE(held);
  auto before = tree(o.program);
  struct Case {
    std::string command;
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {"export", {"--bogus"}, usage("export", "unknown option --bogus")},
      {"export", {"-x"}, usage("export", "unknown option -x")},
      {"export", {"-cx"}, usage("export", "unknown option -x")},
      {"check", {"--json=yes"}, usage("check", "--json takes no value")},
      {"export", {"--customers", "-o"}, usage("export", "-o needs the name of the file to write")},
      {"export", {"--customers", "--output"}, usage("export", "--output needs the name of the file to write")},
      {"export", {"--ledgers", "--year="}, usage("export", "--year needs a year, as 95 or 1995")},
      {"export", {"-c", "-o", "a", "--output", "b"}, usage("export", "give --output once")},
      {"export", {"-o", "a", "--", "--customers"},
       usage("export", "there is nothing to name here but options: --customers")},
      {"export", {"--customers", "--year", "95"}, usage("export", "--year goes with --ledgers or --journal.")},
      {"backup", {"--wait"}, usage("backup", "--wait needs a number of seconds")},
      {"backup", {"--wait=soon"}, usage("backup", "--wait takes a number of seconds (at most 86400).")},
      {"restore", {}, usage("restore", "which backup? Name its archive.")},
      {"import", {"customers"}, usage("import", "name one file: tallowby import customers FILE")},
      // An empty name is no file, nor the current folder.
      {"import", {"customers", ""}, usage("import", "a file name cannot be empty")},
      {"restore", {""}, usage("restore", "an archive's name cannot be empty")},
      {"backup", {""}, usage("backup", "a folder's name cannot be empty (. is the current folder)")},
      {"pdf", {""}, usage("pdf", "a file or folder name cannot be empty")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(o.run(c.command, c.args), kExitUsage) << c.said;
    EXPECT_EQ(o.out.str(), "") << c.said;
    EXPECT_EQ(o.err.str(), c.said);
  }
  // Every command of the table: an empty word is a fault of the command line.
  for (const tools::Command& command : tools::commands()) {
    EXPECT_EQ(o.run(command.name, {""}), kExitUsage) << command.name << ": " << o.err.str();
    EXPECT_EQ(o.out.str(), "") << command.name;
    EXPECT_NE(o.err.str().find("Try 'tallowby " + std::string(command.name) + " --help'"), std::string::npos)
        << o.err.str();
  }
  // -C before the command's name and again after it.
  ToolContext context{o.platform, o.program, o.out, o.err, false};
  o.err.str("");
  EXPECT_EQ(tools::run_tool({"-C", o.program, "check", "-C", o.program}, context), kExitUsage);
  EXPECT_EQ(o.err.str(), usage("check", "give -C once"));
  EXPECT_EQ(tree(o.program), before);
}

TEST(Options, HelpAndVersionAnswerWhateverElseIsThere) {
  DataOffice o;
  auto held = testing_support::hold_data_folder(o.platform, o.program);  // neither needs the office
  const std::string version = "tallowby export (Tallowby billing) " + std::string(PROJECT_VERSION) + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string starts;
  } cases[] = {
      {{"--help"}, "NAME\n    tallowby export - "},
      {{"-h"}, "NAME\n    tallowby export - "},
      {{"--customers", "--help", "--bogus"}, "NAME\n    tallowby export - "},
      {{"-ch"}, "NAME\n    tallowby export - "},
      {{"--version"}, version},
      {{"--version", "--help"}, version},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(o.run("export", c.args), kExitDone) << c.args[0];
    EXPECT_EQ(o.out.str().rfind(c.starts, 0), 0u) << c.args[0] << "\n" << o.out.str();
    EXPECT_EQ(o.err.str(), "") << c.args[0];
  }
  // A fault before --help is told.
  EXPECT_EQ(o.run("export", {"--bogus", "--help"}), kExitUsage);
  EXPECT_EQ(o.err.str(), usage("export", "unknown option --bogus"));
}

TEST(Options, ABeginningOfMoreThanOneNameIsAskedToBeWrittenOut) {
  const std::vector<tools::Option> options = {{"repair"}, {"restore", 'r', "a folder"}};
  Arguments a;
  std::string fault;
  EXPECT_FALSE(tools::parse_options(options, {"--re"}, false, a, fault));
  EXPECT_EQ(fault, "--re could be any of --repair, --restore; write more of it");
  a = {};
  EXPECT_FALSE(tools::parse_options(options, {"-rx", "--rest", "y"}, false, a, fault));
  EXPECT_EQ(fault, "give --restore once");
  a = {};
  ASSERT_TRUE(tools::parse_options(options, {"w1", "--rep", "--rest=x", "--", "-r", "-"}, false, a, fault)) << fault;
  EXPECT_EQ(a.flags, (std::set<std::string>{"repair"}));
  EXPECT_EQ(a.value("restore"), "x");
  EXPECT_EQ(a.words, (std::vector<std::string>{"w1", "-r", "-"}));
}

// Each command line while a billing program holds the data folder, and
// while another command reads it.
TEST(DataFolderLock, EachCommandHoldsItAsItsEntrySays) {
  DataOffice o;
  write_file(o.root / "sheet.csv", "Name\r\nCy Young\r\n");
  write_file(o.root / "run.prn", "Bills\r\f");
  std::filesystem::create_directories(o.root / "backups");
  ASSERT_EQ(o.run("backup", {o.root / "backups"}), kExitDone) << o.err.str();
  std::string archive;
  for (const auto& e : std::filesystem::directory_iterator(o.root / "backups")) archive = e.path().string();
  ASSERT_FALSE(archive.empty());

  const int refused = -1;
  struct Case {
    std::string command;
    std::vector<std::string> args;
    int beside_billing;  // the status while a billing program works, or `refused`
    int beside_reader;   // ... while another command reads
    int refused_status = kExitFailed;
  } cases[] = {
      {"check", {}, refused, kExitDone, kExitUnreadable},
      {"check", {"--repair"}, refused, refused, kExitUnreadable},
      {"export", {"--customers", "-o", o.root / "customers.csv"}, refused, kExitDone},
      {"backup", {o.root / "backups"}, refused, kExitDone},
      {"import", {"customers", o.root / "sheet.csv", "--dry-run"}, kExitDone, kExitDone},
      {"import", {"customers", o.root / "sheet.csv"}, refused, refused},
      {"restore", {archive, "--force"}, refused, refused},
      {"pdf", {o.root / "run.prn", "-o", o.root / "run.pdf"}, kExitDone, kExitDone},
      {"counter", {}, refused, kExitDone},
      {"counter", {"set", "10010"}, refused, refused},
  };
  for (const Case& c : cases) {
    for (bool billing : {true, false}) {
      std::string what = c.command + (c.args.empty() ? "" : " " + c.args[0]) + (billing ? " beside a billing program"
                                                                                           : " beside a reader");
      auto held = testing_support::hold_data_folder(
          o.platform, o.program, billing ? billing::Office::LockKind::kBillingProgram : billing::Office::LockKind::kReading);
      ASSERT_TRUE(held) << what;
      auto before = tree(o.program);
      int expected = billing ? c.beside_billing : c.beside_reader;
      int status = o.run(c.command, c.args);
      if (expected == refused) {
        EXPECT_EQ(status, c.refused_status) << what << "\n" << o.out.str();
        const auto holder = billing ? billing::Office::Holder::kBillingProgram : billing::Office::Holder::kCommand;
        EXPECT_EQ(o.err.str(), "tallowby " + c.command + ": " + data_folder_in_use(holder, o.data, true) + "\n") << what;
        EXPECT_EQ(tree(o.program), before) << what;
      } else {
        EXPECT_EQ(status, expected) << what << "\n" << o.err.str();
      }
    }
  }
}

TEST(DataFolderLock, AReaderWaitsForTheBillingProgramWhenTold) {
  DataOffice o;
  auto held = testing_support::hold_data_folder(o.platform, o.program);
  std::thread leaves([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    held.reset();
  });
  EXPECT_EQ(o.run("export", {"--customers", "--wait", "5"}), kExitDone) << o.err.str();
  leaves.join();
  EXPECT_EQ(o.out.str().rfind("number,name,", 0), 0u) << o.out.str();
}

// The real platform, with a look at each rename before it is done (the
// fault platform takes no locks, and the lock is what is tried here).
struct RenameWatch : dos::ForwardingPlatform {
  using ForwardingPlatform::ForwardingPlatform;
  std::function<void(const std::string& to)> renaming;
  dos::Status rename_file(const std::string& from, const std::string& to) override {
    if (renaming) renaming(to);
    return ForwardingPlatform::rename_file(from, to);
  }
};

// A month end at work holds the data folder, so no reader meets a batch
// whose months are in the histories while their month files are still
// there. One stopped half way leaves MONTHEND.JNL: until the billing
// program has run it again, nothing that reads the books reads them.
TEST(DataFolderLock, NoReaderReadsTheBooksOfAMonthEndHalfWay) {
  testing_support::Office o;
  o.platform.set_date(1995, 11, 20);
  RenameWatch watch(o.platform);
  std::vector<billing::CustomerRecord> customers = {datatools_testing::customer("Ann Lee", "Lee Ann", "Y"),
                                                    datatools_testing::customer("Bob Cole", "Cole Bob", "Y")};
  write_file(o.data("CUSTOMER.DAT"), datatools_testing::bytes_of(customers));
  write_file(o.data("95000000.HIS"), testing_support::entry_bytes("10/02/95", "Lawn Care for October", 2500, 0, 2500));
  write_file(o.data("000000.CUR"), testing_support::entry_bytes("11/02/95", "Lawn Care for November", 2500, 0, 5000));
  write_file(o.data("000001.CUR"), testing_support::entry_bytes("11/03/95", "Mulch", 750, 0, 750));

  std::ostringstream out, err;
  auto tool = [&](const std::vector<std::string>& line) {
    out.str("");
    err.str("");
    ToolContext c{o.platform, o.folder.path(), out, err, false};
    return tools::run_tool(line, c);
  };
  std::filesystem::create_directories(o.folder / "backups");
  const std::vector<std::vector<std::string>> readers = {
      {"export", "--journal"},
      {"export", "--ledgers", "-o", o.folder / "ledgers.csv"},
      {"export", "--ledgers", "--year", "95", "--xlsx", "-o", o.folder / "ledgers.xlsx"},
      {"export", "--customers"},
      {"report", "aging"},
      {"report", "tax"},
      {"statements", "--all"},
      {"late-fees", "--dry-run"},
      {"late-fees"},
      {"mail", "statements", "--all", "--dry-run", o.folder / "messages"}};
  // Those that read the data folder but not the books: held off while the
  // month end works; after a stop, check reports it and a backup keeps it.
  const std::vector<std::pair<std::vector<std::string>, int>> others = {
      {{"check"}, kExitUnreadable}, {{"check", "--json"}, kExitUnreadable}, {{"backup", o.folder / "backups"}, kExitFailed}};
  auto month_end = [&] {
    auto app = std::make_unique<billing::App>(watch, o.kit, o.folder.path());
    ASSERT_EQ(billing::start_billing(*app), -1);
    for (int i = 0; i < 3; ++i) o.terminal.key(screen::kEsc);
    billing::month_end_update(*app);
  };

  // While the month end writes its journal, each reader is turned away by the billing program's lock.
  int journals = 0;
  std::vector<std::string> while_at_work;
  watch.renaming = [&](const std::string& to) {
    if (!to.ends_with(billing::kMonthEndJournal)) return;
    if (++journals == 1) {
      for (const auto& line : readers) {
        EXPECT_EQ(tool(line), kExitFailed) << line[1];
        EXPECT_EQ(out.str(), "") << line[1];
        while_at_work.push_back(err.str());
      }
      for (const auto& [line, status] : others) {
        EXPECT_EQ(tool(line), status) << line[0];
        EXPECT_EQ(out.str(), "") << line[0];
        EXPECT_EQ(err.str(), "tallowby " + line[0] + ": " +
                                 data_folder_in_use(billing::Office::Holder::kBillingProgram, o.folder / "$DATA",
                                                    true) + "\n")
            << line[0];
      }
      EXPECT_TRUE(std::filesystem::is_empty(o.folder / "backups"));
    }
    // The next journal would say the batch is in the histories: the program is stopped before it.
    if (journals == 2) throw testing_support::Crash{};
  };
  EXPECT_THROW(month_end(), testing_support::Crash);
  watch.renaming = nullptr;
  ASSERT_EQ(while_at_work.size(), readers.size());
  for (std::size_t i = 0; i < readers.size(); ++i)
    EXPECT_EQ(while_at_work[i], "tallowby " + readers[i][0] + ": " +
                                    data_folder_in_use(billing::Office::Holder::kBillingProgram,
                                                       o.folder / "$DATA", true) + "\n");

  // Stopped: the months are in the histories and still in the month files.
  ASSERT_TRUE(testing_support::file_exists(o.data(billing::kMonthEndJournal)));
  ASSERT_EQ(read_file(o.data("95000000.HIS")).size(), 2 * sizeof(billing::LedgerEntry));
  ASSERT_TRUE(testing_support::file_exists(o.data("000000.CUR")));
  auto before = tree(o.folder.path());
  for (const auto& line : readers) {
    EXPECT_EQ(tool(line), kExitFailed) << line[1];
    EXPECT_EQ(out.str(), "") << line[1];
    EXPECT_EQ(err.str(), "tallowby " + line[0] +
                             ": A month end was stopped half way ($DATA/MONTHEND.JNL is there), so a month may "
                             "stand in a history and in its current month file at once and would be read twice. "
                             "Start the billing program, which sets the files right, and run End of month update "
                             "again; then try again.\n")
        << line[1];
  }
  EXPECT_EQ(tree(o.folder.path()), before);
  // check says so, and a backup keeps the office as it stands, for the billing program to finish.
  EXPECT_EQ(tool({"check"}), kExitFindings);
  EXPECT_NE(out.str().find("$DATA/MONTHEND.JNL, byte 0: a month end was stopped half way"), std::string::npos)
      << out.str();
  EXPECT_EQ(tool({"backup", o.folder / "backups"}), kExitDone) << err.str();
  EXPECT_NE(err.str().find("a month-end was cut off before its end (MONTHEND.JNL)"), std::string::npos) << err.str();

  // Run again to its end: the month is read once.
  month_end();
  ASSERT_FALSE(testing_support::file_exists(o.data(billing::kMonthEndJournal)));
  ASSERT_EQ(tool({"export", "--journal"}), kExitDone) << err.str();
  const std::string journal = out.str();
  std::size_t november = 0;
  for (std::size_t at = 0; (at = journal.find("Lawn Care for November", at)) != std::string::npos; ++at) ++november;
  EXPECT_EQ(november, 1u) << journal;
}

// The lines of a page's section, its title aside.
std::vector<std::string> section(const std::string& page, const std::string& title) {
  std::vector<std::string> lines = datatools_testing::lines_of(page), out;
  bool in = false;
  for (const std::string& l : lines) {
    if (!l.empty() && l[0] != ' ') {
      in = l == title;
      continue;
    }
    if (in) out.push_back(l);
  }
  return out;
}

// The first four titles of a page, and the options its OPTIONS has an item for.
std::vector<std::string> first_titles(const std::string& page) {
  std::vector<std::string> titles;
  for (const std::string& l : datatools_testing::lines_of(page))
    if (!l.empty() && l[0] != ' ' && titles.size() < 4) titles.push_back(l);
  return titles;
}
std::set<std::string> option_items(const std::string& page) {
  std::set<std::string> items;
  for (const std::string& l : section(page, "OPTIONS")) {
    if (l.rfind("    -", 0) != 0) continue;
    std::string text = l.substr(4);
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find_first_of(" ,", at);
      std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (word.rfind("-", 0) == 0) items.insert(word);
      at = end == std::string::npos ? text.size() : end + 1;
    }
  }
  return items;
}

TEST(Pages, EachIsAManualPageOfTheOptionsItsCommandTakes) {
  const std::vector<std::string> man = {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS"};
  for (const tools::Command& c : tools::commands()) {
    const std::string page = tools::help_page(c);
    EXPECT_EQ(first_titles(page), man) << c.name;
    EXPECT_EQ(page.rfind(std::string("NAME\n    tallowby ") + c.name + " - ", 0), 0u) << page;
    // Every item of OPTIONS is an option the parser takes, and every option it takes has its item.
    std::set<std::string> taken;
    for (const tools::Option& o : tools::options_of(c)) {
      if (o.letter) taken.insert(std::string("-") + o.letter);
      if (o.name[1] != '\0') taken.insert(std::string("--") + o.name);
    }
    EXPECT_EQ(option_items(page), taken) << c.name;
  }
  const std::string tool = tools::tool_page();
  EXPECT_EQ(first_titles(tool), man);
  EXPECT_EQ(option_items(tool), (std::set<std::string>{"-C", "-h", "--help", "--version"}));
  for (const tools::Command& c : tools::commands())
    EXPECT_NE(tool.find(std::string("\n    ") + c.name + " "), std::string::npos) << c.name;
}

}  // namespace
}  // namespace datatools
