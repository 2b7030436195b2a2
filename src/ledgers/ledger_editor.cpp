#include "ledgers/ledger_editor.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "dos/platform.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/screen_frame.h"
#include "screen/form.h"
#include "stores/ledger_date.h"
#include "stores/ledger_store.h"
#include "stores/rewrite.h"

namespace billing {

namespace {

const char* const kWaitText = "Please wait while Current Account fiels are written.";
const char* const kTempName = "TEMP.DAT";
const char* const kDateHelp = "Type the date as MM/DD/YY, like 03/05/27 for March 5th, 2027";
// A history is never rewritten: what is typed there would be lost.
const char* const kHistoryNote = "History is for looking only: payments and charges go in Current month files.";

std::string fitted(const std::string& text, std::size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

// Text padded with blanks or cut to exactly N-1 characters, then a NUL.
template <std::size_t N>
void put_fitted(char (&slot)[N], const std::string& text) {
  dos::set_slot(slot, fitted(text, N - 1));
}

bool fits_amount(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// A balance as the form can show it; one that does not fit is refused when
// the page is saved.
std::int32_t shown(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Lines that saving deletes: those whose description begins with 8 blanks,
// and the old tax lines (saving makes them afresh).
bool is_dropped(const std::string& description35) {
  return description35.compare(0, 8, "        ") == 0 || description35 == kTaxLineText;
}

bool is_taxed(const LedgerLine& l) { return l.tax[0] == 'y' || l.tax[0] == 'Y'; }

LedgerLine blank_line() {
  LedgerLine l{};
  put_fitted(l.date, "");
  put_fitted(l.description, "");
  l.tax[0] = 'N';
  return l;
}

std::string file_name_of(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Step A: the next ten entries of the ledger onto the page. The error of a
// read that failed, which must not be taken for the end of the ledger.
dos::Status load_page(LedgerPage& page, Ledger* ledger, bool edit_mode) {
  for (int n = 0; n < kLinesPerPage; ++n) {
    LedgerLine& l = page.lines[n];
    LedgerEntry e;
    if (!page.end_of_file) {
      dos::Status s = ledger ? ledger->next(e) : dos::Status::not_found("", "no ledger");
      if (s.is_not_found()) page.end_of_file = true;
      else if (!s.ok()) return s;
    }
    if (page.end_of_file) {
      l = blank_line();
      // A customer without a ledger sees the opening balance on line 0.
      if (edit_mode && page.new_file) {
        l.due = shown(page.running_balance);
        page.new_file = false;
      }
      continue;
    }
    put_fitted(l.date, dos::slot_text(e.date));
    put_fitted(l.description, dos::slot_text(e.description));
    l.tax[0] = e.tax_flag[0];
    l.tax[1] = '\0';
    l.billed = e.billed;
    l.paid = e.paid;
    l.reserved = e.reserved;
    if (!edit_mode) {
      l.due = e.balance_due;
    } else if (l.billed == 0 && l.paid == 0) {
      l.due = shown(page.running_balance);
    } else if (!is_dropped(l.description)) {
      page.running_balance += static_cast<std::int64_t>(l.billed) - l.paid;
      l.due = shown(page.running_balance);
    } else {
      // A tax line at the top of a page belongs to the last line of the
      // page before, whose saving already counted it.
      if (n != 0) page.running_balance += l.billed;
      l.due = shown(page.running_balance);
    }
  }
  return {};
}

// Step C: the page's lines as they are to be saved, balances recomputed and
// tax lines made afresh. False when a balance or a tax does not fit.
bool rebuild_page(LedgerPage& page, float rate) {
  page.running_balance = page.page_start_balance;
  page.output_count = 0;
  for (const LedgerLine& l : page.lines) {
    LedgerLine o = l;
    put_fitted(o.description, dos::slot_text(l.description));
    if (is_dropped(o.description)) continue;
    if (o.billed != 0 || o.paid != 0) page.running_balance += static_cast<std::int64_t>(o.billed) - o.paid;
    if (!fits_amount(page.running_balance)) return false;
    o.due = static_cast<std::int32_t>(page.running_balance);
    page.output[page.output_count++] = o;
    if (is_taxed(l)) {
      std::int64_t tax = sales_tax(l.billed, rate);
      if (!fits_amount(tax)) return false;
      LedgerLine t = blank_line();
      std::memcpy(t.date, l.date, sizeof t.date);
      put_fitted(t.description, kTaxLineText);
      t.billed = static_cast<std::int32_t>(tax);
      page.running_balance += tax;
      if (!fits_amount(page.running_balance)) return false;
      t.due = static_cast<std::int32_t>(page.running_balance);
      page.output[page.output_count++] = t;
    }
  }
  page.page_start_balance = page.running_balance;
  return true;
}

LedgerEntry entry_of(const LedgerLine& l) {
  LedgerEntry e = make_ledger_entry();
  e.reserved = l.reserved;
  put_fitted(e.date, dos::slot_text(l.date));
  put_fitted(e.description, dos::slot_text(l.description));
  e.tax_flag[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(l.tax[0])));
  e.tax_flag[1] = '\0';
  e.billed = l.billed;
  e.paid = l.paid;
  e.balance_due = l.due;
  return e;
}

dos::Status write_all(dos::File& f, const void* bytes, std::size_t count) {
  return count == 0 ? dos::Status() : f.write(bytes, count);
}

}  // namespace

std::int64_t sales_tax(std::int32_t billed, float rate) {
  double tax = static_cast<double>(billed) * static_cast<double>(rate) + 0.5;
  // A rate no office could mean; the caller refuses what does not fit.
  if (!std::isfinite(tax) || std::fabs(tax) > 9.0e18) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(tax);
}

void run_ledger_form(App& app, bool edit_mode, std::int32_t customer, const std::string& name,
                     const std::string& address, LedgerLine (&lines)[kLinesPerPage]) {
  std::int32_t number = customer;
  char name_slot[41];
  char address_slot[41];
  dos::set_slot(name_slot, name);
  dos::set_slot(address_slot, address);
  const int near_year = std::atoi(app.date.current_year4.c_str());

  screen::Form form;
  form.set_border(screen::Border::kSingle);
  form.place(3, 1);
  form.status_row(kFrameNoticeRow);
  if (!edit_mode) form.read_only(kHistoryNote);
  form.label(0, 2, "CUSTOMER NUMBER:");
  form.show_integer(0, 19, 5, number);
  form.label(1, 9, "CUSTOMER:");
  form.show_text(1, 19, 40, name_slot);
  form.label(2, 10, "ADDRESS:");
  form.show_text(2, 19, 40, address_slot);
  form.label(5, 0, "Date     Description");
  form.label(5, 45, "Billed");
  form.label(5, 57, "Paid");
  form.label(5, 67, "Due");
  form.label(6, 54, "TAX");
  const std::size_t first_line_field = form.fields().size();
  constexpr std::size_t kFieldsPerLine = 6;
  for (int n = 0; n < kLinesPerPage; ++n) {
    LedgerLine& l = lines[n];
    int row = 7 + n;
    form.text(row, 0, 8, l.date, kDateHelp);
    // A blank date passes here: a line left blank is no entry.
    form.check([near_year](std::string& text) { return text.empty() || tidy_ledger_date(text, near_year); });
    form.text(row, 9, 35, l.description);
    form.amount(row, 45, 9, l.billed, true);
    form.one_char(row, 55, l.tax);
    form.amount(row, 57, 9, l.paid, true);
    form.amount(row, 67, 9, l.due, true);
  }
  // An entry typed on this page is kept only with its date.
  form.leave_check([&]() -> int {
    for (int n = 0; n < kLinesPerPage; ++n) {
      std::size_t date = first_line_field + static_cast<std::size_t>(n) * kFieldsPerLine;
      bool typed = false;
      for (std::size_t i = date; i < date + kFieldsPerLine; ++i) typed |= form.fields()[i].typed_into;
      std::string day = dos::slot_text(lines[n].date);
      if (typed && !is_dropped(fitted(dos::slot_text(lines[n].description), 35)) && !tidy_ledger_date(day, near_year))
        return static_cast<int>(date);
    }
    return -1;
  });
  // However the form is left, the page ends there.
  form.run(app.kit);
  form.hide(app.kit);
}

LedgerOutcome edit_ledger(App& app, Ledger ledger, bool edit_mode, std::int32_t customer,
                          const std::string& name, const std::string& address, std::int32_t opening_balance,
                          float sales_tax_rate) {
  const std::string label = "The ledger " + file_name_of(ledger.path());
  const std::string not_saved = edit_mode ? " Your changes were not saved." : "";

  LedgerPage page;
  page.running_balance = page.page_start_balance = opening_balance;

  const dos::Status opened = ledger.open(Ledger::Mode::kRead);
  const bool existed = opened.ok();
  if (!existed) {
    // A ledger that is there but cannot be read is not an empty one: saving
    // over it would lose its entries.
    if (!opened.is_not_found()) {
      app.tell(dos::with_cause(label + " could not be opened.", opened));
      return LedgerOutcome::kFailed;
    }
    page.new_file = true;
  }

  const std::string temp_path = app.office.paths().start_file(kTempName);
  auto opened_temp = app.platform.open(temp_path, dos::kWrite | dos::kFresh);
  if (!opened_temp.ok()) {
    app.tell(dos::with_cause(std::string(kTempName) + " could not be written, so the ledger cannot be shown.",
                             opened_temp.status()));
    return LedgerOutcome::kFailed;
  }
  std::unique_ptr<dos::File> temp = std::move(opened_temp).value();

  // The new ledger is written beside the old one and renamed over it at the
  // end, so that the ledger is always either the old or the new one.
  Rewrite fresh(app.platform, ledger.path());
  if (edit_mode) {
    if (dos::Status s = fresh.begin(); !s.ok()) {
      app.tell(dos::with_cause(label + " cannot be written here, so it cannot be changed.", s));
      return LedgerOutcome::kFailed;
    }
  }

  auto abandon = [&](const std::string& text, const dos::Status& cause) {
    static_cast<void>(ledger.close());
    static_cast<void>(temp->close());  // a work file, written again by the next edit
    fresh.abandon();
    app.tell(dos::with_cause(text, cause));
    return LedgerOutcome::kFailed;
  };

  std::int64_t entries_written = 0;
  do {
    if (dos::Status s = load_page(page, existed ? &ledger : nullptr, edit_mode); !s.ok())
      return abandon(label + " could not be read to the end." + not_saved, s);
    run_ledger_form(app, edit_mode, customer, name, address, page.lines);
    if (!edit_mode) continue;
    if (!rebuild_page(page, sales_tax_rate)) return abandon("A balance on this page is too large to keep." + not_saved, {});
    LedgerEntry entries[2 * kLinesPerPage];
    for (int i = 0; i < page.output_count; ++i) entries[i] = entry_of(page.output[i]);
    std::size_t bytes = static_cast<std::size_t>(page.output_count) * sizeof(LedgerEntry);
    if (dos::Status s = write_all(*temp, entries, bytes); !s.ok())
      return abandon(label + " could not be written." + not_saved, s);
    if (bytes > 0)
      if (dos::Status s = fresh.write(entries, bytes); !s.ok())
        return abandon(label + " could not be written." + not_saved, s);
    entries_written += page.output_count;
  } while (!page.end_of_file);

  static_cast<void>(ledger.close());
  dos::Status temp_closed = temp->close();
  if (!edit_mode) return LedgerOutcome::kShown;
  if (!temp_closed.ok()) return abandon(label + " could not be written." + not_saved, temp_closed);

  if (!existed && entries_written == 0) {
    // Nothing was typed for a customer without a ledger: leave it without one.
    fresh.abandon();
    return LedgerOutcome::kUnchanged;
  }

  app.kit.notice(kWaitText, 20);
  dos::Status saved = fresh.commit();
  app.kit.notice_clear();
  if (!saved.ok()) {
    app.tell(dos::with_cause(label + " could not be written." + not_saved, saved));
    return LedgerOutcome::kFailed;
  }
  return LedgerOutcome::kSaved;
}

}  // namespace billing
