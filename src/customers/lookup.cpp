// Customer lookup: the lookup form, the browse list and choose_customer.
#include "customers/lookup.h"

#include <cstdlib>
#include <cstring>

#include "customers/handlers.h"
#include "customers/index_file.h"
#include "dos/collate.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "screen/form.h"
#include "stores/index_store.h"

namespace billing {

namespace {

constexpr std::size_t kBrowseLimit = 200;

const char* const kBrowseTitle =
    "Select a customer using the cursor positioning keys,\n"
    "then press Enter to use that customer number.\n"
    "\n"
    "TO ESCAPE WITHOUT SELECTING A CUSTOMER, PRESS THE Esc KEY!";

// The lookup form over its three variables.
void run_lookup_form(App& app, std::int32_t& number, char (&letter)[2], char (&quit)[2]) {
  screen::Form f;
  f.set_border(screen::Border::kBoxPrompt);
  f.place(4, 20);
  f.label(0, 0, "ENTER ONE OF THE FOLLOWING");
  f.label(1, 2, "THEN PRESS Esc(ape) key");
  f.label(3, 4, "Customer Number");
  f.integer(4, 8, 7, number, "Desired customer number OR");
  f.range(0, 999999);
  f.label(5, 9, "Letter");
  f.one_char(6, 11, letter, "First letter of last name OR");
  f.label(7, 10, "QUIT");
  f.one_char(8, 11, quit, "Y for Quit N for Continue");
  f.show(app.kit);
  f.run(app.kit);
  f.hide(app.kit);
}

}  // namespace

std::int32_t lookup_customer(App& app, std::int32_t start) {
  std::int32_t number = start;
  for (;;) {
    char letter[2] = {' ', '\0'};
    char quit[2] = {'N', '\0'};
    run_lookup_form(app, number, letter, quit);
    if (quit[0] == 'Y' || quit[0] == 'y') return -1;
    if (letter[0] == ' ' || letter[0] == '\0') {
      if (number > app.customers.highest_customer) {
        app.tell("Customer number is too big, try again!\nPress any key to Continue.");
        continue;
      }
      return number;
    }
    std::vector<BrowseEntry> list;
    if (int built = build_browse_list(app, letter[0], list); built != 0) {
      if (built == -1) app.help.show(6, 3);
      continue;
    }
    std::vector<std::string> names;
    names.reserve(list.size());
    for (const BrowseEntry& e : list) names.push_back(e.name);
    int row = app.kit.choice_list(kBrowseTitle, names, 4, 7, 6, 60, screen::colour(screen::Colour::kWindow),
                                  screen::Border::kBox);
    if (row == 0) continue;
    return static_cast<std::int32_t>(std::strtol(list[static_cast<std::size_t>(row - 1)].number.c_str(), nullptr, 10));
  }
}

int build_browse_list(App& app, char letter, std::vector<BrowseEntry>& list) {
  list.clear();
  std::vector<CustomerIndexEntry> entries;
  // Names from an index that does not match the customer file (another
  // office's, an older one) could open the wrong customer's ledger.
  if (!sorted_index_for_lookup(app, entries)) return -2;
  // By the letter the index sorts by: E lists the names that sort under E, Élan among them.
  const unsigned char wanted = dos::collating_value(letter);
  for (const CustomerIndexEntry& e : entries) {
    if (dos::collating_value(e.sort_key[0]) != wanted) continue;
    BrowseEntry b;
    b.name.assign(e.sort_key, strnlen(e.sort_key, 33));
    // The number slot and the NUL after it: ten bytes.
    const char* number = reinterpret_cast<const char*>(&e);
    b.number.assign(number, strnlen(number, 10));
    list.push_back(std::move(b));
    if (list.size() == kBrowseLimit) break;
  }
  return list.empty() ? -1 : 0;
}

int choose_customer(App& app) {
  app.customers.current_customer = lookup_customer(app, 0);
  if (app.customers.current_customer < 0 || app.customers.current_customer > app.customers.highest_customer) return -1;
  return 0;
}

}  // namespace billing
