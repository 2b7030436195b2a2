#include "pdf/paper.h"

#include <paper.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace pdf {

namespace {

// libpaper keeps its list of sizes in globals of its own.
std::mutex& libpaper() {
  static std::mutex m;
  return m;
}

// The unknown paper the system named last, and the one the user was told
// of; both forgotten once the system names a known paper. Under unknown_m.
std::mutex unknown_m;
std::string unknown_name;
std::string unknown_told;

}  // namespace

Paper paper_named(const std::string& name, bool* known) {
  std::lock_guard<std::mutex> l(libpaper());
  paperinit();
  const struct paper* p = name.empty() ? nullptr : paperinfo(name.c_str());
  Paper out;
  out.name = "letter";
  if (p) {
    out.name = papername(p);
    out.width = paperpswidth(p);
    out.height = paperpsheight(p);
  }
  paperdone();
  if (known) *known = p != nullptr;
  return out;
}

Paper system_paper() {
  std::string name;
  {
    std::lock_guard<std::mutex> l(libpaper());
    paperinit();
    char* s = systempapername();
    // Nothing named (an empty PAPERSIZE, no file to read): libpaper's default.
    name = s && *s ? s : defaultpapername();
    std::free(s);
    paperdone();
  }
  bool known = false;
  Paper p = paper_named(name, &known);
  std::lock_guard<std::mutex> l(unknown_m);
  if (known) {
    unknown_name.clear();
    unknown_told.clear();
  } else {
    unknown_name = name;
  }
  return p;
}

std::string unknown_paper_notice() {
  std::lock_guard<std::mutex> l(unknown_m);
  if (unknown_name.empty() || unknown_name == unknown_told) return "";
  unknown_told = unknown_name;
  return "the paper \"" + unknown_name +
         "\" that PAPERSIZE, PAPERCONF or /etc/papersize names is not known; the PDFs are laid out on letter";
}

}  // namespace pdf
