// Control bytes stored in the data (a name holding a terminal's title
// sequence, a line feed in an address, a form feed in a description) reach
// the paper as blanks: every run prints exactly what it prints for the same
// data with blanks in their place, its own control bytes included.
#include <gtest/gtest.h>

#include <functional>

#include "dos/text_slot.h"
#include "frame/app.h"
#include "report_office.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "support/sample_config.h"

using namespace report_testing;
using testing_support::Office;
using screen::kEsc;

namespace {

// What a text looks like once its control bytes are blanks.
std::string blanked(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return text;
}

using As = std::function<std::string(const std::string&)>;  // the texts as stored, or blanked

billing::ConfigRecord office_config(const As& as) {
  billing::ConfigRecord config = testing_support::sample_config();
  dos::set_slot(config.business_name, as("Greenway\x1b" "E Lawn Care"));
  dos::set_slot(config.business_phone, as("(937)\x07" "555-0142"));
  dos::set_slot(config.due_day, as("1\x0c"));
  return config;
}

// The office's customers and ledgers, their texts through `as`.
void lay_down(Office& o, const As& as) {
  start_office(o);
  std::vector<Customer> c(2);
  // Trailing text after each control byte, so that no trimming of blanks tells them apart.
  c[0] = {as("Ann\x1b]2;owned\x07\x1b[2J Ash"), as("Ash\x1b" "c Ann"), "Y", as("1 Elm\r\nRow"), as("Flat\x0e 2"),
          as("Troy\x7f" "x"), as("OH\x0f" "io"), as("453\x08" "73"), as("US\x1a" "A"), as("Pat\n Gray"),
          as("555\x1b" "0101"), 2500, as("01/0\x05" "5/95"), ""};
  c[1] = {"Ben Birch", "Birch Ben", "N", "2 Elm Row", "", "Troy", "Ohio", "45373", "", "Pat Gray", "", 0, "",
          "03/31/95"};
  write_customers(o, c);
  testing_support::write_file(o.data(history_file(0)),
                              padded_entry_bytes("05/01/95", as("Hedge\x0c trimming"), 1500, 0, 1500) +
                                  padded_entry_bytes(as("05/1\x1b" "2/95"), as("Payment\r\n thank you"), 0, 500, 1000));
  testing_support::write_file(o.data(current_file(0)), padded_entry_bytes("06/02/95", as("Weeding\x1b[1m done"), 700, 0, 1700));
  // The comments are not among the report's fields.
  billing::CustomerRecord r = customer_record(c[0]);
  dos::set_slot(r.comment1, as("Gate code\x1b" "P 1234"));
  std::string file = testing_support::read_file(o.data("CUSTOMER.DAT"));
  file.replace(0, sizeof r, reinterpret_cast<const char*>(&r), sizeof r);
  testing_support::write_file(o.data("CUSTOMER.DAT"), file);
}

struct PrintRun {
  const char* name;
  const char* shows;  // a text of the data it prints, as the blanked office holds it
  std::function<void(Office&)> keys;
  std::function<int(billing::App&)> handler;
};

TEST(ControlBytes, TextsFromTheFilesArePrintedAsBlanks) {
  const PrintRun runs[] = {
      {"bills", "Weeding [1m done", [](Office& o) { o.terminal.keys({kEsc, kEsc, kEsc, kEsc}); }, billing::print_bills},
      {"labels", "Ann ]2;owned  [2J Ash", [](Office& o) { choose_row(o, 3), o.terminal.keys({kEsc, kEsc}); }, billing::print_labels},
      {"maintainer report", "Pat  Gray", [](Office& o) { o.terminal.key(kEsc); }, billing::maintainer_report},
      {"accounting report", "Payment   thank you", [](Office& o) { choose_row(o, 3), o.terminal.key(kEsc); }, billing::accounting_report},
      {"customer report", "Ash c Ann", [](Office& o) { choose_row(o, 3); }, billing::customer_report},
      {"income report", "Greenway E Lawn Care", [](Office&) {}, billing::income_report},
  };
  for (const PrintRun& run : runs) {
    SCOPED_TRACE(run.name);
    std::vector<std::string> printed[2];
    for (int blank = 0; blank < 2; ++blank) {
      const As as = blank ? As(blanked) : As([](const std::string& s) { return s; });
      Office o(office_config(as));
      lay_down(o, as);
      run.keys(o);
      run.handler(*o.app);
      EXPECT_EQ(o.terminal.keys_left(), 0u);
      printed[blank] = printed_runs(o);
    }
    ASSERT_FALSE(printed[1].empty());
    ASSERT_EQ(printed[0].size(), printed[1].size());
    EXPECT_NE(printed[1].back().find(run.shows), std::string::npos) << visible(printed[1].back());
    for (std::size_t i = 0; i < printed[0].size(); ++i) {
      EXPECT_EQ(printed[0][i], printed[1][i]) << visible(printed[0][i]);
    }
  }
}

}  // namespace
