// An office kept its owner's alone (chmod 600 on the files, 700 on the
// folders) stays so under every command and the billing program, whatever
// the umask: a file replaced keeps its mode, a new one takes its folder's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "customers/handlers.h"
#include "data_office.h"
#include "periodend/handlers.h"
#include "screen/keys.h"
#include "session/session.h"

namespace datatools {
namespace {

namespace fs = std::filesystem;
using testing_support::entry_bytes;
using testing_support::read_file;
using testing_support::write_file;

// Every file and folder under the root that others may read, write or enter.
std::vector<std::string> open_to_others(const std::string& root) {
  std::vector<std::string> open;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st;
    // lstat looks at a link itself, and links are passed over because their own mode bits do not
    // say who may read the target. 077 covers every right of group and others: a file of 644
    // leaves 044 and is listed as its path and 644.
    if (::lstat(e.path().c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 077) != 0) {
      std::ostringstream mode;
      mode << std::oct << (st.st_mode & 0777);
      open.push_back(fs::relative(e.path(), root).string() + " " + mode.str());
    }
  }
  return open;
}

TEST(OfficeModes, AnOfficeOfItsOwnersAloneStaysSo) {
  // Under this umask a file created with 0666 comes out as 644, which open_to_others would list.
  // The umask belongs to the whole process, so the old one is put back at the end.
  const mode_t was = ::umask(022);
  testing_support::Office o;
  o.platform.set_date(1995, 11, 20);
  std::vector<billing::CustomerRecord> customers = {datatools_testing::customer("Ann Lee", "Lee Ann", "Y"),
                                                    datatools_testing::customer("Bob Cole", "Cole Bob", "Y")};
  write_file(o.data("CUSTOMER.DAT"), datatools_testing::bytes_of(customers));
  // The length is given because the text ends in two NUL bytes, which a plain literal would lose:
  // ten characters and two make 12.
  write_file(o.data("INVOCNUM.DAT"), std::string(" 000010004\0\0", 12));
  // Customer 0 has a history already and customer 1 has none, so the month end both adds to a file
  // and makes a new one, 95000001.HIS.
  write_file(o.data("95000000.HIS"), entry_bytes("10/02/95", "Lawn Care for October", 2500, 0, 2500));
  write_file(o.data("000000.CUR"), entry_bytes("11/02/95", "Lawn Care for November", 2500, 0, 5000));
  write_file(o.data("000001.CUR"), entry_bytes("11/03/95", "Mulch", 750, 0, 750));
  write_file(o.file("sheet.csv"), "Name,City\r\nCy Dunn,Troy\r\n");
  for (const auto& e : fs::recursive_directory_iterator(o.folder.path()))
    fs::permissions(e.path(), e.is_directory() ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  // The iterator does not give the folder it starts from, so the root is set by itself.
  fs::permissions(o.folder.path(), fs::perms::owner_all);
  ASSERT_EQ(open_to_others(o.folder.path()), std::vector<std::string>());

  std::ostringstream out, err;
  auto tool = [&](const std::vector<std::string>& line) {
    ToolContext c{o.platform, o.folder.path(), out, err, false};
    return tools::run_tool(line, c);
  };
  auto program = [&](const std::function<void(billing::App&)>& work) {
    billing::App app(o.platform, o.kit, o.folder.path());
    ASSERT_EQ(billing::start_billing(app), -1);
    work(app);
  };
  // The steps share one office and depend on this order: the import and the typed customer bring
  // the two records to four, and the last step tears the history that the End of month update
  // made.
  struct Step {
    const char* what;
    std::function<void()> run;
  } steps[] = {
      {"import", [&] { EXPECT_EQ(tool({"import", "customers", o.file("sheet.csv")}), kExitDone) << err.str(); }},
      {"Add customer",
       [&] {
         program([&](billing::App& app) {
           o.terminal.type("Di Eve");
           o.terminal.keys({screen::kEsc, screen::kEnter, screen::kEnter});
           billing::add_customers(app);
         });
       }},
      {"Index build", [&] { program([](billing::App& app) { billing::rebuild_customer_index(app); }); }},
      {"End of month update",
       [&] {
         program([&](billing::App& app) {
           o.terminal.keys({screen::kEsc, screen::kEsc, screen::kEsc});
           billing::month_end_update(app);
         });
       }},
      {"check --repair of a torn tail",
       [&] {
         // Four stray bytes after the last whole entry. The repair makes a new file of its own,
         // 95000001.HIS.torn, which must be closed to others as well.
         write_file(o.data("95000001.HIS"), read_file(o.data("95000001.HIS")) + "torn");
         EXPECT_EQ(tool({"check", "--repair"}), kExitDone) << out.str();
       }},
  };
  for (const Step& s : steps) {
    s.run();
    EXPECT_EQ(open_to_others(o.folder.path()), std::vector<std::string>()) << s.what;
  }
  // Each step did its work.
  EXPECT_EQ(read_file(o.data("CUSTOMER.DAT")).size(), 4 * sizeof(billing::CustomerRecord));
  EXPECT_TRUE(testing_support::file_exists(o.data("95000001.HIS.torn")));
  // Gone because the End of month update moved November into the customer's history.
  EXPECT_FALSE(testing_support::file_exists(o.data("000000.CUR")));
  ::umask(was);
}

}  // namespace
}  // namespace datatools
