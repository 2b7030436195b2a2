// The reports that write work files, stopped at every step: no data file
// changes (the index is old or new), the print is the whole report unless
// a notice says otherwise, a work file left by an earlier run is never
// printed, and a rerun prints the whole report.
#include <gtest/gtest.h>

#include "customers/customer_file.h"
#include "customers/handlers.h"
#include "customers/index_file.h"
#include "stores/index_lines.h"
#include "records.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "sweep.h"

using namespace reliability;

namespace {

// An index line for the work files of the customer report.
std::string stale_index_line(const std::string& active) {
  std::string r = customer("Stale Sam", active, 100);
  billing::CustomerRecord record;
  std::memcpy(&record, r.data(), sizeof record);
  billing::CustomerIndexEntry e = billing::make_index_entry(record, 99);
  return std::string(reinterpret_cast<const char*>(&e), sizeof e);
}

void an_office(Rig& r) {
  // The index of an earlier customer list, to be rebuilt.
  r.put("CUSTOMER.DAT", customer("Old Name", "Y", 100));
  billing::rebuild_customer_index(*r.app);
  r.put("CUSTOMER.DAT", customer("Kim Lee", "Y", 2500, "Pat") + customer("Al Brown", "Y", 3000, "Lou") +
                            customer("Bo Cole", "N", 0, "Pat") + customer("Di Dee", "Y", 1500, "Pat"));
  r.put("95000001.HIS", entry_bytes("11/15/95", "Lawn Care", 3000, 0, 4500));
  r.put("000003.CUR", entry_bytes("12/01/95", "Payment", 0, 500, -500));
  // Work files of an earlier run: none of it may reach the paper.
  testing_support::write_file(r.file("insort.dat"), "Stale Sam          000099 Stale Sam\r\n");
  testing_support::write_file(r.file("outsort.dat"), "Stale Sam          000099 Stale Sam\r\n");
  r.put("SORTOUT.DAT", stale_index_line("Y") + stale_index_line("N"));
  r.put("YESINDX.DAT", stale_index_line("Y"));
  r.put("NOINDX.DAT", stale_index_line("N"));
}

Scenario report(const std::string& name, std::function<void(billing::App&)> run) {
  Scenario s;
  s.name = name;
  s.fill = an_office;
  s.keys = [](Rig& r) { r.escapes(4); };  // the choices and the paper prompts
  s.run = std::move(run);
  s.report = true;
  s.told = {"can not be", "could not be", "FAILED", "failed", "Please try again", "Nothing was printed"};
  return s;
}

TEST(ReportFaults, MaintainerReport) {
  EXPECT_GT(sweep(report("maintainer report", [](billing::App& app) { billing::maintainer_report(app); })), 5);
}

TEST(ReportFaults, CustomerReport) {
  EXPECT_GT(sweep(report("customer report", [](billing::App& app) { billing::customer_report(app); })), 5);
}

TEST(ReportFaults, Labels) {
  EXPECT_GT(sweep(report("labels", [](billing::App& app) { billing::print_labels(app); })), 5);
}

}  // namespace
