// The reports that read every ledger find it however its name is spelled
// on the disk (a folder copied from DOS may hold small letters) and
// whichever way the start folder is named, and a ledger that is not there
// is one without entries.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>

#include "frame/app.h"
#include "report_office.h"
#include "reports/handlers.h"
#include "screen/keys.h"

using namespace report_testing;
using testing_support::Office;
using testing_support::write_file;

namespace {

std::string spelled(std::string name, char how) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (how == 'l' || (how == 'm' && i + 2 < name.size())) name[i] = static_cast<char>(std::tolower(c));
  }
  return name;  // 'u' as the program spells it; 'm' "95000000.hIS"
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Works in another folder while it lives.
struct WorkingFolder {
  explicit WorkingFolder(const std::filesystem::path& p) : before(std::filesystem::current_path()) {
    std::filesystem::current_path(p);
  }
  ~WorkingFolder() { std::filesystem::current_path(before); }
  std::filesystem::path before;
};

TEST(LedgerNames, EveryReportFindsALedgerSpelledInOtherLetters) {
  const struct {
    char how;
    bool relative;  // the start folder named relative to the working folder
  } cases[] = {{'u', false}, {'l', false}, {'m', false}, {'u', true}, {'l', true}};
  for (const auto [how, relative] : cases) {
    SCOPED_TRACE(std::string(1, how) + (relative ? " relative" : ""));
    Office o;
    std::optional<WorkingFolder> here;
    if (relative) {
      const std::filesystem::path start(o.folder.path());
      here.emplace(start.parent_path());
      o.app = std::make_unique<billing::App>(o.platform, o.kit, start.filename().string());
    }
    Customer c;
    c.name = c.sort_name = "Ann Ash";
    c.maintainer = "Pat";
    c.monthly_charge = 2500;
    Customer gone = c;
    gone.name = gone.sort_name = "Ben Birch";
    write_customers(o, {c, gone});
    // Customer 1 has no ledgers at all. The ledgers are there before the
    // program starts, as in a folder copied from DOS: one another program
    // spells anew while this one runs may be missed for a moment (the
    // folder is listed again no more often than its cost allows).
    write_file(o.data(spelled(history_file(0), how)), padded_entry_bytes("05/01/95", "May payment", 0, 4100, 7700));
    write_file(o.data(spelled(current_file(0), how)), padded_entry_bytes("06/01/95", "June payment", 0, 900, 3300));
    start_office(o);

    ASSERT_EQ(billing::income_report(*o.app), 0);
    std::vector<std::string> runs = printed_runs(o);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(contains(runs[0], "History Payments            $41.00   "));
    EXPECT_TRUE(contains(runs[0], "Current Payments             $9.00   "));

    o.terminal.key(screen::kEsc);
    ASSERT_EQ(billing::maintainer_report(*o.app), 0);
    runs = printed_runs(o);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(contains(runs[1], "000000 Ann Ash                          $25.00      $33.00   "));
    EXPECT_TRUE(contains(runs[1], "000001 Ben Birch                        $25.00               "));

    choose_row(o, 3);
    o.terminal.key(screen::kEsc);
    ASSERT_EQ(billing::accounting_report(*o.app), 0);
    runs = printed_runs(o);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(contains(runs[2], "05/01/95 May payment"));
    EXPECT_TRUE(contains(runs[2], "There are no history account"));  // Ben Birch's section
    EXPECT_EQ(o.terminal.keys_left(), 0u);
  }
}

}  // namespace
