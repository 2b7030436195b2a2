// The printer emulation on small streams: where the marks of each byte
// land, page by page.
#include "pdf/emulator.h"

#include <gtest/gtest.h>

#include "pdf/paper.h"
#include "pdf/pdf_writer.h"
#include "pdf_support.h"

using namespace pdf_testing;
using namespace std::string_literals;

namespace {

using Lines = std::vector<std::string>;

// One page as the emulator should deliver it. Line ends after the last printed line add no entry
// to `text`: "Ann\r\n1 Oak\r\n" before a form feed expects just two lines, and a blank page
// expects an empty list.
struct Expected {
  int length;  // the page's length in lines
  Lines text;
};

struct Case {
  const char* what;
  std::string stream;
  std::vector<Expected> pages;
};

// The line count goes in as one raw byte, not as digits: 6 gives 1B 43 06. An n of 0 would begin
// the inches form ESC C 0 n instead, so that case spells out its bytes. The literal is split
// because C is a hex digit and would otherwise be read into the escape.
std::string esc_c(int n) { return std::string("\x1b" "C") + static_cast<char>(n); }

TEST(Emulator, PutsEachByteWhereTheDotMatrixPrinterWould) {
  // A std::string rather than a literal, so that + joins it to the text around it and a following
  // letter such as B cannot run into the hex escape.
  const std::string wide = "\x0e";
  // Streams holding a NUL byte need the s suffix: built from a plain literal, the string would end
  // at the first NUL and the rest of the case would go untested.
  const Case cases[] = {
      // Overprinted, the first letters stand in the text: the others are ink.
      {"CR goes back and prints over; blanks leave what is under them", "abc\r___\rxyz\r    d\r\n",
       {{66, {"abc d"}}}},
      {"LF goes down and keeps the column", "ab\ncd\r\nef", {{66, {"ab", "  cd", "ef"}}}},
      // The heading's own orders: "\n\r\n\n\r" then lines ended "\r\n".
      {"the heading's LF/CR orders", "\n\r\n\n\rGreenway\r\n12 Elm\r\n\n\rCity\n\r",
       {{66, {"", "", "", "Greenway", "12 Elm", "", "City"}}}},
      {"FF ends the page and goes to column 0", "one\ftwo", {{66, {"one"}}, {66, {"two"}}}},
      {"FF on an empty page ejects a blank one", "one\f\ftwo\f", {{66, {"one"}}, {66, {}}, {66, {"two"}}}},
      {"blank pages one after another are one", "one\f" + std::string(5000, '\f') + "two\f\f\f",
       {{66, {"one"}}, {66, {}}, {66, {"two"}}, {66, {}}}},
      {"line feeds past many pages give one blank page", std::string(66 * 40, '\n') + "x", {{66, {}}, {66, {"x"}}}},
      {"nothing printed after the last FF: no more pages", "one\f\r\n\r\n", {{66, {"one"}}}},
      {"past the bottom the next page goes on", std::string(66, '\n') + "x", {{66, {}}, {66, {"x"}}}},
      {"SO doubles to the end of the line", "a" + wide + "Bc d\r\nef",
       {{66, {"aBc    d", "ef"}}}},
      {"SO words start at their columns", wide + "  Income  Report", {{66, {"    Income          Report"}}}},
      {"DC4 ends double width", wide + "AB\x14" "cd", {{66, {"ABcd"}}}},
      {"ESC C 6, labels, then ESC C 66", esc_c(6) + "Ann\r\n1 Oak\r\n\f" + "Ben\r\n\f" + esc_c(66),
       {{6, {"Ann", "1 Oak"}}, {6, {"Ben"}}}},
      {"a 6-line page runs over onto the next", esc_c(6) + "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n",
       {{6, {"1", "2", "3", "4", "5", "6"}}, {6, {"7"}}}},
      {"ESC C on a printed page ends it first", "top\r\n" + esc_c(6) + "label",
       {{66, {"top"}}, {6, {"label"}}}},
      {"a long page, then labels", std::string(8, '\n') + "x\f" + esc_c(6) + "y",
       {{66, {"", "", "", "", "", "", "", "", "x"}}, {6, {"y"}}}},
      {"ESC C 0 n: n inches", "\x1b" "C\0\x02x"s, {{12, {"x"}}}},
      {"a line of 100 characters is kept whole", std::string(100, 'x'), {{66, {std::string(100, 'x')}}}},
      {"a line past the longest goes on at the next line", std::string(pdf::kMaxColumns + 3, 'y'),
       {{66, {std::string(pdf::kMaxColumns, 'y'), "yyy"}}}},
      {"a double-width line past the longest goes on at the next line",
       wide + std::string(pdf::kMaxColumns / 2 + 2, 'w') + "\x7fz\r\n" + "v",
       {{66, {std::string(pdf::kMaxColumns / 2, 'w'), "wwz", "v"}}}},
      {"code page 437 letters and box lines", "Jos\x82 Pe\xa4" "a\r\n\xda\xc4\xbf\r\n\xb3 \xb3\r\n\xc0\xc4\xd9",
       {{66, {"José Peña", "┌─┐", "│ │", "└─┘"}}}},
      {"other control bytes do nothing", "a\0\x01\x07\x7f" "b"s, {{66, {"ab"}}}},
      {"HT to the next stop of 8, BS back one", "ab\tc\b\bX", {{66, {"ab     Xc"}}}},
      {"ESC sequences are read to their end and do nothing",
       "\x1b@A"  "\x1b" "EB"  "\x1b-\x01" "C"  "\x1bK\x03\x00" "xyzD"  "\x1b*\x21\x02\x00" "123456E"
       "\x1b" "D\x08\x10\x00" "F"  "\x1b" "b\x00" "Z\x00" "G"s,
       {{66, {"ABCDEFG"}}}},
      {"graphics bytes that look like controls are skipped", "\x1bL\x02\x00\x0c\x0a" "G"s, {{66, {"G"}}}},
      {"an ESC at the very end is dropped", "x\x1b", {{66, {"x"}}}},
      {"an empty run gives one blank page", "", {{66, {}}}},
      {"a run of controls alone gives one blank page", esc_c(6) + esc_c(66) + "\r\n\r\n", {{66, {}}}},
  };
  for (const Case& c : cases) {
    // The second pass proves that the emulator keeps its state between feeds: an ESC, its C and
    // its count then arrive in three separate calls.
    for (bool byte_by_byte : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (byte_by_byte ? ", fed byte by byte" : ""));
      std::vector<pdf::Page> pages = emulate(c.stream, byte_by_byte);
      // Must stop the test on a mismatch, since the loop below indexes the expected pages by the
      // position of the actual ones.
      ASSERT_EQ(pages.size(), c.pages.size());
      for (std::size_t i = 0; i < pages.size(); ++i) {
        // Numbers run on without gaps, also where a row of blank pages was reduced to one.
        EXPECT_EQ(pages[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(pages[i].length, c.pages[i].length) << "page " << i + 1;
        // A page may hold fewer lines than its length but not more: on a 6-line form the seventh
        // line belongs to the next page.
        EXPECT_LE(pages[i].lines.size(), static_cast<std::size_t>(pages[i].length)) << "page " << i + 1;
        EXPECT_EQ(texts({pages[i]})[0], c.pages[i].text) << "page " << i + 1;
      }
    }
  }
}

TEST(Emulator, DoubleWidthMarksTakeTwoColumns) {
  std::vector<pdf::Page> pages = emulate("a\x0e" "Bc\r\nd");
  ASSERT_EQ(pages.size(), 1u);
  const auto& first = pages[0].lines.at(0);
  ASSERT_EQ(first.size(), 3u);
  // A mark is its column, whether it is double width, and its character. The a fills column 0, B
  // fills 1 and 2, so c starts at 3.
  EXPECT_EQ(first[0], (pdf::Mark{0, false, U'a'}));
  EXPECT_EQ(first[1], (pdf::Mark{1, true, U'B'}));
  EXPECT_EQ(first[2], (pdf::Mark{3, true, U'c'}));
  // Single width again without a DC4, because the line end cancelled SO.
  EXPECT_EQ(pages[0].lines.at(1).at(0), (pdf::Mark{0, false, U'd'}));
  // Width counts columns, not marks: c starts at 3 and takes two, which makes 5.
  EXPECT_EQ(pages[0].width(), 5);
}

TEST(Emulator, OverprintKeepsBothMarksButNotTheSameTwice) {
  std::vector<pdf::Page> pages = emulate("ab\rab\r_");
  ASSERT_EQ(pages.size(), 1u);
  // The second "ab" adds nothing to the paper; the underline does.
  EXPECT_EQ(pages[0].lines.at(0),
            (std::vector<pdf::Mark>{{0, false, U'a'}, {1, false, U'b'}, {0, false, U'_'}}));
  // Overprinting a line without end stays within one line's marks.
  std::string blot;
  // With a CR and no LF after each letter, all 5000 strike column 0 of the same line; from the
  // 27th on, each repeats a letter already struck there.
  for (int i = 0; i < 5000; ++i) blot += std::string(1, static_cast<char>('A' + i % 26)) + "\r";
  pages = emulate(blot);
  EXPECT_LE(pages[0].lines.at(0).size(), pdf::kMaxMarksPerLine);
}

// A sink that takes a few pages and then refuses.
struct Refusing : pdf::PageSink {
  int taken = 0;
  // Accepts the first page and refuses the second; `taken` counts the refused one too.
  bool page(const pdf::Page&) override { return ++taken < 2; }
};

TEST(Emulator, StopsWhenThePagesCannotBeTaken) {
  Refusing sink;
  pdf::Emulator printer(sink);
  EXPECT_FALSE(printer.feed("1\f2\f3\f4\f", 8));
  // Pages 3 and 4 were in the same feed but were not offered once page 2 had been refused.
  EXPECT_EQ(sink.taken, 2);
  // The refusal sticks, so a caller that looks at the result of finish alone still learns of it.
  EXPECT_FALSE(printer.finish());
}

TEST(PagePitch, TenCharactersAnInchUnlessTheLineIsTooLong) {
  pdf::Paper letter = pdf::paper_named("letter"), a4 = pdf::paper_named("a4");
  // Letter leaves eight inches between the margins: 80 columns at 10 cpi.
  EXPECT_DOUBLE_EQ(pdf::PdfWriter::pitch_for(letter, 80), 7.2);
  // 576 points are the eight inches at 72 points an inch; 100 columns share them at 5.76 points
  // each.
  EXPECT_DOUBLE_EQ(pdf::PdfWriter::pitch_for(letter, 100), 576.0 / 100);
  // A4 is narrower than letter, so 80 columns have to be squeezed below 7.2 points.
  EXPECT_LT(pdf::PdfWriter::pitch_for(a4, 80), 7.2);
  // A short line is not stretched to fill the paper: 7.2 is the upper limit.
  EXPECT_DOUBLE_EQ(pdf::PdfWriter::pitch_for(a4, 40), 7.2);
  // 66 lines take the paper's size; other lengths are as long as their lines.
  EXPECT_DOUBLE_EQ(pdf::PdfWriter::page_height(letter, 66), 792);
  EXPECT_DOUBLE_EQ(pdf::PdfWriter::page_height(a4, 66), a4.height);
  // Six lines at 12 points each make 72, whatever the height of the paper.
  EXPECT_DOUBLE_EQ(pdf::PdfWriter::page_height(a4, 6), 72);
}

}  // namespace
