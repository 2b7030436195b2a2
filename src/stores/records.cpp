/*
 * Holds the tax line's fixed text and makes blank ledger entries.
 */
#include "stores/records.h"

#include <cstring>
#include <string>

namespace billing {

const char* const kTaxLineText = "Tax Charged                        ";
// With its closing zero the text exactly fills the 36 bytes of description.
static_assert(std::char_traits<char>::length("Tax Charged                        ") == 35);

LedgerEntry make_ledger_entry() {
  LedgerEntry e;
  std::memset(&e, 0, sizeof e);
  e.tax_flag[0] = 'N';
  e.record_mark = kRecordMark;
  return e;
}

}  // namespace billing
