// The ledger editor: one customer's ledger ten entries a page on a
// full-width form. In edit mode it recomputes every running balance,
// regenerates the sales-tax lines and replaces the ledger; in view mode it
// only shows the stored entries. Only one page is ever held in memory: pages
// stream from the ledger into TEMP.DAT and into the new ledger written beside
// the old one (stores/rewrite.h), which is renamed over it at the end.
#pragma once

#include <cstdint>
#include <string>

#include "stores/ledger_store.h"

namespace billing {

struct App;

constexpr int kLinesPerPage = 10;

// One line of a page, as the form edits it.
struct LedgerLine {
  char date[9];          // 8 characters
  char description[36];  // 35 characters
  char tax[2];           // the tax letter
  std::int32_t billed;
  std::int32_t paid;
  std::int32_t due;
  unsigned char reserved;
};

// The page in memory: the display lines and what saving makes of them.
struct LedgerPage {
  LedgerLine lines[kLinesPerPage];
  LedgerLine output[2 * kLinesPerPage];  // each line may be followed by its tax line
  int output_count = 0;
  // Kept wider than a stored amount, so that a sum that does not fit is
  // noticed instead of wrapping.
  std::int64_t running_balance = 0;
  std::int64_t page_start_balance = 0;
  bool new_file = false;
  bool end_of_file = false;
};

// What edit_ledger did.
enum class LedgerOutcome {
  kShown,     // view mode: every page was shown
  kSaved,     // edit mode: the ledger holds the rewritten entries
  kUnchanged, // edit mode, a ledger that did not exist and got no entry
  kFailed     // stopped early; the user was told and the ledger is as it was
};

// The tax on a charge: billed x rate + 0.5, cut toward zero, formed in double
// precision from the single-precision rate (25 cents at .06 gives 1).
std::int64_t sales_tax(std::int32_t billed, float rate);

// `ledger` as the office hands it out: one copied in other letters is
// found where it is.
LedgerOutcome edit_ledger(App& app, Ledger ledger, bool edit_mode, std::int32_t customer,
                          const std::string& name, const std::string& address, std::int32_t opening_balance,
                          float sales_tax_rate);

// Shows the ledger form over the page's lines until the user leaves it;
// the lines keep what was typed. The screen beneath is restored. In edit
// mode a date typed must be MM/DD/YY of a real day, and a line typed into
// that is kept needs one; in view mode nothing can be typed.
void run_ledger_form(App& app, bool edit_mode, std::int32_t customer, const std::string& name,
                     const std::string& address, LedgerLine (&lines)[kLinesPerPage]);

}  // namespace billing
