// The PDF of small streams read back by poppler: where the glyphs stand,
// how wide they are, which characters they carry, and what happens when
// the document cannot be made or written.
#include "pdf/pdf_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <thread>

#include "pdf_support.h"
#include "support/fixture.h"

using namespace pdf_testing;
using testing_support::read_file;
using testing_support::TempFolder;

namespace {

const pdf::Paper kLetter = pdf::paper_named("letter");

// Renders a stream and emulates it separately, so that a test has the PDF and the pages it should
// show from one input. The path is built from folder, so folder must stay declared before it. A
// constructor cannot use ASSERT, so a failed render is reported and the test goes on.
struct Rendered {
  TempFolder folder;
  std::string path = folder / "run.pdf";
  std::vector<pdf::Page> pages;
  explicit Rendered(const std::string& stream, const pdf::Paper& paper = kLetter) {
    std::string error;
    EXPECT_TRUE(render_to_file(stream, path, paper, error)) << error;
    pages = emulate(stream);
  }
};

// Compares by position, so text shifted by a line or a column fails just as a wrong character
// does. Some literals are split after a hex escape because the escape would take in the hex digits
// that follow, such as the a after \xa4.
TEST(PdfText, StandsWhereTheEmulationPutItAndReadsBackInUnicode) {
  const struct {
    const char* what;
    std::string stream;
  } cases[] = {
      {"code page 437 letters and box lines",
       "Jos\x82 Pe\xa4" "a\r\n\xda\xc4\xc4\xbf\r\n\xb3  \xb3\r\n\xc0\xc4\xc4\xd9\r\n"},
      {"an SO title among plain lines", "\n\r  \x0e" "Active Customer Report 06/20/95\n\rname\r\n"},
      {"a line of 100 characters, narrower", std::string(50, 'a') + " " + std::string(49, 'b') + "\r\n12345\r\n"},
      {"an overprinted line", "first\rFIRST\r\nnext\r\n"},
      {"an underlined word", "Total\r_____ due\r\n"},
      // Every page of a run alike: the second page's long line narrows the first's columns too.
      {"a long line on a later page", "     five\r\n\f" + std::string(100, 'x') + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rendered r(c.stream);
    EXPECT_EQ(grid_text(r.path, layouts(r.pages, kLetter)), texts(r.pages));
  }
}

// Dark pixels of the first page at 72 dots an inch.
long ink(const std::string& pdf_path) {
  // Without an output name pdftoppm writes the image to standard output.
  Ran r = run({"pdftoppm", "-r", "72", "-gray", "-f", "1", "-l", "1", pdf_path});
  // PGM: "P5", width, height, 255, then a byte a pixel.
  std::istringstream in(r.out);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Reading max leaves the one whitespace byte after it unread. Were it not skipped, it would be
  // counted as the first pixel.
  in.get();
  // The -1 for an unreadable image fails the caller's check that there is ink at all.
  if (magic != "P5" || w <= 0 || h <= 0) return -1;
  long dark = 0;
  // In PGM 0 is black and the maximum is white, so the lower half counts as dark.
  for (long i = 0; i < static_cast<long>(w) * h; ++i) dark += in.get() < 128;
  return dark;
}

// The text reads back as the first printing alone, so the second can be shown only by its ink. The
// page needs more than half as much again: with 100 dark pixels for the plain line, over 150.
TEST(PdfText, OverprintedMarksAreInkOutsideTheText) {
  Rendered once("first\r\n"), over("first\rFIRST\r\n");
  EXPECT_EQ(grid_text(over.path, layouts(over.pages, kLetter)), (std::vector<std::vector<std::string>>{{"first"}}));
  long plain = ink(once.path), both = ink(over.path);
  ASSERT_GT(plain, 0);
  EXPECT_GT(both, plain + plain / 2) << "the capitals are not on the page";
}

// The plain line gives the normal width to compare with: two characters take two columns there and
// four after \x0e.
TEST(PdfText, DoubleWidthGlyphsAreTwiceAsWide) {
  Rendered r("ab\r\n\x0e" "AB CD\r\n");
  std::vector<Word> w = words(r.path);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].text, "ab");
  EXPECT_NEAR(w[0].x_max - w[0].x_min, 2 * pdf::kNormalPitch, 0.1);
  EXPECT_EQ(w[1].text, "AB");
  EXPECT_NEAR(w[1].x_min, pdf::kLeftMargin, 0.1);
  EXPECT_NEAR(w[1].x_max - w[1].x_min, 4 * pdf::kNormalPitch, 0.1);
  EXPECT_EQ(w[2].text, "CD");
  // AB takes four columns and the blank, doubled too, takes two, so CD starts at column 6.
  EXPECT_NEAR(w[2].x_min, pdf::kLeftMargin + 6 * pdf::kNormalPitch, 0.1);
}

// The word must touch both margins, so the pitch is narrowed by just as much as 100 columns need.
// The stream has neither line end nor form feed, so its page has to come out when the input ends.
TEST(PdfText, ALongLineEndsInsideTheRightMargin) {
  Rendered r(std::string(100, 'x'));
  std::vector<Word> w = words(r.path);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NEAR(w[0].x_min, pdf::kLeftMargin, 0.1);
  EXPECT_NEAR(w[0].x_max, kLetter.width - pdf::kLeftMargin, 0.1);
  EXPECT_EQ(page_sizes(r.path), (std::vector<std::pair<double, double>>{{612, 792}}));
}

// The documents of one run share a font cut down once for the codes the
// run was expected to show, and again, for every code met so far, when a
// document shows one beyond them; each document, rendered on threads side
// by side, reads back as the same document alone and is sound.
TEST(PdfDocumentSet, EachDocumentIsWholeAndTheFontIsCutDownOnlyForNewCodes) {
  // The first three give the codes expected, the fourth goes beyond them, and the fifth repeats a
  // line of the second, so it brings no new code.
  const std::vector<std::string> streams = {
      "TO: Dubois Ren\x82\r\n\x0e" "BILL\r\n  Lawn care   $25.00\f",
      "TO: Lee Ann\r\nmore\fand a page of its own\f",
      "TO: Cole Bob\r\nLawn care   $12.50 CR\r\n___\rabc\f",
      "\xc9\xcd\xcd\xbb Pe\xa4" "a \xe1\r\n\f",  // box lines, ñ and ß, which the others lack
      "TO: Lee Ann\r\n",
  };
  pdf::CodeSet expected;
  for (std::size_t i = 0; i < 3; ++i) pdf::add_codes_of(streams[i].data(), streams[i].size(), expected);
  pdf::DocumentSet set(expected);
  TempFolder folder;
  auto path = [&](std::size_t i, const char* kind) { return folder / (kind + std::to_string(i) + ".pdf"); };
  auto render_set = [&](std::size_t from, std::size_t to) {
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while the threads run. The other
    // captures may be references, as the threads are joined before render_set returns.
    for (std::size_t i = from; i < to; ++i)
      threads.emplace_back([&, i] {
        std::string error;
        EXPECT_TRUE(render_to_file(streams[i], path(i, "set"), kLetter, error, nullptr, &set)) << error;
      });
    for (std::thread& t : threads) t.join();
  };
  // The batches must run in this order, each joined before the count is read. Were the fourth
  // stream among the first, the font would already be cut down twice at the first check.
  render_set(0, 3);
  EXPECT_EQ(set.subsets(), 1) << "the codes expected were enough";
  render_set(3, 4);
  EXPECT_EQ(set.subsets(), 2) << "a code beyond them";
  render_set(4, 5);
  EXPECT_EQ(set.subsets(), 2) << "every code met is in the font since";
  // The copy rendered alone has no set and so shares no font with the others; it is the measure
  // for the text, the places and the page count of the one from the set.
  for (std::size_t i = 0; i < streams.size(); ++i) {
    SCOPED_TRACE(i);
    std::string error;
    ASSERT_TRUE(render_to_file(streams[i], path(i, "alone"), kLetter, error)) << error;
    Ran check = run({"qpdf", "--check", path(i, "set")});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // The layouts come from this stream alone, since the widest line of one document must not
    // narrow another.
    const std::vector<pdf::Layout> l = layouts(emulate(streams[i]), kLetter);
    EXPECT_EQ(layout_text(path(i, "set"), l), layout_text(path(i, "alone"), l));
    EXPECT_EQ(grid_text(path(i, "set"), l), grid_text(path(i, "alone"), l));
    EXPECT_EQ(page_count(path(i, "set")), page_count(path(i, "alone")));
    Ran fonts = run({"pdffonts", path(i, "set")});
    // The plus sign follows the tag that PDF puts before the name of a subset font.
    EXPECT_TRUE(fonts.out.find("+DejaVuSansMono") != std::string::npos &&
                fonts.out.find(" yes yes yes ") != std::string::npos)
        << "embedded, a subset, with its characters: " << fonts.out;
  }
  // Checked against fixed characters, because a wrong mapping shared by both renderings would pass
  // the comparisons above. The bytes c9 cd cd bb, a4 and e1 must come back as box lines, ñ and ß.
  EXPECT_NE(run({"pdftotext", path(3, "set"), "-"}).out.find("\u2554\u2550\u2550\u2557 Peña ß"), std::string::npos);
}

TEST(PdfDocument, AnEmptyRunIsOneBlankPageOfPaper) {
  Rendered r("", pdf::paper_named("a4"));
  EXPECT_EQ(page_count(r.path), 1);
  EXPECT_TRUE(words(r.path).empty());
  std::vector<std::pair<double, double>> sizes = page_sizes(r.path);
  ASSERT_EQ(sizes.size(), 1u);
  // pdfinfo prints rounded sizes, so a width of 595.276 is met within the tolerance.
  EXPECT_NEAR(sizes[0].first, 595.28, 0.01);
  EXPECT_NEAR(sizes[0].second, 841.89, 0.01);
}

// render_to_file sets the same creation date for both. The files lie in different folders, so the
// path must not enter the bytes either.
TEST(PdfDocument, TheSameRunOnTheSameDayGivesTheSameBytes) {
  std::string stream = read_file(std::string(GOLDEN_FOLDER) + "/reports/income.prn");
  Rendered a(stream), b(stream);
  std::string bytes = read_file(a.path);
  // Keeps two empty or broken files from passing as equal.
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(bytes, read_file(b.path));
}

// Copies the next part and moves at past it; 0 means that the string is used up.
std::size_t from_string(const std::string& s, std::size_t& at, char* buffer, std::size_t size) {
  std::size_t n = std::min(size, s.size() - at);
  std::memcpy(buffer, s.data() + at, n);
  at += n;
  return n;
}

// Each case breaks one thing and leaves the rest working, and looks for a part of the message that
// tells its cause from the others. The part-way case holds only while the document is larger than
// 2000 bytes.
TEST(PdfDocument, SaysWhyWhenItCannotBeMadeOrWritten) {
  std::string stream = "one\ftwo\fthree\f";
  const struct {
    const char* what;
    std::string font;
    long fail_read_at;      // the read that fails, from 1; 0 for none
    std::size_t write_room;  // bytes the output takes before refusing
    const char* error;
  } cases[] = {
      {"no font", "/nowhere/DejaVuSansMono.ttf", 0, SIZE_MAX, "fonts-dejavu-core"},
      {"a font file that is no font", "/etc/hostname", 0, SIZE_MAX, "fonts-dejavu-core"},
      {"the stream cannot be read", pdf::kFontFile, 1, SIZE_MAX, "could not be read"},
      {"the output is full at once", pdf::kFontFile, 0, 0, "could not be written"},
      {"the output fills part-way", pdf::kFontFile, 0, 2000, "could not be written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pdf::PdfOptions options;
    options.paper = kLetter;
    options.font_file = c.font;
    std::size_t at = 0;
    long reads = 0;
    pdf::Input read = [&](char* buffer, std::size_t size) -> long {
      // The count is raised before it is compared, so it is at least 1 and a fail_read_at of 0
      // never matches.
      if (++reads == c.fail_read_at) return -1;
      return static_cast<long>(from_string(stream, at, buffer, size));
    };
    std::size_t taken = 0;
    pdf::PdfWriter::Output write = [&](const unsigned char*, std::size_t size) {
      // A piece that does not fit is refused whole: with room for 2000 and 1900 taken, 200 more
      // are turned down and taken stays at 1900.
      if (taken + size > c.write_room) return false;
      taken += size;
      return true;
    };
    int pages = -1;
    std::string error;
    EXPECT_FALSE(pdf::render_pdf(read, write, options, pages, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
