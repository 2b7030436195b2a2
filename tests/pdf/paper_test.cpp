// The paper of the PDFs: the system's, found and measured by libpaper.
#include "pdf/paper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "support/fixture.h"

using testing_support::TempFolder;
using testing_support::write_file;

namespace {

TEST(Paper, NamesInAnyCaseWithTheirSizesAndLetterForTheRest) {
  const struct {
    const char* name;
    const char* paper;
    bool known;
    double width, height;
  } cases[] = {
      {"a4", "a4", true, 595.276, 841.89},      {"A4", "a4", true, 595.276, 841.89},
      {"letter", "letter", true, 612, 792},      {"Letter", "letter", true, 612, 792},
      {"legal", "legal", true, 612, 1008},       {"a5", "a5", true, 419.528, 595.276},
      {"b5", "b5", true, 498.898, 708.661},      {"", "letter", false, 612, 792},
      {"a4x", "letter", false, 612, 792},
  };
  for (const auto& c : cases) {
    bool known = !c.known;
    pdf::Paper p = pdf::paper_named(c.name, &known);
    EXPECT_EQ(p.name, c.paper) << c.name;
    EXPECT_EQ(known, c.known) << c.name;
    EXPECT_NEAR(p.width, c.width, 0.01) << c.name;
    EXPECT_NEAR(p.height, c.height, 0.01) << c.name;
  }
}

// An environment variable set for one test and put back after it.
class Variable {
 public:
  Variable(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~Variable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Paper, TheSystemsIsPapersizeElseTheFilePaperconfNames) {
  TempFolder t;
  write_file(t / "conf", "# the office's paper\nlegal\n");
  const std::string conf = t / "conf";
  const struct {
    const char* papersize;
    const char* paperconf;
    const char* paper;
  } cases[] = {
      {"a5", conf.c_str(), "a5"},
      {"A4", nullptr, "a4"},
      {nullptr, conf.c_str(), "legal"},
  };
  for (const auto& c : cases) {
    Variable size("PAPERSIZE", c.papersize), file("PAPERCONF", c.paperconf);
    EXPECT_EQ(pdf::system_paper().name, c.paper) << (c.papersize ? c.papersize : "no PAPERSIZE");
  }
  EXPECT_EQ(pdf::unknown_paper_notice(), "") << "every paper was known";
}

// Whatever another test of this process told before: the system's paper
// was known last.
void a_known_paper_was_named() {
  Variable size("PAPERSIZE", "a4");
  ASSERT_EQ(pdf::system_paper().name, "a4");
}

TEST(Paper, AnUnknownPaperIsLetterAndSaidOnce) {
  a_known_paper_was_named();
  Variable size("PAPERSIZE", "a4x");
  EXPECT_EQ(pdf::system_paper().name, "letter");
  EXPECT_EQ(pdf::system_paper().name, "letter");
  std::string said = pdf::unknown_paper_notice();
  EXPECT_NE(said.find("\"a4x\""), std::string::npos) << said;
  EXPECT_NE(said.find("letter"), std::string::npos) << said;
  EXPECT_EQ(pdf::unknown_paper_notice(), "") << "said twice";
  EXPECT_EQ(pdf::system_paper().name, "letter");
  EXPECT_EQ(pdf::unknown_paper_notice(), "") << "said at the next look";
}

// The notice is of the paper the system names now: another unknown one is
// told of its own, and so is the same once a known one came between.
TEST(Paper, AnotherUnknownPaperOrTheSameAfterAKnownOneIsSaidAgain) {
  a_known_paper_was_named();
  for (const char* name : {"a4x", "b4x"}) {
    Variable size("PAPERSIZE", name);
    pdf::system_paper();
    EXPECT_NE(pdf::unknown_paper_notice().find(std::string("\"") + name + "\""), std::string::npos) << name;
  }
  a_known_paper_was_named();
  EXPECT_EQ(pdf::unknown_paper_notice(), "") << "a known paper is nothing to tell";
  Variable size("PAPERSIZE", "b4x");
  pdf::system_paper();
  EXPECT_NE(pdf::unknown_paper_notice().find("\"b4x\""), std::string::npos);
}

}  // namespace
