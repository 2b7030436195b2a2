// The billing program's session: start-up in its fixed order, the menu
// tree (menus.h), and the end. The top of the program: it includes the
// subsystems, and nothing below includes it.
#pragma once

namespace billing {

struct App;

// The billing program from start to end; its exit code.
int run_billing(App& app);
// The start-up steps up to the menu: -1 when the program is ready for its
// menu, else the exit code to end with.
int start_billing(App& app);

}  // namespace billing
