// The man pages and the bash completion made from the command table: each
// page, as man shows it, says word for word what --help says; the
// completion offers each command and each of its options.
#include <gtest/gtest.h>

#include <sstream>

#include "dos/version.h"
#include "programs.h"
#include "support/temp_folder.h"
#include "tools/command.h"
#include "tools/manuals.h"

namespace datatools {
namespace {

using datatools_testing::have;
using datatools_testing::run;
using testing_support::TempFolder;
using testing_support::write_file;

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The words from the line that begins with `from` on, up to the one that begins with `to`.
std::vector<std::string> words_between(const std::string& text, const std::string& from, const std::string& to) {
  std::size_t a = text.find(from);
  if (a == std::string::npos) return {};
  std::size_t b = to.empty() ? std::string::npos : text.find(to, a);
  return words_of(text.substr(a, b == std::string::npos ? std::string::npos : b - a));
}

// A page as man shows it: plain text, and what groff warned about.
std::string rendered(const std::string& roff, const TempFolder& t, std::string& warnings) {
  write_file(t / "page.man", roff);
  std::string out;
  EXPECT_EQ(run({"sh", "-c", "groff -man -Tutf8 -P-cbou -ww \"$0\" 2>\"$1\"", t / "page.man", t / "warnings"}, out,
                t.path()),
            0);
  warnings = testing_support::read_file(t / "warnings");
  return out;
}

TEST(ManPages, SayWhatHelpSaysWordForWord) {
  if (!have("groff")) GTEST_SKIP() << "groff is not installed (tools/setup-packages installs groff-base)";
  TempFolder t;
  struct Page {
    std::string name, help;
    int section;
  };
  std::vector<Page> pages = {{"tallowby", tools::tool_page(), 1},
                             {"tallowby", testing_support::read_file(std::string(SOURCE_FOLDER) + "/docs/tallowby.7.txt"), 7}};
  for (const tools::Command& c : tools::commands()) pages.push_back({tools::page_name(c.name), tools::help_page(c), 1});
  for (const Page& p : pages) {
    SCOPED_TRACE(p.name + "(" + std::to_string(p.section) + ")");
    std::string warnings;
    const std::string shown =
        rendered(tools::roff_page(p.help, p.name, p.section, dos::kVersion, {"tallowby(1)"}), t, warnings);
    EXPECT_EQ(warnings, "");
    // Its name as whatis and man -k read it; then every word of the page, in order.
    const std::string summary = p.help.substr(p.help.find(" - ") + 3, p.help.find('\n', 6) - p.help.find(" - ") - 3);
    std::vector<std::string> name_line = words_between(shown, "NAME", "SYNOPSIS");
    std::vector<std::string> want_name = words_of("NAME " + p.name + " - " + summary);
    EXPECT_EQ(name_line, want_name);
    EXPECT_EQ(words_between(shown, "\nSYNOPSIS", "\nSEE ALSO"), words_between(p.help, "\nSYNOPSIS", ""));
    EXPECT_NE(shown.find("SEE ALSO"), std::string::npos);
  }
}

// What the completion offers for a command line, the cursor at its end.
std::vector<std::string> completed(const std::string& script, const std::string& line, const TempFolder& t) {
  std::string words = line;
  if (!line.empty() && line.back() == ' ') words += "''";
  std::string out;
  EXPECT_EQ(run({"bash", "-c",
                 "cd \"$1\" && source \"$0\" && COMP_WORDS=(" + words +
                     ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _tallowby && printf '%s\\n' \"${COMPREPLY[@]}\"",
                 script, t / "here"},
                out, t.path()),
            0)
      << out;
  std::vector<std::string> offered = words_of(out);
  std::sort(offered.begin(), offered.end());
  return offered;
}

TEST(BashCompletion, OffersTheCommandsTheirOptionsAndWhatAnOptionTakes) {
  if (!have("bash")) GTEST_SKIP() << "bash is not installed";
  TempFolder t;
  const std::string script = t / "tallowby";
  write_file(script, tools::bash_completion());
  write_file(t / "here/customers.csv", "");
  write_file(t / "here/cups/readme", "");
  using W = std::vector<std::string>;
  const struct {
    const char* line;
    W offered;
  } cases[] = {
      {"tallowby ex", {"export"}},
      {"tallowby -C office ch", {"check"}},
      {"tallowby --v", {"--version"}},
      {"tallowby help new", {"new-office"}},
      {"tallowby export --cu", {"--customers"}},
      {"tallowby import ", {"customers"}},
      {"tallowby import customers cu", {"cups", "customers.csv"}},
      {"tallowby export -o cu", {"cups", "customers.csv"}},
      {"tallowby restore a.tar.gz --into cu", {"cups"}},
      {"tallowby -C cu", {"cups"}},
      {"tallowby check --wait ", {}},
      {"tallowby frobnicate --", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(completed(script, c.line, t), c.offered) << c.line;
  // Every option of every command.
  for (const tools::Command& c : tools::commands()) {
    W offered = completed(script, std::string("tallowby ") + c.name + " --", t);
    for (const tools::Option& o : tools::options_of(c)) {
      if (o.name[1] == '\0') continue;  // a letter alone: no long form
      EXPECT_NE(std::find(offered.begin(), offered.end(), std::string("--") + o.name), offered.end())
          << c.name << " --" << o.name;
    }
  }
}

// The manual View Files shows tells of every command, as it is typed.
TEST(Manual, NamesEveryCommand) {
  const std::string manual = testing_support::read_file(std::string(SOURCE_FOLDER) + "/docs/MANUAL.txt");
  for (const tools::Command& c : tools::commands())
    EXPECT_NE(manual.find(std::string("tallowby ") + c.name + " "), std::string::npos) << c.name;
}

}  // namespace
}  // namespace datatools
