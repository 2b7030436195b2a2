/*
 * Checks the ledger files without the editor: the bytes of one entry, the file names and the
 * customer number and year taken from them, reading the last balance and appending an entry. The
 * rule that ties them together is that a ledger is a row of whole 62-byte entries, with no header
 * and no count. Whatever follows the last whole entry is ignored when reading and gives way when
 * appending. The tests write raw bytes to disk, go through billing::Ledger and compare the bytes
 * or the balance that come back.
 */
#include <gtest/gtest.h>

#include "frame/app.h"
#include "ledger_rig.h"
#include "stores/ledger_store.h"

using namespace testing_support;
using namespace ledger_rig;

namespace {

// A ledger of the office as the program opens one: by its spelling, with
// the finder for one copied in other letters.
billing::Ledger ledger(billing::App& app, const std::string& spelled) {
  return billing::Ledger(app.platform, spelled, app.office.paths().finder());
}

// The last balance as the program takes it: 0 when there is none to read.
std::int32_t last_balance(billing::App& app, const std::string& spelled) {
  std::int32_t balance = 0;
  // The result is dropped on purpose: when nothing can be read, the 0 set above stands as the
  // balance.
  static_cast<void>(ledger(app, spelled).last_balance(balance));
  return balance;
}

// The fields lie back to back without padding: 1 reserved byte, 9 of date, 36 of description,
// three 4-byte amounts, 2 of tax flag and 2 of record mark, 62 in all. A gap between them would
// make existing files unreadable.
TEST(LedgerEntryLayout, IsTheSixtyTwoBytesOfTheFile) {
  billing::LedgerEntry e = entry("12/01/95", "Mowing", 2500, 300, -500, 'Y', 9);
  std::string b = bytes_of({e});
  ASSERT_EQ(b.size(), 62u);
  EXPECT_EQ(b[0], 9);
  // The length is given explicitly because the text holds a NUL, at which a plain literal would
  // end.
  EXPECT_EQ(b.substr(1, 9), std::string("12/01/95\0", 9));
  EXPECT_EQ(b.substr(10, 7), std::string("Mowing\0", 7));
  EXPECT_EQ(b.substr(46, 4), std::string("\xC4\x09\x00\x00", 4));   // 2500
  EXPECT_EQ(b.substr(50, 4), std::string("\x2C\x01\x00\x00", 4));   // 300
  // Amounts are stored lowest byte first in two's complement, so -500, which is FFFFFE0C, begins
  // with 0C.
  EXPECT_EQ(b.substr(54, 4), std::string("\x0C\xFE\xFF\xFF", 4));   // -500
  EXPECT_EQ(b.substr(58, 2), std::string("Y\0", 2));
  EXPECT_EQ(b.substr(60, 2), "\x34\x12");
}

// The zeros in front keep the names at a fixed length, which lets the year and the number be told
// apart by position: 95 and 000123 in 95000123.
TEST(LedgerNames, CarryTheNumberInSixDigitsAndTheYearInFront) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  billing::App& app = *o.app;
  EXPECT_EQ(app.office.paths().current_ledger(123), o.data("000123.CUR"));
  EXPECT_EQ(app.office.paths().current_ledger(0), o.data("000000.CUR"));
  EXPECT_EQ(app.office.paths().current_ledger(999999), o.data("999999.CUR"));
  EXPECT_EQ(app.office.paths().history_ledger("95", 123), o.data("95000123.HIS"));
  EXPECT_EQ(app.office.paths().history_ledger("95", 0), o.data("95000000.HIS"));
}

// The way back from a name is strict and gives -1 for what is no ledger of the kind asked for:
// letters or a sign among the digits, or a history of another year. The case of the extension does
// not matter, and 0 is a valid customer.
TEST(LedgerNames, GiveBackTheCustomerNumber) {
  struct Case {
    const char* name;
    const char* year;  // nullptr: a current-month name
    std::int32_t customer;
  } cases[] = {
      {"000123.CUR", nullptr, 123},   {"000000.CUR", nullptr, 0},     {"999999.cur", nullptr, 999999},
      {"ABC.CUR", nullptr, -1},       {"-00005.CUR", nullptr, -1},    {"95000123.HIS", "95", 123},
      {"95000000.HIS", "95", 0},      {"00000042.his", "00", 42},     {"95000123.HIS", "96", -1},
      {"XX000123.HIS", "95", -1},
  };
  for (const Case& c : cases) {
    std::int32_t got = c.year ? billing::customer_from_history_name(c.name, c.year)
                              : billing::customer_from_current_name(c.name);
    EXPECT_EQ(got, c.customer) << c.name;
  }
}

// Blanks around the digits are dropped and a single digit gets a 0 in front. Everything else gives
// the empty string, including a blank between digits, three digits, and * or ?, so no wildcard
// gets into a file name.
TEST(LedgerNames, TypedYearsAreTwoDigits) {
  struct Case {
    const char* typed;
    const char* year;
  } cases[] = {{"95", "95"}, {"5", "05"}, {"5 ", "05"}, {" 5", "05"}, {"00", "00"}, {"", ""},
               {"  ", ""},   {"9 5", ""}, {"a5", ""},   {"*", ""},    {"?5", ""},   {"123", ""}};
  for (const Case& c : cases) EXPECT_EQ(billing::typed_year2(c.typed), c.year) << "'" << c.typed << "'";
}

// The number of whole entries is the size divided by 62, rounded down. 185 bytes are two entries
// and 61 stray bytes, so the balance comes from the entry at byte 62; counting back from the end
// of the file would read across two entries. Below 62 bytes there is no entry and the balance is
// 0.
TEST(LastBalance, IsTheBalanceOfTheLastWholeEntry) {
  const std::string two = bytes_of({entry("12/01/95", "Mowing", 2500, 0, 2500), entry("12/02/95", "Paid", 0, 3000, -500)});
  struct Case {
    const char* what;
    bool present;
    std::string bytes;
    std::int32_t balance;
  } cases[] = {
      {"missing", false, "", 0},
      {"empty", true, "", 0},
      {"61 bytes", true, std::string(61, '\x7F'), 0},
      {"one entry", true, two.substr(0, 62), 2500},
      {"a credit of 5.00", true, two, -500},
      {"two entries and 10 stray bytes", true, two + std::string(10, '\x55'), -500},
      {"two entries and 61 stray bytes", true, two + std::string(61, '\x55'), -500},
  };
  for (const Case& c : cases) {
    Office o;
    ASSERT_EQ(o.start(), -1);
    if (c.present) write_file(o.data("95000123.HIS"), c.bytes);
    EXPECT_EQ(last_balance(*o.app, o.app->office.paths().history_ledger("95", 123)), c.balance) << c.what;
  }
}

// The name is built with .HIS but the file on disk ends in .his, so it is reached only through the
// finder that the helper passes along.
TEST(LastBalance, FindsTheFileInAnyCase) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  write_file(o.data("95000123.his"), bytes_of({entry("12/01/95", "Mowing", 1234, 0, 1234)}));
  EXPECT_EQ(last_balance(*o.app, o.app->office.paths().history_ledger("95", 123)), 1234);
}

// Two entries end at byte 124, so the third goes there even if stray bytes follow, and the file
// comes out at exactly 186 bytes. A lone fragment of 61 bytes is no entry at all, so the new one
// starts at byte 0.
TEST(AppendLedgerEntry, WritesAfterTheLastWholeEntry) {
  const std::string two = bytes_of({entry("12/01/95", "Mowing", 2500, 0, 2500), entry("12/02/95", "Paid", 0, 3000, -500)});
  const billing::LedgerEntry next = entry("12/03/95", "Monthly service", 4000, 0, 3500);
  struct Case {
    const char* what;
    bool present;
    std::string before;
    std::string after;
  } cases[] = {
      {"missing", false, "", bytes_of({next})},
      {"empty", true, "", bytes_of({next})},
      {"two entries", true, two, two + bytes_of({next})},
      // Appended at byte 134, the entry would be read shifted and garbled.
      {"two entries and 10 stray bytes", true, two + std::string(10, '\x55'), two + bytes_of({next})},
      {"a lone fragment", true, std::string(61, '\x55'), bytes_of({next})},
  };
  for (const Case& c : cases) {
    Office o;
    ASSERT_EQ(o.start(), -1);
    if (c.present) write_file(o.data("000123.CUR"), c.before);
    EXPECT_TRUE(ledger(*o.app, o.app->office.paths().current_ledger(123)).append(next).ok()) << c.what;
    EXPECT_EQ(read_file(o.data("000123.CUR")), c.after) << c.what;
    // Read back through the same class, so that appending and reading agree on where the last
    // entry starts.
    EXPECT_EQ(last_balance(*o.app, o.app->office.paths().current_ledger(123)), 3500) << c.what;
  }
}

// Uses the office with the fault platform, as the very first write to the ledger has to fail. The
// error must reach the caller, and the two entries already there must stay as they were.
TEST(AppendLedgerEntry, SaysSoWhenTheFileCannotBeWritten) {
  LedgerOffice o;
  ASSERT_EQ(o.start_result, -1);
  const std::string before = bytes_of(charges(2));
  write_file(o.cur(), before);
  o.faulty.files = {.picks = FaultPlatform::ending_with("000123.CUR"), .writes_after = 0};
  EXPECT_FALSE(ledger(*o.app, o.app->office.paths().current_ledger(123)).append(entry("12/03/95", "x", 1, 0, 1)).ok());
  EXPECT_EQ(read_file(o.cur()), before);
}

}  // namespace
