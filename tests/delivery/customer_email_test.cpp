/*
 * Checks customers' e-mail addresses at three levels: the rule that accepts an address, the bytes
 * that hold it in a customer record, and the commands that set, export and import it. The command
 * tests run the tool over a temporary office and then read CUSTOMER.DAT back from disk, so they
 * judge what was stored and not just what was printed. A refused command is expected to leave that
 * file byte for byte as it was.
 */
#include <gtest/gtest.h>

#include "../datatools/data_office.h"
#include "stores/customer_email.h"
#include "stores/customer_store.h"

using datatools_testing::DataOffice;

namespace {

TEST(CustomerEmail, APlausibleAddressAndNothingAHeaderCouldBeBentBy) {
  struct Case {
    std::string address;
    bool ok;
  } cases[] = {
      {"rene@example.com", true},
      {"ann.lee+bills@mail.example.co.uk", true},
      {"o'brien_2@ex-ample.org", true},
      {std::string(63, 'a') + "@example.com", true},  // 75 characters
      {std::string(64, 'a') + "@example.com", false},
      {"", false},
      {"rene", false},
      {"rene@", false},
      {"@example.com", false},
      {"rene@localhost", false},
      {"rene@@example.com", false},
      {"a@b@example.com", false},
      {"rene @example.com", false},
      {"rene@example.com\r\nBcc: all@example.com", false},
      {"rene@example.com\n", false},
      {"ren\x82@example.com", false},
      {"Ren\xC3\xA9@example.com", false},
      {"\"rene\"@example.com", false},
      {"rene,ann@example.com", false},
      {"<rene@example.com>", false},
      {".rene@example.com", false},
      {"re..ne@example.com", false},
      {"rene@-example.com", false},
      {"rene@example..com", false},
      {"rene@exa_mple.com", false},
  };
  // An empty problem text means the address is accepted. The longest good case is 63 + 12 = 75
  // characters and one more fails: a 512-byte record with 436 bytes before the address has 76
  // left, room for 75 and a closing zero.
  for (const Case& c : cases) EXPECT_EQ(billing::email_problem(c.address).empty(), c.ok) << c.address;

  billing::CustomerRecord r{};
  EXPECT_EQ(billing::email_of(r), "") << "zero, as every old file has it: no address";
  billing::set_email(r, "rene@example.com");
  EXPECT_EQ(billing::email_of(r), "rene@example.com");
  // Fills the whole field, so no zero byte ends the text; reading it must give no address instead
  // of running on past the field.
  std::memset(r.email, 'x', sizeof r.email);
  EXPECT_EQ(billing::email_of(r), "") << "no end in its bytes: none";
  // The field is still full of x here, so this also checks that setting an empty address clears
  // old bytes.
  billing::set_email(r, "");
  EXPECT_FALSE(billing::has_email_bytes(r));
}

// Reads customer n afresh from the office's CUSTOMER.DAT. A failed open or read marks the test as
// failed, yet a record still comes back, all zero if nothing was read into it.
billing::CustomerRecord record(DataOffice& o, int n) {
  billing::CustomerFile f(o.platform, o.data + "/CUSTOMER.DAT");
  billing::CustomerRecord r{};
  EXPECT_TRUE(f.open_for_reading().ok());
  EXPECT_TRUE(f.read(n, r).ok());
  return r;
}

TEST(CustomerCommand, ShowsSetsAndTakesAwayTheAddress) {
  DataOffice o;
  const std::string before = testing_support::read_file(o.data + "/CUSTOMER.DAT");
  EXPECT_EQ(o.run("customer", {"0"}), 0) << o.err.str();
  EXPECT_NE(o.out.str().find("Customer 0: René Dubois"), std::string::npos) << o.out.str();
  EXPECT_NE(o.out.str().find("E-mail:    none"), std::string::npos) << o.out.str();

  EXPECT_EQ(o.run("customer", {"2", "--email", "buzz@example.com"}), 0)
      << o.err.str();
  EXPECT_EQ(billing::email_of(record(o, 2)), "buzz@example.com");
  std::string now = testing_support::read_file(o.data + "/CUSTOMER.DAT");
  ASSERT_EQ(now.size(), before.size());
  // 2 * 512 + 436 = 1460 bytes: customers 0 and 1 whole, and customer 2 up to where the address
  // begins.
  EXPECT_EQ(now.substr(0, 2 * 512 + 436), before.substr(0, 2 * 512 + 436)) << "only the address bytes change";

  EXPECT_EQ(o.run("customer", {"2", "--no-email"}), 0) << o.err.str();
  EXPECT_EQ(testing_support::read_file(o.data + "/CUSTOMER.DAT"), before) << "zero again, as it was";

  struct Refused {
    std::vector<std::string> args;
    int status;
  } refused[] = {
      {{"2", "--email", "buzz@example.com\r\nBcc: x@example.com"}, 2},
      {{"2", "--email", "buzz"}, 2},
      {{"2", "--email", "a@example.com", "--no-email"}, 2},
      {{"x"}, 2},
      {{}, 2},
      {{"9", "--email", "a@example.com"}, 1},
  };
  // Status 2 is for a command line or address that is wrong in itself, 1 for a well-formed request
  // about a customer who is not there.
  for (const Refused& r : refused) {
    EXPECT_EQ(o.run("customer", r.args), r.status) << o.err.str();
  }
  EXPECT_EQ(testing_support::read_file(o.data + "/CUSTOMER.DAT"), before);
}

TEST(CustomerCommand, TheAddressGoesOutWithTheExportAndComesBackWithTheImport) {
  DataOffice o;
  ASSERT_EQ(o.run("customer", {"0", "--email", "rene@example.com"}), 0);
  ASSERT_EQ(o.run("export", {"--customers"}), 0) << o.err.str();
  const std::string csv = o.out.str();
  EXPECT_NE(csv.find(",stop date,email\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",rene@example.com\r\n"), std::string::npos) << csv;

  // The quotes make the line break part of Xi's address, so the CSV is well formed and it is the
  // address check that has to refuse it.
  testing_support::write_file(o.root / "in.csv",
                              "name,email\r\nZoe Park,zoe@example.com\r\nYves Roux,\r\n"
                              "Xi Bad,\"xi@example.com\r\nBcc: all@example.com\"\r\n");
  EXPECT_EQ(o.run("import", {"customers", o.root / "in.csv"}), 1);
  EXPECT_NE(o.err.str().find("email"), std::string::npos) << o.err.str();
  testing_support::write_file(o.root / "in.csv", "name,email\r\nZoe Park,zoe@example.com\r\nYves Roux,\r\n");
  ASSERT_EQ(o.run("import", {"customers", o.root / "in.csv"}), 0) << o.err.str();
  // The new rows become customers 3 and 4 in file order; Yves's empty cell leaves his address
  // bytes unset.
  EXPECT_EQ(billing::email_of(record(o, 3)), "zoe@example.com");
  EXPECT_FALSE(billing::has_email_bytes(record(o, 4)));
}

}  // namespace
