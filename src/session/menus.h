// The six menus of the billing program and the main loop with its leave question.
#pragma once

#include <vector>

#include "screen/menu.h"

namespace billing {

struct App;

class MenuTree {
 public:
  explicit MenuTree(App& app);
  const screen::Menu& main() const;
  const std::vector<screen::Menu>& menus() const { return menus_; }

 private:
  std::vector<screen::Menu> menus_;
};

void run_main_menu(App& app);

}  // namespace billing
