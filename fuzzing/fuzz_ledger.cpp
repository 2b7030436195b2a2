// A ledger file as the program reads it: the ledger store's last balance,
// the ledger editor paging through it in view mode (the history view) and
// in edit mode with nothing typed (the current-month editor), and an append.
//
// The rules a broken file gets: an entry is 62 bytes; a short tail is no
// entry (it ends the walk and is overwritten by the next append); the last
// balance is that of the last whole entry.
#include <cstdint>
#include <cstring>

#include "dos/text_slot.h"
#include "ledgers/ledger_editor.h"
#include "screen/keys.h"
#include "stores/ledger_store.h"
#include "support/fuzz_office.h"

using namespace fuzzing;
using billing::LedgerOutcome;

namespace {

constexpr std::size_t kEntry = billing::kLedgerEntrySize;

std::int32_t balance_at(const std::uint8_t* data, std::size_t n) {
  std::int32_t b;
  std::memcpy(&b, data + n * kEntry + offsetof(billing::LedgerEntry, balance_due), sizeof b);
  return b;
}

std::int32_t last_balance(billing::App& app, const std::string& path) {
  std::int32_t balance = 0;
  static_cast<void>(billing::Ledger(app.platform, path).last_balance(balance));
  return balance;
}

// One Esc for each page the editor shows: ten entries a page, and the page
// on which the ledger is found to end.
void page_keys(screen::MemoryTerminal& t, std::size_t whole) {
  for (std::size_t p = 0; p < whole / billing::kLinesPerPage + 1; ++p) t.key(screen::kEsc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzOffice o;
  billing::App& app = o.app;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t whole = size / kEntry;
  const std::string history = app.office.paths().history_ledger("95", 123);
  const std::string current = app.office.paths().current_ledger(123);
  write_file(o.data("95000123.HIS"), input);
  write_file(o.data("000123.CUR"), input);

  const std::int32_t last = last_balance(app, history);
  FUZZ_CHECK(last == (whole == 0 ? 0 : balance_at(data, whole - 1)));

  // View: every page shown, one key each, and the file as it was.
  page_keys(o.terminal, whole);
  LedgerOutcome shown = LedgerOutcome::kFailed;
  FUZZ_CHECK(o.run([&] {
    shown = billing::edit_ledger(app, app.office.history_ledger("95", 123), false, 123, "Ann Smith", "4 Oak Lane", 0, 0.06f);
  }));
  FUZZ_CHECK(shown == LedgerOutcome::kShown);
  FUZZ_CHECK(o.terminal.keys_left() == 0);
  FUZZ_CHECK(read_file(o.data("95000123.HIS")) == input);

  // Edit with nothing typed, from the history's last balance: saved as whole
  // entries, or refused in a notice (one more key) with the ledger as it was.
  page_keys(o.terminal, whole);
  o.terminal.key(screen::kEnter);
  LedgerOutcome edited = LedgerOutcome::kFailed;
  FUZZ_CHECK(o.run([&] {
    edited = billing::edit_ledger(app, app.office.current_ledger(123), true, 123, "Ann Smith", "4 Oak Lane", last, 0.06f);
  }));
  const std::string after = read_file(o.data("000123.CUR"));
  if (edited == LedgerOutcome::kSaved) {
    FUZZ_CHECK(o.terminal.keys_left() == 1);
    FUZZ_CHECK(after.size() % kEntry == 0);
  } else {
    FUZZ_CHECK(edited == LedgerOutcome::kFailed);
    FUZZ_CHECK(after == input);
  }
  FUZZ_CHECK(!o.platform.exists(o.data("000123.CUR.new")));

  // Append after the last whole entry.
  billing::LedgerEntry e = billing::make_ledger_entry();
  dos::set_slot(e.date, "12/14/95");
  dos::set_slot(e.description, "Payment");
  e.paid = 2500;
  e.balance_due = -2500;
  FUZZ_CHECK(billing::Ledger(app.platform, history).append(e).ok());
  const std::string appended = read_file(o.data("95000123.HIS"));
  FUZZ_CHECK(appended.size() == (whole + 1) * kEntry);
  FUZZ_CHECK(appended.compare(0, whole * kEntry, input, 0, whole * kEntry) == 0);
  FUZZ_CHECK(std::memcmp(appended.data() + whole * kEntry, &e, kEntry) == 0);
  FUZZ_CHECK(last_balance(app, history) == -2500);
  return 0;
}
