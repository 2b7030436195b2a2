/*
 * Prints a labels run, has the tool lay it out as PDF label sheets, and reads the result back with
 * poppler's programs to check where each label landed. The made-up customers have numbered first
 * names, so one recognizable word per label gives both its order and its position. Other tests
 * cover where the output may go: which targets are refused, and what a dash means. Each office
 * must print its labels before the tool is run, since the sheets are made from that capture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>

#include "delivery_support.h"
#include "reports/handlers.h"

using namespace delivery_testing;

namespace {

// The first word of each label as pdftotext -bbox places it: page, left, top.
struct Placed {
  int page;
  double x, y;
  std::string word;
};
// Goes through the -bbox output line by line, counting page tags and keeping the words that start
// with "Name". The surname is one hyphenated word starting with "Long", so each label gives a
// single entry, in the order pdftotext lists them.
std::vector<Placed> first_words(const std::string& pdf) {
  std::string text = shell("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
  std::vector<Placed> out;
  std::regex page_re("<page "), word_re("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  int page = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    // On a last line without a line break, end is npos: substr stops at the end of the text by
    // itself, and at is set to the size so that the loop ends.
    at = end == std::string::npos ? text.size() : end + 1;
    std::smatch m;
    // The count goes up before any word of that page is read, so pages count from 1.
    if (std::regex_search(line, page_re)) ++page;
    if (std::regex_search(line, m, word_re) && m[3].str().rfind("Name", 0) == 0)
      out.push_back({page, std::stod(m[1]), std::stod(m[2]), m[3]});
  }
  return out;
}

struct LabelsOffice : BillOffice {
  explicit LabelsOffice(int count) : BillOffice(people(count)) {}
  static std::vector<bill_tests::Customer> people(int count) {
    std::vector<bill_tests::Customer> c;
    for (int i = 0; i < count; ++i) {
      char name[64];
      // The remainder keeps the number at two digits; names would repeat from the 101st customer
      // on, and the order check needs them distinct.
      std::snprintf(name, sizeof name, "Name%02d Long-Surname-Of-Forty-Letters", i % 100);
      c.push_back(bill_tests::who(name, "Y", 0));
    }
    return c;
  }
  // Prints through the app the constructor started and then ends it, which frees the data folder
  // for the tool. Unlike print_bills it does not restart the app, so call it once per office.
  std::string print_labels() {
    o.terminal.keys({screen::kEsc, screen::kEsc, screen::kEsc});
    EXPECT_EQ(billing::print_labels(*o.app), 0);
    std::string capture = o.app->printer.last_capture;
    o.app.reset();
    return capture;
  }
};

TEST(LabelSheets, TheRunsLabelsInOrderAcrossTheRowsAtTheirPlaces) {
  struct Case {
    const char* sheet;
    int per_row, per_sheet;
    double left, top, across, down, width, height;  // points
  } cases[] = {
      {"30", 3, 30, 13.5, 36, 198, 72, 612, 792},
      {"21", 3, 21, 20.41, 42.94, 187.09, 108.0, 595.28, 841.89},
  };
  // 31 labels overflow both layouts: one is left for the second sheet of 30, ten for the second
  // sheet of 21.
  LabelsOffice office(31);
  const std::string capture = office.print_labels();
  for (const Case& c : cases) {
    ASSERT_EQ(office.tool({"labels", "--sheet", c.sheet}), 0) << office.err.str();
    // Without -o the PDF is named after the capture: its last four characters, the extension, give
    // way to -sheet30.pdf or -sheet21.pdf.
    const std::string pdf = capture.substr(0, capture.size() - 4) + "-sheet" + c.sheet + ".pdf";
    EXPECT_NE(office.out.str().find("31 labels on 2 sheets"), std::string::npos) << office.out.str();
    EXPECT_EQ(pdf_pages(pdf), 2);
    std::vector<Placed> words = first_words(pdf);
    ASSERT_EQ(words.size(), 31u) << c.sheet;
    for (int i = 0; i < 31; ++i) {
      const int at = i % c.per_sheet;
      char name[16];
      std::snprintf(name, sizeof name, "Name%02d", i % 100);
      EXPECT_EQ(words[i].word, name) << "in the run's order";
      EXPECT_EQ(words[i].page, 1 + i / c.per_sheet) << name;
      // Labels fill a row from left to right, then the next row down. On the 21 sheet, i = 30
      // gives at = 9: column 0, row 3, so x = 20.41 and y = 42.94 + 3 * 108 = 366.94, on page 2.
      const double x = c.left + (at % c.per_row) * c.across, y = c.top + (at / c.per_row) * c.down;
      // Inside its label: past the padding, not into the next one.
      EXPECT_GE(words[i].x, x + 5) << c.sheet << " " << name;
      EXPECT_LE(words[i].x, x + 8) << c.sheet << " " << name;
      EXPECT_GE(words[i].y, y) << c.sheet << " " << name;
      // The first word belongs in the upper half of its label; a slip of one row would put it
      // outside this range.
      EXPECT_LE(words[i].y, y + c.down / 2) << c.sheet << " " << name;
    }
  }
  // A capture that is no labels run is refused.
  testing_support::write_file(office.o.folder / "x.PRN", "\r\nhello\f");
  EXPECT_EQ(office.tool({"labels", "--sheet", "30", office.o.folder / "x.PRN"}), 1);
  EXPECT_NE(office.err.str().find("no labels run"), std::string::npos) << office.err.str();
  // A sheet number the tool does not know is a usage error, status 2, unlike the unsuitable
  // capture above, status 1.
  EXPECT_EQ(office.tool({"labels", "--sheet", "24"}), 2);
}

// -o never replaces one of the office's own files: sheets over billing.ini
// or CUSTOMER.DAT would lose the office. A file of the user's is replaced.
TEST(LabelSheets, TheSheetsNeverReplaceTheOfficesFiles) {
  LabelsOffice office(2);
  office.print_labels();
  const std::string program = office.o.folder.path();
  const std::string tool = program + "/tallowby";
  testing_support::write_file(tool, "#!/bin/sh\n");
  fs::permissions(tool, fs::perms::owner_all);
  // Takes the path and bytes of every regular file under the program folder, so comparing two
  // snapshots shows a file added, lost or changed.
  auto files = [&] {
    std::map<std::string, std::string> t;
    for (const auto& e : fs::recursive_directory_iterator(program))
      if (e.is_regular_file()) t[e.path().string()] = testing_support::read_file(e.path().string());
    return t;
  };
  // sheet.pdf does not exist in the data folder and is refused all the same: there the place
  // counts, not whether something would be overwritten.
  const struct {
    std::string target, says;
  } refused[] = {
      {program + "/billing.ini", " is the office's billing.ini, which no output replaces."},
      {program + "/MAIN.HLP", " is the office's MAIN.HLP, which no output replaces."},
      {office.o.data("CUSTOMER.DAT"), " is in the office's data folder "},
      {office.o.data("sheet.pdf"), " is in the office's data folder "},
      {tool, " is one of the office's programs, which no output replaces."},
  };
  for (const auto& c : refused) {
    const auto before = files();
    EXPECT_EQ(office.tool({"labels", "--sheet", "30", "-o", c.target}), 1) << c.target;
    EXPECT_NE(office.err.str().find(c.target + c.says), std::string::npos) << office.err.str();
    EXPECT_TRUE(files() == before) << c.target;
  }
  const std::string mine = program + "/mine.pdf";
  testing_support::write_file(mine, "old");
  ASSERT_EQ(office.tool({"labels", "--sheet", "21", "-o", mine}), 0) << office.err.str();
  // Finding "%PDF-" at position 0 shows that the old content was replaced, not added to.
  EXPECT_EQ(testing_support::read_file(mine).rfind("%PDF-", 0), 0u);
}

// -o - gives the sheets on standard output, the same PDF a file holds, the
// summary on standard error; never to a terminal.
TEST(LabelSheets, DashIsStandardOutputButNeverATerminal) {
  LabelsOffice office(31);
  office.print_labels();
  const std::string file = office.o.folder / "sheets.pdf";
  ASSERT_EQ(office.tool({"labels", "--sheet", "30", "-o", file}), 0) << office.err.str();
  ASSERT_EQ(office.tool({"labels", "--sheet", "30", "-o", "-"}), 0) << office.err.str();
  const std::string piped = office.o.folder / "piped.pdf";
  testing_support::write_file(piped, office.out.str());
  EXPECT_EQ(office.out.str().rfind("%PDF-", 0), 0u);
  EXPECT_EQ(pdf_pages(piped), 2);
  // Compares the text drawn from both PDFs, not their bytes.
  EXPECT_EQ(shell("pdftotext '" + piped + "' -"), shell("pdftotext '" + file + "' -"));
  EXPECT_NE(office.err.str().find("31 labels on 2 sheets"), std::string::npos) << office.err.str();
  // The dash must not be taken for a file name.
  EXPECT_FALSE(fs::exists(office.o.folder / "-"));

  EXPECT_EQ(office.tool({"labels", "--sheet", "30", "-o", "-"}, true), 1);
  // tool() empties both streams before each run, so nothing here is left over from the piped run
  // above.
  EXPECT_EQ(office.out.str(), "");
  EXPECT_NE(office.err.str().find("no text for the terminal"), std::string::npos) << office.err.str();
}

}  // namespace
