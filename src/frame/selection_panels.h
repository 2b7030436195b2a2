// The customer selection panels of the print runs: which customers a run
// covers (range) and which kind (type). The runs read App::selection_code.
#pragma once

#include <string>
#include <vector>

namespace billing {

struct App;

extern const std::vector<std::string> customer_range_panel;
extern const std::vector<std::string> customer_type_panel;

// Where both panels stand: their row and column, rows shown and width.
constexpr int kPanelRow = 6, kPanelCol = 7, kPanelRows = 6, kPanelWidth = 62;

// Fills selection_code with "A", "S", "O" or "N".
void select_customer_range(App& app);

}  // namespace billing
