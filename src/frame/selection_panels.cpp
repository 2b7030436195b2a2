/*
 * Shows a fixed list of choices and turns the row picked into a one-letter code in
 * app.selection_code, the only way the choice reaches the caller, since nothing is returned.
 */
#include "frame/selection_panels.h"

#include "frame/app.h"

namespace billing {

// The order matters: select_customer_range switches on the row number, counted from 1 with the two
// instruction lines included, so the fourth string gives "S". Adding or moving a line means
// renumbering those cases and keeping kPanelRows equal to the line count.
const std::vector<std::string> customer_range_panel = {
    "Use Cursor positioning keys to select one of the following",
    "          Then press the Enter/Return key                 ",
    "Select ALL customers for this function                    ",
    "Select ALL customers starting with a given customer number",
    "Select ONLY ONE customer for this function                ",
    "If you changed your mind bypass this function             ",
};

// Laid out like the range panel, so the first real choice is again row 3.
const std::vector<std::string> customer_type_panel = {
    "Use Cursor positioning keys to select one of the following",
    "          Then press the Enter/Return key                 ",
    "All customers                                             ",
    "Only Active Customers                                     ",
    "Only Inactive Customers                                   ",
    "If you changed your mind bypass this function             ",
};

void select_customer_range(App& app) {
  app.selection_code.clear();
  int row = app.kit.choice_list("Customer Type Selection", customer_range_panel, kPanelRow, kPanelCol, kPanelRows,
                                kPanelWidth, screen::colour(screen::Colour::kWindow), screen::Border::kBox);
  switch (row) {
    case 4: app.selection_code = "S"; break;
    case 5: app.selection_code = "O"; break;
    // Bypassing needs this row to be picked; Esc does not lead here.
    case 6: app.selection_code = "N"; break;
    // Row 3, the ALL line, has no case of its own and also ends here.
    default: app.selection_code = "A"; break;  // Esc and the instruction rows take everyone
  }
}

}  // namespace billing
