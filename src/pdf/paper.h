// The paper a print run's PDF is laid out on: the system's, as libpaper
// finds it (the PAPERSIZE variable, else the file PAPERCONF names, else
// /etc/papersize), letter when it names none or one not known here.
#pragma once

#include <string>

namespace pdf {

struct Paper {
  std::string name;     // "letter", "a4", "legal"
  double width = 612;   // in points, 72 to the inch
  double height = 792;
};

// Any case; letter for an empty or unknown name.
Paper paper_named(const std::string& name);
// The first word of the first line that is neither blank nor a comment.
std::string paper_name_in(const std::string& file_text);
// From the given variables (nullptr when unset) and the system file.
Paper system_paper(const char* papersize, const char* paperconf, const std::string& system_file = "/etc/papersize");
// From this process's environment.
Paper system_paper();

}  // namespace pdf
