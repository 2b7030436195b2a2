// Statements against the ledger editor's balances, their PDF read back,
// the names of split PDFs, and the reminders.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>

#include "office_gen.h"
#include "receivables/settings.h"
#include "receivables/statements.h"
#include "receivables_office.h"

namespace receivables_testing {
namespace {

// Runs the statements and report commands on offices built in a scratch folder, some generated and
// some written entry by entry, and holds the results to figures found another way. The balances
// are compared with those of the ledger editor, read from the CSV and again from the text of the
// PDF. Other tests check file names, the choice of reminder text, and outputs that must be refused
// or sent to standard output. A run leaves its exit code, office.out and office.err, which the
// checks read before the next run. Printed holds one statement as the PDF's text shows it, in
// cents.
struct Printed {
  std::int32_t customer;
  std::int64_t opening, closing;
};

// Each statement's customer number and its Opening and Closing balance lines.
std::vector<Printed> printed_balances(const std::string& text) {
  std::vector<Printed> out;
  // Both patterns must match a whole line, since regex_match is used below. Being static, they are
  // compiled once, on the first call.
  static const std::regex number(R"(^\s*CUSTOMER NUMBER:\s+(\d+)\s*$)");
  // The greedy middle runs to the last blank, so whatever stands between the words and the amount
  // is passed over: a line such as "Closing balance 06/14/95 25.00" gives "Closing" and "25.00".
  // An amount with a thousands comma would not match.
  static const std::regex balance(R"(^(Opening|Closing) balance .*\s(-?\d+\.\d\d)$)");
  std::istringstream in(text);
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    // A customer number starts a new entry, and the balance lines after it fill that entry. The -1
    // stays where a balance line is missing; 0 would pass for an account that owes nothing.
    // Balance lines before the first number are dropped, as there is no entry to hold them.
    if (std::regex_match(line, m, number)) out.push_back({std::stoi(m[1]), -1, -1});
    else if (std::regex_match(line, m, balance) && !out.empty())
      (m[1] == "Opening" ? out.back().opening : out.back().closing) = cents(m[2]);
  }
  return out;
}

// The opening balance is the ledger editor's the day before --from, the
// closing one its balance on --to; in the CSV and in the PDF's text alike.
TEST(Statements, OpenAndCloseWithTheLedgerEditorsBalances) {
  constexpr int kCustomers = 120;
  Office office(1995, bench::kCurrentMonth, bench::kRunDay);
  std::string error;
  ASSERT_TRUE(office.generate(kCustomers, 5, error)) << error;
  struct Period {
    const char* from;
    const char* to;
  };
  // January's opening balance is that of 12/31/94, so that period reaches into the year before.
  // The other two start at a month's first day and end at a month's end or in mid-month.
  for (Period p : {Period{"03/01/95", "04/30/95"}, Period{"05/01/95", "06/14/95"}, Period{"01/01/95", "01/31/95"}}) {
    receivables::Day from, to;
    ASSERT_TRUE(receivables::read_date(p.from, 1995, from));
    ASSERT_TRUE(receivables::read_date(p.to, 1995, to));
    ASSERT_EQ(office.run({"statements", "--all", "--from", p.from, "--to", p.to, "--csv"}), 0) << office.err.str();
    auto rows = csv_rows(office.out.str());
    // csv_rows keys the rows by their first column and the header counts as one, so 120 customers
    // give 121. A customer left out or listed twice would change the count.
    ASSERT_EQ(rows.size(), kCustomers + 1u);
    for (int n = 0; n < kCustomers; ++n) {
      const std::vector<std::string>& row = rows[std::to_string(n)];
      const std::int64_t opening = editor_balance(office, n, from - 1), closing = editor_balance(office, n, to);
      EXPECT_EQ(cents(row[2]), opening) << p.from << ": customer " << n;
      EXPECT_EQ(cents(row[5]), closing) << p.to << ": customer " << n;
      // The row must also add up by itself: opening plus column 3 less column 4 is closing. With
      // 10.00, 25.00 and 5.00 that is 1000 + 2500 - 500 = 3000, or 30.00.
      EXPECT_EQ(cents(row[2]) + cents(row[3]) - cents(row[4]), cents(row[5])) << "customer " << n;
    }
  }

  const std::string pdf = office.root / "statements.pdf";
  // No --to is given here, so the statements must run up to the office's date; the closing
  // balances are held to 06/14/95 below.
  ASSERT_EQ(office.run({"statements", "--all", "--from", "05/01/95", "--pdf", pdf}), 0) << office.err.str();
  const std::string text = pdf_text(pdf);
  ASSERT_NE(text.find("Greenway Lawn Care"), std::string::npos) << text.substr(0, 2000);
  ASSERT_NE(text.find("PAGE NO: 1"), std::string::npos);
  std::vector<Printed> printed = printed_balances(text);
  // The loop below indexes printed by customer number, so a wrong count has to end the test here.
  ASSERT_EQ(printed.size(), static_cast<std::size_t>(kCustomers));
  receivables::Day from, today;
  receivables::read_date("05/01/95", 1995, from);
  receivables::read_date("06/14/95", 1995, today);
  for (int n = 0; n < kCustomers; ++n) {
    // The position in the PDF must equal the customer number, which makes this a check of the
    // printing order too.
    EXPECT_EQ(printed[n].customer, n);
    EXPECT_EQ(printed[n].opening, editor_balance(office, n, from - 1)) << "customer " << n;
    EXPECT_EQ(printed[n].closing, editor_balance(office, n, today)) << "customer " << n;
  }
}

// A PDF per customer, named by number and sort name with nothing a shell
// or a folder would take for something else, each holding that customer's
// statement only.
TEST(Statements, SplitIntoOnePdfPerCustomerUnderSafeNames) {
  Office office(1995, 6, 14);
  // \x82 is e with an acute accent in the DOS code page. The blank after it also ends the escape,
  // which would otherwise take the D of Dubois as a further hex digit.
  std::vector<billing::CustomerRecord> customers = {customer("Ren\x82 Dubois"), customer("Path Walker"),
                                                    customer("Dash Lead"), customer("Nameless")};
  dos::set_slot(customers[0].sort_name, "Dubois Ren\x82");
  // Used as it stands, this name would climb out of the folder; the next would read as an option
  // to a command and holds a hidden file's leading dot; the last leaves nothing to name the file
  // by.
  dos::set_slot(customers[1].sort_name, "../../etc/passwd");
  dos::set_slot(customers[2].sort_name, "-rf .hidden");
  dos::set_slot(customers[3].sort_name, "");
  office.write_customers(customers);
  // Ledgers are named by the customer number in six digits, so this way of building the name holds
  // for numbers below 10 only.
  for (int n = 0; n < 4; ++n)
    office.write_ledger("00000" + std::to_string(n) + ".CUR", {entry("06/01/95", "Lawn Care for June", 2500, 0, 2500)});
  const std::string folder = office.root / "split";
  // The folder does not exist yet; the run has to make it.
  ASSERT_EQ(office.run({"statements", "--split", folder}), 0) << office.err.str();
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  // Comparing whole sets also catches a file too many. The accent falls back to a plain e, a run
  // of unsuitable characters becomes one dash, and none is left at the front: "-rf .hidden" gives
  // "rf-hidden". With an empty sort name the number stands alone, without a dash.
  EXPECT_EQ(names, (std::set<std::string>{"0-Dubois-Rene.pdf", "1-etc-passwd.pdf", "2-rf-hidden.pdf", "3.pdf"}));
  std::vector<Printed> one = printed_balances(pdf_text(folder + "/1-etc-passwd.pdf"));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].customer, 1);
  EXPECT_EQ(one[0].closing, 2500);
  EXPECT_EQ(office.out.str(), "");
}

// Reminders go to those owing more than the days past due, each with the
// text of its oldest charge's age, from reminders.txt (written on first use).
TEST(Statements, RemindersTakeTheirTextByTheAgeOfTheOldestCharge) {
  Office office(1995, 6, 14);
  // Customers are numbered from 0 in this order. The names are labels to search for, not ages: by
  // the due dates below, Forty Days is 60 days past due, Seventy Days 91, Four Months 119 and
  // Twenty Days 30.
  office.write_customers({customer("Paid Up"), customer("Forty Days"), customer("Seventy Days"),
                          customer("Four Months"), customer("Twenty Days")});
  // Due day 15: April's charge is due 05/15 (30 days on 06/14), March's
  // 04/15 (60), February's 03/15 (91), January's 02/15 (119).
  office.write_ledger("95000000.HIS", {entry("04/02/95", "Lawn Care for April", 2500, 0, 2500),
                                        entry("04/20/95", "Check 1001", 0, 2500, 0)});
  office.write_ledger("95000001.HIS", {entry("03/02/95", "Lawn Care for March", 2500, 0, 2500)});
  // Two charges are open here, 91 and 30 days past due. The older one must choose the text.
  office.write_ledger("95000002.HIS", {entry("02/20/95", "Lawn Care for February", 2500, 0, 2500),
                                        entry("04/02/95", "Lawn Care for April", 2500, 0, 5000)});
  office.write_ledger("95000003.HIS", {entry("01/20/95", "Lawn Care for January", 2500, 0, 2500)});
  // Dated 04/25, this charge still falls due on 05/15, as one of 04/02 would. That makes it
  // exactly 30 days, the edge of the default limit.
  office.write_ledger("95000004.HIS", {entry("04/25/95", "Lawn Care for April", 2500, 0, 2500)});
  ASSERT_EQ(office.run({"statements", "--reminders", "--csv"}), 0) << office.err.str();
  auto rows = csv_rows(office.out.str());
  // 60 days is over 30; 30 days is not.
  EXPECT_EQ(rows.size(), 1u + 3);
  EXPECT_TRUE(rows.count("1") && rows.count("2") && rows.count("3")) << office.out.str();
  EXPECT_NE(office.err.str().find("reminders.txt"), std::string::npos);
  const std::string written = testing_support::read_file(office.program + "/reminders.txt");
  EXPECT_EQ(written, receivables::kDefaultReminders);

  // A number in brackets starts the text for that age. The file is UTF-8, where \xc3\xa9 is the
  // accented e, while the customer names are in the DOS code page.
  testing_support::write_file(office.program + "/reminders.txt",
                              "# mine\n[30]\nA gentle word.\n[60]\nA firmer word.\n\n[90]\nThe last word, caf\xc3\xa9.\n");
  ASSERT_EQ(office.run({"statements", "--reminders"}), 0) << office.err.str();
  const std::string text = office.out.str();
  // Cuts one customer's statement out of the output, from its "TO: " to the next one. The search
  // starts 4 characters on to pass its own "TO: ". For the last statement find gives npos, and
  // substr then stops at the end of the text. A customer without a statement gives an empty
  // string.
  auto statement_of = [&](const std::string& name) {
    std::size_t at = text.find("TO: " + name);
    return at == std::string::npos ? std::string() : text.substr(at, text.find("TO: ", at + 4) - at);
  };
  // At exactly 60 days the [30] text still applies, so a section begins after its number of days,
  // not on it. The 91 and 119 days below both take the [90] text.
  EXPECT_NE(statement_of("Forty Days").find("A gentle word."), std::string::npos) << text;
  EXPECT_NE(statement_of("Seventy Days").find("The last word, café."), std::string::npos);
  EXPECT_NE(statement_of("Four Months").find("The last word"), std::string::npos);
  EXPECT_EQ(statement_of("Twenty Days"), "");
  EXPECT_EQ(office.err.str(), "");

  // Over 60: the customer whose oldest charge is 60 days past due is left out.
  ASSERT_EQ(office.run({"statements", "--reminders", "--over", "60", "--csv"}), 0);
  rows = csv_rows(office.out.str());
  // 91 and 119 days are over 60, which leaves two customers and the header.
  EXPECT_EQ(rows.size(), 1u + 2);
  EXPECT_FALSE(rows.count("1"));

  // Text before the first bracketed number belongs to no age, so the run must fail and name the
  // line.
  testing_support::write_file(office.program + "/reminders.txt", "Dear customer\n[30]\nPay.\n");
  EXPECT_EQ(office.run({"statements", "--reminders"}), 1);
  EXPECT_NE(office.err.str().find("line 1"), std::string::npos) << office.err.str();
}

// --pdf and --split never replace the office's own files, however they are
// named (through a link too), nor a link: a statement over billing.ini or
// CUSTOMER.DAT would lose the office. A file of the user's is replaced.
TEST(Statements, ThePagesNeverReplaceTheOfficesFilesNorALink) {
  Office office(1995, 6, 14);
  office.write_customers({customer("Ren\x82 Dubois")});
  office.write_ledger("000000.CUR", {entry("06/01/95", "Lawn Care for June", 2500, 0, 2500)});
  testing_support::write_file(office.root / "mine.txt", "mine");
  testing_support::write_file(office.program + "/reminders.txt", receivables::kDefaultReminders);
  fs::create_symlink(office.program + "/billing.ini", office.root / "ini-link");
  fs::create_symlink(office.root / "mine.txt", office.root / "mine-link");
  fs::create_directory_symlink(office.data, office.root / "data-link");
  // Maps the path of each plain file under the root to its bytes, so a file changed, added or
  // removed makes two snapshots differ. Links and folders are left out, and the iterator does not
  // follow data-link.
  auto tree = [&] {
    std::map<std::string, std::string> t;
    for (const auto& e : fs::recursive_directory_iterator(office.root.path()))
      if (!e.is_directory() && !e.is_symlink()) t[e.path().string()] = testing_support::read_file(e.path().string());
    return t;
  };
  const struct {
    std::string target;
    std::string says;
  } refused[] = {
      {office.program + "/billing.ini", " is the office's billing.ini, which no output replaces."},
      {office.data + "/CUSTOMER.DAT", " is in the office's data folder "},
      {office.data + "/statements.pdf", " is in the office's data folder "},
      {office.root / "data-link/CUSTOMER.DAT", " is in the office's data folder "},
      {office.root / "ini-link", " leads to " + office.program + "/billing.ini"},
      {office.root / "mine-link", " is a link to " + (office.root / "mine.txt")},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"statements", "--all", "--pdf"}, {"statements", "--reminders", "--over", "0", "--pdf"},
      {"report", "aging", "--pdf"}, {"report", "tax", "--pdf"}};
  for (const auto& c : refused)
    for (std::vector<std::string> line : commands) {
      // Taken anew for each of the 24 pairs of target and command, so that damage shows at the run
      // that did it.
      const auto before = tree();
      line.push_back(c.target);
      EXPECT_EQ(office.run(line), 1) << line[0] << " " << c.target;
      EXPECT_NE(office.err.str().find(c.target + c.says), std::string::npos) << office.err.str();
      EXPECT_TRUE(tree() == before) << line[0] << " " << c.target;
      // The snapshot leaves links out, so one that was deleted would go unseen without this.
      EXPECT_TRUE(fs::is_symlink(office.root / "ini-link") && fs::is_symlink(office.root / "mine-link"));
    }

  // Nor into the data folder or a folder in it, which the split would make.
  const struct {
    std::string folder;
    std::string says;
  } folders[] = {
      {office.data, " is the office's data folder"},
      {office.root / "data-link", " is the office's data folder"},
      {office.data + "/sub", " is inside the office's data folder"},
      {office.root / "data-link/new/deeper", " is inside the office's data folder"},
  };
  // In the last case neither "new" nor "deeper" exists, so the link has to be seen through in the
  // part of the path that does.
  for (const auto& f : folders) {
    const auto before = tree();
    EXPECT_EQ(office.run({"statements", "--all", "--split", f.folder}), 1) << f.folder;
    EXPECT_NE(office.err.str().find(f.folder + f.says), std::string::npos) << office.err.str();
    EXPECT_TRUE(tree() == before) << f.folder;
  }
  // An empty folder does not show in the snapshot, so these are looked for by name.
  EXPECT_FALSE(fs::exists(office.data + "/sub") || fs::exists(office.data + "/new"));

  const std::string mine = office.root / "mine.pdf";
  testing_support::write_file(mine, "old");
  ASSERT_EQ(office.run({"report", "aging", "--pdf", mine}), 0) << office.err.str();
  EXPECT_EQ(testing_support::read_file(mine).rfind("%PDF-", 0), 0u);
}

// --pdf - gives the PDF on standard output, the same pages as a file
// holds, but never to a terminal, and a failed write is told.
TEST(Statements, APdfOfDashGoesToStandardOutput) {
  Office office(1995, 6, 14);
  office.write_customers({customer("Ren\x82 Dubois"), customer("Ann Lee")});
  office.write_ledger("000000.CUR", {entry("06/01/95", "Lawn Care for June", 2500, 0, 2500)});
  office.write_ledger("000001.CUR", {entry("03/01/95", "Mulch", 700, 0, 700, 'Y')});
  testing_support::write_file(office.program + "/reminders.txt", receivables::kDefaultReminders);
  const std::vector<std::vector<std::string>> commands = {
      {"statements", "--all"}, {"statements", "--reminders", "--over", "0"}, {"report", "aging"}, {"report", "tax"}};
  for (std::vector<std::string> line : commands) {
    const std::string file = office.root / "pages.pdf", piped = office.root / "piped.pdf";
    // The target goes last so that line.back() can turn the same command to standard output below.
    line.insert(line.end(), {"--pdf", file});
    ASSERT_EQ(office.run(line), 0) << line[0] << ": " << office.err.str();
    // As many pages said, of standard output.
    std::string told = office.err.str();
    // The message of the file run, with the path exchanged, is what the second run must say. If
    // the message did not hold the path, replace would throw and the test would fail.
    told.replace(told.find(file), file.size(), "standard output");
    line.back() = "-";
    ASSERT_EQ(office.run(line), 0) << line[0] << ": " << office.err.str();
    EXPECT_EQ(office.out.str().rfind("%PDF-", 0), 0u) << line[0];
    EXPECT_EQ(office.err.str(), told);
    testing_support::write_file(piped, office.out.str());
    const std::string text = pdf_text(piped);
    EXPECT_NE(text.find("Greenway Lawn Care"), std::string::npos) << line[0] << ": " << text;
    // The text is compared, not the bytes of the two PDFs.
    EXPECT_EQ(text, pdf_text(file)) << line[0];
    EXPECT_FALSE(fs::exists("-")) << line[0];

    std::ostringstream out, err, broken;
    // The line still ends in "-". The tool is called directly here, with a context that names the
    // streams and says whether the output is a terminal.
    datatools::ToolContext terminal{office.platform, office.program, out, err, false};
    terminal.out_is_terminal = true;
    EXPECT_EQ(tools::run_tool(line, terminal), 1) << line[0];
    EXPECT_EQ(out.str(), "") << line[0];
    EXPECT_NE(err.str().find("a PDF is no text for the terminal"), std::string::npos) << err.str();
    // With badbit set, each write to the stream fails, as on a full disk. The error text is
    // emptied next so that the first refusal's message cannot pass for this one's.
    broken.setstate(std::ios::badbit);
    err.str("");
    datatools::ToolContext full{office.platform, office.program, broken, err, false};
    EXPECT_EQ(tools::run_tool(line, full), 1) << line[0];
    EXPECT_NE(err.str().find("the PDF could not be written to standard output."), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace receivables_testing
