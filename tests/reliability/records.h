// Customer records and ledger entries as bytes, for the sweeps' folders.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "customers/customer_file.h"
#include "dos/text_slot.h"
#include "ledgers/ledger_file.h"

namespace reliability {

inline std::string customer(const std::string& name, const std::string& active, std::int32_t monthly_charge,
                            const std::string& maintainer = "Pat") {
  billing::CustomerRecord r;
  std::memset(&r, 0, sizeof r);
  dos::set_slot(r.name, name);
  dos::set_slot(r.sort_name, name);
  dos::set_slot(r.active, active);
  dos::set_slot(r.street1, "1 Oak Lane");
  dos::set_slot(r.city, "Springfield");
  dos::set_slot(r.state, "OH");
  dos::set_slot(r.zip, "45501");
  dos::set_slot(r.maintainer, maintainer);
  dos::set_slot(r.phone, "555-0100");
  r.monthly_charge = monthly_charge;
  dos::set_slot(active == "N" ? r.stop_date : r.start_date, "01/01/95");
  r.record_mark = billing::kRecordMark;
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

inline std::string entry(const std::string& date, const std::string& description, std::int32_t billed,
                         std::int32_t paid, std::int32_t due, const char* tax = "N") {
  billing::LedgerEntry e = billing::make_ledger_entry();
  dos::set_slot(e.date, date);
  dos::set_slot(e.description, description);
  e.billed = billed;
  e.paid = paid;
  e.balance_due = due;
  dos::set_slot(e.tax_flag, tax);
  return std::string(reinterpret_cast<const char*>(&e), sizeof e);
}

}  // namespace reliability
