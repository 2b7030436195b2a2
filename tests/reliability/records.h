// Customer records and ledger entries as bytes, for the sweeps' folders.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "customers/customer_file.h"
#include "dos/text_slot.h"
#include "ledgers/ledger_file.h"
#include "support/ledger_entry.h"

namespace reliability {

using testing_support::entry_bytes;

// Builds one whole record, so callers can join results end to end to make a CUSTOMER.DAT. The name
// also serves as the sort name.
inline std::string customer(const std::string& name, const std::string& active, std::int32_t monthly_charge,
                            const std::string& maintainer = "Pat") {
  billing::CustomerRecord r;
  // Zeroing first gives the fields not set below, and any padding, the same bytes in each run.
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
  // Fills one date only: "N" sets the stop date, anything else the start date.
  dos::set_slot(active == "N" ? r.stop_date : r.start_date, "01/01/95");
  r.record_mark = billing::kRecordMark;
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

}  // namespace reliability
