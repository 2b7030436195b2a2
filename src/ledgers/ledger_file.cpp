/*
 * Trims, checks and pads a typed year purely as text.
 */
#include "ledgers/ledger_file.h"

#include <cctype>

namespace billing {

std::string typed_year2(const std::string& typed) {
  std::size_t a = typed.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  // Only outer blanks go: " 8 " ends as "08", but "8 8" stays three characters and is refused.
  std::string t = typed.substr(a, typed.find_last_not_of(' ') - a + 1);
  if (t.size() > 2) return "";
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return "";
  return t.size() == 1 ? "0" + t : t;
}

}  // namespace billing
