// The paper a print run's PDF is laid out on: the system's, as libpaper
// finds it (the PAPERSIZE variable, else the file PAPERCONF names, else
// /etc/papersize), with libpaper's sizes; letter when it names none or one
// it does not know.
#pragma once

#include <string>

namespace pdf {

struct Paper {
  std::string name;     // libpaper's: "letter", "a4", "a5", ...
  double width = 612;   // in points, 72 to the inch
  double height = 792;
};

// The paper of that name in any case; letter for an empty or unknown name,
// with `known` false then.
Paper paper_named(const std::string& name, bool* known = nullptr);
// The system's paper, from this process's environment. An unknown name
// gives letter and is kept for unknown_paper_notice(); a known one makes
// it forget the unknown one.
Paper system_paper();
// The words for the user once the system named a paper libpaper does not
// know: given the first time it is asked for after that, then empty while
// the system names that paper, so that a process says it once; said again
// of another unknown name, or of the same after a known paper between.
std::string unknown_paper_notice();

}  // namespace pdf
