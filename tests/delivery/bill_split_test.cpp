/*
 * Prints bill runs in a small office, has the bills --split command make one PDF of each bill, and
 * checks the names, pages and text that come out. A print gives a capture; the index beside it
 * lists the bills and is what the split goes by, while the run's own PDF is the measure for the
 * pages. Other tests take away the index, cut the capture short or point the split at the data
 * folder, and expect a refusal. The index's writer and reader and the making of file names are
 * also tried by themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "delivery/bill_pdfs.h"
#include "delivery_support.h"
#include "dos/platform.h"
#include "stores/bill_index.h"
#include "support/ledger_entry.h"

using namespace delivery_testing;
using bill_tests::who;
using testing_support::entry;

namespace {

// Sorted because a folder is listed in no set order. The names begin with the invoice number, so
// for these runs the sorted order is also the order of the bills.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Three bills of three sizes, the second one with a ledger long enough for
// three pages; a customer with nothing to bill in between gets none.
struct SplitOffice : BillOffice {
  SplitOffice()
      : BillOffice({who("Dubois Ren\x82", "Y", 2500), who("../Lee/Ann", "Y", 4000), who("Nobody", "N", 0),
                    who("-rf Cole", "Y", 1250)}) {
    std::vector<billing::LedgerEntry> long_ledger;
    std::int32_t balance = 0;
    for (int i = 0; i < 120; ++i) {
      // Each entry carries the balance after it, so the last one stands at 120 times 100, which is
      // 12000.
      balance += 100;
      long_ledger.push_back(entry("02/03/95", "Extra visit", 100, 0, balance));
    }
    // The ledger of customer 1, written as the bare records one after another. The base has made
    // the office by now, so there is a data folder to write into.
    testing_support::write_file(o.data("000001.CUR"),
                                std::string(reinterpret_cast<const char*>(long_ledger.data()),
                                            long_ledger.size() * sizeof(billing::LedgerEntry)));
  }
};

TEST(BillSplit, EachBillIsAPdfOfItsOwnWithTheRunsPagesForIt) {
  SplitOffice office;
  const std::string capture = office.print_bills();
  ASSERT_FALSE(capture.empty());

  billing::BillIndex list;
  auto platform = dos::make_posix_platform();
  ASSERT_TRUE(billing::read_bill_index(*platform, billing::bill_index_for(capture), list).ok());
  ASSERT_EQ(list.bills.size(), 3u);
  EXPECT_EQ(list.due_date, "March 15, 1995");
  // Customer 2 is the one with nothing to bill. The numbers are the customers' places in the list
  // given to the office, so they skip where the invoices do not.
  const std::int32_t customers[] = {0, 1, 3};
  // The second bill adds the 12000 of its ledger to the 4000 of the customer, 16000 in all.
  const std::int64_t due[] = {2500, 12000 + 4000, 1250};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list.bills[i].invoice, static_cast<std::int32_t>(10001 + i));
    EXPECT_EQ(list.bills[i].customer, customers[i]);
    EXPECT_EQ(list.bills[i].amount_due, due[i]);
  }

  const std::string folder = office.o.folder / "split";
  ASSERT_EQ(office.tool({"bills", "--split", folder}), 0) << office.err.str();
  // Invoice, customer and name. The byte \x82 is é in the DOS code page and comes out as UTF-8,
  // and the dots, slash and dash at the start of a name are dropped.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"10001-0-Dubois_René.pdf", "10002-1-Lee_Ann.pdf",
                                                        "10003-3-rf_Cole.pdf"}))
      << "no name climbs out of the folder, starts an option or hides";

  // The run's PDF, page by page, is the bills' PDFs one after another;
  // each is sound, and holds its own bill and no other.
  const std::string run_pdf = capture.substr(0, capture.size() - 4) + ".pdf";
  const char* to[] = {"TO: Dubois René", "TO: ../Lee/Ann", "TO: -rf Cole"};
  // The page of the run's PDF on which the present bill starts, counted from 1; i is that bill's
  // place in the run.
  int page = 1;
  std::size_t i = 0;
  for (const std::string& name : names_in(folder)) {
    const std::string bill = folder + "/" + name;
    // Starts at -1 so that a status never filled in cannot pass for success.
    int checked = -1;
    const std::string check = shell("qpdf --check '" + bill + "' 2>&1", &checked);
    EXPECT_EQ(checked, 0) << name << ": " << check;
    const int pages = pdf_pages(bill);
    ASSERT_GT(pages, 0) << name;
    const std::string text = pdf_text(bill);
    // If the first bill has one page and the second three, they are compared with pages 1 to 1 and
    // 2 to 4, and the third starts at page 5.
    EXPECT_EQ(text, pdf_text(run_pdf, page, page + pages - 1)) << name;
    // True for the bill's own addressee and false for the other two, so a page that strayed into
    // the wrong PDF fails here.
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_EQ(text.find(to[k]) != std::string::npos, k == i) << name << " and " << to[k] << ":\n" << text;
    EXPECT_NE(text.find(std::to_string(10001 + i)), std::string::npos) << name;
    page += pages;
    ++i;
  }
  // After the loop page is one past the last bill's end, so the run has no page that belongs to no
  // bill.
  EXPECT_EQ(page - 1, pdf_pages(run_pdf));
  EXPECT_GT(pdf_pages(folder + "/10002-1-Lee_Ann.pdf"), 1) << "a bill of several pages stays whole";
  const std::string first = pdf_text(folder + "/10001-0-Dubois_René.pdf");
  EXPECT_NE(first.find("TO: Dubois René"), std::string::npos) << first;
  EXPECT_NE(first.find("10001"), std::string::npos) << first;
}

TEST(BillSplit, TheCaptureNamedOrTheNewestRunAndNoGuessing) {
  SplitOffice office;
  const std::string first = office.print_bills();
  // Another date, so that the second run is a later one with a capture of its own name.
  office.o.platform.set_date(1995, 2, 14, 11);
  const std::string second = office.print_bills();
  ASSERT_NE(first, second);

  ASSERT_EQ(office.tool({"bills", "--split", office.o.folder / "newest"}), 0) << office.err.str();
  // Invoice numbers go on from run to run: the first used 10001 to 10003, so a file that starts
  // with 10004 shows that the second run was taken.
  EXPECT_EQ(names_in(office.o.folder / "newest").front(), "10004-0-Dubois_René.pdf") << "the last run by default";
  ASSERT_EQ(office.tool({"bills", "--split", office.o.folder / "named", first}), 0) << office.err.str();
  EXPECT_EQ(names_in(office.o.folder / "named").front(), "10001-0-Dubois_René.pdf");

  // A capture without its list is no bill run the tool can split.
  fs::remove(billing::bill_index_for(first));
  EXPECT_EQ(office.tool({"bills", "--split", office.o.folder / "none", first}), 1);
  EXPECT_NE(office.err.str().find("no bill run printed"), std::string::npos) << office.err.str();
  // A list longer than its capture is refused, not rendered from nothing.
  testing_support::write_file(second, testing_support::read_file(second).substr(0, 100));
  EXPECT_EQ(office.tool({"bills", "--split", office.o.folder / "short"}), 1);
  EXPECT_NE(office.err.str().find("ends before bill"), std::string::npos) << office.err.str();
  // Two captures named, and then no --split at all: both are faults of the command line and give
  // 2, where a split that fails gives 1.
  EXPECT_EQ(office.tool({"bills", "one", "two", "--split", "x"}), 2);
  EXPECT_EQ(office.tool({"bills", "x"}), 2);
}

// The data folder is the billing program's alone: no PDF goes into it or
// into a folder inside it, however the folder is named, and none is made
// there. A capture that is not there is named.
TEST(BillSplit, NeverIntoTheDataFolderAndAMissingCaptureNamed) {
  SplitOffice office;
  office.print_bills();
  // Made before the tree is noted, as the cases below need a real folder inside the data folder to
  // go through.
  fs::create_directory(office.o.data("old"));
  // A name outside the data folder that leads into it, which comparing the names as text would not
  // find out.
  fs::create_directory_symlink(office.o.data(""), office.o.folder / "data-link");
  auto tree = [&] {
    std::vector<std::string> t;
    for (const auto& e : fs::recursive_directory_iterator(office.o.data(""))) t.push_back(e.path().string());
    std::sort(t.begin(), t.end());
    return t;
  };
  const auto before = tree();
  // The data folder itself and places inside it have messages of their own. bills/2027 does not
  // exist yet, and old/../../$DATA/x leaves the data folder and comes back into it.
  const struct {
    std::string folder, says;
  } refused[] = {
      {office.o.data(""), " is the office's data folder"},
      {office.o.folder / "data-link", " is the office's data folder"},
      {office.o.data("old"), " is inside the office's data folder"},
      {office.o.data("bills/2027"), " is inside the office's data folder"},
      {office.o.folder / "data-link/new", " is inside the office's data folder"},
      {office.o.data("old/../../$DATA/x"), " is inside the office's data folder"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(office.tool({"bills", "--split", c.folder}), 1) << c.folder;
    // The folder is told as it was typed, not as it was resolved.
    EXPECT_NE(office.err.str().find(c.folder + c.says), std::string::npos) << office.err.str();
    EXPECT_TRUE(tree() == before) << c.folder;
  }
  // Beside the data folder, through a name that passes by it, is no place inside it.
  ASSERT_EQ(office.tool({"bills", "--split", office.o.data("old/../../beside")}), 0) << office.err.str();
  EXPECT_EQ(names_in(office.o.folder / "beside").size(), 3u);

  const std::string missing = office.o.folder / "LPT1/nonexist.PRN";
  EXPECT_EQ(office.tool({"bills", "--split", office.o.folder / "out", missing}), 1);
  EXPECT_NE(office.err.str().find(missing), std::string::npos) << office.err.str();
  // The capture is looked for before the folder is made, so a mistyped name leaves no empty folder
  // behind.
  EXPECT_FALSE(fs::exists(office.o.folder / "out"));
}

TEST(BillIndex, ReadBackAndRefusedWhenItIsNotOne) {
  testing_support::TempFolder folder;
  auto platform = dos::make_posix_platform();
  const std::string capture = folder / "A.PRN";
  billing::BillIndexWriter w(*platform, capture);
  ASSERT_TRUE(w.begin("02/14/95", "March 15, 1995").ok());
  // The name is in two literals because a hex escape takes every hex digit after it, and the a
  // would be read as part of \xA4. The amount is negative to show that the sign survives.
  ASSERT_TRUE(w.add({10001, 7, -1250, 0, 900, "Pe\xA4" "a\tJos\x82\n"}).ok());
  ASSERT_TRUE(w.commit().ok());
  billing::BillIndex read;
  ASSERT_TRUE(billing::read_bill_index(*platform, folder / "A.bills", read).ok());
  ASSERT_EQ(read.bills.size(), 1u);
  EXPECT_EQ(read.bills[0].amount_due, -1250);
  EXPECT_EQ(read.bills[0].sort_name, "Pe\xA4" "a Jos\x82 ") << "a tab or line end of a name cannot make a field";

  // Nothing at all, another number in the heading, too few fields, a 9 in the fourth field, a
  // letter in place of a number, and a last line without its end, as a file cut short may have.
  const char* spoilt[] = {"", "tallowby bills 2\tx\ty\n", "tallowby bills 1\t02/14/95\tMarch\n1\t2\t3\t4\n",
                          "tallowby bills 1\t02/14/95\tMarch\n1\t2\t3\t9\t4\tX\n",
                          "tallowby bills 1\t02/14/95\tMarch\n1\t2\tx\t0\t4\tX\n",
                          "tallowby bills 1\t02/14/95\tMarch\n1\t2\t3\t0\t4\tX"};
  for (const char* text : spoilt) {
    testing_support::write_file(folder / "B.bills", text);
    // Corruption and not just any failure, so a spoilt list can be told from one that could not be
    // opened.
    EXPECT_TRUE(billing::read_bill_index(*platform, folder / "B.bills", read).is_corruption()) << text;
  }
}

TEST(BillFileNames, NothingButAPlainNameInTheFolder) {
  struct Case {
    const char* sort_name;
    const char* file;
  } cases[] = {
      {"Dubois Ren\x82", "10001-4-Dubois_René.pdf"},
      {"../../etc/passwd", "10001-4-etc_passwd.pdf"},
      {"-rf", "10001-4-rf.pdf"},
      {".hidden", "10001-4-hidden.pdf"},
      {"a\x1b[2Jb\r\n", "10001-4-a_[2Jb.pdf"},
      {"", "10001-4.pdf"},
      {"Smith: \"Bo\" <x>|?*", "10001-4-Smith___Bo___x.pdf"},
  };
  // Only the name changes, so each file starts with 10001-4. An empty name leaves no dash behind;
  // inside a name each unfit character becomes an underscore, so the colon, blank and quote after
  // Smith give three, while unfit ones at either end are dropped.
  for (const Case& c : cases) {
    billing::BillListing b{10001, 4, 0, 0, 0, c.sort_name};
    EXPECT_EQ(delivery::bill_file_name(b), c.file) << c.sort_name;
  }
}

}  // namespace
