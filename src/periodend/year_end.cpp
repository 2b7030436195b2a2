// The year-end step: each customer whose history of this year closes with a
// balance gets next year's history file holding one carry-forward entry.
// Each file is written beside the old one and renamed into place, so that a
// stop leaves either the old carried balance or the new one; a customer
// whose year closes at 0 loses any next-year file an earlier December close
// wrote, so that any number of closes gives the files of the last one.
#include <cstdio>
#include <string>
#include <vector>

#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/screen_frame.h"
#include "ledgers/ledger_file.h"
#include "periodend/period_end.h"

namespace billing {

namespace {

const char* const kYearEndAdvice =
    "Please wait until December 31st to backup the data files.This guaranties that any current files created "
    "from the billing date until the end of the year are backed up properly!\n\n    The steps you should take "
    "are as follows:\n      1. Quit the Tallowby Program.\n      2. Refer to your DOS manual for the "
    "instructions\n\t required to  backup all files in the\n\t directory  %s.\n\t   Press Esc(ape) to continue.\n";

// The balance of the last whole entry; false when the file cannot be read
// (an unreadable year must not read as a year closed at 0).
bool closing_balance(App& app, const std::string& native, std::int32_t& balance) {
  balance = 0;
  auto f = app.platform.open(native, dos::kRead);
  if (!f) return false;
  std::int64_t size = f->size();
  if (size < 0) return false;
  std::int64_t whole = size / static_cast<std::int64_t>(kLedgerEntrySize);
  if (whole == 0) return true;
  LedgerEntry e;
  if (!f->seek((whole - 1) * static_cast<std::int64_t>(kLedgerEntrySize))) return false;
  if (f->read(&e, sizeof e) != static_cast<long>(sizeof e)) return false;
  balance = e.balance_due;
  return true;
}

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
  struct Carried {
    std::string target;
    std::int32_t customer;
    bool beside;
  };
  std::vector<Carried> written;
  std::vector<Carried> closed_at_zero;
  const std::string data_native = app.path(data_dir);
  for (const std::string& name : app.drives.find(data_dir, year + "*.his")) {
    if (!is_history_name(name, year)) {
      strays.push_back(name);
      continue;
    }
    std::int32_t customer = customer_from_history_name(name, year);
    std::string target = app.path(history_ledger_path(app, next, customer));
    std::int32_t balance = 0;
    if (!closing_balance(app, app.path(data_dir + name), balance)) {
      not_carried.push_back(std::to_string(customer));
      continue;
    }
    if (balance == 0) {
      // A stop while writing may have left the new file beside the old one.
      if (app.platform.exists(target + ".new")) app.platform.remove_file(target + ".new");
      if (app.platform.exists(target)) closed_at_zero.push_back({target, customer, false});
      continue;
    }
    LedgerEntry e = make_ledger_entry();
    dos::set_slot(e.date, "01/01/" + next);
    char description[64];
    std::snprintf(description, sizeof description, "%s%s", "Balance carried forward from ", year.c_str());
    dos::set_slot(e.description, description);
    e.balance_due = balance;
    bool beside = app.platform.exists(target);
    std::string path = beside ? target + ".new" : target;
    auto f = app.platform.open(path, dos::kWrite | dos::kFresh);
    bool ok = f && f->write(&e, sizeof e) == static_cast<long>(sizeof e);
    ok = f && f->close() && ok;
    if (ok) {
      written.push_back({target, customer, beside});
    } else {
      if (f) app.platform.remove_file(path);
      not_carried.push_back(std::to_string(customer));
    }
  }
  if (!written.empty() && !app.platform.sync_file_system(data_native)) {
    // Not on the disk for certain: none of them goes into place.
    for (const Carried& c : written) {
      app.platform.remove_file(c.beside ? c.target + ".new" : c.target);
      not_carried.push_back(std::to_string(c.customer));
    }
    written.clear();
  }
  for (const Carried& c : written)
    if (c.beside && !app.platform.rename_file(c.target + ".new", c.target)) {
      app.platform.remove_file(c.target + ".new");
      not_carried.push_back(std::to_string(c.customer));
    }
  // A customer whose year closes at 0 loses an earlier close's carried balance.
  for (const Carried& c : closed_at_zero)
    if (!app.platform.remove_file(c.target)) not_carried.push_back(std::to_string(c.customer));
  // The renames and removals go on the disk: one lost in a power cut would
  // bring the old carried balance back.
  if ((!written.empty() || !closed_at_zero.empty()) && !app.platform.sync_directory(data_native)) {
    for (const Carried& c : written) not_carried.push_back(std::to_string(c.customer));
    for (const Carried& c : closed_at_zero) not_carried.push_back(std::to_string(c.customer));
  }
  app.kit.notice_clear();

  if (!strays.empty())
    app.tell("These files are not history files of a customer and were left alone: " + name_list(strays) + ".", 50);
  if (!not_carried.empty())
    app.tell("The balance of these customers could not be carried to next year: " + name_list(not_carried) +
                 ". Put it right and run the End of month update again.",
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
