// Links planted in the program or data folder at the names of work files and
// of files written beside a data file, pointing outside the office: every
// operation that writes one of those names leaves the file the link points
// at as it was, makes no file there, and gives the same files and the same
// print as the run without the link. The link itself is gone: the name is
// the program's own file again (or the file renamed into place).
#include <gtest/gtest.h>

#include <filesystem>

#include "customers/handlers.h"
#include "frame/config.h"
#include "install/installer.h"
#include "ledgers/handlers.h"
#include "periodend/handlers.h"
#include "records.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "sweep.h"

using namespace reliability;

namespace {

namespace fs = std::filesystem;

struct Operation {
  const char* name;
  int month = 12;
  bool start = true;
  std::function<void(Rig&)> fill = [](Rig&) {};
  std::function<void(Rig&)> keys;
  std::function<void(billing::App&)> run;
};

std::string customers() {
  return customer("Kim Lee", "Y", 2500, "Pat") + customer("Al Brown", "Y", 3000, "Lou") +
         customer("Bo Cole", "N", 0, "Pat");
}

void an_office(Rig& r) {
  r.put("CUSTOMER.DAT", customers());
  r.put("95000001.HIS", entry_bytes("11/15/95", "Lawn Care", 3000, 0, 4500));
  r.put("000001.CUR", entry_bytes("12/02/95", "Payment", 0, 1000, 3500));
  r.put("96000001.HIS", entry_bytes("01/01/96", "Balance carried forward from 95", 0, 0, 2500));
  r.put("INVOCNUM.DAT", std::string(" 000010040\0\0", 12));
}

void new_business_name(Rig& r) {
  auto& t = r.office.terminal;
  for (int i = 0; i < 40; ++i) t.key(screen::kDelete);
  t.type("Blue Pool Service");
  t.key(screen::kEsc);
}

const Operation kAdd{"add a customer", 12, true, an_office,
                     [](Rig& r) {
                       auto& t = r.office.terminal;
                       for (const char* field : {"Mary Jones", "jones mary", "y", "12 Oak St", "", "Springfield",
                                                 "Ohio", "45501", "", "555-0101", "bob", "25.50", "", "", "", ""}) {
                         t.type(field);
                         t.key(screen::kEnter);  // the last one leaves the form
                       }
                       // Write it; a letter that only a notice of a failure takes; no more customers.
                       t.keys({screen::kEnter, 'x', screen::kEnter});
                     },
                     [](billing::App& app) { billing::add_customers(app); }};
const Operation kBills{"bill run", 12, true, an_office, [](Rig& r) { r.escapes(4); },
                       [](billing::App& app) { billing::print_bills(app); }};
const Operation kLedger{"ledger editor", 12, true, an_office,
                        [](Rig& r) {
                          auto& t = r.office.terminal;
                          t.type("1");
                          t.key(screen::kEsc);  // customer 1
                          for (int i = 0; i < 6; ++i) t.key(screen::kTab);
                          t.type("12/05/95");
                          t.key(screen::kTab);
                          t.type("Edging");
                          t.key(screen::kTab);
                          t.type("10");
                          t.key(screen::kEsc);
                        },
                        [](billing::App& app) { billing::current_ledger_edit(app); }};
const Operation kIndex{"index rebuild", 12, true, an_office, [](Rig&) {},
                       [](billing::App& app) { billing::rebuild_customer_index(app); }};
const Operation kCustomerReport{"customer report", 12, true, an_office, [](Rig& r) { r.escapes(3); },
                                [](billing::App& app) { billing::customer_report(app); }};
const Operation kMaintainerReport{"maintainer report", 12, true, an_office, [](Rig& r) { r.escapes(1); },
                                  [](billing::App& app) { billing::maintainer_report(app); }};
const Operation kCustomize{"Customize", 12, true, an_office, new_business_name,
                           [](billing::App& app) { billing::customize_system(app); }};
const Operation kInstaller{"installer Customize", 12, false, [](Rig&) {}, new_business_name,
                           [](billing::App& app) { install::install_configuration(app); }};
const Operation kMonthEnd{"month-end with year-end", 12, true,
                          [](Rig& r) {
                            an_office(r);
                            r.put("95000000.HIS", entry_bytes("11/15/95", "Lawn Care", 2500, 0, 2500));
                          },
                          [](Rig& r) { r.escapes(6); }, [](billing::App& app) { billing::month_end_update(app); }};

struct Planted {
  const char* at;  // under the start folder
  const Operation* op;
};

const Planted kPlanted[] = {
    {"$DATA/CUSTOMER.DAT.new", &kAdd},
    {"$DATA/INVOCNUM.DAT.new", &kBills},
    {"TEMP.DAT", &kLedger},
    {"$DATA/000001.CUR.new", &kLedger},
    {"$DATA/CUSTINDX.DAT.new", &kIndex},
    {"INDXSRTD.new", &kIndex},
    {"$DATA/SORTOUT.DAT", &kCustomerReport},
    {"$DATA/YESINDX.DAT", &kCustomerReport},
    {"$DATA/NOINDX.DAT", &kCustomerReport},
    {"insort.dat", &kMaintainerReport},
    {"outsort.dat", &kMaintainerReport},
    {"outsort.dat.new", &kMaintainerReport},
    {"billing.ini.new", &kCustomize},
    {"billing.ini.new", &kInstaller},
    {"$DATA/MONTHEND.JNL.new", &kMonthEnd},
    {"$DATA/96000000.HIS", &kMonthEnd},  // a next year's history made new
    {"$DATA/96000001.HIS.new", &kMonthEnd},  // one replaced
};

struct Outcome {
  Files files;  // but the printer's captures, named by the clock
  std::vector<std::string> printed;
  bool wrote_there = false;  // the name planted at was written (or written beside and renamed)
};

Outcome run(const Operation& op, const std::string& at, bool plant, const std::string& victim) {
  Outcome out;
  Rig r(1995, op.month, 14, testing_support::sample_config(), op.start);
  op.fill(r);
  const std::string planted = FaultPlatform::normal(r.file(at));
  if (plant) fs::create_symlink(victim, planted);
  r.faults.on_open = [&](const std::string& path, unsigned flags) {
    // A file renamed into place is written beside, under its name and ".new".
    std::string n = FaultPlatform::normal(path);
    if ((flags & dos::kWrite) && (n == planted || n == planted + ".new")) out.wrote_there = true;
  };
  op.keys(r);
  r.escapes(6);  // a notice, had there been one, takes a key
  op.run(*r.app);
  out.printed = r.printed();
  for (const auto& e : fs::recursive_directory_iterator(r.office.folder.path())) {
    std::string name = e.path().lexically_relative(r.office.folder.path()).string();
    EXPECT_FALSE(e.is_symlink()) << op.name << ": " << name << " is still a link";
    if (e.is_regular_file() && name.rfind("LPT1", 0) != 0)
      out.files[name] = testing_support::read_file(e.path().string());
  }
  return out;
}

std::vector<std::string> differing(const Files& a, const Files& b) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) names.push_back(name);
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) names.push_back(name);
  return names;
}

TEST(PlantedLinks, NothingOutsideTheOfficeIsWrittenAndTheRunIsAsWithoutTheLink) {
  for (const Planted& p : kPlanted) {
    for (bool victim_exists : {true, false}) {
      const std::string where = std::string(p.op->name) + ", a link at " + p.at + (victim_exists ? "" : " to nowhere");
      testing_support::TempFolder elsewhere;
      const std::string victim = elsewhere / "victim";
      if (victim_exists) testing_support::write_file(victim, "someone else's file\n");
      const Outcome clean = run(*p.op, p.at, false, victim);
      ASSERT_TRUE(clean.wrote_there) << where << ": the operation does not write that name";
      const Outcome planted = run(*p.op, p.at, true, victim);
      if (victim_exists) {
        EXPECT_EQ(testing_support::read_file(victim), "someone else's file\n") << where;
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(victim))) << where << ": a file was made through the link";
      }
      EXPECT_EQ(differing(planted.files, clean.files), std::vector<std::string>()) << where;
      EXPECT_EQ(planted.printed, clean.printed) << where;
    }
  }
}

}  // namespace
