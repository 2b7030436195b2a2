/*
 * Runs the billing program from start-up to its menus and its customize form against a scratch
 * folder, with scripted keys in place of a keyboard. A test usually prepares or spoils files,
 * queues the keys, makes one call that consumes them, and then looks at the result code, the
 * screens and the bytes left on disk. Keys must be queued before the call that reads them, because
 * a script that runs out throws KeyScriptEnded. Later tests run several programs at once over one
 * data folder to pin down who holds its lock. In them a start result of -1 means the program may
 * go on to its menu.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "customers/customer_file.h"
#include "dos/exit_codes.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/config.h"
#include "frame/date_context.h"
#include "frame/screen_frame.h"
#include "screen/keys.h"
#include "session/menus.h"
#include "session/session.h"
#include "support/fault_platform.h"
#include "support/fixture.h"

using namespace testing_support;
using namespace screen;

namespace {

// The rows cover the places where a date text wraps: December is followed by month "01", and 2099
// gives the two-digit year "99" with "00" after it.
TEST(DateTexts, ComeFromTheClockOnce) {
  struct Case {
    int year, month, day;
    const char *y2, *ny2, *y4, *today, *next_month;
    bool december;
  } cases[] = {
      {1995, 12, 14, "95", "96", "1995", "12/14/95", "01", true},
      {1995, 12, 31, "95", "96", "1995", "12/31/95", "01", true},
      {1995, 11, 30, "95", "96", "1995", "11/30/95", "12", false},
      {2003, 1, 1, "03", "04", "2003", "01/01/03", "02", false},
      {2099, 6, 5, "99", "00", "2099", "06/05/99", "07", false},
  };
  for (const Case& c : cases) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 12/14/1995 goes in as 95, 11, 14 and
    // 2003 as 103.
    t.tm_year = c.year - 1900, t.tm_mon = c.month - 1, t.tm_mday = c.day;
    billing::DateContext d = billing::make_date_context(t);
    EXPECT_EQ(d.current_year2, c.y2);
    EXPECT_EQ(d.next_year2, c.ny2);
    EXPECT_EQ(d.current_year4, c.y4);
    EXPECT_EQ(d.today_text, c.today);
    EXPECT_EQ(d.next_month2, c.next_month);
    EXPECT_EQ(d.is_december, c.december);
    // The index is one raw byte, not a digit: January is a single NUL character and December is
    // byte 11. The expected string is built with a length because a plain literal would end at the
    // NUL.
    EXPECT_EQ(d.current_month_index, std::string(1, static_cast<char>(c.month - 1)));
  }
}

TEST(StartUp, AValidOfficeReachesTheMenuWithAnEmptyCustomerFile) {
  Office o;
  // Kept to show that a start with valid settings leaves billing.ini byte for byte as it was.
  std::string before = read_file(o.file("billing.ini"));
  EXPECT_EQ(o.start(), -1);
  EXPECT_TRUE(file_exists(o.data("CUSTOMER.DAT")));
  EXPECT_EQ(read_file(o.data("CUSTOMER.DAT")), "");
  // With no customers the highest number is -1, not 0.
  EXPECT_EQ(o.app->customers.highest_customer, -1);
  EXPECT_EQ(read_file(o.file("billing.ini")), before);
  EXPECT_EQ(o.app->config.active_printer_port, "LPT1");
  EXPECT_EQ(o.app->config.title_line, "Lawn Care Billing Program Version 3.00 03/05/95");
  const Screen& s = o.kit.screen();
  EXPECT_NE(s.row_text(0).find("Lawn Care Billing Program Version 3.00 03/05/95."), std::string::npos);
  // The business name has 18 characters and is centred on column 40, so it begins at 40 - 9 = 31.
  EXPECT_EQ(s.row_text(24).find("Greenway Lawn Care"), std::size_t(40 - 18 / 2));
  EXPECT_EQ(s.at(0, 0).attr, 0x31);
}

// Each block has an Office of its own, since each one damages the folder in a different way.
TEST(StartUp, MissingOrBrokenFilesEndWithTheirMessagesAndCodes) {
  {
    Office o;
    std::remove(o.file("billing.ini").c_str());
    // This message is shown on the screen and waits for a key; the two help file messages below go
    // to the console and need none.
    o.terminal.key('x');
    EXPECT_EQ(billing::run_billing(*o.app), 0);
    EXPECT_TRUE(o.terminal.shows("Billing.ini file is"));
  }
  {
    Office o;
    std::remove(o.file("MAIN.HLP").c_str());
    EXPECT_NE(billing::run_billing(*o.app), -1);
    EXPECT_EQ(o.terminal.console_text(), "Could not open the help file MAIN.HLP\n");
    EXPECT_FALSE(file_exists(o.data("CUSTOMER.DAT")));  // nothing else was done
  }
  {
    Office o;
    // The index section is opened by the first %% but never closed by a second, so the file exists
    // and can be read yet is no usable help file.
    write_file(o.file("MAIN.HLP"), "preamble\r\n%%\r\n1,0:1\r\n");
    EXPECT_EQ(billing::run_billing(*o.app), 160);
    EXPECT_EQ(o.terminal.console_text(), "Could not initialize the Help System!\n");
  }
}

TEST(StartUp, ABillingIniFoundInAnyCaseIsUsed) {
  Office o;
  // Both names are turned to the opposite case, so on a file system that tells case apart the
  // start succeeds only if the lookup ignores it.
  std::rename(o.file("billing.ini").c_str(), o.file("BILLING.INI").c_str());
  std::rename(o.file("MAIN.HLP").c_str(), o.file("main.hlp").c_str());
  EXPECT_EQ(o.start(), -1);
}

TEST(StartUp, EachInvalidFieldShowsItsMessageAndTheForm) {
  struct Case {
    // A plain function pointer is enough because the lambdas capture nothing; each one spoils a
    // single field of an otherwise valid record.
    void (*spoil)(billing::ConfigRecord&);
    const char* message;
  } cases[] = {
      {[](billing::ConfigRecord& r) { dos::set_slot(r.country_on_invoice, "X"); }, "Print Country on Invoice"},
      {[](billing::ConfigRecord& r) { dos::set_slot(r.diskette_drive, "C"); }, "Diskette Drive"},
      {[](billing::ConfigRecord& r) { dos::set_slot(r.before_or_after, ""); }, "Before or After"},
      {[](billing::ConfigRecord& r) { dos::set_slot(r.keyboard_help, "?"); }, "Keyboard Help Screen"},
      {[](billing::ConfigRecord& r) { dos::set_slot(r.printer_port, "PRN"); }, "Printer Port"},
  };
  for (const Case& c : cases) {
    billing::ConfigRecord r = sample_config();
    c.spoil(r);
    Office o(r);
    // A snapshot is kept for each key read. The message and the form are both gone by the time
    // start returns, so the final screen could not show them.
    o.terminal.keep_snapshots = true;
    // Any key leaves the message; then the form: fix every field by retyping it.
    o.terminal.key('x');
    // The cursor begins on the business name. Seven steps down reach the country field, 12 the
    // diskette drive, 13 before or after, 14 keyboard help and 17 the printer port. The same keys
    // serve each case, whichever field was spoiled.
    for (int i = 0; i < 7; ++i) o.terminal.key(kDown);
    o.terminal.type("N");
    for (int i = 0; i < 5; ++i) o.terminal.key(kDown);
    o.terminal.type("A");
    o.terminal.key(kDown);
    o.terminal.type("B");
    o.terminal.key(kDown);
    o.terminal.type("n");
    for (int i = 0; i < 3; ++i) o.terminal.key(kDown);
    // Typed in lower case on purpose: the form stores it as LPT3, as checked below.
    o.terminal.type("lpt3");
    o.terminal.key(kEnter);
    EXPECT_EQ(o.start(), -1) << c.message;
    // Both flags gather over all snapshots, because the message and the form need not stand on the
    // same screen.
    bool told = false, form = false;
    for (const Cells& cells : o.terminal.snapshots)
      for (const auto& row : cells) {
        std::string s;
        for (const Cell& cell : row) s.push_back(static_cast<char>(cell.ch));
        told |= s.find(c.message) != std::string::npos;
        form |= s.find("Business Name:") != std::string::npos;
      }
    EXPECT_TRUE(told) << c.message;
    EXPECT_TRUE(form) << c.message;
    billing::ConfigRecord saved;
    std::string bytes = read_file(o.file("billing.ini"));
    // ASSERT leaves the test when the size is wrong, so the copy below cannot read past the end of
    // a short string.
    ASSERT_EQ(bytes.size(), 376u);
    std::memcpy(&saved, bytes.data(), 376);
    EXPECT_STREQ(saved.printer_port, "LPT3");
    EXPECT_STREQ(saved.keyboard_help, "N");
    EXPECT_EQ(o.app->config.active_printer_port, "LPT3");
  }
}

// Start-up accepts lower case in the file without rewriting it, so the active port stays "lpt2".
// Only values typed into the form are turned to capitals.
TEST(StartUp, LowerCaseValuesPassAsTheyStand) {
  billing::ConfigRecord r = sample_config();
  dos::set_slot(r.printer_port, "lpt2");
  dos::set_slot(r.country_on_invoice, "yes");
  dos::set_slot(r.keyboard_help, "n");
  Office o(r);
  EXPECT_EQ(o.start(), -1);
  EXPECT_EQ(o.app->config.active_printer_port, "lpt2");
}

TEST(StartUp, BrokenBillingIniNeverCrashes) {
  // An empty file, one far too short, one of the right length holding only 0xFF bytes, and one
  // longer than a record.
  const std::string contents[] = {"", "short", std::string(376, '\xff'), std::string(500, 'A')};
  for (const std::string& bytes : contents) {
    Office o;
    write_file(o.file("billing.ini"), bytes);
    // The form comes until every field is valid: type valid values everywhere.
    for (int round = 0; round < 6; ++round) {
      o.terminal.key('x');
      for (int i = 0; i < 7; ++i) o.terminal.key(kDown);
      o.terminal.type("N");
      for (int i = 0; i < 5; ++i) o.terminal.key(kDown);
      o.terminal.type("A");
      o.terminal.key(kDown);
      o.terminal.type("A");
      o.terminal.key(kDown);
      o.terminal.type("N");
      o.terminal.key(kDown);
      // Typing overwrites character by character, so the trailing blanks are needed to wipe out
      // whatever the broken file left in the rest of the field.
      o.terminal.type("C:\\                                ");
      o.terminal.key(kDown);
      o.terminal.type("C:\\D\\                               ");
      o.terminal.key(kDown);
      o.terminal.type("LPT1");
      o.terminal.key(kEnter);
    }
    try {
      EXPECT_EQ(o.start(), -1);
    } catch (const KeyScriptEnded&) {
      // Running out of keys means the form never accepted the values. Catching it turns an endless
      // loop into a plain failure and lets the remaining contents be tried.
      ADD_FAILURE() << "start-up kept asking";
    }
    // Whatever length the file had before, it is written back as one whole record.
    EXPECT_EQ(read_file(o.file("billing.ini")).size(), 376u);
  }
}

TEST(StartUp, HistoryYearFollowsTheMonthEndMarker) {
  {
    Office o;
    o.platform.set_date(1996, 1, 1);
    // An empty file will do, since its presence is what counts. On 1 January 1996 the marker for
    // 96 moves the history year on to 97; without it the year stays 96, as the second block shows.
    write_file(o.data("96month.end"), "");
    EXPECT_EQ(o.start(), -1);
    EXPECT_EQ(o.app->date.history_year, "97");
  }
  {
    Office o;
    o.platform.set_date(1996, 1, 1);
    EXPECT_EQ(o.start(), -1);
    EXPECT_EQ(o.app->date.history_year, "96");
    EXPECT_FALSE(o.app->date.is_december);
  }
}

TEST(StartUp, MonochromeMapsTheBarColours) {
  Office o;
  // Set before start, so that the first drawing already goes through the monochrome map. The title
  // bar, 0x31 on a colour display, then reads 0x70.
  o.terminal.set_monochrome(true);
  EXPECT_EQ(o.start(), -1);
  EXPECT_EQ(o.kit.screen().at(0, 0).attr, 0x70);
  // The whole monochrome map, bytes no screen draws in today among them.
  const std::pair<unsigned char, unsigned char> map[] = {{0x13, 0x07}, {0x15, 0x0F}, {0x17, 0x07}, {0x02, 0x70},
                                                         {0x20, 0x07}, {0x29, 0x0F}, {0x30, 0x07}, {0x03, 0x70},
                                                         {0x31, 0x70}, {0x35, 0x70}, {0x3E, 0x70}, {0x47, 0x07}};
  // The map is asked directly, which also reaches attributes that are not on the screen. The cast
  // to int prints a failing attribute as a number, not as a raw character.
  for (const auto& [from, to] : map) EXPECT_EQ(o.kit.screen().mapped(from), to) << int(from);
}

// What each part of the screen shows on either display: on colour the
// windows are black on grey and the highlight grey on black; on monochrome
// the bars and menus are reverse, the current entry and the windows grey.
TEST(StartUp, EachDisplayShowsTheColoursOfItsOwn) {
  struct Case {
    bool monochrome;
    unsigned char title, menu_frame, current_entry, entry, question, highlighted_row;
  } cases[] = {
      {false, 0x31, 0x3E, 0x17, 0x31, 0x70, 0x07},
      {true, 0x70, 0x70, 0x07, 0x70, 0x07, 0x70},
  };
  for (const Case& c : cases) {
    Office o;
    o.terminal.set_monochrome(c.monochrome);
    o.terminal.keep_snapshots = true;
    // Q brings up the question and Enter confirms leaving. Snapshot 0 is therefore the menu before
    // Q was read, and snapshot 1 the question before Enter was read.
    o.terminal.keys({'Q', kEnter});
    EXPECT_EQ(billing::run_billing(*o.app), 0);
    ASSERT_GE(o.terminal.snapshots.size(), 2u);
    const Cells& menu = o.terminal.snapshots[0];
    EXPECT_EQ(menu[0][0].attr, c.title) << c.monochrome;
    EXPECT_EQ(menu[2][20].attr, c.menu_frame) << c.monochrome;
    EXPECT_EQ(menu[3][21].attr, c.current_entry) << c.monochrome;
    EXPECT_EQ(menu[4][21].attr, c.entry) << c.monochrome;
    const Cells& asked = o.terminal.snapshots[1];
    // The question window is searched for by its text, so the test does not depend on where it is
    // placed.
    int question = -1, first_row = -1;
    std::size_t col = 0;
    for (int r = 0; r < kRows; ++r) {
      std::string text;
      for (const Cell& cell : asked[r]) text.push_back(static_cast<char>(cell.ch));
      if (std::size_t at = text.find("Do you wish to leave"); at != std::string::npos) question = r, col = at;
      if (text.find("***PRESS ONE") != std::string::npos) first_row = r;
    }
    ASSERT_GE(question, 0);
    // Besides the order of the two rows, this makes sure the highlighted row was found at all,
    // since -1 would fail here before it is used as an index.
    ASSERT_GT(first_row, question);
    EXPECT_EQ(asked[question][col].attr, c.question) << c.monochrome;
    EXPECT_EQ(asked[first_row][col].attr, c.highlighted_row) << c.monochrome;
  }
}

TEST(StartUp, AMissingDataFolderIsMadeAndOneThatCannotBeMadeIsSurvived) {
  billing::ConfigRecord r = sample_config();
  // Two levels are missing, NEW and DATA inside it, so making only the last one would not be
  // enough.
  dos::set_slot(r.data_dir, "C:\\NEW\\DATA\\");
  {
    Office o(r);
    EXPECT_EQ(o.start(), -1);
    EXPECT_TRUE(file_exists(o.file("NEW/DATA/CUSTOMER.DAT")));
  }
  {
    Office o(r);
    // A plain file under the name NEW blocks the making of the folder.
    write_file(o.file("NEW"), "a file where the folder should be");
    // Start-up still gets to the menu without a data folder; the failure comes out only when the
    // customer file is opened.
    EXPECT_EQ(o.start(), -1);
    billing::CustomerFile file = billing::office_customer_file(*o.app);
    EXPECT_FALSE(billing::open_customers(*o.app, file).ok());
  }
}

TEST(Config, HeadingLinesAreCentred) {
  // The heading is centred in 80 columns by blanks on the left only: 40 characters get (80 - 40) /
  // 2 = 20 blanks, and an empty text gets 40.
  EXPECT_EQ(billing::centred_heading(std::string(40, 'x')), std::string(20, ' ') + std::string(40, 'x'));
  EXPECT_EQ(billing::centred_heading(""), std::string(40, ' '));
  Office o;
  ASSERT_EQ(o.start(), -1);
  EXPECT_EQ(o.app->config.heading_city_line, billing::centred_heading("Springfield, Ohio  45501"));
  // An address line that is not filled in stays empty, although centred_heading itself would give
  // 40 blanks for it.
  EXPECT_EQ(o.app->config.heading_street2_line, "");
  EXPECT_EQ(o.app->config.heading_country_line, "");
  // The data folder billing.ini names (C:\$DATA\) is made in the start folder.
  EXPECT_TRUE(o.platform.is_directory(o.file("$DATA")));
}

// A path is cut at its first blank and then given a closing separator if it has none, so "C:\MY
// DATA\" becomes "C:\MY\". A path written with forward slashes is closed with a forward slash.
TEST(Config, DirectoryRules) {
  struct Case {
    const char *typed, *stored;
  } cases[] = {
      {"d:\\billdata", "d:\\billdata\\"}, {"C:\\MY DATA\\", "C:\\MY\\"}, {"C:\\X\\", "C:\\X\\"},
      {"/home/ann/billing", "/home/ann/billing/"}, {"", ""}, {"   ", ""},
      {"C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", ""},  // 35 characters and no room for the backslash
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(billing::normalise_directory(c.typed, problem), c.stored) << c.typed;
    // An empty result and a problem text go together: a refused path has both, an accepted one
    // neither.
    EXPECT_EQ(problem.empty(), std::string(c.stored) != "") << c.typed;
  }
}

TEST(Customize, TypedValuesAreNormalisedAndWritten) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  // Business name, then down to the one-letter fields and the directories.
  o.terminal.type("Blue Pool Service");
  o.terminal.key(kDelete);  // the old name was one letter longer
  for (int i = 0; i < 7; ++i) o.terminal.key(kDown);
  o.terminal.type("y");                    // country on invoice
  for (int i = 0; i < 5; ++i) o.terminal.key(kDown);
  o.terminal.type("b");                    // diskette drive
  o.terminal.key(kDown);
  o.terminal.type("b");                    // before or after
  o.terminal.key(kDown);
  o.terminal.key(kDown);
  o.terminal.key(kDown);
  o.terminal.type("C:\\POOL DATA");        // data directory: cut at the blank
  o.terminal.key(kDown);
  o.terminal.type("lpt2");
  // Esc closes the form and saves it, just as Enter does from the printer port field in the
  // start-up tests.
  o.terminal.key(kEsc);
  EXPECT_EQ(billing::customize_system(*o.app), 0);
  billing::ConfigRecord saved;
  std::string bytes = read_file(o.file("billing.ini"));
  ASSERT_EQ(bytes.size(), 376u);
  std::memcpy(&saved, bytes.data(), 376);
  EXPECT_STREQ(saved.business_name, "Blue Pool Service");
  EXPECT_STREQ(saved.country_on_invoice, "Y");
  EXPECT_STREQ(saved.diskette_drive, "B");
  EXPECT_STREQ(saved.before_or_after, "B");
  EXPECT_STREQ(saved.data_dir, "C:\\POOL\\");
  EXPECT_STREQ(saved.printer_port, "LPT2");
  // The form was walked past this text without changing it, so saving must carry it over.
  EXPECT_STREQ(saved.version_text, "Version 3.00 03/05/95");
  EXPECT_TRUE(o.kit.screen().row_text(24).find("Blue Pool Service") != std::string::npos);
  EXPECT_TRUE(o.platform.is_directory(o.file("POOL")));
  // The data files are those of the folder now named: the customer file is made there.
  {
    // The braces end the life of the CustomerFile before the folder is examined.
    billing::CustomerFile file = billing::office_customer_file(*o.app);
    EXPECT_TRUE(billing::open_customers(*o.app, file).ok());
  }
  EXPECT_TRUE(file_exists(o.file("POOL/CUSTOMER.DAT")));
  EXPECT_EQ(o.app->office.paths().customer_file(), o.file("POOL/CUSTOMER.DAT"));
  // Ledger names pad the customer number to six digits, so 7 becomes 000007.
  EXPECT_EQ(o.app->office.paths().current_ledger(7), o.file("POOL/000007.CUR"));
}

TEST(Customize, ASaveOnAFullDiskKeepsTheOldFileAndSaysWhy) {
  Office o;
  FaultPlatform full(o.platform);
  // A separate App is built over the faulty platform. The fixture's own is never started here, so
  // it does not hold the data folder.
  billing::App app(full, o.kit, o.folder.path());
  ASSERT_EQ(billing::start_billing(app), -1);
  const std::string before = read_file(o.file("billing.ini"));
  o.terminal.type("Blue Pool Service");
  o.terminal.key(kEsc);
  o.terminal.key('x');  // the notice
  o.terminal.keep_snapshots = true;
  full.error_number = ENOSPC;
  // Armed only after start-up is through, so that the fault strikes the save and not the files
  // made on the way to the menu.
  full.arm(FaultPlatform::Mode::kFullDisk, 1, FaultPlatform::kWrite, true);
  EXPECT_EQ(billing::customize_system(app), 0);
  EXPECT_EQ(read_file(o.file("billing.ini")), before);
  bool told = false;
  for (const screen::Cells& cells : o.terminal.snapshots)
    for (const auto& row : cells) {
      std::string text;
      for (const screen::Cell& c : row) text.push_back(static_cast<char>(c.ch));
      told |= text.find("(No space") != std::string::npos;
    }
  EXPECT_TRUE(told);
  // Nothing left over means the notice really waited for its key.
  EXPECT_EQ(o.terminal.keys_left(), 0u);
}

TEST(Customize, AnEmptyDirectoryIsRefusedAndTheFormComesAgain) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  // Sixteen steps down from the business name is the data directory, one field above the printer
  // port.
  for (int i = 0; i < 16; ++i) o.terminal.key(kDown);
  o.terminal.type(std::string(35, ' '));
  o.terminal.key(kEsc);
  o.terminal.key('x');  // the message
  // The form comes back with the cursor on its first field, so the whole way down has to be walked
  // again.
  for (int i = 0; i < 16; ++i) o.terminal.key(kDown);
  o.terminal.type("C:\\OK\\");
  o.terminal.key(kEsc);
  o.terminal.keep_snapshots = true;
  EXPECT_EQ(billing::customize_system(*o.app), 0);
  EXPECT_STREQ(o.app->config.record.data_dir, "C:\\OK\\");
}

// The help screens stand in the help colours: rules and title blue on grey,
// the text white on blue (the installer's are tested beside its menus).
TEST(Menus, HelpFromTheMenuIsInTheHelpColours) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  // F1 opens help over the menu, the first Esc closes it, the second brings up the question about
  // leaving, and Enter answers it. The help screen is thus snapshot 1.
  o.terminal.keys({kF1, kEsc, kEsc, kEnter});
  o.terminal.keep_snapshots = true;
  billing::run_main_menu(*o.app);
  ASSERT_GE(o.terminal.snapshots.size(), 2u);
  const Cells& help = o.terminal.snapshots[1];
  for (int r : {0, 1, 23, 24}) EXPECT_EQ(help[r][40].attr, 0x71) << r;
  EXPECT_EQ(help[22][79].attr, 0x1F);
}

TEST(Menus, TheMainMenuStandsAtRowTwoColumnTwentyAndLeavingAsks) {
  Office o;
  o.terminal.keep_snapshots = true;
  // Quit, Esc on the question (back to the menu), Quit again, Enter.
  o.terminal.keys({'Q', kEsc, 'q', kEnter});
  EXPECT_EQ(billing::run_billing(*o.app), 0);
  ASSERT_GE(o.terminal.snapshots.size(), 3u);
  const Cells& menu = o.terminal.snapshots[0];
  EXPECT_EQ(menu[2][20].ch, 0xDA);  // the box's corner
  std::string row3;
  for (const Cell& c : menu[3]) row3.push_back(static_cast<char>(c.ch));
  // The box's left edge is column 20, so the entry's text begins at 21; its 20 characters include
  // the leading blank.
  EXPECT_EQ(row3.substr(21, 20), " Customer Activities");
  EXPECT_EQ(menu[3][21].attr, 0x17);  // the current entry
  EXPECT_EQ(menu[4][21].attr, 0x31);
  std::string question;
  for (const auto& row : o.terminal.snapshots[1]) {
    for (const Cell& c : row) question.push_back(static_cast<char>(c.ch));
  }
  EXPECT_NE(question.find("Do you wish to leave the BILLING program?"), std::string::npos);
  EXPECT_NE(question.find("     Esc(ape) key to answer NO!     "), std::string::npos);
}

TEST(Menus, F1AsksForTheMenusChapterAndTheEntry) {
  Office o;
  std::vector<std::pair<int, int>> asked;
  ASSERT_EQ(o.start(), -1);
  o.kit.help = [&](int c, int p) { asked.emplace_back(c, p); };
  // F1 on the first entry asks for 1,1 and two steps down for 1,3. S and two steps down give 6,3.
  // In the print menu Up from the first entry wraps round to the seventh, giving 4,7.
  o.terminal.keys({kF1, kDown, kDown, kF1, 'S', kDown, kDown, kF1, kEsc, 'P', kUp, kF1, kEsc, kEsc, kEnter});
  billing::run_main_menu(*o.app);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {6, 3}, {4, 7}}));
}

TEST(Menus, EverySubMenuOpensAndReturns) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  o.terminal.keep_snapshots = true;
  const char* titles[] = {"CUSTOMER MENU (PF1 HELP)", "ACCOUNTS MENU (PF1 HELP)", "PRINT MENU (PF1 HELP)",
                          "MONTH/YEAR END MENU (PF1 HELP)", "SPECIAL PROGRAM MENU (PF1 HELP)"};
  // Each pair opens a submenu by its letter and leaves it by its Quit entry; the closing Esc and
  // Enter leave the main menu.
  o.terminal.keys({'C', 'Q', 'A', 'Q', 'P', 'Q', 'M', 'Q', 'S', 'Q', kEsc, kEnter});
  billing::run_main_menu(*o.app);
  for (const char* t : titles) {
    bool seen = false;
    for (const Cells& cells : o.terminal.snapshots)
      for (const auto& row : cells) {
        std::string s;
        for (const Cell& c : row) s.push_back(static_cast<char>(c.ch));
        seen |= s.find(t) != std::string::npos;
      }
    EXPECT_TRUE(seen) << t;
  }
}

}  // namespace

namespace {

// Reads a saved record whatever the file's length: a short file leaves the remaining fields zero,
// and bytes past the record are ignored.
billing::ConfigRecord record_in(const std::string& path) {
  billing::ConfigRecord r{};
  std::string bytes = read_file(path);
  std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
  return r;
}

TEST(Customize, TheLockGoesWithTheDataFolder) {
  Office first;
  ASSERT_EQ(first.start(), -1);
  const std::string first_data = first.folder.path() + "/$DATA/";
  // The path is typed into a 35-character field, and a longer one would be cut and name another
  // folder. "/OTHER/" further down is as long as "/$DATA/", so this check covers that path too.
  ASSERT_LE(first_data.size(), 35u);
  // Customize on another program turns to the folder the first one uses:
  // refused before billing.ini is saved, and the form comes back.
  Office second;
  ASSERT_EQ(second.start(), -1);
  const std::string second_ini = read_file(second.file("billing.ini"));
  second.terminal.keep_snapshots = true;
  for (int i = 0; i < 16; ++i) second.terminal.key(kDown);
  second.terminal.type(first_data);
  second.terminal.key(kEsc);
  // The script has no key after Esc, so the throw shows the program still waiting for an answer
  // instead of returning from a finished save.
  EXPECT_THROW(billing::customize_system(*second.app), screen::KeyScriptEnded);
  EXPECT_TRUE(second.terminal.shows("The data folder is in use"));
  EXPECT_EQ(read_file(second.file("billing.ini")), second_ini);
  // Started again, the same: refused, and the form comes back with what was typed.
  second.restart();
  ASSERT_EQ(second.start(), -1);
  for (int i = 0; i < 16; ++i) second.terminal.key(kDown);
  second.terminal.type(first_data);
  second.terminal.key(kEsc);
  second.terminal.key('x');  // the notice
  // The form keeps what was typed: the folder is typed over with one of its own.
  for (int i = 0; i < 16; ++i) second.terminal.key(kDown);
  // Typing alone would leave the tail of the longer path behind the new one, so the field is
  // emptied first; 35 deletes clear it at any length.
  for (int i = 0; i < 35; ++i) second.terminal.key(kDelete);
  second.terminal.type("C:\\SECOND\\");
  second.terminal.key(kEsc);
  EXPECT_EQ(billing::customize_system(*second.app), 0);
  EXPECT_EQ(second.terminal.keys_left(), 0u);
  // An exit_code of -1 says the program has not been told to end: the refusal was put right within
  // the form.
  EXPECT_EQ(second.app->exit_code, -1);
  EXPECT_STREQ(record_in(second.file("billing.ini")).data_dir, "C:\\SECOND\\");

  // The first turns to a folder of its own: its old one is free for a third program.
  for (int i = 0; i < 16; ++i) first.terminal.key(kDown);
  // No deletes are needed here, since "C:\OTHER\" and the old "C:\$DATA\" both have nine
  // characters.
  first.terminal.type("C:\\OTHER\\");
  first.terminal.key(kEsc);
  EXPECT_EQ(billing::customize_system(*first.app), 0);
  EXPECT_EQ(first.app->exit_code, -1);
  Office third;
  billing::ConfigRecord r = sample_config();
  dos::set_slot(r.data_dir, first_data.c_str());
  write_file(third.file("billing.ini"), config_bytes(r));
  EXPECT_EQ(third.start(), -1);
  // And its new one is held.
  Office fourth;
  dos::set_slot(r.data_dir, (first.folder.path() + "/OTHER/").c_str());
  write_file(fourth.file("billing.ini"), config_bytes(r));
  fourth.terminal.key('x');
  EXPECT_EQ(fourth.start(), dos::kExitDataInUse);
}

TEST(Customize, TheSameDataFolderUnderAnotherSpellingKeepsItsLock) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  // The link is made after start, when the folder it points to exists.
  std::filesystem::create_directory_symlink(o.file("$DATA"), o.file("LINK"));
  const std::string shared = o.folder.path() + "/$DATA/";
  // Two ways to spell the folder already held: through a symbolic link, and in lower case. Taking
  // either for a new folder would make the program collide with its own lock or let go of it.
  struct Case {
    const char* typed;
  } cases[] = {{"C:\\LINK\\"}, {"c:\\$data\\"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    for (int i = 0; i < 16; ++i) o.terminal.key(kDown);
    for (int i = 0; i < 35; ++i) o.terminal.key(kDelete);
    o.terminal.type(c.typed);
    o.terminal.key(kEsc);
    EXPECT_EQ(billing::customize_system(*o.app), 0);
    EXPECT_EQ(o.app->exit_code, -1);
    // The spelling is saved as typed, though it leads to the same folder.
    EXPECT_STREQ(record_in(o.file("billing.ini")).data_dir, c.typed);
    // Still held: another program on the folder, by either name, is refused.
    for (const std::string& name : {shared, o.folder.path() + "/LINK/"}) {
      Office other;
      billing::ConfigRecord r = sample_config();
      dos::set_slot(r.data_dir, name.c_str());
      write_file(other.file("billing.ini"), config_bytes(r));
      other.terminal.key('x');
      EXPECT_EQ(other.start(), dos::kExitDataInUse) << name;
    }
  }
}

TEST(StartUp, ASecondProgramOnTheSameDataFolderStopsWithoutWriting) {
  Office first;
  ASSERT_EQ(first.start(), -1);
  Office second;
  // The second office shares the first one's data folder.
  billing::ConfigRecord r = sample_config();
  dos::set_slot(r.data_dir, (first.folder.path() + "/$DATA/").c_str());
  write_file(second.file("billing.ini"), config_bytes(r));
  std::string before = read_file(second.file("billing.ini"));
  second.terminal.key('x');
  // The bare number pins the code a caller of the program sees, where the other tests use
  // dos::kExitDataInUse.
  EXPECT_EQ(second.start(), 4);
  EXPECT_TRUE(second.terminal.shows("in use"));
  EXPECT_EQ(read_file(second.file("billing.ini")), before);
  // Once the first program has ended, the second gets in.
  first.app.reset();
  second.restart();
  EXPECT_EQ(second.start(), -1);
}

}  // namespace

namespace {

// A command of the tool at work (an export reading, say) keeps the program
// out as a second program would, and the notice names what holds the folder.
TEST(StartUp, ACommandOfTheToolAtWorkKeepsTheProgramOutAndIsNamed) {
  Office o;
  // Made by hand because the program has not started yet, and the reader needs a folder to lock.
  std::filesystem::create_directories(o.file("$DATA"));
  billing::Office reader(o.platform, o.folder.path());
  ASSERT_TRUE(reader.open().ok());
  // Even a lock taken just for reading must shut the program out.
  ASSERT_TRUE(reader.lock(billing::Office::LockKind::kReading).ok());
  const std::string before = read_file(o.file("billing.ini"));
  o.terminal.key('x');
  EXPECT_EQ(o.start(), dos::kExitDataInUse);
  EXPECT_TRUE(o.terminal.shows("by a tallowby command."));
  EXPECT_EQ(read_file(o.file("billing.ini")), before);
  reader.unlock();
  o.restart();
  EXPECT_EQ(o.start(), -1);
}

}  // namespace

namespace {

// mv DATA DATA.bak; cp -a DATA.bak DATA while the program runs: the copy is
// another folder, free of the program's lock. Before its next handler the
// program takes the copy's lock, or ends when another program got it first.
TEST(StartUp, ADataFolderCopiedBackUnderItsNameIsHeldAgainOrLeft) {
  namespace fs = std::filesystem;
  Office first;
  ASSERT_EQ(first.start(), -1);
  const std::string data = first.file("$DATA");
  // The rename takes the locked folder away under its new name, and the copy puts new files under
  // the old one. The lock stays with the old files, so the folder found under the data name is
  // held by nobody.
  auto copy_back = [&] {
    fs::rename(data, data + ".bak");
    fs::copy(data + ".bak", data, fs::copy_options::recursive);
    fs::remove_all(data + ".bak");
  };
  billing::MenuTree tree(*first.app);
  // A reference into the tree, which therefore has to outlive it. The label is asserted next, so
  // that a rearranged menu fails there instead of running some other handler.
  const screen::MenuEntry& index_build = tree.menus()[5].entries[2];
  ASSERT_EQ(index_build.label, " Index build for customer file");

  // Nobody took the copy: the next handler runs with it held.
  copy_back();
  EXPECT_EQ(index_build.handler(), billing::kStayInMenu);
  EXPECT_EQ(first.app->exit_code, -1);
  Office other;
  billing::ConfigRecord r = sample_config();
  dos::set_slot(r.data_dir, (first.folder.path() + "/$DATA/").c_str());
  write_file(other.file("billing.ini"), config_bytes(r));
  other.terminal.key('x');
  // The refusal proves that the handler took the lock of the copy, and did not merely carry on
  // with the old one.
  EXPECT_EQ(other.start(), dos::kExitDataInUse);

  // Another program took the copy before the next handler: this one ends
  // and writes nothing there.
  copy_back();
  // The copy just made is unlocked again, so this time the other program can take it before the
  // first one runs a handler.
  other.restart();
  ASSERT_EQ(other.start(), -1);
  // Read after the other program has started, so that a difference at the end can only come from
  // the handler called below.
  const std::string index_before = read_file(first.data("CUSTINDX.DAT"));
  first.terminal.key('x');
  EXPECT_EQ(index_build.handler(), billing::kEndProgram);
  EXPECT_EQ(first.app->exit_code, dos::kExitDataInUse);
  EXPECT_TRUE(first.terminal.shows("The data folder was moved"));
  EXPECT_EQ(read_file(first.data("CUSTINDX.DAT")), index_before);
}

}  // namespace
