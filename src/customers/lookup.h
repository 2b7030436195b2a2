// Finding one customer: by number, or from the list of sort names that
// begin with a letter (read from INDXSRTD).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace billing {

struct App;

struct BrowseEntry {
  std::string name;    // up to 33 characters of the sort key
  std::string number;  // the 10 bytes of number_text, as text
};

// The chosen customer number, or -1 when the user quits.
std::int32_t lookup_customer(App& app, std::int32_t start);
// 0 with at least one entry, -1 with none; -2 when the sorted index could
// not be made to match the customer file (the user was told).
int build_browse_list(App& app, char letter, std::vector<BrowseEntry>& list);
// 0 with current_customer set; -1 when the user quits or the number is too high.
int choose_customer(App& app);

}  // namespace billing
