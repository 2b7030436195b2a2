// Customize, in the billing program and in the installer, stopped at every
// step: billing.ini is the old record or the one typed, and a record that
// was not saved is told.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/config.h"
#include "install/installer.h"
#include "screen/keys.h"
#include "sweep.h"

using namespace reliability;

namespace {

// Retypes the business name and the due day, then leaves the form.
void new_name_and_due_day(Rig& r) {
  auto& t = r.office.terminal;
  for (int i = 0; i < 40; ++i) t.key(screen::kDelete);
  t.type("Blue Pool Service");
  for (int i = 0; i < 11; ++i) t.key(screen::kDown);
  t.keys({screen::kDelete, screen::kDelete});
  t.type("20");
  t.key(screen::kEsc);
}

TEST(ConfigurationFaults, CustomizeInTheBillingProgram) {
  Scenario s;
  s.name = "Customize";
  s.keys = new_name_and_due_day;
  s.run = [](billing::App& app) { billing::customize_system(app); };
  s.asked = "Business Name:";
  s.told = {"Could not write billing.ini", "Billing.ini file is missing"};
  EXPECT_GT(sweep(s), 2);
}

TEST(ConfigurationFaults, CustomizeInTheInstaller) {
  for (bool first : {true, false}) {
    Scenario s;
    s.name = first ? "installer Customize, first billing.ini" : "installer Customize over an old billing.ini";
    s.start = false;
    s.fill = [first](Rig& r) {
      if (first) std::filesystem::remove(r.file("billing.ini"));
    };
    s.keys = new_name_and_due_day;
    s.run = [](billing::App& app) { install::install_configuration(app); };
    s.asked = "Business Name:";
    s.told = {"Nothing was changed", "failed"};
    EXPECT_GT(sweep(s), 2) << s.name;
  }
}

}  // namespace
