// The PDFs of the golden print runs read back by poppler and checked by
// qpdf: the text stands where the emulation put it, the pages are the
// stream's, the font travels inside the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "pdf/pdf_writer.h"
#include "pdf_support.h"
#include "support/fixture.h"

using namespace pdf_testing;
using testing_support::read_file;
using testing_support::TempFolder;

namespace {

std::vector<std::string> golden_runs() {
  std::vector<std::string> paths;
  for (const char* folder : {"bills", "reports"})
    for (const auto& e : std::filesystem::directory_iterator(std::string(GOLDEN_FOLDER) + "/" + folder))
      if (e.path().extension() == ".prn") paths.push_back(e.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(GoldenPdfs, ReadBackAsTheEmulationPromisesPageByPage) {
  TempFolder t;
  std::vector<std::string> runs = golden_runs();
  ASSERT_GE(runs.size(), 8u) << "the golden print runs are missing";
  for (const std::string& path : runs) {
    SCOPED_TRACE(path);
    std::string stream = read_file(path);
    std::vector<pdf::Page> pages = emulate(stream);
    // Every golden run ends each page with a form feed and prints nothing
    // after the last: its pages are its form feeds.
    EXPECT_EQ(pages.size(), static_cast<std::size_t>(std::count(stream.begin(), stream.end(), '\f')));

    std::string out = t / (std::filesystem::path(path).stem().string() + ".pdf");
    std::string error;
    int made = 0;
    pdf::Paper letter = pdf::paper_named("letter");
    ASSERT_TRUE(render_to_file(stream, out, letter, error, &made)) << error;
    EXPECT_EQ(made, static_cast<int>(pages.size()));
    EXPECT_EQ(page_count(out), static_cast<int>(pages.size()));
    // The file's structure as a strict reader checks it: objects,
    // cross-reference table, streams.
    Ran check = run({"qpdf", "--check", out});
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    std::vector<std::vector<std::string>> promised = texts(pages);
    // Where each word landed: line for line, column for column (the
    // maintainer report's 85-column lines at their narrower pitch, on
    // every page of it).
    std::vector<pdf::Layout> layout = layouts(pages, letter);
    EXPECT_EQ(grid_text(out, layout), promised);
    // As a reader copies it out: the same words on the same lines.
    std::vector<std::vector<std::string>> read = layout_text(out, layout);
    ASSERT_EQ(read.size(), promised.size());
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], words_by_line(promised[i])) << "page " << i + 1;
  }
}

TEST(GoldenPdfs, PagesTakeThePaperOrTheLabelsSize) {
  TempFolder t;
  const struct {
    const char* golden;
    const char* paper;
    double width, height;
  } cases[] = {
      {"bills/first_run.prn", "letter", 612, 792},
      {"bills/first_run.prn", "a4", 595.28, 841.89},
      // ESC C 6: every label is a page one inch long, as wide as the paper.
      {"reports/labels_all.prn", "letter", 612, 72},
      {"reports/labels_all.prn", "a4", 595.28, 72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.golden) + " on " + c.paper);
    std::string out = t / "run.pdf";
    std::string error;
    ASSERT_TRUE(render_to_file(read_file(std::string(GOLDEN_FOLDER) + "/" + c.golden), out, pdf::paper_named(c.paper),
                               error))
        << error;
    std::vector<std::pair<double, double>> sizes = page_sizes(out);
    ASSERT_FALSE(sizes.empty());
    for (const auto& [w, h] : sizes) {
      EXPECT_NEAR(w, c.width, 0.01);
      EXPECT_NEAR(h, c.height, 0.01);
    }
  }
}

// A quarter inch of paper around the text, at the top and bottom of 11
// inches of lines too, whatever the paper: the margin is kept by a closer
// pitch where the lines would not fit.
TEST(GoldenPdfs, TheTextKeepsAQuarterInchFromEveryEdge) {
  TempFolder t;
  // A page printed full: 66 lines of 80 columns, box lines at the corners.
  std::string full;
  for (int line = 0; line < 66; ++line) full += "\xc9" + std::string(78, '\xcd') + "\xbb\r\n";
  const std::vector<std::string> streams = {full, read_file(std::string(GOLDEN_FOLDER) + "/bills/first_run.prn"),
                                            read_file(std::string(GOLDEN_FOLDER) + "/reports/maintainer.prn")};
  for (const char* paper : {"letter", "a4", "legal", "a5"}) {
    for (std::size_t i = 0; i < streams.size(); ++i) {
      SCOPED_TRACE(std::string(paper) + ", stream " + std::to_string(i));
      std::string out = t / "run.pdf";
      std::string error;
      pdf::Paper p = pdf::paper_named(paper);
      ASSERT_TRUE(render_to_file(streams[i], out, p, error)) << error;
      std::vector<Word> w = words(out);
      ASSERT_FALSE(w.empty());
      const double quarter = 18 - 0.05;
      double least = 1e9;
      for (const Word& word : w)
        least = std::min({least, word.x_min, p.width - word.x_max, word.y_min, p.height - word.y_max});
      EXPECT_GE(least, quarter);
    }
  }
}

TEST(GoldenPdfs, TheFontIsEmbeddedWithItsCharacters) {
  TempFolder t;
  std::string out = t / "income.pdf";
  std::string error;
  ASSERT_TRUE(render_to_file(read_file(std::string(GOLDEN_FOLDER) + "/reports/income.prn"), out,
                             pdf::paper_named("letter"), error))
      << error;
  Ran fonts = run({"pdffonts", out});
  ASSERT_EQ(fonts.status, 0) << fonts.err;
  // name type encoding emb sub uni: embedded, and mapped back to Unicode.
  std::vector<std::string> rows;
  std::istringstream in(fonts.out);
  for (std::string line; std::getline(in, line);)
    if (line.find("DejaVuSansMono") != std::string::npos) rows.push_back(line);
  ASSERT_EQ(rows.size(), 1u) << fonts.out;
  std::istringstream row(rows[0]);
  std::vector<std::string> cols;
  for (std::string c; row >> c;) cols.push_back(c);
  ASSERT_GE(cols.size(), 6u);
  // The last two columns are the object number; before them uni, sub, emb.
  std::size_t n = cols.size();
  EXPECT_EQ(cols[n - 5], "yes") << "embedded: " << rows[0];
  EXPECT_EQ(cols[n - 3], "yes") << "to Unicode: " << rows[0];
}

}  // namespace
