// Ledger entries built in a line, for the ledgers tests lay down and read
// back; nothing above the stores in here, so the stores' tests use it too.
#pragma once

#include <cstdint>
#include <string>

#include "dos/text_slot.h"
#include "stores/records.h"

namespace testing_support {

// An entry as the program stores it: the texts as given (cut to their
// slots), the tax flag 'N' unless told, the record mark set.
inline billing::LedgerEntry entry(const std::string& date, const std::string& description, std::int32_t billed,
                                  std::int32_t paid, std::int32_t due, char tax = 'N',
                                  unsigned char reserved = 0) {
  billing::LedgerEntry e = billing::make_ledger_entry();
  dos::set_slot(e.date, date);
  dos::set_slot(e.description, description);
  e.billed = billed;
  e.paid = paid;
  e.balance_due = due;
  e.tax_flag[0] = tax;
  e.reserved = reserved;
  return e;
}

// The same entry as the 62 bytes it takes in a ledger file.
inline std::string entry_bytes(const std::string& date, const std::string& description, std::int32_t billed,
                               std::int32_t paid, std::int32_t due, char tax = 'N') {
  const billing::LedgerEntry e = entry(date, description, billed, paid, due, tax);
  return std::string(reinterpret_cast<const char*>(&e), sizeof e);
}

}  // namespace testing_support
