/*
 * Checks the one-page income report against ledgers written for each test. Amounts are in cents,
 * and the page has four of them: history payments, current payments, taxes and the total. The
 * report walks the customers by number and adds up each one's ledgers, so most tests vary only the
 * ledger entries. Each calls run() once and compares the whole page.
 */
#include <gtest/gtest.h>

#include "frame/app.h"
#include "report_office.h"
#include "reports/handlers.h"
#include "support/open_files.h"

using namespace report_testing;
using testing_support::Office;
using testing_support::read_file;
using testing_support::write_file;

namespace {

// The amounts come in already formatted, normally 12 characters wide with three places after the
// cents, where a credit has " CR".
std::string page(const std::string& history, const std::string& current, const std::string& taxes,
                 const std::string& total) {
  std::string pad;
  // Nine blank lines, for i from 6 to 14, between the heading and the title.
  for (int i = 6; i < 15; ++i) pad += "\n\r";
  return std::string(kSampleHeading) + pad + "  \x0e       Income    Report  06/20/95\n\r" +
         "\x0e       Income = Payments - Taxes\n\r\n\n\n" +
         "          History Payments         " + history + "\r\n\n" +
         "          Current Payments         " + current + "\r\n\n" +
         "          Taxes Collected          " + taxes + "\r\n\n" +
         "          Total Income             " + total + "\f";
}

// A zero amount prints as twelve blanks, not as $.00.
const std::string kBlank = "            ";

// Besides returning the printed text, checks that the report closed its print run and let go of
// the customer file, also when the walk ended early.
std::string run(Office& o) {
  EXPECT_EQ(billing::income_report(*o.app), 0);
  EXPECT_FALSE(o.app->printer.run_open);
  EXPECT_FALSE(testing_support::held_open(o.app->office.paths().customer_file()));
  return printed(o);
}

// Gives customers 0 to n - 1 the same name; the tests tell them apart by number, through the
// ledger files.
std::vector<Customer> customers(int n) {
  std::vector<Customer> c(static_cast<std::size_t>(n));
  for (Customer& x : c) x.name = x.sort_name = "Someone";
  return c;
}

TEST(IncomeReport, NoLedgersAtAll) {
  Office o;
  start_office(o);
  write_customers(o, customers(2));
  EXPECT_EQ(run(o), page(kBlank, kBlank, kBlank, kBlank));
}

TEST(IncomeReport, HistoryPaymentsLessHistoryTaxesPlusCurrentPayments) {
  Office o;
  start_office(o);
  write_customers(o, customers(2));
  write_file(o.data(history_file(0)), ledger_bytes(0, {{"03/01/95", "Fertilizer", 10000, 0, "Y"},
                                                       {"03/01/95", "Tax Charged", 600},
                                                       {"03/09/95", "Payment", 0, 10000}}));
  write_file(o.data(current_file(1)), ledger_bytes(0, {{"06/01/95", "Payment", 0, 5000},
                                                       {"06/02/95", "Tax Charged", 300}}));
  // Other years are not this year's income.
  write_file(o.data(history_file(0, "94")), ledger_bytes(0, {{"03/09/94", "Payment", 0, 7000}}));
  EXPECT_EQ(run(o), page("  $100.00   ", "   $50.00   ", "    $6.00   ", "  $144.00   "));
}

TEST(IncomeReport, OnlyDescriptionsBeginningWithTaxAreTaxLines) {
  Office o;
  start_office(o);
  write_customers(o, customers(1));
  write_file(o.data(history_file(0)), ledger_bytes(0, {{"03/01/95", "Trim and tidy", 1000, 400},
                                                       {"03/02/95", "TAX by hand", 200, 100},
                                                       {"03/03/95", "Tax Charged", 60, 0}}));
  EXPECT_EQ(run(o), page("    $5.00   ", kBlank, "     $.60   ", "    $4.40   "));
}

// A refund is a negative payment: -25.00 in the history and 10.00 in the current month make
// -15.00, printed without a sign and marked CR.
TEST(IncomeReport, RefundsReduceThePaymentsAndACreditTotalIsMarked) {
  Office o;
  start_office(o);
  write_customers(o, customers(1));
  write_file(o.data(history_file(0)), ledger_bytes(0, {{"03/01/95", "Refund", 0, -2500}}));
  write_file(o.data(current_file(0)), ledger_bytes(0, {{"06/01/95", "Payment", 0, 1000}}));
  EXPECT_EQ(run(o), page("   $25.00 CR", "   $10.00   ", kBlank, "   $15.00 CR"));
}

TEST(IncomeReport, TheWalkEndsAtTheFirstUnreadableCustomer) {
  Office o;
  start_office(o);
  write_customers(o, customers(3));
  std::string file = read_file(o.data("CUSTOMER.DAT"));
  // Clears one byte in the record of customer 1, the second of three. The walk stops there, so the
  // 1.00 of customer 0 counts and the 99.00 of customer 2 does not.
  file[512 + 434] = 0;
  write_file(o.data("CUSTOMER.DAT"), file);
  write_file(o.data(history_file(0)), ledger_bytes(0, {{"03/01/95", "Payment", 0, 100}}));
  write_file(o.data(history_file(2)), ledger_bytes(0, {{"03/01/95", "Payment", 0, 9900}}));
  EXPECT_EQ(run(o), page("    $1.00   ", kBlank, kBlank, "    $1.00   "));
}

// The ten bytes after the second entry are too few for a third. If the short read left the
// previous entry in place and it were counted again, the sum would be 50.00 instead of 30.00.
TEST(IncomeReport, ATornLastEntryIsNotCountedAgain) {
  Office o;
  start_office(o);
  write_customers(o, customers(1));
  write_file(o.data(history_file(0)), ledger_bytes(0, {{"03/01/95", "Payment", 0, 1000},
                                                       {"04/01/95", "Payment", 0, 2000}}) +
                                          std::string(10, '\0'));
  EXPECT_EQ(run(o), page("   $30.00   ", kBlank, kBlank, "   $30.00   "));
}

// Two payments of 2000000000 cents make 4000000000, more than a signed 32-bit number holds
// (2147483647). The amount is also wider than its column and prints in full.
TEST(IncomeReport, TotalsDoNotWrap) {
  Office o;
  start_office(o);
  write_customers(o, customers(2));
  for (int i = 0; i < 2; ++i)
    write_file(o.data(history_file(i)), padded_entry_bytes("03/01/95", "Payment", 0, 2000000000, 0));
  EXPECT_EQ(run(o), page("$40000000.00   ", kBlank, kBlank, "$40000000.00   "));
}

}  // namespace
