// The monthly bill run: one bill per billed customer, numbered from
// INVOCNUM.DAT, and the month's service charge posted to the current-month
// ledger of every active customer that does not hold it yet.
//
// The pieces are here so that the page arithmetic, the texts of the run and
// the invoice counter can be tried one by one; print_bills (reports/handlers.h)
// strings them together.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dos/status.h"
#include "stores/invoice_history.h"

namespace billing {

struct App;
struct CustomerRecord;
class PrintRun;

// What a run fixes at its start and prints on every bill, and the counters
// of the bill being printed.
struct BillRun {
  std::array<char[73], 4> sales_message_lines{};  // up to 72 characters each
  bool sales_message_on = false;
  int billing_month = 0;          // index into kMonthNames
  std::string charge_description;  // exactly 35 characters
  std::string due_date_text;

  std::int32_t customer = 0;
  const CustomerRecord* record = nullptr;  // the customer being billed
  std::int32_t invoice = 0;
  std::int64_t running_balance = 0;  // 64 bits: a long ledger must not wrap
  std::int64_t amount_due = 0;       // the last bill's balance at its end
  bool charge_found = false;
  // This month's charge is already in this year's history: a month-end ran
  // after it was posted, earlier in the same month.
  bool charge_in_history = false;
};

// What the bill run takes from a customer's history of the year: its last
// balance, and whether it holds an entry dated this month and described as
// this run's charge. Only the tail is read: blocks of entries from the end,
// back while a block still begins with an entry of this month, so a whole
// block is looked at past an entry typed with another month's date.
struct HistoryTail {
  std::int32_t balance = 0;
  bool charged = false;
};
// An error when the file is there and cannot be read; a missing one is empty.
dos::Status read_history_tail(App& app, std::int32_t customer, const BillRun& run, HistoryTail& out);

// The month the service charge is for: the next one when billing before
// the service ("B" or "b"), else the current one.
int billing_month(const App& app);
// service_message " for " month name, blank-padded or cut to 35 characters.
std::string charge_description(const App& app, int month);
// The month after the current one, due_day as stored, and the year (the
// next one in December): "April 15, 1995".
std::string due_date_text(const App& app);

// The invoice numbers of one run, drawn from INVOCNUM.DAT a block at a time:
// 10001 for a new file, 10001 again after 99999; an existing counter is
// never started afresh.
// A block is stored (synced) before any of its numbers is printed, so a run
// stopped anywhere never lets a number reach paper twice, at the price of
// one sync per block instead of one per bill. The run's end stores the last
// number used, so that a finished run leaves the counter as if it had
// stored every number; a run that never gets there skips the rest of its
// block.
class InvoiceNumbers {
 public:
  static constexpr long kBlock = 1000;
  // The next number; `left` is how many bills the run can still print at
  // most (a block is never larger). Fails when the counter cannot be read
  // or stored.
  dos::Result<std::int32_t> take(App& app, long left);
  // Stores the last number taken; a failure skips the numbers left of the
  // block, never gives one twice.
  dos::Status finish(App& app);

 private:
  bool started_ = false;
  long next_ = 0;  // the next number to give
  long end_ = 0;   // the last one stored in INVOCNUM.DAT
};

// Fails when INVOCNUM.DAT exists but cannot be opened for reading and
// writing: a run must not start then.
dos::Status invoice_counter_usable(App& app);
// With no INVOCNUM.DAT: empty when the office has never billed (no ledger
// holds a charge of a bill run), so that the run makes the counter and
// numbers from 10001; else why no run may start and the way out, for the
// user. Empty too when the counter is there.
std::string missing_counter_refusal(App& app);

// The "TO:" block of a bill's first page: up to the country line.
void print_bill_address(App& app, PrintRun& prn, const CustomerRecord& r);
// Counts one printed ledger line and breaks the page when it is full.
void bill_advance_line(App& app, PrintRun& prn, BillRun& run);
// Ends the page with the sales message and starts the continuation page.
void bill_page_break(App& app, PrintRun& prn, BillRun& run);

}  // namespace billing
