// Customize in the installer: the defaults, what typing stores, the
// installer's own tests, and billing.ini kept whole whatever happens.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "dos/text_slot.h"
#include "frame/app.h"
#include "install/installer.h"
#include "install_fixture.h"
#include "session/session.h"

using namespace install_tests;
using namespace testing_support;

namespace {

// A record with one slot changed.
template <std::size_t N>
std::string record_with(billing::ConfigRecord r, char (billing::ConfigRecord::*slot)[N], const std::string& text) {
  dos::set_slot(r.*slot, text);
  return config_bytes(r);
}
template <std::size_t N>
std::string defaults_with(char (billing::ConfigRecord::*slot)[N], const std::string& text) {
  return record_with(record_of(golden_defaults()), slot, text);
}

TEST(Customize, EscAtOnceWritesTheDefaults) {
  InstallFolder f;
  f.terminal.key(screen::kEsc);
  EXPECT_EQ(install::install_configuration(f.app), 1);
  std::string written = read_file(f.file("billing.ini"));
  ASSERT_EQ(written.size(), 376u);
  EXPECT_EQ(written, golden_defaults());
  // The form showed the defaults it wrote, the rate as a fraction.
  EXPECT_TRUE(f.seen("Meadowlark Lawn Service"));
  EXPECT_TRUE(f.seen(".06375"));
  EXPECT_EQ(f.terminal.keys_left(), 0u);
  EXPECT_FALSE(file_exists(f.file("billing.ini.new")));

  // The billing program takes the file as it is and makes the data folder.
  write_file(f.file("MAIN.HLP"), read_file(shipped_help_path()));
  billing::App billing_app(f.faults, f.kit, f.folder.path());
  EXPECT_EQ(billing::start_billing(billing_app), -1);
  EXPECT_TRUE(std::filesystem::is_directory(f.file("$DATA")));
  EXPECT_EQ(billing_app.config.active_printer_port, "LPT1");
  EXPECT_EQ(read_file(f.file("billing.ini")), golden_defaults());
}

TEST(Customize, TypedValuesAreStoredByTheInstallersRules) {
  using R = billing::ConfigRecord;
  struct Case {
    Field field;
    const char* typed;
    std::string expected;
  } cases[] = {
      {kPrinterPort, "lpt2", defaults_with(&R::printer_port, "LPT2")},
      {kProgramDir, "c:\\bill", defaults_with(&R::program_dir, "C:\\BILL\\")},
      {kProgramDir, "C:\\MY BILL", defaults_with(&R::program_dir, "C:\\MY\\")},
      {kDataDir, "d:\\billdata", defaults_with(&R::data_dir, "D:\\BILLDATA\\")},
      // A native folder keeps its case: upper-cased it would name another one.
      {kDataDir, "/home/ann/Billing", defaults_with(&R::data_dir, "/home/ann/Billing/")},
      {kDiskette, "b", defaults_with(&R::diskette_drive, "B")},
      {kCountryOnInvoice, "y", defaults_with(&R::country_on_invoice, "Y")},
      {kKeyboard, "n", defaults_with(&R::keyboard_help, "N")},
      // Names keep their case; a shorter name leaves zeros behind it, not the default's tail.
      {kName, "Bob's mowing", defaults_with(&R::business_name, "Bob's mowing")},
      {kStreet2, "Suite 4", defaults_with(&R::business_street2, "Suite 4")},
  };
  for (const Case& c : cases) {
    InstallFolder f;
    fill_form(f.terminal, {{c.field, c.typed}});
    EXPECT_EQ(install::install_configuration(f.app), 1) << c.typed;
    EXPECT_EQ(read_file(f.file("billing.ini")), c.expected) << c.typed;
  }
}

TEST(Customize, ATaxRateTypedIsStoredAsAFloat) {
  InstallFolder f;
  fill_form(f.terminal, {{kTaxRate, ".07"}});
  EXPECT_EQ(install::install_configuration(f.app), 1);
  billing::ConfigRecord r = record_of(read_file(f.file("billing.ini")));
  EXPECT_EQ(r.sales_tax_rate, 0.07f);
}

// The inner width of the double-line notice whose second line is given
// (the first ones may also stand in the form's labels).
int notice_width(const InstallFolder& f, const std::string& second_line) {
  int shot = f.first_seen(second_line);
  if (shot < 0) return -1;
  const screen::Cells& cells = f.terminal.snapshots[static_cast<std::size_t>(shot)];
  for (int r = 2; r < screen::kRows; ++r) {
    std::string row = InstallFolder::row_of(cells, r);
    if (row.find(second_line) == std::string::npos) continue;
    std::string above = InstallFolder::row_of(cells, r - 2);
    std::size_t left = above.find('\xC9'), right = above.find('\xBB');
    if (left == std::string::npos || right == std::string::npos) return -1;
    return static_cast<int>(right - left - 1);
  }
  return -1;
}

TEST(Customize, AWrongLetterShowsTheInstallersMessageAndTheDefaultsAgain) {
  struct Case {
    Field field;
    const char* typed;
    const char* first_line;
    const char* second_line;
    int width;
  } cases[] = {
      {kCountryOnInvoice, "X", "Print Country on Invoice", "Requires Y or N.", 25},
      {kDiskette, "X", "Diskette Drive", "Requires A or B.", 17},
      {kBeforeAfter, "C", "Before or After", "Requires A or B.", 17},
      {kKeyboard, "Q", "Keyboard Usage", "Requires Y or N.", 21},
      {kPrinterPort, "PRN", "Printer Port", "Requres LPT1 LPT 2 or LPT3.", 28},
      {kPrinterPort, "LPT4", "Printer Port", "Requres LPT1 LPT 2 or LPT3.", 28},
  };
  for (const Case& c : cases) {
    InstallFolder f;
    // The name is changed as well: after the message it must be typed again.
    fill_form(f.terminal, {{kName, "Typed Once"}, {c.field, c.typed}});
    f.terminal.key('x');  // leaves the message
    f.terminal.key(screen::kEsc);
    EXPECT_EQ(install::install_configuration(f.app), 1) << c.first_line;
    int told = f.first_seen(c.second_line);
    ASSERT_GE(told, 0) << c.first_line;
    EXPECT_TRUE(InstallFolder::shows(f.terminal.snapshots[static_cast<std::size_t>(told)], c.first_line));
    EXPECT_EQ(notice_width(f, c.second_line), c.width) << c.first_line;
    // The form came back with the defaults, and those were written.
    EXPECT_GT(f.first_seen("Meadowlark Lawn Service", told + 1), told) << c.first_line;
    EXPECT_EQ(read_file(f.file("billing.ini")), golden_defaults()) << c.first_line;
    EXPECT_EQ(f.terminal.keys_left(), 0u) << c.first_line;
  }
}

TEST(Customize, TheFirstFailingTestDecidesTheMessage) {
  InstallFolder f;
  fill_form(f.terminal, {{kDiskette, "X"}, {kPrinterPort, "PRN"}});
  f.terminal.key('x');
  f.terminal.key(screen::kEsc);
  EXPECT_EQ(install::install_configuration(f.app), 1);
  EXPECT_TRUE(f.seen("Diskette Drive"));
  EXPECT_FALSE(f.seen("Requres LPT1"));
}

TEST(Customize, AnEmptyOrOverlongDirectoryIsRefusedAndTheFormComesBack) {
  struct Case {
    Field field;
    const char* typed;
    const char* message;
  } cases[] = {
      {kProgramDir, "", "may not be empty."},
      {kDataDir, "   ", "may not be empty."},
      {kDataDir, " C:\\X", "may not be empty."},  // cut at its first blank, nothing is left
      {kProgramDir, "C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "is longer than 35"},
  };
  for (const Case& c : cases) {
    InstallFolder f;
    fill_form(f.terminal, {{c.field, c.typed}});
    f.terminal.key('x');  // leaves the message
    // The form again: a usable folder this time.
    fill_form(f.terminal, {{c.field, "C:\\OFFICE"}});
    EXPECT_EQ(install::install_configuration(f.app), 1) << c.typed;
    int told = f.first_seen(c.message);
    ASSERT_GE(told, 0) << c.typed;
    EXPECT_GT(f.first_seen("Business Name:", told + 1), told) << c.typed;
    billing::ConfigRecord r = record_of(read_file(f.file("billing.ini")));
    EXPECT_STREQ(c.field == kProgramDir ? r.program_dir : r.data_dir, "C:\\OFFICE\\") << c.typed;
  }
}

TEST(Customize, TheOldFileStaysUntilTheNewRecordHasPassedItsTests) {
  billing::ConfigRecord old = sample_config();
  const std::string old_bytes = config_bytes(old);
  {
    // The terminal goes away while the form is up.
    InstallFolder f;
    write_file(f.file("billing.ini"), old_bytes);
    EXPECT_THROW(install::install_configuration(f.app), screen::KeyScriptEnded);
    EXPECT_TRUE(f.seen("Business Name:"));
    EXPECT_EQ(read_file(f.file("billing.ini")), old_bytes);
  }
  {
    // ... or while a wrong letter is being told.
    InstallFolder f;
    write_file(f.file("billing.ini"), old_bytes);
    fill_form(f.terminal, {{kDiskette, "X"}});
    EXPECT_THROW(install::install_configuration(f.app), screen::KeyScriptEnded);
    EXPECT_TRUE(f.seen("Diskette Drive"));
    EXPECT_EQ(read_file(f.file("billing.ini")), old_bytes);
  }
  {
    // Passed: the whole file is the record the form showed, whatever its old length or name.
    InstallFolder f;
    write_file(f.file("BILLING.INI"), old_bytes + "trailing bytes");
    f.terminal.key(screen::kEsc);
    EXPECT_EQ(install::install_configuration(f.app), 1);
    EXPECT_EQ(read_file(f.file("BILLING.INI")), old_bytes);
    EXPECT_FALSE(file_exists(f.file("billing.ini")));
  }
}

TEST(Customize, AnOfficesOwnBillingIniFillsTheForm) {
  billing::ConfigRecord office = sample_config("C:\\OFFICE\\");
  dos::set_slot(office.printer_port, "LPT2");
  const std::string office_bytes = config_bytes(office);
  {
    // Leaving at once keeps the office as it is.
    InstallFolder f;
    write_file(f.file("billing.ini"), office_bytes);
    f.terminal.key(screen::kEsc);
    EXPECT_EQ(install::install_configuration(f.app), 1);
    EXPECT_TRUE(f.seen("Greenway Lawn Care"));
    EXPECT_FALSE(f.seen("Meadowlark Lawn Service"));
    EXPECT_EQ(read_file(f.file("billing.ini")), office_bytes);
  }
  {
    // A wrong letter brings the form back with the office's values, not the sample's.
    InstallFolder f;
    write_file(f.file("billing.ini"), office_bytes);
    fill_form(f.terminal, {{kName, "Typed Once"}, {kDiskette, "X"}});
    f.terminal.key('x');
    f.terminal.key(screen::kEsc);
    EXPECT_EQ(install::install_configuration(f.app), 1);
    int told = f.first_seen("Diskette Drive");
    ASSERT_GE(told, 0);
    EXPECT_GT(f.first_seen("Greenway Lawn Care", told + 1), told);
    EXPECT_FALSE(f.seen("Meadowlark Lawn Service"));
    EXPECT_EQ(read_file(f.file("billing.ini")), office_bytes);
  }
  // A file the billing program could not start from gives the sample business.
  struct Case {
    const char* what;
    std::string bytes;
  } broken[] = {
      {"short", office_bytes.substr(0, 200)},
      {"a wrong letter", record_with(office, &billing::ConfigRecord::keyboard_help, "Q")},
      {"a port that is none", record_with(office, &billing::ConfigRecord::printer_port, "PRN")},
      {"no data folder", record_with(office, &billing::ConfigRecord::data_dir, "")},
  };
  for (const Case& c : broken) {
    InstallFolder f;
    write_file(f.file("billing.ini"), c.bytes);
    f.terminal.key(screen::kEsc);
    EXPECT_EQ(install::install_configuration(f.app), 1) << c.what;
    EXPECT_TRUE(f.seen("Meadowlark Lawn Service")) << c.what;
    EXPECT_FALSE(f.seen("Greenway Lawn Care")) << c.what;
    EXPECT_EQ(read_file(f.file("billing.ini")), golden_defaults()) << c.what;
  }
}

// The keys of Customize from the installer's start: the two help screens,
// Task Menu, Customize and its help.
void to_customize(screen::MemoryTerminal& t) {
  t.keys({screen::kEsc, screen::kEsc, screen::kEnter, 'C', screen::kEsc});
}
// From the TASK MENU back to the MAIN MENU, Quit, and Enter on the question.
void leave_install(screen::MemoryTerminal& t) { t.keys({screen::kEsc, screen::kDown, screen::kEnter, screen::kEnter}); }

TEST(Customize, WhileABillingProgramWorksOnTheOfficeNothingIsChanged) {
  InstallFolder f;
  const std::string office_bytes = config_bytes(sample_config());
  write_file(f.file("billing.ini"), office_bytes);
  // The billing program started from this folder, at its menu.
  write_file(f.file("MAIN.HLP"), read_file(shipped_help_path()));
  screen::MemoryTerminal billing_terminal;
  screen::Kit billing_kit{billing_terminal};
  auto running = std::make_unique<billing::App>(f.platform, billing_kit, f.folder.path());
  ASSERT_EQ(billing::start_billing(*running), -1);
  write_file(f.file("MAIN.HLP"), kHelpFile);

  // What a user would type into the form, had it come.
  to_customize(f.terminal);
  f.terminal.key('x');  // leaves the notice
  leave_install(f.terminal);
  // On the platform itself: the fault platform has no locks.
  EXPECT_EQ(install::run_install(f.platform, f.kit, f.folder.path()), 0);
  EXPECT_EQ(f.terminal.keys_left(), 0u);
  EXPECT_TRUE(f.seen("A billing program is"));
  EXPECT_TRUE(f.seen("Nothing was changed."));
  EXPECT_FALSE(f.seen("Business Name:"));
  EXPECT_EQ(read_file(f.file("billing.ini")), office_bytes);
  EXPECT_FALSE(file_exists(f.file("billing.ini.new")));

  // Once it has ended, Customize changes the office, and a billing program
  // started while the form is up is turned away.
  running.reset();
  struct WatchingTerminal : screen::MemoryTerminal {
    std::function<void()> before_key;
    int read_key() override {
      before_key();
      return MemoryTerminal::read_key();
    }
  } terminal;
  screen::Kit kit{terminal};
  billing::App app{f.platform, kit, f.folder.path()};
  bool form_seen = false, started_meanwhile = false;
  // Whether a billing program could take the data folder now.
  auto program_gets_in = [&] {
    return f.platform.lock(f.file("$DATA"), dos::LockMode::kExclusive, -1).ok();
  };
  terminal.before_key = [&] {
    if (!terminal.shows("Business Name:")) return;
    form_seen = true;
    started_meanwhile |= program_gets_in();
  };
  fill_form(terminal, {{kTaxRate, ".07"}});
  EXPECT_EQ(install::install_configuration(app), 1);
  EXPECT_TRUE(form_seen);
  EXPECT_FALSE(started_meanwhile);
  EXPECT_EQ(record_of(read_file(f.file("billing.ini"))).sales_tax_rate, 0.07f);
  EXPECT_TRUE(program_gets_in());
}

TEST(Customize, AFailedWriteKeepsTheOldFileAndSaysSo) {
  InstallFolder f;
  const std::string old_bytes = config_bytes(sample_config());
  write_file(f.file("billing.ini"), old_bytes);
  f.faults.files = {.picks = [](const std::string&) { return true; }, .renames = true};
  f.terminal.key(screen::kEsc);
  f.terminal.key('x');  // leaves the notice
  EXPECT_EQ(install::install_configuration(f.app), 1);
  EXPECT_EQ(f.terminal.console_text(), "\n\nWrite to BILLING.INI failed\n");
  EXPECT_TRUE(f.seen("Write to BILLING.INI"));
  EXPECT_EQ(read_file(f.file("billing.ini")), old_bytes);
  EXPECT_FALSE(file_exists(f.file("billing.ini.new")));
}

TEST(Customize, ABillingIniThatCannotBeOpenedOrReadStopsWithANotice) {
  const std::string old_bytes = config_bytes(sample_config());
  {
    // An existing file that does not open for writing.
    InstallFolder f;
    write_file(f.file("billing.ini"), old_bytes);
    f.faults.files = {.picks = FaultPlatform::named("billing.ini"), .opens = FaultPlatform::kOpenForWriting};
    f.terminal.key('x');
    EXPECT_EQ(install::install_configuration(f.app), 0);
    EXPECT_TRUE(f.seen("BILLING.INI cannot be"));
    EXPECT_FALSE(f.seen("Business Name:"));
    EXPECT_EQ(read_file(f.file("billing.ini")), old_bytes);
  }
  {
    // A folder that takes no new file.
    InstallFolder f;
    f.faults.files = {.picks = FaultPlatform::named("billing.ini.new"), .opens = FaultPlatform::kOpenForWriting};
    f.terminal.key('x');
    EXPECT_EQ(install::install_configuration(f.app), 0);
    EXPECT_TRUE(f.seen("No new BILLING.INI can"));
    EXPECT_FALSE(f.seen("Business Name:"));
    EXPECT_FALSE(file_exists(f.file("billing.ini")));
  }
  {
    // A file that opens but cannot be read.
    InstallFolder f;
    std::filesystem::create_symlink("/proc/self/mem", f.file("billing.ini"));
    f.terminal.key('x');
    EXPECT_EQ(install::install_configuration(f.app), 0);
    EXPECT_TRUE(f.seen("read."));
    EXPECT_FALSE(f.seen("Business Name:"));
    EXPECT_TRUE(std::filesystem::is_symlink(f.file("billing.ini")));
  }
}

}  // namespace
