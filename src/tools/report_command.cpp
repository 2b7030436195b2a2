// tallowby report aging and tallowby report tax: who owes what and for how
// long, and the sales tax by month or quarter.
#include <cstdio>

#include "datatools/cp437_text.h"
#include "datatools/csv.h"
#include "stores/office.h"
#include "receivables/aging_report.h"
#include "receivables/printed_pages.h"
#include "receivables/tax_report.h"
#include "tools/command.h"
#include "tools/receivables_support.h"

namespace tools {

// Which option goes with which report is enforced by report_usage_fault at the end, and the CSV
// columns are written out in aging and tax_report_command; they change together with this text.
const char* const kReportPage =
    "NAME\n"
    "    tallowby report - the aging of receivables, and the sales tax by period\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby report aging [--as-of MM/DD/YY] [--all] [--by overdue]\n"
    "                          [--csv | --pdf FILE] [--wait SECONDS]\n"
    "    tallowby report tax [--year YY] [--by month|quarter]\n"
    "                        [--csv | --pdf FILE] [--wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Both read the office and change nothing, with the data folder shared\n"
    "    with other readers (never while a billing program is at work on it).\n"
    "    They write columns that line up to standard output, with --csv a\n"
    "    spreadsheet (a header row, amounts as 1234.56 with - for a credit),\n"
    "    and with --pdf FILE the pages as the billing program prints its\n"
    "    reports (the business's heading, numbered pages).\n"
    "\n"
    "  report aging\n"
    "    For every customer with a balance, the balance split by how long it\n"
    "    is past due: Current (not yet due), 1-30, 31-60, 61-90 and over 90\n"
    "    days, read from the current month's ledger and the history ledgers of\n"
    "    this year and the last. The rule:\n"
    "      - a charge is due on its bill's due date: the due day of billing.ini\n"
    "        in the month after the month of the charge's own date (a charge\n"
    "        of 04/20/95 with due day 15 is due 05/15/95; a due day the month\n"
    "        lacks is its last day; without a due day, the first of the month);\n"
    "      - its days past due are the as-of date minus its due date; 0 or\n"
    "        less is Current, 30 is 1-30, 31 is 31-60, 90 is 61-90, 91 over 90;\n"
    "      - payments and credits pay the oldest charges first, whatever their\n"
    "        own dates; a refund (a negative payment) is a charge of its day;\n"
    "      - a balance carried in without the entries that made it (the first\n"
    "        year read opens with one) counts as a charge of the day before;\n"
    "      - a credit left after every charge is paid stands under Current as\n"
    "        a credit (-12.50).\n"
    "    So each customer's columns add up to the balance the ledger editor\n"
    "    shows, and the total row to the sum of the balances. Customers are\n"
    "    listed in the sort order of their sort names; --by overdue puts the\n"
    "    oldest debt first. An entry whose date cannot be read takes the date\n"
    "    of the entry before it.\n"
    "    CSV columns: customer, name, current, days_1_30, days_31_60,\n"
    "    days_61_90, days_over_90, balance; then a row whose customer is total.\n"
    "\n"
    "  report tax\n"
    "    Per month (or quarter) of the year: the taxable sales (charges whose\n"
    "    tax flag is Y), the tax charged (the tax lines, whose description\n"
    "    begins with Tax, as the income report counts them) and the charges\n"
    "    without tax, from the year's history ledgers (the closed months) and\n"
    "    the current month's ledgers, which form a period of their own shown\n"
    "    as open. An entry counts in the month of its date within its\n"
    "    ledger's year. For a year whose months are all closed, the year's\n"
    "    tax equals the income report's Taxes Collected.\n"
    "    CSV columns: period (1995-04, 1995-Q2, 1995-06 (open)), taxable, tax,\n"
    "    untaxed; then a row whose period is total.\n"
    "\n"
    "OPTIONS\n"
    "    --as-of MM/DD/YY\n"
    "           aging: the day to age to, counting only the entries dated up to\n"
    "           it (without it: today, and every entry)\n"
    "    --all\n"
    "           aging: every customer, also those without a balance\n"
    "    --by ORDER\n"
    "           aging: overdue, the oldest debt first; tax: month (the\n"
    "           default) or quarter\n"
    "    -y YY, --year YY\n"
    "           tax: the year, as 95 or 1995 (without it: this year)\n"
    "    --csv\n"
    "           write a spreadsheet (CSV) to standard output\n"
    "    --pdf FILE\n"
    "           write the printed pages to the PDF FILE (put in place when\n"
    "           whole); - is standard output, when it is no terminal\n"
    "\n"
    "ENVIRONMENT\n"
    "    TMPDIR              the folder of the aging's work file (else /tmp):\n"
    "                        the rows of a large office are sorted there\n"
    "\n"
    "EXIT STATUS\n"
    "    0  done\n"
    "    1  a file could not be read or the PDF not written (the message says\n"
    "       why), or a customer record was left out (it lacks its mark)\n"
    "    2  the command line was wrong\n"
    "\n"
    "EXAMPLES\n"
    "    tallowby report aging --by overdue\n"
    "    tallowby report aging --as-of 03/31/95 --csv > aging.csv\n"
    "    tallowby report tax --year 95 --by quarter --pdf tax.pdf\n";

namespace {

using datatools::Arguments;
using datatools::ToolContext;
using namespace receivables;

constexpr const char* kName = "report";

// The office's names and the report texts made from them are in code page 437, while standard
// output gets UTF-8. Text is converted here just before it is written.
std::string utf8(const std::string& cp437) { return datatools::cp437_to_utf8(cp437); }

void put_csv(ToolContext& c, const std::vector<std::string>& fields) {
  std::string row;
  datatools::append_csv_row(row, fields);
  c.out << row;
}

// The rows held in the work file could not be read back: the report stops there.
int unread_rows(ToolContext& c, const dos::Status& s) {
  return failed(c, kName, dos::with_cause("The report stopped: its rows could not be read back from their work file.", s));
}

// Fills the report first, with its rows kept in a work file, and then writes it in one of three
// forms: CSV, PDF or lines of text. The rows are read forward once through next(), so a run takes
// just one of the three branches. Notes do not stop the report, but they change its exit status.
int aging(const Arguments& a, ToolContext& c) {
  OfficeBooks office(c);
  AgingRequest request;
  request.as_of = office.books.today;
  if (a.has("as-of")) {
    // The result is not looked at: report_usage_fault turns down a date that cannot be read, so
    // that check has to run before this command.
    typed_date(c, a.value("as-of"), request.as_of);
    // With a date given, entries dated after it are left out. Without one every entry counts, also
    // one dated later than today, so that the columns add up to the balance the ledger editor
    // shows.
    request.every_line = false;
  }
  request.all = a.has("all");
  request.by_overdue = a.value("by") == "overdue";
  AgingReport report;
  std::vector<std::string> notes;
  {
    // Lives only as long as this block: it must be there while the walk calls progress_of's
    // function, and is gone before the notes and the report are written.
    datatools::Progress progress(c.err, c.progress);
    dos::Status s = aging_report(office.books, office.due_day, request, report, notes,
                                 progress_of(progress, "Aging the receivables"));
    // Must be told apart first: here the status's path is the place of the work file, while in the
    // next test it is a file of the office, which shown() puts into words for the user.
    if (work_file_error(s))
      return failed(c, kName,
                    dos::with_message("The report's rows could not be written to a work file in " + s.path() + ".", s));
    if (!s.ok()) return failed(c, kName, c.office->shown(s.path()) + " could not be read: " + s.to_string() + ".");
  }
  tell_notes(c, kName, notes);
  // A note stands for a customer left out. The report is still written to its end, but the status
  // tells a script that it is not complete.
  const int done = notes.empty() ? datatools::kExitDone : datatools::kExitFailed;
  if (a.has("csv")) {
    put_csv(c, {"customer", "name", "current", "days_1_30", "days_31_60", "days_61_90", "days_over_90", "balance"});
    // Makes the amount cells for the customers' rows and the total row alike, so that both keep
    // the header's order: the buckets from current to over 90, then the balance. With customer and
    // name in front, a row has eight fields; the header has to change along with kBuckets.
    auto amounts = [](const std::array<std::int64_t, kBuckets>& b, std::int64_t balance) {
      std::vector<std::string> v;
      for (std::int64_t x : b) v.push_back(dollars(x));
      v.push_back(dollars(balance));
      return v;
    };
    // Takes one row at a time from the work file, so a large office need not fit in memory.
    for (AgingRow r; report.rows.next(r);) {
      std::vector<std::string> row = {std::to_string(r.customer), datatools::spreadsheet_text(utf8(r.name))};
      for (std::string& x : amounts(r.buckets, r.balance)) row.push_back(std::move(x));
      put_csv(c, row);
    }
    // The loop ends in the same way after the last row and after a failed read. Without this test
    // a list cut short would be followed by the full totals and look complete; as it is, a CSV
    // that broke off has no total row.
    if (!report.rows.failure().ok()) return unread_rows(c, report.rows.failure());
    std::vector<std::string> total = {"total", ""};
    for (std::string& x : amounts(report.totals, report.total_balance)) total.push_back(std::move(x));
    put_csv(c, total);
    return done;
  }
  // The rows are still unread here; write_pdf draws them page by page and checks for a failed read
  // itself. `done` goes along so that notes count in the status here too.
  if (a.has("pdf")) return write_pdf(c, kName, a.value("pdf"), aging_title(report), aging_pages(office.heading, report), done);
  c.out << utf8(aging_title(report)) << "\n\n";
  for (const std::string& l : aging_column_heading()) c.out << l << "\n";
  for (AgingRow r; report.rows.next(r);) c.out << utf8(aging_line(r)) << "\n";
  // As in the CSV: rows already written stay on standard output, but no total line follows them.
  if (!report.rows.failure().ok()) return unread_rows(c, report.rows.failure());
  c.out << "\n" << aging_total_line(report) << "\n";
  return done;
}

// Goes the same way as aging, but the periods are held in memory. So there are no work file errors
// to tell apart, and no failed read can come up halfway through the output.
int tax_report_command(const Arguments& a, ToolContext& c) {
  OfficeBooks office(c);
  int y, m, d;
  // Splits the day number into year, month and day; only the year is used, as the default and as
  // the year a typed one is read against.
  civil(office.books.today, y, m, d);
  const int year = a.has("year") ? tax_year_of(a.value("year"), y) : y;
  TaxReport report;
  std::vector<std::string> notes;
  {
    datatools::Progress progress(c.err, c.progress);
    // The third argument is true for quarters. `--by month` and no --by at all both give false,
    // and so months.
    dos::Status s = tax_report(office.books, year, a.value("by") == "quarter", report, notes,
                               progress_of(progress, "Adding up the tax"));
    if (!s.ok()) return failed(c, kName, c.office->shown(s.path()) + " could not be read: " + s.to_string() + ".");
  }
  tell_notes(c, kName, notes);
  const int done = notes.empty() ? datatools::kExitDone : datatools::kExitFailed;
  if (a.has("csv")) {
    put_csv(c, {"period", "taxable", "tax", "untaxed"});
    // Puts the total behind the periods, so that one loop writes them all with the same fields.
    // The list holds pointers into `report`, which outlives the loop; `q` has to stay a reference,
    // as the address of a copy would be dead by the time it is used.
    for (const TaxPeriod* p : [&] {
           std::vector<const TaxPeriod*> all;
           for (const TaxPeriod& q : report.periods) all.push_back(&q);
           all.push_back(&report.total);
           return all;
         }())
      put_csv(c, {p->name, dollars(p->taxable), dollars(p->tax), dollars(p->untaxed)});
    return done;
  }
  // The title and pages come from the finished report, so a fault in the ledgers has already ended
  // the run and leaves no PDF behind.
  if (a.has("pdf")) return write_pdf(c, kName, a.value("pdf"), tax_title(report), tax_pages(office.heading, report), done);
  c.out << tax_title(report) << "\n\n";
  for (const std::string& l : tax_column_heading()) c.out << l << "\n";
  for (const TaxPeriod& p : report.periods) c.out << tax_line(p) << "\n";
  // The total goes through tax_line like a period, which keeps its amounts under the same columns.
  c.out << "\n" << tax_line(report.total) << "\n";
  return done;
}

}  // namespace

// Returns the first fault found, or an empty text when the command may run. The commands above
// rely on it for a known report name, a readable date and a readable year. For example, `report
// aging --year 95` gives "--year goes with the tax report."
std::string report_usage_fault(const Arguments& a) {
  if (a.words.empty()) return "name the report: aging or tax.";
  if (a.words.size() > 1) return "one report at a time: " + a.words[1] + " is one word too many.";
  const std::string& which = a.words[0];
  if (which == "aging") {
    if (a.has("year")) return "--year goes with the tax report.";
    // --by is one option with different words for each report: overdue here, month or quarter for
    // the tax. So it can be checked only once the report is known.
    if (a.has("by") && a.value("by") != "overdue") return "aging --by takes overdue.";
    std::string f = date_fault(a, "as-of");
    return f.empty() ? output_fault(a) : f;
  }
  if (which == "tax") {
    if (a.has("as-of") || a.has("all")) return "--as-of and --all go with the aging.";
    if (a.has("by") && a.value("by") != "month" && a.value("by") != "quarter") return "tax --by takes month or quarter.";
    // tax_year_of gives 0 for a text that is no year. The 2000 only serves this test; the command
    // reads the year again against today's.
    if (a.has("year") && tax_year_of(a.value("year"), 2000) == 0) return "--year takes a year, as 95 or 1995.";
    return output_fault(a);
  }
  return "there is no report " + which + ": aging or tax.";
}

// Looks at the terminal before any ledger is read, so a long walk is not wasted on a PDF that has
// nowhere to go. Whatever is not aging runs as the tax report, and words[0] must exist;
// report_usage_fault sees to both beforehand.
int report_command(const Arguments& a, ToolContext& c) {
  if (std::string fault = pdf_output_fault(a, c); !fault.empty()) return failed(c, kName, fault);
  return a.words[0] == "aging" ? aging(a, c) : tax_report_command(a, c);
}

}  // namespace tools
