// A current-month ledger as the bill run reads it: print_bills over one
// active customer with a monthly charge, whose .CUR file is the input.
//
// The rules a broken ledger gets: its whole entries are printed and a torn
// tail is none; the month's charge is posted after the last whole entry
// unless an entry's description begins with the service message; a balance
// past 32 bits stops the run at the customer with the ledger as it was; the
// invoice number is drawn either way.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "customers/customer_file.h"
#include "dos/text_slot.h"
#include "ledgers/ledger_file.h"
#include "reports/handlers.h"
#include "screen/keys.h"
#include "support/fuzz_office.h"
#include "support/open_files.h"

using namespace fuzzing;

namespace {

constexpr std::size_t kEntry = billing::kLedgerEntrySize;
constexpr std::int32_t kCharge = 2500;

billing::LedgerEntry entry_at(const std::uint8_t* data, std::size_t n) {
  billing::LedgerEntry e;
  std::memcpy(&e, data + n * kEntry, kEntry);
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzOffice o;
  billing::App& app = o.app;
  billing::CustomerRecord r{};
  dos::set_slot(r.name, "Ann Smith");
  dos::set_slot(r.sort_name, "Smith Ann");
  dos::set_slot(r.active, "Y");
  dos::set_slot(r.street1, "4 Oak Lane");
  dos::set_slot(r.comment1, "Gate code 1234");
  r.monthly_charge = kCharge;
  r.record_mark = billing::kRecordMark;
  write_file(o.data("CUSTOMER.DAT"), std::string(reinterpret_cast<const char*>(&r), sizeof r));
  const std::string input(reinterpret_cast<const char*>(data), size);
  write_file(o.data("000000.CUR"), input);
  // An office that has billed before: a ledger may read as holding a bill
  // run's charge, and a run refuses to make a missing counter anew then.
  write_file(o.data("INVOCNUM.DAT"), std::string(" 000010000\0\0", 12));

  // No sales message, every customer, the paper aligned, and whatever the run ends with.
  for (int i = 0; i < 6; ++i) o.terminal.key(screen::kEsc);
  FUZZ_CHECK(o.run([&] { billing::print_bills(app); }));
  FUZZ_CHECK(!testing_support::held_open(o.data("CUSTOMER.DAT")));

  const std::size_t whole = size / kEntry;
  const std::string service = dos::slot_text(app.config.record.service_message);
  bool charged = false;
  std::int64_t balance = 0;
  for (std::size_t n = 0; n < whole; ++n) {
    billing::LedgerEntry e = entry_at(data, n);
    if (dos::slot_text(e.description).compare(0, service.size(), service) == 0) charged = true;
    balance += static_cast<std::int64_t>(e.billed) - e.paid;
  }
  balance += kCharge;
  const bool fits = balance >= std::numeric_limits<std::int32_t>::min() && balance <= std::numeric_limits<std::int32_t>::max();

  const std::string after = read_file(o.data("000000.CUR"));
  if (charged || !fits) {
    FUZZ_CHECK(after == input);
  } else {
    FUZZ_CHECK(after.size() == (whole + 1) * kEntry);
    FUZZ_CHECK(after.compare(0, whole * kEntry, input, 0, whole * kEntry) == 0);
    billing::LedgerEntry posted;
    std::memcpy(&posted, after.data() + whole * kEntry, kEntry);
    FUZZ_CHECK(posted.billed == kCharge && posted.paid == 0);
    FUZZ_CHECK(posted.balance_due == static_cast<std::int32_t>(balance));
    FUZZ_CHECK(posted.record_mark == billing::kRecordMark);
  }
  FUZZ_CHECK(std::strtol(read_file(o.data("INVOCNUM.DAT")).c_str(), nullptr, 10) == 10001);
  // The bill went to the printer: one capture file in LPT1, and its PDF.
  std::size_t runs = 0, pdfs = 0;
  std::error_code ec;
  for (const auto& f : std::filesystem::directory_iterator(o.file("LPT1"), ec)) {
    std::string ext = f.path().extension().string();
    runs += f.is_regular_file() && ext == ".PRN";
    pdfs += f.is_regular_file() && ext == ".pdf";
  }
  FUZZ_CHECK(runs == 1);
  FUZZ_CHECK(pdfs == 1);
  return 0;
}
