/*
 * Recognises the charges a bill run posts and looks through an office's ledgers for the first one.
 * The text a run would write is built by the same function that the test compares against, so a
 * change to its wording changes what is recognised. The search stops at the first match or the
 * first error.
 */
#include "stores/invoice_history.h"

#include <vector>

#include "dos/text_slot.h"
#include "stores/office.h"

namespace billing {

const char* const kMonthNames[13] = {"January ", "February ", "March ",     "April ",   "May ",
                                     "June ",    "July ",     "August ",    "September ", "October ",
                                     "November ", "December ", "January "};

std::string charge_text(const std::string& service_message, int month) {
  std::string d = service_message + " for " + kMonthNames[month];
  // A 30-character message fills all 35 with its " for ", and no letter of the month remains.
  d.resize(35, ' ');
  return d;
}

namespace {

std::string without_trailing_blanks(std::string s) {
  // For a text all of blanks the search gives npos, and npos + 1 wraps to 0, so everything is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool is_bill_run_charge(const LedgerEntry& e, const std::string& service_message) {
  if (e.billed <= 0 || e.paid != 0) return false;
  const std::string description = without_trailing_blanks(dos::slot_text(e.description));
  // Twelve are enough, as the thirteenth name is January again.
  for (int month = 0; month < 12; ++month) {
    // As it stands, a long service message leaves the month cut off.
    if (description == without_trailing_blanks(charge_text(service_message, month))) return true;
    // Finds charges posted under another service message, as long as the whole month name still
    // fitted.
    if (ends_with(description, " for " + without_trailing_blanks(kMonthNames[month]))) return true;
  }
  return false;
}

dos::Status find_bill_run_charge(const Office& office, BilledBefore& out) {
  out = BilledBefore{};
  DataListing listing;
  // On an error `billed` is still false, so the status must be looked at before `out`.
  if (dos::Status s = office.list(listing); !s.ok()) return s;
  const std::string service = dos::slot_text(office.record().service_message);
  std::vector<LedgerEntry> entries;
  for (const LedgerFile& f : listing.ledgers) {
    Ledger ledger = office.ledger(f);
    if (dos::Status s = ledger.entries(entries); !s.ok()) return s;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!is_bill_run_charge(entries[i], service)) continue;
      out.billed = true;
      out.ledger = f.path;
      out.offset = static_cast<std::int64_t>(i * kLedgerEntrySize);
      return {};
    }
  }
  return {};
}

}  // namespace billing
