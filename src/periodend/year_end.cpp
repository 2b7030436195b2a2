// The year-end step: each customer whose history of this year closes with a
// balance gets next year's history file holding one carry-forward entry.
// Each file is written beside the old one and renamed into place, so that a
// stop leaves either the old carried balance or the new one; a customer
// whose year closes at 0 loses any next-year file an earlier December close
// wrote, so that any number of closes gives the files of the last one.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/screen_frame.h"
#include "ledgers/ledger_file.h"
#include "periodend/period_end.h"
#include "stores/ledger_store.h"

namespace billing {

namespace {

const char* const kYearEndAdvice =
    "Please wait until December 31st to backup the data files.This guaranties that any current files created "
    "from the billing date until the end of the year are backed up properly!\n\n    The steps you should take "
    "are as follows:\n      1. Quit the Tallowby Program.\n      2. Refer to your DOS manual for the "
    "instructions\n\t required to  backup all files in the\n\t directory  %s.\n\t   Press Esc(ape) to continue.\n";

}  // namespace

bool create_next_year_history(App& app) {
  const std::string data_dir = dos::slot_text(app.config.record.data_dir);
  const std::string& year = app.date.current_year2;
  const std::string& next = app.date.next_year2;
  std::vector<std::string> strays, not_carried;

  app.kit.notice("Wait while next years History Account records are created.");
  // A new file that replaces one is written beside it; once all of them
  // are on the disk (one sync for the lot) they are renamed into place: a
  // stop leaves each one its old self or its new self, at one sync per run
  // instead of two per customer. One that replaces nothing is written in
  // place: cut short, it holds no whole entry, which reads as no file.
  // Those are the many (a year-end run once), kept as their customers'
  // numbers alone, so that memory stays flat in the size of the office.
  struct Carried {
    Ledger ledger;
    std::int32_t customer;
  };
  std::vector<Carried> written;            // beside an old file
  std::vector<std::int32_t> written_new;   // where there was none
  std::vector<Carried> closed_at_zero;
  // The cause the system gave for the last balance not carried.
  dos::Status why;
  auto not_carried_because = [&](std::int32_t customer, dos::Status cause) {
    not_carried.push_back(std::to_string(customer));
    why = std::move(cause);
  };
  const std::string& data_native = app.office.data_folder();
  // A data folder that cannot be listed is not one without histories: not
  // one balance is carried then.
  DataListing histories;
  if (dos::Status listed = app.office.list_histories(year, histories); !listed.ok()) {
    app.kit.notice_clear();
    app.tell(dos::with_cause("The history files of " + year + " could not be found in the data folder, so no balance "
                             "was carried to next year.",
                             listed) +
                 " Put it right and run the End of month update again.",
             50);
    draw_screen_frame(app);
    return false;
  }
  strays = histories.strays;
  for (const LedgerFile& f : histories.ledgers) {
    const std::int32_t customer = f.customer;
    Ledger target = app.office.history_ledger(next, customer);
    std::int32_t balance = 0;
    // A year that cannot be read must not read as a year closed at 0.
    if (dos::Status s = app.office.ledger(f).last_balance(balance); !s.ok()) {
      not_carried_because(customer, s);
      continue;
    }
    if (balance == 0) {
      const bool there = target.exists();
      // A stop while writing may have left the new file beside the old one.
      target.discard();
      if (there) closed_at_zero.push_back({std::move(target), customer});
      continue;
    }
    LedgerEntry e = make_ledger_entry();
    dos::set_slot(e.date, "01/01/" + next);
    char description[64];
    std::snprintf(description, sizeof description, "%s%s", "Balance carried forward from ", year.c_str());
    dos::set_slot(e.description, description);
    e.balance_due = balance;
    if (dos::Status s = target.stage({e}); !s.ok())
      not_carried_because(customer, s);
    else if (target.staged_beside())
      written.push_back({std::move(target), customer});
    else
      written_new.push_back(customer);
  }
  // Every customer written, in customer order (as both lists are): the one
  // beside an old file with its ledger, the other without.
  auto each_written = [&](const std::function<void(std::int32_t, Carried*)>& f) {
    std::size_t b = 0, n = 0;
    while (b < written.size() || n < written_new.size())
      if (n == written_new.size() || (b < written.size() && written[b].customer < written_new[n]))
        f(written[b].customer, &written[b]), ++b;
      else
        f(written_new[n++], nullptr);
  };
  const bool any_written = !written.empty() || !written_new.empty();
  if (dos::Status s = any_written ? app.platform.sync_file_system(data_native) : dos::Status(); !s.ok()) {
    // Not on the disk for certain: none of them goes into place, and none
    // written where there was none stays.
    each_written([&](std::int32_t customer, Carried* c) {
      if (c) c->ledger.discard();
      else static_cast<void>(app.office.history_ledger(next, customer).remove());
      not_carried_because(customer, s);
    });
    written.clear();
    written_new.clear();
  }
  for (Carried& c : written)
    if (dos::Status s = c.ledger.put_in_place(); !s.ok()) not_carried_because(c.customer, s);
  // A customer whose year closes at 0 loses an earlier close's carried balance.
  for (Carried& c : closed_at_zero)
    if (dos::Status s = c.ledger.remove(); !s.ok()) not_carried_because(c.customer, s);
  // The renames and removals go on the disk: one lost in a power cut would
  // bring the old carried balance back.
  const bool changed = !written.empty() || !written_new.empty() || !closed_at_zero.empty();
  if (dos::Status s = changed ? app.platform.sync_directory(data_native) : dos::Status(); !s.ok()) {
    each_written([&](std::int32_t customer, Carried*) { not_carried_because(customer, s); });
    for (const Carried& c : closed_at_zero) not_carried_because(c.customer, s);
  }
  app.kit.notice_clear();

  if (!strays.empty())
    app.tell("These files are not history files of a customer and were left alone: " + name_list(strays) + ".", 50);
  if (!not_carried.empty())
    app.tell(dos::with_cause("The balance of these customers could not be carried to next year: " +
                                 name_list(not_carried) + ".",
                             why) +
                 " Put it right and run the End of month update again.",
             50);

  app.help.show(9, 1);
  char advice[768];
  std::snprintf(advice, sizeof advice, kYearEndAdvice, data_dir.c_str());
  app.kit.notice(expand_tabs(advice), 65);
  app.kit.read_key();
  app.kit.notice_clear();
  draw_screen_frame(app);
  return not_carried.empty();
}

}  // namespace billing
