// What the tests of check, export and import share: a small office on the
// disk whose every file is sound (three customers, the index as a rebuild
// leaves it, a counter, histories of two years and current months), the
// tool's commands run in-process over it, and the bytes of the whole
// program folder, to show that a command changed nothing.
#pragma once

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "datatools/tool.h"
#include "tools/command.h"
#include "stores/index_lines.h"
#include "support/fixture.h"
#include "support/ledger_entry.h"

namespace datatools_testing {

namespace fs = std::filesystem;
using testing_support::entry;

inline billing::CustomerRecord customer(const std::string& name, const std::string& sort_name, const char* active) {
  billing::CustomerRecord r{};
  dos::set_slot(r.name, name);
  dos::set_slot(r.sort_name, sort_name);
  dos::set_slot(r.active, active);
  dos::set_slot(r.city, "Springfield");
  dos::set_slot(r.start_date, "03/05/95");
  r.monthly_charge = 2500;
  r.record_mark = billing::kRecordMark;
  return r;
}

template <typename T>
std::string bytes_of(const std::vector<T>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T));
}

// Every file below a folder with its bytes, by path relative to it.
inline std::map<std::string, std::string> tree(const std::string& root) {
  std::map<std::string, std::string> t;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) t[fs::relative(e.path(), root).string()] = testing_support::read_file(e.path().string());
  return t;
}

// A command of the tool over a context, through the tool's runner.
inline int run_command(datatools::ToolContext& c, const std::string& command, const std::vector<std::string>& args) {
  std::vector<std::string> line = {command};
  line.insert(line.end(), args.begin(), args.end());
  return tools::run_tool(line, c);
}

struct DataOffice {
  testing_support::TempFolder root;
  std::string program = root / "office";
  std::string data = program + "/$DATA";
  testing_support::TestPlatform platform;
  std::ostringstream out, err;
  std::vector<billing::CustomerRecord> customers = {customer("Ren\x82 Dubois", "Dubois Ren\x82", "Y"),
                                                    customer("Ann Lee", "Lee Ann", "N"),
                                                    customer("Bob \"Buzz\" Cole", "Cole Bob", "Y")};

  DataOffice() {
    platform.set_date(1995, 6, 14);
    fs::create_directories(data);
    testing_support::write_file(program + "/billing.ini",
                                testing_support::config_bytes(testing_support::sample_config()));
    write_customers();
    write_index();
    testing_support::write_file(data + "/INVOCNUM.DAT", std::string(" 000010004\0\0", 12));
    // Customer 0: 1994 closed at 25.00, carried into 1995, then June.
    write_ledger("94000000.HIS", {entry("11/02/94", "Lawn Care for November", 2500, 0, 2500),
                                  entry("12/01/94", "Gate code is 12", 0, 0, 2500)});
    write_ledger("95000000.HIS", {entry("01/01/95", "Balance carried forward from 94", 0, 0, 2500),
                                  entry("03/01/95", "Fertilizer                         ", 1000, 0, 3500, 'Y'),
                                  entry("03/01/95", billing::kTaxLineText, 60, 0, 3560),
                                  entry("03/09/95", "Check 1001                         ", 0, 3560, 0)});
    write_ledger("000000.CUR", {entry("06/01/95", "Lawn Care for June                 ", 2500, 0, 2500),
                                entry("06/10/95", "Cash                               ", 0, 1000, 1500)});
    // Customer 1: a history begun this year; customer 2: a first month.
    write_ledger("95000001.HIS", {entry("04/01/95", "Lawn Care for April                ", 2500, 0, 2500),
                                  entry("04/20/95", "Refund                             ", 0, -500, 3000)});
    write_ledger("000002.CUR", {entry("06/02/95", "Mulch                              ", 750, 0, 750, 'Y'),
                                entry("06/02/95", billing::kTaxLineText, 45, 0, 795)});
  }

  void write_customers() { testing_support::write_file(data + "/CUSTOMER.DAT", bytes_of(customers)); }
  // CUSTINDX.DAT and INDXSRTD as the index rebuild leaves them.
  void write_index() {
    std::vector<billing::CustomerIndexEntry> lines;
    for (std::size_t n = 0; n < customers.size(); ++n)
      lines.push_back(billing::make_index_entry(customers[n], static_cast<std::int32_t>(n)));
    testing_support::write_file(data + "/CUSTINDX.DAT", bytes_of(lines));
    billing::sort_index_entries(lines);
    testing_support::write_file(program + "/INDXSRTD", bytes_of(lines));
  }
  void write_ledger(const std::string& name, const std::vector<billing::LedgerEntry>& entries) {
    testing_support::write_file(data + "/" + name, bytes_of(entries));
  }
  std::string file(const std::string& name) const { return testing_support::read_file(data + "/" + name); }

  // A command of the tool over the office, through the tool's runner; what
  // it printed stays in out and err.
  int run(const std::string& command, const std::vector<std::string>& args, dos::Platform* over = nullptr) {
    out.str("");
    err.str("");
    datatools::ToolContext c{over ? *over : platform, program, out, err, false};
    return run_command(c, command, args);
  }
};

// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace datatools_testing
