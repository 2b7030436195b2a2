#include "stores/office_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "dos/drives.h"
#include "dos/forwarding_platform.h"
#include "store_rig.h"

namespace {

using billing::ConfigRecord;
using billing::OfficePaths;

ConfigRecord config(const std::string& data_dir, const std::string& program_dir = "C:\\") {
  ConfigRecord r{};
  dos::set_slot(r.data_dir, data_dir);
  dos::set_slot(r.program_dir, program_dir);
  return r;
}

// A customer's ledger names: its number in six digits, as "%06ld" writes it.
TEST(OfficePaths, LedgerNamesSpellTheNumberInSixDigits) {
  const struct {
    std::int32_t customer;
    const char* current;
    const char* history;
  } cases[] = {{0, "000000.CUR", "95000000.HIS"},
               {123, "000123.CUR", "95000123.HIS"},
               {999999, "999999.CUR", "95999999.HIS"},
               {1000000, "1000000.CUR", "951000000.HIS"},
               {-1, "-00001.CUR", "95-00001.HIS"}};
  for (const auto& c : cases) {
    EXPECT_EQ(OfficePaths::current_name(c.customer), c.current);
    EXPECT_EQ(OfficePaths::history_name("95", c.customer), c.history);
  }
}

// Where each file of an office lands, from billing.ini's folders. Paths are
// given below the start folder.
TEST(OfficePaths, TheFilesOfAnOfficeFromItsFolders) {
  struct Case {
    const char* data_dir;
    const char* program_dir;
    const char* existing;  // a folder made first ("" for none)
    const char* folder;
    const char* customers;
    const char* ledger;
    const char* history;
  };
  const Case cases[] = {
      {"C:\\DATA\\", "C:\\", "", "DATA", "DATA/CUSTOMER.DAT", "DATA/000123.CUR", "DATA/95000123.HIS"},
      {"C:\\KESTRAL\\DATA\\", "C:\\KESTRAL\\", "", "DATA", "DATA/CUSTOMER.DAT", "DATA/000123.CUR",
       "DATA/95000123.HIS"},
      {"D:\\BILL\\", "C:\\", "", "D/BILL", "D/BILL/CUSTOMER.DAT", "D/BILL/000123.CUR", "D/BILL/95000123.HIS"},
      {"c:\\data\\", "C:\\", "DATA", "DATA", "DATA/CUSTOMER.DAT", "DATA/000123.CUR", "DATA/95000123.HIS"},
      // Names are data_dir followed by the name: without its backslash the
      // folder's name is the front of every file's name.
      {"C:\\DATA", "C:\\", "", "", "DATACUSTOMER.DAT", "DATA000123.CUR", "DATA95000123.HIS"},
      {"", "C:\\", "", "", "CUSTOMER.DAT", "000123.CUR", "95000123.HIS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data_dir);
    store_tests::Rig rig;
    if (*c.existing) rig.put(std::string(c.existing) + "/keep", "");
    dos::Drives drives(rig.faults, rig.folder.path());
    OfficePaths paths(drives, config(c.data_dir, c.program_dir));
    auto under = [&](const std::string& p) { return p.empty() ? rig.folder.path() : rig.path(p); };
    EXPECT_EQ(paths.data_folder(), under(c.folder));
    EXPECT_EQ(paths.customer_file(), rig.path(c.customers));
    EXPECT_EQ(paths.current_ledger(123), rig.path(c.ledger));
    EXPECT_EQ(paths.history_ledger("95", 123), rig.path(c.history));
    EXPECT_EQ(paths.sorted_index_file(), rig.path("INDXSRTD"));
  }
}

TEST(OfficePaths, ExistingFilesAreFoundWithoutRegardToCase) {
  store_tests::Rig rig;
  for (const char* name : {"BILLING.INI", "Data/customer.dat", "Data/InvocNum.dat", "Data/000123.cur", "indxsrtd"})
    rig.put(name, "");
  dos::Drives drives(rig.faults, rig.folder.path());
  EXPECT_EQ(OfficePaths::config_file(drives), rig.path("BILLING.INI"));
  OfficePaths paths(drives, config("C:\\DATA\\"));
  EXPECT_EQ(paths.data_folder(), rig.path("Data"));
  EXPECT_EQ(paths.customer_file(), rig.path("Data/customer.dat"));
  EXPECT_EQ(paths.invoice_counter_file(), rig.path("Data/InvocNum.dat"));
  EXPECT_EQ(paths.index_file(), rig.path("Data/CUSTINDX.DAT"));  // not there: spelled as the program spells it
  EXPECT_EQ(paths.sorted_index_file(), rig.path("indxsrtd"));
  // A ledger is spelled, not looked up; the finder finds the one copied in small letters.
  EXPECT_EQ(paths.current_ledger(123), rig.path("Data/000123.CUR"));
  EXPECT_EQ(paths.finder()(paths.current_ledger(123)), rig.path("Data/000123.cur"));
}

// A start folder named from the working folder: a ledger is looked up as it
// is spelled, and the finder gives it back unchanged (the start folder is not
// put in front a second time).
TEST(OfficePaths, ARelativeStartFolderFindsItsLedgers) {
  store_tests::Rig rig;
  rig.put("office/DATA/000123.cur", "");
  struct Back {
    std::string before = std::filesystem::current_path().string();
    ~Back() { std::filesystem::current_path(before); }
  } back;
  std::filesystem::current_path(rig.folder.path());
  dos::Drives drives(rig.faults, "office");
  OfficePaths paths(drives, config("C:\\DATA\\"));
  EXPECT_EQ(paths.finder()(paths.current_ledger(123)), "office/DATA/000123.cur");
  EXPECT_EQ(paths.finder()(paths.current_ledger(5)), "office/DATA/000005.CUR");
}

// Counts every call that looks at the disk.
class Looks : public dos::ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  int count = 0;
  dos::Result<std::unique_ptr<dos::File>> open(const std::string& p, unsigned flags) override {
    ++count;
    return inner_.open(p, flags);
  }
  bool exists(const std::string& p) override {
    ++count;
    return inner_.exists(p);
  }
  dos::Result<std::vector<dos::DirEntry>> list_directory(const std::string& p) override {
    ++count;
    return inner_.list_directory(p);
  }
  dos::FileKind file_kind(const std::string& p) override {
    ++count;
    return inner_.file_kind(p);
  }
};

// Spelling a ledger costs no look at the disk: a batch run spells thousands.
TEST(OfficePaths, SpellingALedgerLooksAtNothing) {
  store_tests::Rig rig;
  rig.put("DATA/keep", "");
  Looks looks(*rig.real);
  dos::Drives drives(looks, rig.folder.path());
  OfficePaths paths(drives, config("C:\\DATA\\"));
  looks.count = 0;
  for (std::int32_t n = 0; n < 100; ++n) EXPECT_EQ(paths.current_ledger(n).rfind(rig.path("DATA/"), 0), 0u);
  EXPECT_EQ(paths.history_ledger("95", 7), rig.path("DATA/95000007.HIS"));
  EXPECT_EQ(looks.count, 0);
  paths.customer_file();  // a file looked up once per run: it does look
  EXPECT_GT(looks.count, 0);
}

}  // namespace
