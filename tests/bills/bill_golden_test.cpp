// The bytes a bill run sends to the printer for a small office, against
// the golden files in tests/golden/bills/, and the ledgers and counter it
// leaves behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "bill_support.h"
#include "frame/app.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "support/fixture.h"

using namespace testing_support;
using namespace bill_tests;
using screen::kDown;
using screen::kEnter;
using screen::kEsc;

namespace {

// Adds a second street line and the country to the sample heading, so that the golden bytes cover
// both.
billing::ConfigRecord office_config() {
  billing::ConfigRecord r = sample_config();
  dos::set_slot(r.business_street2, "Suite 4");
  dos::set_slot(r.country_on_invoice, "Y");
  return r;
}

// Makes 60 entries, five a day from 03/01/95 to 03/12/95, every tenth a payment of 5000 and the
// others charges of 1500. The balance ends at 54 * 1500 - 6 * 5000 = 51000, the figure the
// expected charge for Dan builds on.
std::string long_ledger() {
  std::string bytes;
  std::int32_t balance = 0;
  for (int i = 0; i < 60; ++i) {
    bool payment = i % 10 == 9;
    std::int32_t billed = payment ? 0 : 1500, paid = payment ? 5000 : 0;
    balance += billed - paid;
    char date[9];
    std::snprintf(date, sizeof date, "03/%02d/95", 1 + i / 5);
    bytes += entry_bytes(date, payment ? "Payment" : "Hedge trimming", billed, paid, balance);
  }
  return bytes;
}

// Dated earlier in the same month and beginning with the service message, so the run takes it as
// the month's charge and leaves the ledger as it is.
const std::string kFrankCharge = entry_bytes("03/01/95", "Lawn Care for March", 2500, 0, 2500);
// Pays off the 2500 carried in Carol's history, so her balance stands at 0 before the charge.
const std::string kCarolPayment = entry_bytes("03/05/95", "Payment - thank you", 0, 2500, 0);

// Customers 0 to 5: active without ledgers; inactive with a credit carried
// forward; a payment on a carried balance, with a long address and
// comments; a ledger over three pages; inactive with nothing owed (no bill);
// the month's charge typed in already.
void fill_office(Office& o) {
  // The date is set before the office starts. The ASSERT below ends just this function when it
  // fails, not the test that called it.
  o.platform.set_date(1995, 3, 14);
  ASSERT_EQ(o.start(), -1);
  Customer alice = who("Alice Archer", "Y", 2500);
  Customer bob = who("Bob Baker", "N", 3000);
  bob.street1 = "22 Birch Road";
  Customer carol = who("Carol Cole", "y", 2500);
  carol.street1 = "7 Cedar Court";
  carol.street2 = "Apt 2";
  carol.city = "Windsor";
  carol.state = "ON";
  carol.zip = "N9A 1B2";
  carol.country = "Canada";
  carol.comments = {"Gate code 1234", "", "Dog in the yard"};
  Customer dan = who("Dan Drake", "Y", 4000);
  dan.street1 = "400 Dogwood Drive";
  Customer eve = who("Eve Eaton", "N", 0);
  Customer frank = who("Frank Ford", "Y", 2500);
  frank.street2 = "      Rear";
  // A customer's place in this list is the number in the ledger names: Alice is 000000, Frank
  // 000005.
  write_file(o.data("CUSTOMER.DAT"), customer_file({alice, bob, carol, dan, eve, frank}));
  // 500 carried forward less 1500 paid leaves -1000, the credit that gets the inactive Bob a bill.
  write_file(o.data("95000001.HIS"), entry_bytes("01/01/95", "Balance carried forward from 1994", 0, 0, 500) +
                                         entry_bytes("02/10/95", "Payment", 0, 1500, -1000));
  write_file(o.data("95000002.HIS"), entry_bytes("02/14/95", "Lawn Care for February", 2500, 0, 2500));
  write_file(o.data("000002.CUR"), kCarolPayment);
  write_file(o.data("000003.CUR"), long_ledger());
  write_file(o.data("95000004.HIS"), entry_bytes("02/14/95", "Payment", 0, 2500, 0));
  write_file(o.data("000005.CUR"), kFrankCharge);
  // The office has billed (February's charges): it has its counter, which
  // stands where this month's golden numbers follow on from.
  write_file(o.data("INVOCNUM.DAT"), std::string(" 000010000\0\0", 12));
}

// Types lines one, two and four of the sales message and leaves the third blank. The four Escs
// close the message, take all customers, confirm the paper and dismiss the closing notice.
void first_run_keys(Office& o) {
  o.terminal.key(kEnter);
  o.terminal.type("Spring aeration special: $45 through April 30.");
  o.terminal.key(kDown);
  o.terminal.type("Call (937) 555-0142 to book.");
  o.terminal.keys({kDown, kDown});
  o.terminal.type("Thank you for your business!");
  o.terminal.keys({kEsc, kEsc, kEsc, kEsc});
}

void second_run_keys(Office& o) { o.terminal.keys({kEsc, kEsc, kEsc, kEsc}); }

// Keys left over would mean that the run asked fewer questions than the script answers.
void run(Office& o) {
  EXPECT_EQ(billing::print_bills(*o.app), 0);
  EXPECT_EQ(o.terminal.keys_left(), 0u);
}

// On a difference the printed bytes are kept as NAME.actual in the current folder, for comparing
// with the golden file. The failure does not stop the test, so the ledgers are still checked.
void expect_golden(const std::string& actual, const std::string& name) {
  std::string golden = read_file(std::string(GOLDEN_FOLDER) + "/bills/" + name);
  if (actual == golden) return;
  std::string kept = (std::filesystem::current_path() / (name + ".actual")).string();
  std::ofstream(kept, std::ios::binary) << actual;
  ADD_FAILURE() << "printed bytes differ from tests/golden/bills/" << name << "; they are in " << kept;
}

// The run posts its description filled with blanks to 35 characters, so the expected entry has to
// be padded too.
std::string charge(const std::string& date, std::int32_t amount, std::int32_t balance) {
  return entry_bytes(date, padded("Lawn Care for March", 35), amount, 0, balance);
}

TEST(BillGolden, TwoRunsOfAMonth) {
  Office o(office_config());
  fill_office(o);
  first_run_keys(o);
  run(o);
  expect_golden(read_file(o.app->printer.last_capture), "first_run.prn");

  std::string alice = charge("03/14/95", 2500, 2500);
  std::string carol = kCarolPayment + charge("03/14/95", 2500, 2500);
  // 51000 from the long ledger and the monthly 4000 make 55000.
  std::string dan = long_ledger() + charge("03/14/95", 4000, 54 * 1500 - 6 * 5000 + 4000);
  auto expect_ledgers = [&] {
    EXPECT_EQ(read_file(o.data("000000.CUR")), alice);
    // Bob is billed without being charged, which leaves an empty ledger; Eve gets no bill and so
    // no file at all.
    EXPECT_EQ(read_file(o.data("000001.CUR")), "");
    EXPECT_EQ(read_file(o.data("000002.CUR")), carol);
    EXPECT_EQ(read_file(o.data("000003.CUR")), dan);
    EXPECT_FALSE(file_exists(o.data("000004.CUR")));
    EXPECT_EQ(read_file(o.data("000005.CUR")), kFrankCharge);
  };
  expect_ledgers();
  // Five of the six customers are billed, taking 10001 to 10005. The second run takes five more
  // and ends at 10010.
  EXPECT_EQ(read_file(o.data("INVOCNUM.DAT")), std::string(" 000010005\0\0", 12));

  // The same month again: new numbers, nothing posted twice.
  second_run_keys(o);
  run(o);
  expect_golden(read_file(o.app->printer.last_capture), "second_run.prn");
  expect_ledgers();
  EXPECT_EQ(read_file(o.data("INVOCNUM.DAT")), std::string(" 000010010\0\0", 12));
}

TEST(BillGolden, AFifoAndAScriptGetTheSameBytes) {
  // With the signal ignored, a write to a pipe that has lost its reader fails with an error and
  // does not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  std::string golden = read_file(std::string(GOLDEN_FOLDER) + "/bills/first_run.prn");
  ASSERT_FALSE(golden.empty());
  {
    Office o(office_config());
    ASSERT_EQ(::mkfifo(o.file("LPT1").c_str(), 0600), 0);
    // Opened without blocking, since a plain open for reading would wait for a writer. With a
    // reader in place, the open for writing on the next line returns at once.
    int read_fd = ::open(o.file("LPT1").c_str(), O_RDONLY | O_NONBLOCK);
    // Held for the whole run so that the FIFO keeps a writer. Otherwise the reader could meet the
    // end of the data as soon as the printer closed its side.
    int hold_fd = ::open(o.file("LPT1").c_str(), O_WRONLY);
    ::fcntl(read_fd, F_SETFL, ::fcntl(read_fd, F_GETFL) & ~O_NONBLOCK);
    std::string got;
    // Drains the FIFO while the bills are printed, since a full pipe would hold the run up. Its
    // loop ends when the last writer, hold_fd, is closed.
    std::thread reader([&] {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(read_fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    });
    fill_office(o);
    first_run_keys(o);
    run(o);
    ::close(hold_fd);
    // Joined after hold_fd is closed, or the thread would wait on; and before got is read, which
    // no lock protects.
    reader.join();
    ::close(read_fd);
    // Compared inside EXPECT_TRUE so that a failure tells the sizes and does not print both sets
    // of bytes.
    EXPECT_TRUE(got == golden) << "the FIFO got " << got.size() << " bytes of " << golden.size();
  }
  {
    Office o(office_config());
    write_file(o.file("LPT1"), "#!/bin/sh\nexec cat > '" + o.file("piped.prn") + "'\n");
    ::chmod(o.file("LPT1").c_str(), 0755);
    fill_office(o);
    first_run_keys(o);
    run(o);
    // Read straight after the run, so this also holds that the script has finished by the time
    // print_bills returns.
    std::string got = read_file(o.file("piped.prn"));
    EXPECT_TRUE(got == golden) << "the script got " << got.size() << " bytes of " << golden.size();
  }
}

}  // namespace
