// The paper of the PDFs: the system's, found as libpaper finds it.
#include "pdf/paper.h"

#include <gtest/gtest.h>

#include "support/fixture.h"

using testing_support::TempFolder;
using testing_support::write_file;

namespace {

// Sizes are in points, 72 to the inch: letter is 8.5 * 72 = 612 wide, A4 210 / 25.4 * 72 =
// 595.2756. Blanks around a name are dropped, but the rest must match as a whole, so "a4x" falls
// back to letter.
TEST(Paper, NamesInAnyCaseAndLetterForTheRest) {
  const struct {
    const char* name;
    const char* paper;
    double width, height;
  } cases[] = {
      {"a4", "a4", 595.2756, 841.8898}, {"A4", "a4", 595.2756, 841.8898}, {" a4\n", "a4", 595.2756, 841.8898},
      {"letter", "letter", 612, 792},   {"Letter", "letter", 612, 792},    {"legal", "legal", 612, 1008},
      {"", "letter", 612, 792},         {"b5", "letter", 612, 792},        {"a4x", "letter", 612, 792},
  };
  for (const auto& c : cases) {
    pdf::Paper p = pdf::paper_named(c.name);
    // The name is that of the paper chosen, not the one asked for: "b5" comes back as "letter".
    EXPECT_EQ(p.name, c.paper) << c.name;
    EXPECT_DOUBLE_EQ(p.width, c.width) << c.name;
    EXPECT_DOUBLE_EQ(p.height, c.height) << c.name;
  }
}

TEST(Paper, TheFileNamesItOnItsFirstLineThatSaysAnything) {
  EXPECT_EQ(pdf::paper_name_in("a4\n"), "a4");
  // The comment and the empty line are passed over, the blanks round A4 are cut and its case is
  // kept; the later "letter" no longer counts.
  EXPECT_EQ(pdf::paper_name_in("# the system's paper\n\n   A4   \nletter\n"), "A4");
  EXPECT_EQ(pdf::paper_name_in("letter  # the default\n"), "letter");
  // An empty name means the file says nothing, and paper_named turns that into letter.
  EXPECT_EQ(pdf::paper_name_in("# nothing but a comment\n"), "");
  EXPECT_EQ(pdf::paper_name_in(""), "");
}

// PAPERSIZE holds a paper's name, PAPERCONF the path of a file that names one. A source that is
// unset, empty or unreadable passes the choice on to the next, and letter is left at the end.
TEST(Paper, PapersizeThenPaperconfThenTheSystemFile) {
  TempFolder t;
  write_file(t / "papersize", "a4\n");
  write_file(t / "conf", "legal\n");
  const std::string missing = t / "missing";
  const struct {
    const char* what;
    // A pointer, so that an unset variable (null) and an empty one are separate cases.
    const char* papersize;
    std::string paperconf;
    std::string system_file;
    const char* paper;
  } cases[] = {
      {"PAPERSIZE first", "legal", t / "papersize", t / "papersize", "legal"},
      {"an empty PAPERSIZE says nothing", "", t / "conf", t / "papersize", "legal"},
      {"PAPERCONF before the system file", nullptr, t / "conf", t / "papersize", "legal"},
      {"the system file", nullptr, "", t / "papersize", "a4"},
      {"a PAPERCONF that cannot be read", nullptr, missing, t / "papersize", "a4"},
      {"nothing at all", nullptr, "", missing, "letter"},
  };
  for (const auto& c : cases) {
    // An empty paperconf in the table stands for an unset variable and is handed over as null.
    pdf::Paper p = pdf::system_paper(c.papersize, c.paperconf.empty() ? nullptr : c.paperconf.c_str(), c.system_file);
    EXPECT_EQ(p.name, c.paper) << c.what;
  }
}

}  // namespace
