// Customers from CSV: the rules of the customer form, each fault with its line.
#include <gtest/gtest.h>

#include "datatools/customer_import.h"
#include "dos/text_slot.h"

namespace datatools {
namespace {

// The one date these imports are told is today, in the eight-character form a record stores.
// Comparing a start or stop date with it shows that the import used the date passed in and not the
// clock.
const char* const kToday = "03/05/95";

// A slot is a fixed-size character array that may be filled to its last byte with no terminator.
// strnlen stops at the first zero byte or at n, so a full slot is read without running past its
// end.
std::string text(const char* slot, std::size_t n) { return std::string(slot, strnlen(slot, n)); }
// Works on arrays alone: sizeof of a pointer would give the pointer's size and cut the text at
// that length.
#define SLOT(field) text(field, sizeof field)

// One sheet that uses most of the freedoms a row has: headings in mixed case with underscores or
// blanks, CRLF line ends, quoted cells with line breaks, blanks after a name, and an amount with a
// thousands comma. The first customer fills nearly all columns and the second gives a name alone,
// so the defaults show on the second.
TEST(CustomerImport, TakesAGoodSheet) {
  std::string csv =
      "Name,Sort_Name,ACTIVE,street,city,state,zip,phone,maintainer,monthly charge,comments\r\n"
      "Ren\xC3\xA9 Dubois  ,DUBOIS ren\xC3\xA9,y,\"12 Elm Street\nApt 4\",Springfield,Ohio,45501,555-0142,"
      "jim BEAM,\"1,234.5\",\"Gate code 12\nDog\n\nBack yard\"\r\n"
      ",,,,,,,,,,\r\n"
      "Ann Lee,,,,,,,,,,\r\n";
  CustomerImport got = read_customer_csv(csv, kToday);
  // The text after << is evaluated only when the assertion fails, so front() is not called on an
  // empty list here. The same form is used in the tests below.
  ASSERT_TRUE(got.faults.empty()) << fault_text(got.faults.front());
  ASSERT_EQ(got.customers.size(), 2u);

  const billing::CustomerRecord& r = got.customers[0];
  EXPECT_EQ(got.lines[0], 2);
  // The two UTF-8 bytes C3 A9 become the single byte 82, é in the DOS code page, and the two
  // blanks after the name are dropped.
  EXPECT_EQ(SLOT(r.name), "Ren\x82 Dubois");
  // The sort name is recased word by word, from "DUBOIS rené" to "Dubois René", and so is the
  // maintainer below. The accented letter has to survive the recasing.
  EXPECT_EQ(SLOT(r.sort_name), "Dubois Ren\x82");
  EXPECT_EQ(SLOT(r.active), "Y");
  // An active customer gets today as start date and an empty stop date; for the inactive customer
  // below it is the other way round.
  EXPECT_EQ(SLOT(r.start_date), kToday);
  EXPECT_EQ(SLOT(r.stop_date), "");
  // A line break inside the street cell splits it over the two street slots.
  EXPECT_EQ(SLOT(r.street1), "12 Elm Street");
  EXPECT_EQ(SLOT(r.street2), "Apt 4");
  EXPECT_EQ(SLOT(r.city), "Springfield");
  EXPECT_EQ(SLOT(r.state), "Ohio");
  EXPECT_EQ(SLOT(r.zip), "45501");
  // The sheet has no country column, and the slot of a column left out stays empty.
  EXPECT_EQ(SLOT(r.country), "");
  EXPECT_EQ(SLOT(r.phone), "555-0142");
  EXPECT_EQ(SLOT(r.maintainer), "Jim Beam");
  // Charges are held in whole cents: "1,234.5" is 1234.50, hence 123450. A single decimal digit
  // counts as tenths.
  EXPECT_EQ(r.monthly_charge, 123450);
  EXPECT_EQ(SLOT(r.comment1), "Gate code 12");
  EXPECT_EQ(SLOT(r.comment2), "Dog");
  // The empty third line of the comment keeps its slot, so "Back yard" lands in the fourth and
  // does not move up.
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

// Fault messages quote what the file holds, and a terminal would obey an escape sequence printed
// raw. Control bytes are therefore written out as \x and two hex digits, in headings and in cells
// alike, while a printable letter such as é stays as it is.
TEST(CustomerImport, ControlBytesOfTheFileAreShownNotSentToTheTerminal) {
  struct Case {
    // Some literals are split, as in "a\x1b" "b", because a hex escape takes in all hex digits
    // that follow: unsplit, the b would become part of the escape. The C1 control 9B comes both as
    // UTF-8 (C2 9B) and as a lone byte.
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
    // Looks for the raw bytes anywhere in the message, not just in the part compared above. The
    // byte 9B would be found here whether it came alone or after C2.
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

// Reading goes on after a faulty row, so one run lists the faults of the whole sheet in file
// order. Each bad row breaks one rule. A row added in the middle moves the line numbers of all
// rows after it, in the expected table too.
TEST(CustomerImport, ListsEveryFaultWithItsLine) {
  // One row for each rule. The street of line 3 takes three lines, so
  // the rows after it stand two lines further down than their place.
  const std::string c41(41, 'c'), c31(31, 'c');
  // The long texts are one character over their limits, 41 against 40 and 31 against 30. The
  // snowman is sound UTF-8 but has no place in the DOS character set, while the lone E9 is not
  // UTF-8 at all, so the two get different messages.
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
      "Ann,,Y,,,,,\"42,50\",\n"                               // 15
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
  // Must stop the test on a mismatch, since the loop below indexes faults by the length of
  // expected. The joined text shows the whole list when the counts differ.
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

namespace datatools {
namespace {

// Imports through the reader that finds the separator itself, under rules the caller chooses. The
// date is filled in here, so passing {} is enough for the default rules. The lambda builds a new
// reader at the start of the text on each call; it holds csv by reference, which lives until the
// import returns.
CustomerImport import_with(const std::string& csv, ImportRules rules) {
  rules.today = kToday;
  return read_customer_sheet(
      [&csv] { return std::make_unique<CsvReader>(text_source(csv), CsvReader::kFindSeparator); }, rules);
}

// The separator may be a comma, a semicolon or a tab, and several headings lead to the same field.
// A null name marks a sheet whose headings must be refused. An amount with a comma has to be
// quoted just where the comma could be a separator, but the quotes do no harm in a semicolon
// sheet.
TEST(CustomerImport, TakesTheHeadingsAndSeparatorsSpreadsheetsSave) {
  struct Case {
    std::string csv;
    const char* name;
    const char* street1;
    const char* street2;
    const char* zip;
    std::int32_t charge;
  } cases[] = {
      {"Customer Name,Zip Code,Monthly Charge ($)\r\nAnn Lee,02134,$42.50\r\n", "Ann Lee", "", "", "02134", 4250},
      {"NAME;ZIPCODE;Monthly_Charge\nAnn Lee;02134;\"1,234.56\"\n", "Ann Lee", "", "", "02134", 123456},
      {"full name\tpostal code\tservice charge\tAddress\nAnn Lee\tK1A 0B1\t 7 \t\"1 Way\n2nd floor\"\n", "Ann Lee",
       "1 Way", "2nd floor", "K1A 0B1", 700},
      // The form's own labels, and its street lines one column each.
      {"Customer Name:,1st Street:,2nd Street:,Zip/Post Code:,Monthly Service Charge:\nAnn,1 Way,Flat 2,45501,25\n",
       "Ann", "1 Way", "Flat 2", "45501", 2500},
      // A quoted heading keeps its separator: the commas outside quotes are more.
      {"\"Name; as billed\",zip\n\"Lee; Ann\",45501\n", nullptr, "", "", "", 0},
      {"\"name\",\"a;b\",zip\nAnn,x,1\n", nullptr, "", "", "", 0},
  };
  for (const Case& c : cases) {
    CustomerImport got = import_with(c.csv, {});
    // Refused sheets hold no customer, so these cases must leave the loop before customers[0] is
    // read.
    if (!c.name) {
      ASSERT_EQ(got.faults.size(), 1u) << c.csv;
      EXPECT_NE(got.faults[0].message.find("no column is called"), std::string::npos) << got.faults[0].message;
      continue;
    }
    ASSERT_TRUE(got.faults.empty()) << c.csv << fault_text(got.faults.front());
    ASSERT_EQ(got.customers.size(), 1u) << c.csv;
    const billing::CustomerRecord& r = got.customers[0];
    EXPECT_EQ(SLOT(r.name), c.name) << c.csv;
    EXPECT_EQ(SLOT(r.street1), c.street1) << c.csv;
    EXPECT_EQ(SLOT(r.street2), c.street2) << c.csv;
    EXPECT_EQ(SLOT(r.zip), c.zip) << c.csv;
    EXPECT_EQ(r.monthly_charge, c.charge) << c.csv;
  }
  CustomerImport both = import_with("Name,Street,2nd Street\nAnn,x,y\n", {});
  // A "Street" cell can fill both street slots, so it clashes with a column for the second. The
  // headings alone decide this: the cell here is the single line "x", and the sheet is refused all
  // the same.
  ASSERT_EQ(both.faults.size(), 1u);
  EXPECT_EQ(fault_text(both.faults[0]), "line 1: the columns \"Street\" and \"2nd Street\" fill the same field");
}

// The dollar sign stands in front, and blanks around it or the number are passed over. Commas must
// set off groups of three digits, so "42,50" is refused and not taken for 4250 or 42.50. An empty
// cell is zero, but a dollar sign with no digits is not an amount.
TEST(CustomerImport, TakesAmountsAsPeopleWriteThem) {
  struct Case {
    // Put between quotes when the sheet is built, so that its commas stay inside the cell.
    const char* typed;
    std::int32_t cents;  // -1: not an amount
  } cases[] = {
      {"$42.50", 4250}, {"1,234.56", 123456}, {" $ 1,000 ", 100000}, {"$9,999.99", 999999}, {"25", 2500},
      {"", 0},          {"$0", 0},            {"42,50", -1},         {"1,2345", -1},       {",123", -1},
      {"1,234,5", -1},  {"$", -1},            {"12.345", -1},        {"$$5", -1},          {"5$", -1},
      {"1.234,56", -1},
  };
  for (const Case& c : cases) {
    CustomerImport got = import_with(std::string("name,charge\nAnn,\"") + c.typed + "\"\n", {});
    if (c.cents < 0) {
      ASSERT_EQ(got.faults.size(), 1u) << c.typed;
      EXPECT_NE(got.faults[0].message.find("is not an amount"), std::string::npos) << got.faults[0].message;
      continue;
    }
    ASSERT_TRUE(got.faults.empty()) << c.typed << ": " << fault_text(got.faults.front());
    EXPECT_EQ(got.customers[0].monthly_charge, c.cents) << c.typed;
  }
  // A minus sign with the dollar sign is still below the form's range.
  CustomerImport negative = import_with("name,charge\nAnn,-$5\n", {});
  ASSERT_EQ(negative.faults.size(), 1u);
  // "-$5" is understood as an amount and then fails the range, so the message is the one about the
  // range and not "is not an amount".
  EXPECT_NE(negative.faults[0].message.find("from 0.00 to 9999.99"), std::string::npos);
}

// A missing column and an empty cell mean opposite things: Y with a start date for the first, N
// with a stop date for the second. active_column tells the caller which of the two the sheet was.
TEST(CustomerImport, WithoutAnActiveColumnEveryCustomerIsActive) {
  CustomerImport without = import_with("name\nAnn\n", {});
  ASSERT_EQ(without.customers.size(), 1u);
  EXPECT_FALSE(without.active_column);
  EXPECT_EQ(SLOT(without.customers[0].active), "Y");
  EXPECT_EQ(SLOT(without.customers[0].start_date), kToday);
  // With the column, an empty cell is N, as on the form.
  CustomerImport with = import_with("name,active\nAnn,\n", {});
  ASSERT_EQ(with.customers.size(), 1u);
  EXPECT_TRUE(with.active_column);
  EXPECT_EQ(SLOT(with.customers[0].active), "N");
  EXPECT_EQ(SLOT(with.customers[0].stop_date), kToday);
}

// Two rows count as the same customer when name, street and ZIP agree after case, accents and
// extra blanks are set aside. They are compared with the customers already on file and with
// earlier rows of the sheet. A match is left out and listed under duplicates; it is no fault, so
// the other rows are still imported.
TEST(CustomerImport, LeavesOutLikelyDuplicates) {
  billing::CustomerRecord known{};
  dos::set_slot(known.name, "Ren\x82 Dubois");
  dos::set_slot(known.street1, "12 Elm Street");
  dos::set_slot(known.zip, "45501");
  // Maps the key of a stored record to its customer number, which the message names. The key comes
  // from the DOS bytes of the record, so the sheet's UTF-8 "René" must lead to the same key as 82
  // does here.
  const std::unordered_map<std::uint64_t, std::int32_t> existing = {{duplicate_key(known), 7}};
  const std::string csv =
      "name,street,zip\n"
      "RENE  dubois,12 ELM STREET ,45501\n"  // 2: customer 7 in other letters and blanks
      "Ren\xC3\xA9 Dubois,12 Elm Street,45502\n"    // 3: another ZIP
      "Ren\xC3\xA9 Dubois,\"12 Elm Street\nApt 4\",45501\n"  // 4-5: another street
      "Ann Lee,1 Way,02134\n"                    // 6
      "ann lee,1 way,02134\n";                   // 7: line 6 again
  ImportRules rules;
  // The rules hold a pointer to the map, which must outlive the imports made with them.
  rules.existing = &existing;
  rules.first_number = 8;
  CustomerImport got = import_with(csv, rules);
  ASSERT_TRUE(got.faults.empty()) << fault_text(got.faults.front());
  ASSERT_EQ(got.duplicates.size(), 2u);
  EXPECT_EQ(fault_text(got.duplicates[0]),
            "line 2: has the name, street and ZIP of customer 7: likely the same customer, left out");
  EXPECT_EQ(fault_text(got.duplicates[1]),
            "line 7 (row 6): has the name, street and ZIP of line 6: likely the same customer, left out");
  EXPECT_EQ(got.lines, (std::vector<int>{3, 4, 6}));

  // Left out, they take no number: the office's last three are enough.
  rules.first_number = kHighestCustomer - 2;
  // The three rows kept take the last three numbers exactly. Were the two duplicates numbered as
  // well, the sheet would run past the highest number and be refused.
  EXPECT_TRUE(import_with(csv, rules).faults.empty());

  // Set back because with duplicates allowed all five rows need a number, and the three left above
  // would not do.
  rules.first_number = 8;
  rules.allow_duplicates = true;
  CustomerImport all = import_with(csv, rules);
  // With duplicates allowed, the matching rows are imported and not listed either.
  EXPECT_TRUE(all.duplicates.empty());
  EXPECT_EQ(all.customers.size(), 5u);
}

// A spreadsheet that reads a ZIP as a number turns 02134 into 2134. Under us_zips, a row whose
// country is empty or USA gets a warning when the part before any hyphen has fewer than five
// digits. "501-1234" is one with three; the Canadian row and "K1A 0B1" are passed over.
TEST(CustomerImport, TellsOfAZipThatLostItsLeadingZeros) {
  const std::string csv =
      "name,zip,country\n"
      "A,2134,\n"        // 2
      "B,02134,\n"
      "C,501-1234,USA\n"  // 4
      "D,2134,Canada\n"
      "E,K1A 0B1,\n";
  ImportRules rules;
  rules.us_zips = true;
  CustomerImport got = import_with(csv, rules);
  ASSERT_EQ(got.warnings.size(), 2u);
  EXPECT_EQ(fault_text(got.warnings[0]), "line 2, zip: is \"2134\", 4 digits where a US ZIP has 5: was it 02134 "
                                         "before a spreadsheet took it for a number?");
  EXPECT_EQ(got.warnings[1].line, 4);
  EXPECT_EQ(got.customers.size(), 5u);  // told, and imported as they stand
  // Without us_zips the same sheet gives no warning, so the check has to be asked for.
  EXPECT_TRUE(import_with(csv, {}).warnings.empty());

  // An office counts as American when its own ZIP has the full US form, five digits with or
  // without four more, and its country is empty or USA. "4550" is too short to tell, and "45501"
  // with Canada is overruled by the country.
  struct Office {
    const char* zip;
    const char* country;
    bool us;
  } offices[] = {{"45501", "", true}, {"45501-1234", "USA", true}, {"K1A 0B1", "", false}, {"45501", "Canada", false},
                 {"4550", "", false}};
  for (const Office& o : offices) {
    billing::ConfigRecord c{};
    dos::set_slot(c.business_zip, o.zip);
    dos::set_slot(c.business_country, o.country);
    EXPECT_EQ(us_zip_office(c), o.us) << o.zip << " " << o.country;
  }
}

}  // namespace
}  // namespace datatools
