// What the delivery tests share: an office whose bill run is printed
// in-process into a capture folder, the tool run over it through its
// runner, and outside programs (poppler, Python) run through the shell.
#pragma once

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../bills/bill_support.h"
#include "datatools/tool.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "support/fixture.h"
#include "tools/command.h"

namespace delivery_testing {

namespace fs = std::filesystem;

// A shell command's standard output; `status` its exit status.
inline std::string shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The text of a PDF's pages `first` to `last` (0: to the end), as pdftotext reads it.
inline std::string pdf_text(const std::string& pdf, int first = 1, int last = 0) {
  std::string range = " -f " + std::to_string(first) + (last ? " -l " + std::to_string(last) : "");
  return shell("pdftotext -layout" + range + " '" + pdf + "' - 2>/dev/null");
}

inline int pdf_pages(const std::string& pdf) {
  std::string info = shell("pdfinfo '" + pdf + "' 2>/dev/null");
  std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// An office in a temporary folder with customers, a bill run printed into
// LPT1 in-process, and the tool's commands run over it.
struct BillOffice {
  testing_support::Office o;
  std::ostringstream out, err;

  explicit BillOffice(const std::vector<bill_tests::Customer>& customers, int month = 2) {
    o.platform.set_date(1995, month, 14);
    testing_support::write_file(o.data("CUSTOMER.DAT"), bill_tests::customer_file(customers));
    EXPECT_EQ(o.start(), -1);
  }

  // The bill run for all customers: the capture's path. The billing
  // program then ends, as the user leaves it, so the data folder is free.
  std::string print_bills() {
    if (!o.app) {
      o.restart();
      EXPECT_EQ(o.start(), -1);
    }
    o.app->printer.last_capture.clear();
    o.terminal.keys({screen::kEsc, screen::kEsc, screen::kEsc, screen::kEsc});
    EXPECT_EQ(billing::print_bills(*o.app), 0);
    std::string capture = o.app->printer.last_capture;
    o.app.reset();
    return capture;
  }

  // out_is_terminal: standard output taken for a terminal.
  int tool(const std::vector<std::string>& args, bool out_is_terminal = false) {
    out.str("");
    err.str("");
    datatools::ToolContext c{o.platform, o.folder.path(), out, err};
    c.out_is_terminal = out_is_terminal;
    return tools::run_tool(args, c);
  }
};

}  // namespace delivery_testing
