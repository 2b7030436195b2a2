// A FIFO, or a link to /dev/zero, at the name of a data file: every reader
// (check, export, the aging report, the ledger editor, the bill run, the
// month-end) refuses it at once and names it, as it does a file that
// cannot be read, and leaves it where it is. None waits for a writer that
// never comes, nor reads endless zero records.
#include <gtest/gtest.h>

#include <sstream>

#include "datatools/tool.h"
#include "ledgers/handlers.h"
#include "periodend/handlers.h"
#include "reports/handlers.h"
#include "records.h"
#include "support/not_a_file.h"
#include "sweep.h"
#include "tools/command.h"

using namespace reliability;
using testing_support::NotAFile;

namespace {

namespace fs = std::filesystem;

// Two customers, an index, a counter, a history and current months: an
// office check finds sound.
void an_office(Rig& r) {
  r.put("CUSTOMER.DAT", customer("Kim Lee", "Y", 2500) + customer("Al Brown", "Y", 3000));
  r.put("INVOCNUM.DAT", std::string(" 000010040\0\0", 12));
  r.put("000000.CUR", entry_bytes("11/02/95", "Lawn Care", 2500, 0, 2500));
  r.put("95000001.HIS", entry_bytes("10/01/95", "Lawn Care", 3000, 0, 3000));
  r.put("000001.CUR", entry_bytes("11/15/95", "Payment", 0, 1000, 2000));
}

struct Said {
  int status = 0;
  std::string out, err;
};

Said tool(Rig& r, const std::vector<std::string>& line) {
  std::ostringstream out, err;
  datatools::ToolContext c{r.office.platform, r.office.folder.path(), out, err, false};
  Said s;
  s.status = tools::run_tool(line, c);
  s.out = out.str();
  s.err = err.str();
  return s;
}

// What a reader does on the office, and whether it told `expected`.
struct Reader {
  const char* name;
  bool program;  // the billing program, started; else a command of the tool, with no program at work
  std::function<void(Rig&, const std::string& planted, const std::string& expected)> run_and_check;
};

void a_command(Rig& r, const std::vector<std::string>& line, int status, const std::string& out,
               const std::string& err) {
  Said s = tool(r, line);
  EXPECT_EQ(s.status, status);
  EXPECT_EQ(s.out, out);
  EXPECT_EQ(s.err, err);
}

const Reader kCheck{"check", false, [](Rig& r, const std::string& planted, const std::string&) {
                      a_command(r, {"check"}, 1,
                                "$DATA/" + planted +
                                    ", byte 0: is a device, FIFO or socket where the office keeps a file of that "
                                    "name: no program can read or replace it; move it out of the way\n"
                                    "Checked " + std::to_string(planted == "CUSTINDX.DAT" ? 6 : 5) +
                                    " files of Greenway Lawn Care: 1 finding.\n",
                                "");
                    }};
// export: nothing written, not even a file begun at the name given.
void an_export(Rig& r, const std::string& what, const std::string& planted) {
  const std::string csv = r.office.folder / "out.csv";
  a_command(r, {"export", what, "-o", csv}, 1, "",
            "tallowby export: $DATA/" + planted + " could not be read: Not a regular file. Nothing was written.\n");
  EXPECT_FALSE(fs::exists(csv));
}
const Reader kExportCustomers{"export --customers", false, [](Rig& r, const std::string& planted, const std::string&) {
                                an_export(r, "--customers", planted);
                              }};
const Reader kExportLedgers{"export --ledgers", false, [](Rig& r, const std::string& planted, const std::string&) {
                              an_export(r, "--ledgers", planted);
                            }};
const Reader kAging{"report aging", false, [](Rig& r, const std::string& planted, const std::string&) {
                      a_command(r, {"report", "aging", "--as-of", "11/20/95"}, 1, "",
                                "tallowby report: $DATA/" + planted + " could not be read: Not a regular file.\n");
                    }};
const Reader kEditor{"the ledger editor", true, [](Rig& r, const std::string&, const std::string& expected) {
                       auto& t = r.office.terminal;
                       t.type("1");
                       t.key(screen::kEsc);  // customer 1
                       r.escapes(6);
                       billing::current_ledger_edit(*r.app);
                       EXPECT_TRUE(r.seen(expected)) << expected;
                     }};
const Reader kBillRun{"the bill run", true, [](Rig& r, const std::string&, const std::string& expected) {
                        r.escapes(6);
                        billing::print_bills(*r.app);
                        EXPECT_TRUE(r.seen(expected)) << expected;
                        EXPECT_TRUE(r.printed().empty()) << "no bill printed";
                      }};
const Reader kMonthEnd{"the month-end", true, [](Rig& r, const std::string&, const std::string& expected) {
                         r.escapes(6);
                         billing::month_end_update(*r.app);
                         EXPECT_TRUE(r.seen(expected)) << expected;
                         // The other customer's month went into its history.
                         EXPECT_FALSE(fs::exists(r.data("000000.CUR")));
                         EXPECT_TRUE(fs::exists(r.data("95000000.HIS")));
                       }};

TEST(NotAFile, EveryReaderRefusesItAtOnceAndNamesIt) {
  struct Case {
    const char* name;  // in the data folder
    const Reader* reader;
    std::string told;  // on the billing program's screen
  } cases[] = {
      {"CUSTOMER.DAT", &kCheck, ""},
      {"CUSTINDX.DAT", &kCheck, ""},
      {"INVOCNUM.DAT", &kCheck, ""},
      {"000001.CUR", &kCheck, ""},
      {"CUSTOMER.DAT", &kExportCustomers, ""},
      {"000001.CUR", &kExportLedgers, ""},
      {"95000001.HIS", &kExportLedgers, ""},
      {"000001.CUR", &kAging, ""},
      {"95000001.HIS", &kAging, ""},
      {"000001.CUR", &kEditor, "The ledger 000001.CUR could not be opened (Not a regular file)."},
      {"INVOCNUM.DAT", &kBillRun,
       "INVOCNUM.DAT cannot be opened for reading and writing, so no invoice number can be given. No bills were "
       "printed (Not a regular file)."},
      {"000001.CUR", &kMonthEnd,
       "These month files were kept whole; their entries were not added to the history: 000001.CUR (could not be "
       "read: Not a regular file)."},
      {"95000001.HIS", &kMonthEnd,
       "These month files were kept whole; their entries were not added to the history: 000001.CUR (its history "
       "file 95000001.HIS could not be read: Not a regular file)."},
  };
  {
    Rig clean(1995, 11, 20, testing_support::sample_config(), false);
    an_office(clean);
    EXPECT_EQ(tool(clean, {"check"}).out, "Checked 6 files of Greenway Lawn Care: the office is sound.\n");
  }
  for (const Case& c : cases) {
    for (NotAFile kind : {NotAFile::kFifo, NotAFile::kLinkToZero}) {
      const std::string where = std::string(c.reader->name) + ", " + describe(kind) + " at " + c.name;
      SCOPED_TRACE(where);
      Rig r(1995, 11, 20, testing_support::sample_config(), c.reader->program);
      r.office.terminal.keep_snapshots = true;
      an_office(r);
      const std::string planted = r.data(c.name);
      ASSERT_TRUE(testing_support::plant(planted, kind));
      {
        testing_support::Watchdog guard(where);
        c.reader->run_and_check(r, c.name, c.told);
      }
      EXPECT_TRUE(testing_support::still_planted(planted, kind));
    }
  }
}

}  // namespace

// The restore journal in the program folder, which every command and the
// billing program look at first: a FIFO or a link to /dev/zero there is
// told at once with its name and cause, and nothing is read or written.
TEST(NotAFile, AtTheRestoreJournalEachCommandStopsAtOnceWithTheCause) {
  for (NotAFile kind : {NotAFile::kFifo, NotAFile::kLinkToZero}) {
    SCOPED_TRACE(describe(kind));
    Rig r(1995, 11, 20, testing_support::sample_config(), false);
    an_office(r);
    const std::string journal = r.file("RESTORE.JNL");
    ASSERT_TRUE(testing_support::plant(journal, kind));
    const Files before = r.files();
    testing_support::Watchdog guard(std::string("export, ") + describe(kind) + " at RESTORE.JNL");
    a_command(r, {"export", "--customers"}, 1, "",
              "tallowby export: A restore of the office in " + r.office.folder.path() +
                  " was cut off, and could not be finished. Nothing was done (opening " + journal +
                  ": Not a regular file).\n");
    EXPECT_EQ(r.files(), before);
    EXPECT_TRUE(testing_support::still_planted(journal, kind));
  }
}
