/*
 * Judges a file name by its shape alone, without a look at the disk.
 */
#include "stores/ledger_names.h"

#include <algorithm>

#include "dos/drives.h"

namespace billing {

bool is_current_month_name(const std::string& name) {
  // Nothing past the length test runs on a shorter name, so substr() and the digit scan stay
  // inside it.
  if (name.size() != 10 || !dos::equal_ignoring_case(name.substr(6), ".CUR")) return false;
  return std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_history_name(const std::string& name, const std::string& year2) {
  if (name.size() != 12 || year2.size() != 2 || name.compare(0, 2, year2) != 0) return false;
  if (!dos::equal_ignoring_case(name.substr(8), ".HIS")) return false;
  return std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace billing
