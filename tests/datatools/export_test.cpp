// The CSV export rows: read back by a CSV reader field for field, and the
// customers taken back by the import as they were.
#include <gtest/gtest.h>

#include <cstring>

#include "datatools/csv.h"
#include "datatools/customer_import.h"
#include "datatools/export_rows.h"
#include "dos/text_slot.h"
#include "stores/customer_email.h"
#include "support/ledger_entry.h"

namespace datatools {
namespace {

// Builds customer records and ledger entries, writes them as CSV rows and reads the rows back with
// parse_csv to compare them field by field. Customer rows also go through read_customer_csv, which
// must give back the record that went in. The helper starts from a zeroed record and sets its
// mark, so bytes that a test leaves alone are zero and two records can be compared as memory.
// Texts go in as DOS bytes and come out as UTF-8 (0x82 becomes é), and amounts are held in cents,
// so 123456 is written 1234.56.
billing::CustomerRecord customer(const char* name, const char* sort, const char* active) {
  billing::CustomerRecord r{};
  dos::set_slot(r.name, name);
  dos::set_slot(r.sort_name, sort);
  dos::set_slot(r.active, active);
  r.record_mark = billing::kRecordMark;
  return r;
}

TEST(CustomerExport, ReadsBackFieldForFieldAndImportsAsItWas) {
  billing::CustomerRecord a = customer("Ren\x82 \"Bud\" Dubois, Jr.", "Dubois Ren\x82", "Y");
  dos::set_slot(a.street1, "12 Elm Street");
  dos::set_slot(a.street2, "Apt 4");
  dos::set_slot(a.city, "Springfield");
  dos::set_slot(a.state, "Ohio");
  dos::set_slot(a.zip, "45501");
  dos::set_slot(a.country, "Canada");
  dos::set_slot(a.phone, "555-0142");
  dos::set_slot(a.maintainer, "Jim Beam");
  dos::set_slot(a.comment1, "Gate code 12, then left");
  // The second comment line stays empty on purpose: the cell must then hold two line breaks before
  // "Dog", or the import would put it back in the wrong slot.
  dos::set_slot(a.comment3, "Dog");
  dos::set_slot(a.start_date, "03/05/95");
  a.monthly_charge = 123456;
  billing::set_email(a, "rene.dubois@example.com");
  // The inactive customer has only a stop date and no charge, which shows that an unset date goes
  // out as an empty cell and an unset amount as 0.00.
  billing::CustomerRecord b = customer("Ann Lee", "Lee Ann", "N");
  dos::set_slot(b.stop_date, "12/31/99");

  std::string csv;
  append_csv_row(csv, customer_csv_header());
  append_csv_row(csv, customer_csv_fields(0, a, 1995));
  append_csv_row(csv, customer_csv_fields(1, b, 1995));

  CsvResult read = parse_csv(csv);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.rows.size(), 3u);
  EXPECT_EQ(read.rows[1].fields,
            (std::vector<std::string>{"0", "René \"Bud\" Dubois, Jr.", "Dubois René", "Y", "12 Elm Street\nApt 4",
                                      "Springfield", "Ohio", "45501", "Canada", "555-0142", "Jim Beam", "1234.56",
                                      "Gate code 12, then left\n\nDog", "1995-03-05", "", "rene.dubois@example.com"}));
  EXPECT_EQ(read.rows[2].fields[13], "");
  EXPECT_EQ(read.rows[2].fields[14], "1999-12-31");
  EXPECT_EQ(read.rows[2].fields[11], "0.00");

  // The second argument is the day of the import. An active customer gets it as start date and an
  // inactive one as stop date, whatever dates the CSV carries.
  CustomerImport back = read_customer_csv(csv, "06/01/96");
  ASSERT_TRUE(back.faults.empty()) << fault_text(back.faults.front());
  ASSERT_EQ(back.customers.size(), 2u);
  // Everything but the dates, which a new customer gets from the day it is added.
  billing::CustomerRecord got = back.customers[0];
  EXPECT_EQ(dos::slot_text(got.start_date), "06/01/96");
  // Puts the first date back so that the whole record, with its mark and e-mail, can be compared
  // byte for byte.
  std::memcpy(got.start_date, a.start_date, sizeof got.start_date);
  EXPECT_EQ(std::memcmp(&got, &a, sizeof a), 0);
  got = back.customers[1];
  EXPECT_EQ(dos::slot_text(got.stop_date), "06/01/96");
  std::memcpy(got.stop_date, b.stop_date, sizeof got.stop_date);
  EXPECT_EQ(std::memcmp(&got, &b, sizeof b), 0);
}

// A text that starts with =, +, - or @ gets an apostrophe in front. One that already starts with
// an apostrophe and such a sign gets a second, so the import can take off exactly one and return
// what was typed. 'Tis the Season has a letter after its apostrophe and passes unchanged both
// ways.
TEST(CustomerExport, AFormulaGoesOutAsTextAndComesBackAsTyped) {
  struct Case {
    const char* typed;  // as the customer form stored it
    const char* cell;   // as the spreadsheet gets it
  } cases[] = {
      {"=HYPERLINK(\"x.test\")", "'=HYPERLINK(\"x.test\")"},
      {"+1 555 0142", "'+1 555 0142"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
      {"'=1+1 as typed", "''=1+1 as typed"},
      {"'Tis the Season", "'Tis the Season"},
      {"O'Hara = Ann", "O'Hara = Ann"},
  };
  for (const Case& c : cases) {
    billing::CustomerRecord r = customer(c.typed, "Sort", "Y");
    // The same text goes into name, phone and comment, since each of these columns has to be
    // guarded by itself.
    dos::set_slot(r.phone, c.typed);
    dos::set_slot(r.comment1, c.typed);
    r.monthly_charge = 2500;
    std::string csv;
    append_csv_row(csv, customer_csv_header());
    append_csv_row(csv, customer_csv_fields(7, r, 1995));
    CsvResult read = parse_csv(csv);
    ASSERT_TRUE(read.ok) << read.error;
    const std::vector<std::string>& f = read.rows.at(1).fields;
    EXPECT_EQ(f[1], c.cell) << c.typed;
    EXPECT_EQ(f[9], c.cell) << c.typed;
    EXPECT_EQ(f[12], c.cell) << c.typed;
    // Number and amount are no typed texts and carry no apostrophe.
    EXPECT_EQ(f[0], "7");
    EXPECT_EQ(f[11], "25.00");

    CustomerImport back = read_customer_csv(csv, "06/01/96");
    ASSERT_TRUE(back.faults.empty()) << fault_text(back.faults.front());
    ASSERT_EQ(back.customers.size(), 1u);
    EXPECT_EQ(dos::slot_text(back.customers[0].name), c.typed);
    EXPECT_EQ(dos::slot_text(back.customers[0].phone), c.typed);
    EXPECT_EQ(dos::slot_text(back.customers[0].comment1), c.typed);
  }
}

// Padding after a text or date is dropped, 3/9/95 is filled out to 1995-03-09, and the last column
// is Y for 'Y' or 'y' and N when no flag is given. 02/29/95 gives an empty cell because 1995 had
// no leap day.
TEST(LedgerExport, OneRowPerEntry) {
  using testing_support::entry;
  struct Case {
    billing::LedgerEntry e;
    std::vector<std::string> fields;
  } cases[] = {
      {entry("03/05/95", "Lawn Care for March                ", 2500, 0, 2500, 'Y'),
       {"123", "95000123.HIS", "1995-03-05", "Lawn Care for March", "25.00", "0.00", "25.00", "Y"}},
      {entry("03/05/95", "Tax Charged                        ", 150, 0, 2650),
       {"123", "95000123.HIS", "1995-03-05", "Tax Charged", "1.50", "0.00", "26.50", "N"}},
      {entry("3/9/95  ", "Refund, \"sorry\"", 0, -500, -3150, 'y'),
       {"123", "95000123.HIS", "1995-03-09", "Refund, \"sorry\"", "0.00", "-5.00", "-31.50", "Y"}},
      {entry("        ", "Gate code is 12", 0, 0, 0),
       {"123", "95000123.HIS", "", "Gate code is 12", "0.00", "0.00", "0.00", "N"}},
      // A date that is no day is not written as one (the export names it).
      {entry("soon", "Caf\x82", 1, 0, 1),
       {"123", "95000123.HIS", "", "Café", "0.01", "0.00", "0.01", "N"}},
      {entry("02/29/95", "Leap", 0, 0, 1), {"123", "95000123.HIS", "", "Leap", "0.00", "0.00", "0.01", "N"}},
      // A formula is text; the amounts, negative ones too, stay numbers.
      {entry("=1+1", "-5.00 off, =cmd|' /C calc'!A0", 0, 500, -500),
       {"123", "95000123.HIS", "", "'-5.00 off, =cmd|' /C calc'!A0", "0.00", "5.00", "-5.00", "N"}},
  };
  for (const Case& c : cases) {
    std::string csv;
    append_csv_row(csv, ledger_csv_fields(123, "95000123.HIS", 1995, c.e));
    // No heading was written, so the entry is row 0 here and not row 1 as in the customer tests.
    CsvResult read = parse_csv(csv);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.rows.at(0).fields, c.fields) << c.fields[3];
  }
  // Rows and headings come from separate functions; a column added to one alone would shift the
  // cells under the wrong headings.
  EXPECT_EQ(ledger_csv_header().size(), cases[0].fields.size());
}

}  // namespace
}  // namespace datatools
