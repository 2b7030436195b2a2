// Adding and changing a customer, and the index rebuild, stopped at every step.
#include <gtest/gtest.h>

#include "customers/handlers.h"
#include "customers/index_file.h"
#include "records.h"
#include "screen/keys.h"
#include "sweep.h"

using namespace reliability;

namespace {

std::string three_customers() {
  return customer("Kim Lee", "Y", 2500) + customer("Al Brown", "Y", 3000) + customer("Bo Cole", "N", 0);
}

TEST(CustomerFaults, AddingACustomer) {
  Scenario s;
  s.name = "add a customer";
  // A torn record from an earlier stop ends the file: the new one takes its place.
  s.fill = [](Rig& r) { r.put("CUSTOMER.DAT", three_customers() + std::string(100, 'x')); };
  s.keys = [](Rig& r) {
    auto& t = r.office.terminal;
    for (const char* field : {"Mary Jones", "jones mary", "y", "12 Oak St", "", "Springfield", "Ohio", "45501", "",
                              "555-0101", "bob", "25.50", "Gate code 12", "", "", ""}) {
      t.type(field);
      t.key(screen::kEnter);  // the last one leaves the form
    }
    // Write it; a letter that only a notice of a failure takes; no more customers.
    t.keys({screen::kEnter, 'x', screen::kEnter});
  };
  s.run = [](billing::App& app) { billing::add_customers(app); };
  s.asked = "Should the data base be updated with this record?";
  s.told = {"was NOT saved"};
  EXPECT_GT(sweep(s), 3);
}

TEST(CustomerFaults, ChangingACustomer) {
  Scenario s;
  s.name = "update a customer";
  s.fill = [](Rig& r) { r.put("CUSTOMER.DAT", three_customers()); };
  s.keys = [](Rig& r) {
    auto& t = r.office.terminal;
    t.keys({'1', screen::kEsc});                          // customer 1
    t.keys({screen::kDown, screen::kDown, 'n', screen::kEsc});  // made inactive
    t.keys({screen::kEnter, 'x', screen::kEnter});        // write it; (a notice); no other customer
  };
  s.run = [](billing::App& app) { billing::update_customers(app); };
  s.asked = "Should the data base be updated with this record?";
  s.told = {"were NOT saved"};
  EXPECT_GT(sweep(s), 3);
}

TEST(CustomerFaults, RebuildingTheIndex) {
  Scenario s;
  s.name = "index rebuild";
  s.fill = [](Rig& r) {
    // An index of an earlier customer list, to be replaced.
    r.put("CUSTOMER.DAT", customer("Old Name", "Y", 100));
    billing::rebuild_customer_index(*r.app);
    r.put("CUSTOMER.DAT", three_customers());
  };
  s.keys = [](Rig&) {};
  s.run = [](billing::App& app) { billing::rebuild_customer_index(app); };
  // Rebuilt again by the next lookup or report, it must come out whole.
  s.batch = true;
  s.told = {"FAILED", "failed", "could not be"};
  EXPECT_GT(sweep(s), 4);
}

}  // namespace
