// Customers from CSV: the rules of the customer form, each fault with its line.
#include <gtest/gtest.h>

#include "datatools/customer_import.h"
#include "dos/text_slot.h"

namespace datatools {
namespace {

const char* const kToday = "03/05/95";

std::string text(const char* slot, std::size_t n) { return std::string(slot, strnlen(slot, n)); }
#define SLOT(field) text(field, sizeof field)

TEST(CustomerImport, TakesAGoodSheet) {
  std::string csv =
      "Name,Sort_Name,ACTIVE,street,city,state,zip,phone,maintainer,monthly charge,comments\r\n"
      "Ren\xC3\xA9 Dubois  ,DUBOIS ren\xC3\xA9,y,\"12 Elm Street\nApt 4\",Springfield,Ohio,45501,555-0142,"
      "jim BEAM,\"1,234.5\",\"Gate code 12\nDog\n\nBack yard\"\r\n"
      ",,,,,,,,,,\r\n"
      "Ann Lee,,,,,,,,,,\r\n";
  CustomerImport got = read_customer_csv(csv, kToday);
  ASSERT_TRUE(got.faults.empty()) << fault_text(got.faults.front());
  ASSERT_EQ(got.customers.size(), 2u);

  const billing::CustomerRecord& r = got.customers[0];
  EXPECT_EQ(got.lines[0], 2);
  EXPECT_EQ(SLOT(r.name), "Ren\x82 Dubois");
  EXPECT_EQ(SLOT(r.sort_name), "Dubois Ren\x82");
  EXPECT_EQ(SLOT(r.active), "Y");
  EXPECT_EQ(SLOT(r.start_date), kToday);
  EXPECT_EQ(SLOT(r.stop_date), "");
  EXPECT_EQ(SLOT(r.street1), "12 Elm Street");
  EXPECT_EQ(SLOT(r.street2), "Apt 4");
  EXPECT_EQ(SLOT(r.city), "Springfield");
  EXPECT_EQ(SLOT(r.state), "Ohio");
  EXPECT_EQ(SLOT(r.zip), "45501");
  EXPECT_EQ(SLOT(r.country), "");
  EXPECT_EQ(SLOT(r.phone), "555-0142");
  EXPECT_EQ(SLOT(r.maintainer), "Jim Beam");
  EXPECT_EQ(r.monthly_charge, 123450);
  EXPECT_EQ(SLOT(r.comment1), "Gate code 12");
  EXPECT_EQ(SLOT(r.comment2), "Dog");
  EXPECT_EQ(SLOT(r.comment3), "");
  EXPECT_EQ(SLOT(r.comment4), "Back yard");
  EXPECT_EQ(r.record_mark, billing::kRecordMark);

  // The blank row is passed over; an empty flag is N, an empty sort name the name.
  const billing::CustomerRecord& s = got.customers[1];
  EXPECT_EQ(got.lines[1], 8);  // after the six lines of the first
  EXPECT_EQ(SLOT(s.sort_name), "Ann Lee");
  EXPECT_EQ(SLOT(s.active), "N");
  EXPECT_EQ(SLOT(s.stop_date), kToday);
  EXPECT_EQ(SLOT(s.start_date), "");
  EXPECT_EQ(s.monthly_charge, 0);
}

TEST(CustomerImport, ControlBytesOfTheFileAreShownNotSentToTheTerminal) {
  struct Case {
    std::string csv;
    std::string says;
  } cases[] = {
      {"Name,Ci\x1b[2Jty\r\nAnn,x\r\n", "no column is called \"Ci\\x1b[2Jty\""},
      {"Name,Active\r\nAnn,\x1b]2;owned\x07\r\n", "is \"\\x1b]2;owned\\x07\"; it must be Y or N"},
      {"Name,City\r\nAnn,a\x1b" "b\r\n", "holds \"\\x1b\", which the program cannot store"},
      {"Name,Active\r\nAnn,\xc2\x9b" "31m\r\n", "is \"\\xc2\\x9b31m\""},
      {"Name,Active\r\nAnn,\x9b" "31m\r\n", "is \"\\x9b31m\""},
      {"Name,Active\r\nAnn,Caf\xc3\xa9\r\n", "is \"Caf\xc3\xa9\""},
  };
  for (const Case& c : cases) {
    CustomerImport got = read_customer_csv(c.csv, kToday);
    ASSERT_EQ(got.faults.size(), 1u) << c.says;
    std::string said = fault_text(got.faults[0]);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(said.find_first_of(std::string("\x07\x1b\x9b", 3)), std::string::npos) << said;
  }
}

TEST(CustomerImport, NumbersNoCustomerPastTheLastTheFormTakes) {
  std::string csv = "Name\r\nAnn\r\n\r\nBob\r\nCy\r\nDi\r\n";
  struct Case {
    std::int32_t first;
    std::size_t customers;
    int fault_line;  // 0: none
    std::string says;
  } cases[] = {
      {0, 4, 0, ""},
      {999996, 4, 0, ""},
      {999997, 0, 6, "would be customer 1000000: customers are numbered up to 999999, so the office has room for 3 more"},
      {999999, 0, 4, "would be customer 1000000"},
      {1000000, 0, 2, "would be customer 1000000: customers are numbered up to 999999, so the office has room for 0 more"},
      {1000050, 0, 2, "would be customer 1000050"},
  };
  for (const Case& c : cases) {
    CustomerImport got = read_customer_csv(csv, kToday, c.first);
    EXPECT_EQ(got.customers.size(), c.customers) << c.first;
    if (c.fault_line == 0) {
      EXPECT_TRUE(got.faults.empty()) << c.first << ": " << fault_text(got.faults.front());
      continue;
    }
    ASSERT_EQ(got.faults.size(), 1u) << c.first;
    EXPECT_EQ(got.faults[0].line, c.fault_line) << c.first;
    EXPECT_NE(fault_text(got.faults[0]).find(c.says), std::string::npos) << fault_text(got.faults[0]);
  }
}

TEST(CustomerImport, ListsEveryFaultWithItsLine) {
  // One row for each rule. The street of line 3 takes three lines, so
  // the rows after it stand two lines further down than their place.
  const std::string c41(41, 'c'), c31(31, 'c');
  std::string csv =
      "name,sort name,active,street,city,state,zip,monthly charge,comments\n"
      + c41 + ",,Y,,,,,,\n"                                  // 2
      "Ann,,Y,\"1 Way\nFlat 2\nThird\",,,,,\n"               // 3-5
      "Ann,,Y,\"1 Way\n" + c31 + "\",,,,,\n"                 // 6-7
      "Ann,,Y,,,,,,,extra\n"                                 // 8
      "Ann," + c31 + ",Y,,,,,,\n"                             // 9
      "Ann,,yes,,,,,,\n"                                     // 10
      "Ann,,Y,,\"Spring\nfield\",,,,\n"                      // 11-12
      "Ann,,Y,,,Snow \xE2\x98\x83,,,\n"                      // 13
      "Ann,,Y,,,,4550\xE9,,\n"                               // 14
      "Ann,,Y,,,,,$25.00,\n"                                 // 15
      "Ann,,Y,,,,,10000.00,\n"                               // 16
      "Ann,,Y,,,,,-1,\n"                                     // 17
      "Ann,,Y,,,,,,\"1\n2\n3\n4\n5\"\n"                      // 18-22
      "Ann,,Y,,,,,," + c41 + "\n"                             // 23
      " ,,Y,,,,,,\n"                                         // 24
      "Good Row,,Y,,,,,,\n";                                 // 25
  struct Expected {
    int line;
    const char* column;
    const char* says;
  } expected[] = {
      {2, "name", "41 characters long; at most 40"},
      {3, "street", "3 lines; at most 2"},
      {6, "street", "line 2 is 31 characters long; at most 30"},
      {8, "", "has 10 fields"},
      {9, "sort name", "31 characters long; at most 30"},
      {10, "active", "must be Y or N"},
      {11, "city", "line break"},
      {13, "state", "cannot store"},
      {14, "zip", "not UTF-8"},
      {15, "monthly charge", "not an amount"},
      {16, "monthly charge", "from 0.00 to 9999.99"},
      {17, "monthly charge", "from 0.00 to 9999.99"},
      {18, "comments", "5 lines; at most 4"},
      {23, "comments", "line 1 is 41 characters long; at most 40"},
      {24, "name", "needs a name"},
  };
  CustomerImport got = read_customer_csv(csv, kToday);
  std::string all;
  for (const ImportFault& f : got.faults) all += fault_text(f) + "\n";
  ASSERT_EQ(got.faults.size(), std::size(expected)) << all;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ImportFault& f = got.faults[i];
    EXPECT_EQ(f.line, expected[i].line) << fault_text(f);
    EXPECT_EQ(f.column, expected[i].column) << fault_text(f);
    EXPECT_NE(f.message.find(expected[i].says), std::string::npos) << fault_text(f);
  }
  EXPECT_EQ(fault_text(got.faults[0]), "line 2, name: is 41 characters long; at most 40 fit");
  // After rows of three and two lines, a spreadsheet shows the row's number, not the line's.
  EXPECT_EQ(fault_text(got.faults[3]), "line 8 (row 5): has 10 fields; the first row names 9 columns");
  // Nothing of a sheet with faults is imported, so none of its rows is held.
  EXPECT_TRUE(got.customers.empty());
}

TEST(CustomerImport, RefusesAHeaderItCannotRead) {
  struct Case {
    const char* name;
    std::string csv;
    int line;
    const char* says;
  } cases[] = {
      {"unknown column", "name,fax\nAnn,555-0142\n", 1, "no column is called \"fax\""},
      {"column twice", "name,City,city\nAnn,x,y\n", 1, "named twice"},
      {"empty file", "", 1, "empty"},
      {"broken quoting", "name\nAnn\n\"Bob\n", 3, "never closed"},
  };
  for (const Case& c : cases) {
    CustomerImport got = read_customer_csv(c.csv, kToday);
    ASSERT_EQ(got.faults.size(), 1u) << c.name;
    EXPECT_EQ(got.faults[0].line, c.line) << c.name;
    EXPECT_NE(got.faults[0].message.find(c.says), std::string::npos) << c.name << ": " << got.faults[0].message;
    EXPECT_TRUE(got.customers.empty()) << c.name;
  }
}

}  // namespace
}  // namespace datatools
