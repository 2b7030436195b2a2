// Month-end journals that no run wrote (found by fuzzing MONTHEND.JNL): a
// broken journal may stop the update, but never cuts a file it does not
// own, never asks for memory by a number it holds, and never cuts a history
// file back past what one month could have added.
#include <gtest/gtest.h>

#include "customers/customer_file.h"
#include "period_support.h"
#include "periodend/handlers.h"
#include "periodend/period_end.h"

using namespace period_support;

namespace {

const std::string old1 = entry_bytes("08/15/95", "Lawn Care", 2000, 0, 2000);
const std::string old2 = entry_bytes("09/15/95", "Lawn Care", 2000, 0, 4000);
const std::string old3 = entry_bytes("10/01/95", "Payment", 0, 4000, 0);
const std::string m1 = entry_bytes("11/02/95", "Lawn Care", 3000, 0, 3000);
const std::string m2 = entry_bytes("11/15/95", "Payment", 0, 1000, 2000);

TEST(BrokenMonthEndJournal, ChangesNothingItDoesNotOwn) {
  struct Case {
    const char* what;
    std::string journal;
    bool stops;  // else the update goes on and adds the month whole
  } cases[] = {
      {"names the customer file as the history", "A\n000007.CUR\nCUSTOMER.DAT\n0\n124\n", true},
      {"names a file beside the data folder", "A\n000007.CUR\n..\\\\MAIN.HLP\n0\n124\n", true},
      {"names another customer's history", "A\n000007.CUR\n95000031.HIS\n0\n124\n", true},
      {"cuts back past what one month adds", "A\n000007.CUR\n95000007.HIS\n0\n124\n", true},
      {"cuts back old entries that are not the month's", "A\n000007.CUR\n95000007.HIS\n62\n186\n", true},
      {"holds a size no month has", "B\n000007.CUR\n95000007.HIS\n186\n6200000000000000\n", false},
  };
  for (const Case& c : cases) {
    Shop s(1995, 11, 20);
    billing::CustomerRecord r{};
    dos::set_slot(r.name, "Ann Smith");
    r.record_mark = billing::kRecordMark;
    const std::string customers(reinterpret_cast<const char*>(&r), sizeof r);
    s.put("CUSTOMER.DAT", customers);
    s.put("95000007.HIS", old1 + old2 + old3);
    s.put("95000031.HIS", old1);
    s.put("000007.CUR", m1 + m2);
    const std::string help = testing_support::read_file(s.office.file("MAIN.HLP"));
    s.put(billing::kMonthEndJournal, c.journal);
    s.escapes(3);
    billing::month_end_update(*s.app);
    EXPECT_EQ(s.get("CUSTOMER.DAT"), customers) << c.what;
    EXPECT_EQ(testing_support::read_file(s.office.file("MAIN.HLP")), help) << c.what;
    EXPECT_EQ(s.get("95000031.HIS"), old1) << c.what;
    EXPECT_EQ(s.get("95000007.HIS"), old1 + old2 + old3 + (c.stops ? "" : m1 + m2)) << c.what;
    EXPECT_EQ(s.has("000007.CUR"), c.stops) << c.what;
    EXPECT_EQ(s.app->exit_code, c.stops ? -1 : 255) << c.what;
  }
}

}  // namespace
