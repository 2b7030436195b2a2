/*
 * Walks the customers' accounts, works out what each owes beyond the settings' days past due, and
 * appends a fee entry to the current ledger where none was charged this month. The description
 * written here is also the mark later runs look for, so its opening words and the test for them
 * must stay alike. A dry run takes the same path but opens no ledger for writing.
 */
#include "receivables/late_fees.h"

#include "dos/text_slot.h"
#include "receivables/aging.h"
#include "receivables/printed_pages.h"
#include "stores/ledger_store.h"

namespace receivables {

std::string late_fee_description(std::int64_t past_due) { return "Late fee on " + dollars(past_due) + " past due"; }

bool is_late_fee(const std::string& description) { return description.compare(0, 8, "Late fee") == 0; }

namespace {

// Charged this month already: in the current month, or in the history
// dated this month (a month-end ran after the fee).
bool charged_this_month(const Account& account, Day month) {
  const Day next = next_month_start(month);
  // A line of the current month counts whatever its date says, so a mistyped date cannot lead to a
  // second fee. A history line must be dated from `month` up to, but not including, `next`.
  for (const Line& l : account.lines)
    if (is_late_fee(l.description) && (l.current_month || (l.date >= month && l.date < next))) return true;
  return false;
}

billing::LedgerEntry fee_entry(Day today, const LateFee& fee, std::int64_t balance) {
  billing::LedgerEntry e = billing::make_ledger_entry();
  // As the bill run writes its charge: the date and the description blank-padded.
  std::string date = ledger_date(today);
  std::string description = late_fee_description(fee.past_due);
  description.resize(35, ' ');
  dos::set_slot(e.date, date);
  dos::set_slot(e.description, description);
  e.billed = static_cast<std::int32_t>(fee.fee);
  e.paid = 0;
  e.balance_due = static_cast<std::int32_t>(balance);
  return e;
}

}  // namespace

dos::Status post_late_fees(const Books& books, int due_day, const LateFees& settings, bool dry_run,
                           const std::function<void(const LateFee&)>& each, LateFeeRun& run,
                           const ProgressFn& progress) {
  run = LateFeeRun{};
  const Day month = books.open_month();
  Aging aging;
  dos::Status failed;
  dos::Status s = each_account(
      books, books.history_year - 1, books.history_year,
      [&](std::int32_t n, const billing::CustomerRecord& r, const Account& account) {
        age(account, books.today, due_day, true, aging);
        const std::int64_t past_due = aging.past_due_over(settings.after_days);
        if (past_due <= 0) return true;
        if (charged_this_month(account, month)) {
          ++run.already;
          return true;
        }
        LateFee fee{n, dos::slot_text(r.name), past_due, aging.oldest_days, settings.fee_on(past_due)};
        if (fee.fee <= 0) return true;
        if (!dry_run) {
          billing::Ledger ledger = books.office.current_ledger(n);
          // The entry carries the balance after the fee: 200.00 owed and a fee of 3.00 are written
          // as 203.00.
          failed = ledger.append(fee_entry(books.today, fee, account.balance() + fee.fee));
          // Closed even after a failed append; the error of closing counts only when the append
          // succeeded, so the first error is the one reported.
          dos::Status closed = ledger.close();
          if (failed.ok()) failed = closed;
          if (!failed.ok()) {
            run.stopped_at = n;
            return false;
          }
        }
        // Reached in a real run only after the ledger was written and closed, so the count, the
        // total and `each` tell of no fee that failed.
        ++run.posted;
        run.total += fee.fee;
        if (each) each(fee);
        return true;
      },
      run.notes, progress);
  // Asked before `s`, because a walk stopped by the callback's false comes back from each_account
  // as a success.
  if (!failed.ok()) return failed;
  if (!s.ok()) return s;
  // Once for the whole run: every fee posted, and every ledger made.
  if (!dry_run && run.posted > 0) return books.office.platform().sync_file_system(books.office.data_folder());
  return dos::Status();
}

}  // namespace receivables
