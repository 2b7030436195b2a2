/*
 * Checks the two selection panels as fixed-width text and drives the customer range choice through
 * a scripted terminal. A test starts an Office, queues keys, calls select_customer_range, then
 * reads the code left in the app or the cells the terminal kept. The keys must be queued before
 * the call, because it takes them from that queue while it runs.
 */
#include "frame/selection_panels.h"

#include <gtest/gtest.h>

#include "frame/app.h"
#include "screen/keys.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

TEST(SelectionPanels, RowsAreFiftyEightCharactersWide) {
  for (const auto* panel : {&billing::customer_range_panel, &billing::customer_type_panel}) {
    ASSERT_EQ(panel->size(), 6u);
    for (const std::string& row : *panel) EXPECT_EQ(row.size(), 58u) << row;
  }
  EXPECT_EQ(billing::customer_range_panel[3], "Select ALL customers starting with a given customer number");
  EXPECT_EQ(billing::customer_type_panel[4], "Only Inactive Customers                                   ");
}

TEST(SelectCustomerRange, EachRowGivesItsCode) {
  struct Case {
    std::vector<int> keys;
    const char* code;
  } cases[] = {
      {{screen::kEsc}, "A"},  // Esc takes everyone, not the bypass
      {{screen::kEnter}, "A"},
      {{screen::kDown, screen::kEnter}, "A"},
      {{screen::kDown, screen::kDown, screen::kEnter}, "A"},
      {{screen::kDown, screen::kDown, screen::kDown, screen::kEnter}, "S"},
      {{screen::kUp, screen::kUp, screen::kEnter}, "O"},
      {{screen::kUp, screen::kEnter}, "N"},
      {{'S', screen::kEnter}, "A"},  // the first row from here that begins with S
      {{'I', screen::kEnter}, "N"},
  };
  // Rows 0 to 2 give A and row 3 gives S. Up from row 0 wraps to row 5, so one Up gives N and two
  // give O from row 4.
  for (const Case& c : cases) {
    Office o;
    ASSERT_EQ(o.start(), -1);
    // No row gives X, so a call that stored nothing would fail here.
    o.app->selection_code = "X";
    for (int k : c.keys) o.terminal.key(k);
    billing::select_customer_range(*o.app);
    EXPECT_EQ(o.app->selection_code, c.code) << c.keys.size();
    EXPECT_EQ(o.terminal.keys_left(), 0u);
  }
}

TEST(SelectCustomerRange, StandsAtRowSixColumnSeven) {
  Office o;
  ASSERT_EQ(o.start(), -1);
  o.terminal.keep_snapshots = true;
  o.terminal.key(screen::kEsc);
  billing::select_customer_range(*o.app);
  ASSERT_EQ(o.terminal.snapshots.size(), 1u);
  const screen::Cells& shown = o.terminal.snapshots[0];
  auto text = [&](int row, int col, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(shown[row][col + static_cast<int>(i)].ch));
    return s;
  };
  EXPECT_EQ(shown[6][7].ch, 0xDA);   // the box's corner
  EXPECT_EQ(shown[6][70].ch, 0xBF);  // 62 wide inside
  EXPECT_EQ(text(7, 8, 23), "Customer Type Selection");
  // The title takes row 7, so the six panel rows fill 8 to 13 and the lower border falls on 14.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(text(8 + i, 8, 58), billing::customer_range_panel[i]);
  EXPECT_EQ(shown[14][7].ch, 0xC0);
  // The first row is the highlighted one.
  EXPECT_NE(shown[8][8].attr, shown[9][8].attr);
  // Closed again afterwards.
  EXPECT_EQ(o.kit.screen().at(7, 8).ch, ' ');
}

}  // namespace
