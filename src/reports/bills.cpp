// The monthly bill run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "customers/customer_file.h"
#include "customers/lookup.h"
#include "dos/path_names.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/month_end_gate.h"
#include "frame/screen_frame.h"
#include "frame/selection_panels.h"
#include "reports/bill_run.h"
#include "reports/handlers.h"
#include "reports/printer.h"
#include "reports/report_support.h"
#include "screen/form.h"
#include "stores/bill_index.h"
#include "stores/invoice_counter.h"
#include "stores/ledger_store.h"

namespace billing {

namespace {

int current_month(const App& app) {
  const std::string& m = app.date.current_month_index;
  int index = m.empty() ? 0 : static_cast<unsigned char>(m[0]);
  return index > 11 ? 11 : index;
}

bool is_active(const CustomerRecord& r) {
  std::string a = dos::slot_text(r.active);
  return a == "Y" || a == "y";
}

std::string stopped_at(std::int32_t customer, const std::string& why) {
  return "The bills stopped at customer " + std::to_string(customer) + ": " + why;
}

}  // namespace

int billing_month(const App& app) {
  char b = app.config.record.before_or_after[0];
  int month = current_month(app);
  return (b == 'B' || b == 'b') ? month + 1 : month;
}

std::string charge_description(const App& app, int month) {
  return charge_text(dos::slot_text(app.config.record.service_message), month);
}

std::string due_date_text(const App& app) {
  long year = std::strtol(app.date.current_year4.c_str(), nullptr, 10);
  if (app.date.is_december) ++year;
  return std::string(kMonthNames[current_month(app) + 1]) + dos::slot_text(app.config.record.due_day) + ", " +
         std::to_string(year);
}

namespace {

InvoiceCounter invoice_counter(App& app) { return app.office.invoice_counter(); }

}  // namespace

dos::Status invoice_counter_usable(App& app) {
  long last = 0;
  dos::Status s = invoice_counter(app).read(last);
  if (s.is_not_found()) return {};  // the first bill makes it
  return s;
}

std::string missing_counter_refusal(App& app) {
  long last = 0;
  if (!invoice_counter(app).read(last).is_not_found()) return "";
  BilledBefore before;
  if (dos::Status s = find_bill_run_charge(app.office, before); !s.ok())
    return dos::with_cause("There is no INVOCNUM.DAT, the invoice counter, and the ledgers could not be read to tell "
                           "whether this office has billed before. No bills were printed.",
                           s);
  if (!before.billed) return "";
  return "There is no INVOCNUM.DAT, the invoice counter, but this office has billed before (" +
         dos::name_of(before.ledger) +
         " holds a monthly charge of a bill run): numbering from 10001 again would repeat invoice numbers already "
         "sent. Put INVOCNUM.DAT back from a backup, or give the next invoice number with: tallowby counter set N "
         "(tallowby counter proposes it). No bills were printed.";
}

namespace {

long number_after(long last) { return InvoiceCounter::next_after(last); }

// The last number given, 10000 when there is no counter yet. An existing
// counter that cannot be read fails: starting afresh would repeat numbers
// already sent out.
dos::Status read_invoice_counter(App& app, long& last) {
  dos::Status s = invoice_counter(app).read(last);
  if (!s.is_not_found()) return s;
  last = 10000;
  return {};
}

}  // namespace

dos::Result<std::int32_t> InvoiceNumbers::take(App& app, long left) {
  if (!started_ || next_ > end_) {
    long last = end_;
    if (!started_)
      if (dos::Status s = read_invoice_counter(app, last); !s.ok()) return s;
    long first = number_after(last);
    // A block stops at 99999: the numbering starts again at 10001 after it.
    long end = std::min(first + std::clamp(left, 1L, kBlock) - 1, 99999L);
    // Written beside and renamed, synced: on the disk before it is printed.
    if (dos::Status s = invoice_counter(app).store(end); !s.ok()) return s;
    started_ = true;
    next_ = first;
    end_ = end;
  }
  return static_cast<std::int32_t>(next_++);
}

dos::Status InvoiceNumbers::finish(App& app) {
  if (!started_ || next_ - 1 == end_) return {};
  if (dos::Status s = invoice_counter(app).store(next_ - 1); !s.ok()) return s;
  end_ = next_ - 1;
  return {};
}

void print_bill_address(App& app, PrintRun& prn, const CustomerRecord& r) {
  pad_lines_to(prn, 10);
  prn.print("         TO: %s                      DATE: %s\r\n", printable(r.name).c_str(),
            app.date.today_text.c_str());
  prn.print("             %s\r\n", printable(r.street1).c_str());
  prn.print_line_count += 2;
  std::string street2 = dos::slot_text(r.street2);
  if (!street2.empty() && street2.compare(0, 6, "      ") != 0) {
    prn.print("             %s\r\n", printable(street2).c_str());
    ++prn.print_line_count;
  }
  prn.print("            %s %s  %s\r\n", printable(r.city).c_str(), printable(r.state).c_str(),
            printable(r.zip).c_str());
  ++prn.print_line_count;
  std::string country = dos::slot_text(r.country);
  if (!country.empty()) {
    prn.print("            %s\r", printable(country).c_str());
    ++prn.print_line_count;
  }
}

namespace {

// The four lines of the sales message, the last one ended by `last_end`.
void print_sales_message(PrintRun& prn, const BillRun& run, const char* last_end) {
  const auto& m = run.sales_message_lines;
  prn.print("     %s\n\r     %s\n\r     %s\n\r     %s%s", printable(m[0]).c_str(), printable(m[1]).c_str(),
            printable(m[2]).c_str(), printable(m[3]).c_str(), last_end);
}

}  // namespace

void bill_advance_line(App& app, PrintRun& prn, BillRun& run) {
  ++prn.print_line_count;
  int limit = prn.print_page_number == 1 ? 53 : 57;
  if (prn.print_line_count > limit) bill_page_break(app, prn, run);
}

void bill_page_break(App& app, PrintRun& prn, BillRun& run) {
  const ConfigState& c = app.config;
  pad_lines_to(prn, 57);
  print_sales_message(prn, run, "\n\f");
  ++prn.print_page_number;
  prn.print_line_count = 0;
  pad_lines_to(prn, 3);
  prn.print("%s\r\n", printable(c.heading_name_line).c_str());
  prn.print("%s\r\n", printable(c.heading_street1_line).c_str());
  if (!c.heading_street2_line.empty()) {
    prn.print("%s\r\n", printable(c.heading_street2_line).c_str());
    ++prn.print_line_count;
  }
  prn.print("%s\r\n\n\n", printable(c.heading_city_line).c_str());
  prn.print("DATE: %s        TO: %s         CUSTOMER NUMBER: %4ld\r\n\n", app.date.today_text.c_str(),
            printable(run.record->name).c_str(), static_cast<long>(run.customer));
  prn.print("PAGE NO: %d                        INVOICE: %6ld\r\n", prn.print_page_number,
            static_cast<long>(run.invoice));
  prn.print("\n%-9s%-38s%8s%11s%13s\r\n", "DATE", "DESCRIPTION", "CHARGES", "CREDITS", "BALANCE DUE");
  prn.print_line_count += 10;
}

namespace {

// MM/DD/YY of the same month and year as `today`.
bool of_month(const char* date, const std::string& today) {
  return today.size() >= 8 && std::strncmp(date, today.c_str(), 2) == 0 && date[2] == '/' &&
         std::strncmp(date + 6, today.c_str() + 6, 2) == 0;
}

std::string without_trailing_blanks(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

dos::Status read_history_tail(App& app, std::int32_t customer, const BillRun& run, HistoryTail& out) {
  out = HistoryTail{};
  Ledger history = app.office.history_ledger(app.date.current_year2, customer);
  std::int64_t size = 0;
  dos::Status s = history.size(size);
  if (s.is_not_found()) return {};
  if (!s.ok()) return s;
  constexpr std::int64_t kEntry = static_cast<std::int64_t>(kLedgerEntrySize);
  // 64 entries: four months of a busy customer, in one read.
  constexpr std::int64_t kBlock = 64;
  std::vector<LedgerEntry> block;
  const std::string description = without_trailing_blanks(run.charge_description);
  const std::int64_t whole = size / kEntry;
  for (std::int64_t end = whole; end > 0;) {
    std::int64_t begin = std::max<std::int64_t>(0, end - kBlock);
    std::int64_t n = end - begin;
    if (dos::Status read = history.entries_from(begin, n, block); !read.ok()) return read;
    // Shorter than its size said: cut while it was read.
    if (static_cast<std::int64_t>(block.size()) != n) return dos::Status::io_error(history.path(), 0);
    if (end == whole) out.balance = block[n - 1].balance_due;
    for (std::int64_t i = n - 1; i >= 0 && !out.charged; --i)
      out.charged = of_month(block[i].date, app.date.today_text) &&
                    without_trailing_blanks(dos::slot_text(block[i].description)) == description;
    if (out.charged || !of_month(block[0].date, app.date.today_text)) break;
    end = begin;
  }
  return {};
}

namespace {

// The first page's top: the heading, the address, the numbers, the
// comments, the column heading and the balance carried from the history.
void print_bill_top(App& app, PrintRun& prn, const BillRun& run, std::int32_t history_balance) {
  const CustomerRecord& r = *run.record;
  print_heading(app, prn);
  print_bill_address(app, prn, r);
  pad_lines_to(prn, 19);
  prn.print("<=============================================================================>\r\n");
  prn.print("   CUSTOMER NUMBER: %4ld\r\n", static_cast<long>(run.customer));
  // The invoice number stands right-justified in six columns.
  prn.print("\nPAGE NO: %d                                         INVOICE: %6ld\r\n", prn.print_page_number,
            static_cast<long>(run.invoice));
  for (const char* comment : {r.comment1, r.comment2, r.comment3, r.comment4}) {
    std::string text(comment, strnlen(comment, 41));
    if (text.empty()) continue;
    prn.print("         %s\r\n", printable(text).c_str());
    ++prn.print_line_count;
  }
  prn.print("\n%-9s%-37s%-12s%-11s%11s\r\n", "DATE", "DESCRIPTION", "CHARGES", "CREDITS", "BALANCE DUE");
  prn.print_line_count += 6;
  if (history_balance != 0) {
    prn.print("\n         %-59s%12s\r\n", "Previous Balance", amount_column(history_balance).c_str());
    ++prn.print_line_count;
  }
  prn.print_line_count += 4;
}

// The current-month ledger's entries, each with the balance the bill keeps
// running; an entry described as the service counts as the month's charge.
void print_ledger_lines(App& app, PrintRun& prn, BillRun& run, const std::vector<LedgerEntry>& entries) {
  std::string service = dos::slot_text(app.config.record.service_message);
  for (const LedgerEntry& e : entries) {
    std::string description = dos::slot_text(e.description);
    if (description.compare(0, service.size(), service) == 0) run.charge_found = true;
    run.running_balance = run.running_balance - e.paid + e.billed;
    prn.print("%-9s%-35s%12s%12s%12s\r\n", printable(e.date).c_str(), printable(description).c_str(),
              amount_column(e.billed).c_str(), amount_column(e.paid).c_str(),
              amount_column(run.running_balance).c_str());
    bill_advance_line(app, prn, run);
    if (e.paid > 0) {
      prn.print("               Thank you for your payment\r\n");
      bill_advance_line(app, prn, run);
    }
  }
}

// The line of the month's charge, after it was posted.
void print_charge_line(App& app, PrintRun& prn, BillRun& run) {
  prn.print("%-9s%-35s%12s%24s\r\n", app.date.today_text.c_str(), printable(run.charge_description).c_str(),
            amount_column(run.record->monthly_charge).c_str(), amount_column(run.running_balance).c_str());
  bill_advance_line(app, prn, run);
}

// What the bill says of the balance, the sales message and the end of its last page.
void print_bill_end(App& app, PrintRun& prn, BillRun& run) {
  if (run.running_balance < 0) {
    // The column's " CR" ending makes the word CREDIT.
    prn.print("\n         You now have a %sEDIT in your account.\n\r", amount_column(run.running_balance).c_str());
  } else if (run.running_balance > 0) {
    prn.print("\n         The total payment of %s is DUE on %s\r\n", amount_column(run.running_balance).c_str(),
              printable(run.due_date_text).c_str());
  } else {
    prn.print("\n         Your account is paid in full\r\n");
  }
  bill_advance_line(app, prn, run);

  if (run.sales_message_on) {
    pad_lines_to(prn, 55);
    print_sales_message(prn, run, "\n\r");
  }
  prn.print("\r\f");
}

// Whether the bill posts the month's charge: an active customer with a
// charge whose month holds none yet, neither in the month's ledger nor,
// closed earlier this month, in the year's history.
bool charge_due(const BillRun& run) {
  const CustomerRecord& r = *run.record;
  return r.monthly_charge > 0 && !run.charge_found && !run.charge_in_history && is_active(r);
}

// The entry of the month's charge after the bill's running balance, false
// when that balance does not fit an entry.
bool charge_entry(const App& app, const BillRun& run, LedgerEntry& charge) {
  std::int64_t balance = run.running_balance + run.record->monthly_charge;
  if (balance > std::numeric_limits<std::int32_t>::max() || balance < std::numeric_limits<std::int32_t>::min())
    return false;
  charge = make_ledger_entry();
  std::string date = app.date.today_text;
  date.resize(8, ' ');
  dos::set_slot(charge.date, date);
  dos::set_slot(charge.description, run.charge_description);
  charge.billed = run.record->monthly_charge;
  charge.paid = 0;
  charge.balance_due = static_cast<std::int32_t>(balance);
  return true;
}

// The posting of the month's charge: appended after the ledger's last whole
// entry (over a torn tail), before it is printed. It is synced with every
// other charge at the end of the run: a rerun finds each charge that
// reached the disk and posts only the others, and the paper of a run that
// did not end is printed again.
dos::Status post_charge(Ledger& ledger, const LedgerEntry& charge) {
  dos::Status s = ledger.append(charge);
  dos::Status closed = ledger.close();
  return s.ok() ? closed : s;
}

// One bill for the customer of run.record and run.customer. Empty when it
// was printed to its end, else why the run has to stop here. `left` is how
// many bills the run may still print, this one included; `posted` is set
// when a charge was written to the ledger.
std::string print_one_bill(App& app, PrintRun& prn, BillRun& run, std::int32_t history_balance,
                           InvoiceNumbers& numbers, long left, bool& posted) {
  // The number is stored before the bill is printed, so no two bills share one.
  dos::Result<std::int32_t> invoice = numbers.take(app, left);
  if (!invoice.ok())
    return dos::with_cause(stopped_at(run.customer, "the invoice number could not be stored in INVOCNUM.DAT."),
                           invoice.status());
  run.invoice = *invoice;
  run.running_balance = 0;
  prn.print_page_number = 1;
  print_bill_top(app, prn, run, history_balance);
  run.running_balance = history_balance;
  run.charge_found = false;

  // Opened once: read whole, and the charge, when there is one, appended
  // through the same handle. Not there as the program spells it, it is
  // found without regard to case, or made.
  // Its name only for a notice.
  auto name = [&] { return OfficePaths::current_name(run.customer); };
  Ledger ledger = app.office.current_ledger(run.customer);
  if (dos::Status s = ledger.open(Ledger::Mode::kAppend); !s.ok())
    return dos::with_cause(stopped_at(run.customer, "its current month file " + name() + " could not be opened."), s);
  std::vector<LedgerEntry> entries;
  if (dos::Status s = ledger.entries(entries); !s.ok())
    return dos::with_cause(stopped_at(run.customer, "its current month file " + name() + " could not be read."), s);
  print_ledger_lines(app, prn, run, entries);

  if (charge_due(run)) {
    LedgerEntry charge;
    if (!charge_entry(app, run, charge))
      return stopped_at(run.customer, "the balance after the monthly charge is too large to store.");
    dos::Status s = post_charge(ledger, charge);
    posted = true;
    if (!s.ok())
      return dos::with_cause(stopped_at(run.customer, "the monthly charge could not be written to " + name() + "."), s) +
             " It was not printed.";
    run.running_balance = charge.balance_due;
    print_charge_line(app, prn, run);
  }

  print_bill_end(app, prn, run);
  run.amount_due = run.running_balance;
  run.running_balance = 0;
  return "";
}

void ask_sales_message(App& app, BillRun& run) {
  int answer = app.kit.choice_list("Do you wish to add a sales message to the invoices?", confirm_panel_yes, 6, 18, 6,
                                   40, screen::colour(screen::Colour::kWindow), screen::Border::kBox);
  if (answer == 0) return;
  screen::Form form;
  form.set_border(screen::Border::kBoxPrompt);
  form.place(3, 2);
  form.label(0, 7, "Enter data for the message you want to appear on each Bill");
  form.text(3, 0, 72, run.sales_message_lines[0], "Line one of the message");
  form.text(6, 0, 72, run.sales_message_lines[1], "Line two of the message");
  form.text(9, 0, 72, run.sales_message_lines[2], "Line three of the message");
  form.text(12, 0, 72, run.sales_message_lines[3], "Line four of the message");
  form.run(app.kit);
  form.hide(app.kit);
  run.sales_message_on = true;
}

// The run's list of its bills, beside a capture file, for the tool that
// splits and mails them: a bill is listed once it is printed whole.
class BillList {
 public:
  BillList(App& app, const PrintRun& prn, const BillRun& run) : writer_(app.platform, prn.capture_path()) {
    on_ = !prn.capture_path().empty();
    if (on_) status_ = writer_.begin(app.date.today_text, run.due_date_text);
  }
  void add(const BillRun& run, std::int64_t from, std::int64_t to) {
    if (!on_ || !status_.ok()) return;
    BillListing b;
    b.invoice = run.invoice;
    b.customer = run.customer;
    b.amount_due = run.amount_due;
    b.from = from;
    b.to = to;
    b.sort_name = dos::slot_text(run.record->sort_name);
    status_ = writer_.add(b);
  }
  // Put in place; why not, for the user, or empty.
  std::string finish() {
    if (!on_) return "";
    dos::Status s = writer_.commit();
    if (s.ok()) return "";
    return dos::with_cause("The list of this run's bills (" + dos::name_of(writer_.path()) +
                               ") could not be written, so tallowby cannot split or mail them.",
                           s);
  }

 private:
  BillIndexWriter writer_;
  dos::Status status_;
  bool on_ = false;
};

// Ends a run that has started printing. `stop` says why it ended early;
// the closing advice to run the month end is shown only after a run that
// reached its end with every byte at the printer.
void finish_run(App& app, PrintRun& prn, const std::string& stop, const std::string& list_problem = "") {
  bool printed = prn.end();
  app.kit.notice_clear();
  if (!list_problem.empty() && printed) app.tell(list_problem, 40);
  if (!stop.empty()) {
    app.tell(stop, 40);
    return;
  }
  if (!printed) return;  // the printer's notice has been shown
  app.kit.message_box(
      "When the invoices are completed check them for accuracy.\nIf everything looks good then you are ready to run "
      "the Month End program.",
      15, 7, screen::kFitText, 65, screen::colour(screen::Colour::kWindow));
}

}  // namespace

MenuResult print_bills(App& app) {
  BillRun run;
  draw_screen_frame(app);
  // The customers whose month is closed have no charge in a month file any
  // more: a bill run now would post it again.
  if (waits_for_month_end(app, "No bills were printed.")) return kStayInMenu;
  // Before anything is asked: nothing the user types here can mend it.
  if (std::string refused = missing_counter_refusal(app); !refused.empty()) {
    app.tell(refused, 40);
    return kStayInMenu;
  }
  ask_sales_message(app, run);
  run.billing_month = billing_month(app);
  run.due_date_text = due_date_text(app);
  run.charge_description = charge_description(app, run.billing_month);

  select_customer_range(app);
  const std::string code = app.selection_code;
  if (code == "N") return kStayInMenu;
  CustomerFile customers = office_customer_file(app);
  if (dos::Status s = open_customers(app, customers); !s.ok()) {
    app.tell(dos::with_cause("The customer file could not be opened. No bills were printed.", s), 40);
    return kStayInMenu;
  }
  std::int32_t first = 0;
  if (code == "S" || code == "O") {
    if (choose_customer(app) != 0) return kStayInMenu;
    first = app.customers.current_customer;
  }
  if (dos::Status s = invoice_counter_usable(app); !s.ok()) {
    app.tell(dos::with_cause("INVOCNUM.DAT cannot be opened for reading and writing, so no invoice number can be "
                             "given. No bills were printed.",
                             s),
             40);
    return kStayInMenu;
  }

  app.kit.message_box("When you have finished aligning the paper in the printer.", 60);
  PrintRun prn(app, "Bills");
  if (!prn.opened()) {
    finish_run(app, prn, "No bills were printed.");
    return kStayInMenu;
  }
  app.kit.notice("Wait While Monthly Invoices are printed.");

  std::string stop;
  InvoiceNumbers numbers;
  bool posted = false;
  CustomerRecord record;
  run.record = &record;
  BillList list(app, prn, run);
  for (std::int32_t n = first; n <= customers.highest(); ++n) {
    run.customer = n;
    if (dos::Status s = customers.read(n, record); !s.ok()) {
      stop = dos::with_cause(stopped_at(n, "its record could not be read."), s);
      break;
    }
    // A ledger that cannot be read is not one at 0: the posted charge's balance follows from it.
    HistoryTail tail;
    if (dos::Status s = read_history_tail(app, n, run, tail); !s.ok()) {
      stop = dos::with_cause(
          stopped_at(n, "its history file " + OfficePaths::history_name(app.date.current_year2, n) +
                            " could not be read."),
          s);
      break;
    }
    const std::int32_t history_balance = tail.balance;
    run.charge_in_history = tail.charged;
    bool bill = is_active(record) || history_balance != 0;
    if (!bill) {
      // One that cannot be read gets its bill begun, which reads it again and says why it stops.
      std::int32_t current_balance = 0;
      Ledger current = app.office.current_ledger(n);
      dos::Status s = current.last_balance(current_balance);
      bill = current_balance != 0 || !(s.ok() || s.is_not_found());
    }
    if (bill) {
      long left = code == "O" ? 1 : static_cast<long>(customers.highest()) - n + 1;
      const std::int64_t from = prn.printed();
      stop = print_one_bill(app, prn, run, history_balance, numbers, left, posted);
      if (stop.empty() && prn.failed()) stop = stopped_at(n, prn.failure());
      if (!stop.empty()) break;
      list.add(run, from, prn.printed());
    }
    if (code == "O") break;
  }
  customers.close();
  // The numbers of the block not used go back; a counter left ahead only skips them.
  // A failure only skips the block's numbers left: none is given twice.
  static_cast<void>(numbers.finish(app));
  // Once for the whole run: every charge posted, and every ledger made.
  const dos::Status synced = posted ? app.platform.sync_file_system(app.office.data_folder()) : dos::Status();
  if (!synced.ok() && stop.empty())
    stop = dos::with_cause("The monthly charges were written to the current month files but could not be made safe "
                           "on the disk.",
                           synced) +
           " Check the disk, then print the bills again: no charge is posted twice.";
  const std::string list_problem = list.finish();
  finish_run(app, prn, stop, list_problem);
  return kStayInMenu;
}

}  // namespace billing
