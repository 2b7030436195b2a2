// Names in the data folder that are a customer's ledger or no one's, run
// through every reader of the office: the tool's check, export and backup,
// and the billing program's income report and End of month update. Each
// takes a name for customer 1234's ledger, or each leaves it alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data_office.h"
#include "periodend/handlers.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "session/session.h"
#include "support/fixture.h"
#include "support/ledger_entry.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;

constexpr std::int32_t kCustomer = 1234;

struct Case {
  const char* name;
  bool folder;          // a folder of that name, not a file
  int year;             // the clock's year: the one the name's entries fall in
  bool customers;       // customer 1234's ledger, for every reader
  const char* carried;  // what the End of month update makes of one that is (December)
};

const Case kCases[] = {
    {"001234.cur", false, 1995, true, "96001234.HIS"},  // this month's, in small letters
    {"95001234.his", false, 1995, true, "96001234.HIS"},
    {"00001234.HIS", false, 2000, true, "01001234.HIS"},
    {"0001234.CUR", false, 1995, false, nullptr},
    {"1234.CUR", false, 1995, false, nullptr},
    {"abc.cur", false, 1995, false, nullptr},
    {"9500123.HIS", false, 1995, false, nullptr},
    {"001234.CUR", true, 1995, false, nullptr},
};

// Customers 0 to 1234, every record whole and marked.
std::string customer_file() {
  std::string bytes;
  for (std::int32_t n = 0; n <= kCustomer; ++n) {
    billing::CustomerRecord r{};
    dos::set_slot(r.name, "Customer " + std::to_string(n));
    dos::set_slot(r.sort_name, "Customer " + std::to_string(n));
    dos::set_slot(r.active, "N");
    r.record_mark = billing::kRecordMark;
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  return bytes;
}

// What the office's LPT1 printed, every run.
std::string printed(testing_support::Office& o) {
  std::string all;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(o.file("LPT1"), ec))
    if (testing_support::is_capture_file(e.path().string())) all += read_file(e.path().string());
  return all;
}

TEST(LedgerNames, EachIsACustomersForEveryReaderOrForNone) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing_support::Office o;
    o.platform.set_date(c.year, 12, 20);
    const std::string data = o.file("$DATA");
    fs::create_directories(data);
    write_file(data + "/CUSTOMER.DAT", customer_file());
    // A payment of 7.77, in the name's year.
    const std::string yy = std::to_string(c.year).substr(2);
    const std::string payment = testing_support::entry_bytes("12/05/" + yy, "Payment", 0, 777, -777);
    if (c.folder)
      fs::create_directories(data + "/" + c.name);
    else
      write_file(data + "/" + c.name, payment);

    std::ostringstream out, err;
    datatools::ToolContext tool{o.platform, o.folder.path(), out, err, false};
    auto run = [&](const std::string& command, const std::vector<std::string>& args) {
      out.str("");
      err.str("");
      return datatools_testing::run_command(tool, command, args);
    };
    const std::string shown = std::string("$DATA/") + c.name;

    // check: read as a ledger (one file more), or told as a stray.
    EXPECT_EQ(run("check", {"--json"}), c.customers ? datatools::kExitDone : datatools::kExitFindings) << out.str();
    EXPECT_EQ(out.str().find("{\"kind\":\"stray\",\"file\":\"" + shown + "\"") != std::string::npos, !c.customers)
        << out.str();
    EXPECT_NE(out.str().find(c.customers ? "\"files\":3," : "\"files\":2,"), std::string::npos) << out.str();

    // export --ledgers: its entry a row of customer 1234, or no row at all.
    ASSERT_EQ(run("export", {"--ledgers"}), datatools::kExitDone) << err.str();
    const bool exported = out.str().find("1234," + std::string(c.name) + ",") != std::string::npos;
    EXPECT_EQ(exported, c.customers) << out.str();
    EXPECT_EQ(datatools_testing::lines_of(out.str()).size(), c.customers ? 2u : 1u) << out.str();

    // backup: every file kept as it is, a stray named as one.
    fs::create_directories(o.file("backups"));
    ASSERT_EQ(run("backup", {o.file("backups")}), datatools::kExitDone) << err.str();
    EXPECT_EQ(err.str().find("Note: " + std::string(c.name) + " is named like a ledger but is no customer's") !=
                  std::string::npos,
              !c.customers)
        << err.str();

    // The income report: the payment among this year's, or not.
    ASSERT_EQ(o.start(), -1);
    EXPECT_EQ(billing::income_report(*o.app), billing::kStayInMenu);
    EXPECT_EQ(printed(o).find("$7.77") != std::string::npos, c.customers) << printed(o);

    // End of month update in December: a month goes into its history and
    // the year-end carries the history's balance; a stray stays and is named.
    o.terminal.keep_snapshots = true;
    o.terminal.keys({screen::kEsc, screen::kEsc, screen::kEsc, screen::kEsc, screen::kEsc});
    billing::month_end_update(*o.app);
    if (c.customers) {
      EXPECT_EQ(fs::exists(data + "/" + c.name), std::string(c.name).find(".HIS") != std::string::npos ||
                                                     std::string(c.name).find(".his") != std::string::npos);
      ASSERT_TRUE(fs::exists(data + "/" + c.carried));
      EXPECT_EQ(read_file(data + "/" + c.carried).substr(54, 4), std::string("\xf7\xfc\xff\xff", 4));  // -777
    } else {
      EXPECT_TRUE(c.folder ? fs::is_directory(data + "/" + c.name) : read_file(data + "/" + c.name) == payment);
      EXPECT_FALSE(fs::exists(data + "/" + yy + "001234.HIS"));
      bool named = false;
      for (const screen::Cells& cells : o.terminal.snapshots)
        for (const auto& row : cells) {
          std::string line;
          for (const screen::Cell& cell : row) line.push_back(static_cast<char>(cell.ch));
          named = named || line.find(c.name) != std::string::npos;
        }
      EXPECT_TRUE(named) << "the notice of files left alone names it";
    }
  }
}

}  // namespace
