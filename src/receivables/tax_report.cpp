/*
 * Sums the ledger lines of one year into tax periods and lays them out as a printed table.
 * tax_report walks the accounts once, gathering closed lines by calendar month and current-month
 * lines apart, then folds the months into monthly or quarterly periods, adds the open month and
 * totals them. The text functions only format a TaxReport that tax_report has already filled.
 */
#include "receivables/tax_report.h"

#include <cstdio>

#include "receivables/printed_pages.h"
#include "stores/ledger_date.h"

namespace receivables {

int tax_year_of(const std::string& typed, int year_near) {
  // Only two or four digits get past here, so stoi can neither throw nor overflow.
  if ((typed.size() != 2 && typed.size() != 4) || typed.find_first_not_of("0123456789") != std::string::npos) return 0;
  int y = std::stoi(typed);
  return typed.size() == 4 ? y : billing::nearest_year(y, year_near);
}

namespace {

void add(TaxPeriod& p, const Line& l) {
  // The tax test comes first: a tax line that also has the taxed flag counts as tax, not as a
  // taxable sale.
  if (l.tax_line)
    p.tax += l.billed;
  else if (l.taxed)
    p.taxable += l.billed;
  else
    p.untaxed += l.billed;
}

}  // namespace

dos::Status tax_report(const Books& books, int year, bool quarters, TaxReport& out, std::vector<std::string>& notes,
                       const ProgressFn& progress) {
  out = TaxReport{};
  out.year = year;
  out.quarters = quarters;
  int open_year, open_month, day;
  civil(books.open_month(), open_year, open_month, day);
  const bool has_open = open_year == year;
  // The closed months of the year so far; the open one is a period of its own.
  int months = has_open ? open_month - 1 : 12;
  std::vector<TaxPeriod> month(13);
  TaxPeriod open;
  char name[32];
  // The month of the last line's date, and its days: most lines fall in it.
  Day month_from = 1, month_to = 0;
  int month_of = 0;
  dos::Status s = each_account(
      books, year, year,
      [&](std::int32_t, const billing::CustomerRecord&, const Account& account) {
        for (const Line& l : account.lines) {
          if (l.carried || l.year != year) continue;
          // Open lines are not sorted by date: one dated in another month still lands in the open
          // period.
          if (l.current_month) {
            add(open, l);
            continue;
          }
          // The starting range 1 to 0 holds no date, so the first line always sets month_of; later
          // lines reuse it until a date leaves the month.
          if (l.date < month_from || l.date >= month_to) {
            int y, d;
            civil(l.date, y, month_of, d);
            month_from = month_start(l.date);
            month_to = next_month_start(l.date);
          }
          add(month[month_of], l);
        }
        return true;
      },
      notes, progress);
  if (!s.ok()) return s;
  // A closed month from the open one on (a month-end ran this month, or
  // an entry is dated ahead) is shown too.
  for (int m = months + 1; m <= 12; ++m)
    if (month[m].taxable != 0 || month[m].tax != 0 || month[m].untaxed != 0) months = m;
  for (int m = 1; m <= months; ++m) {
    // By quarter, months 1, 4, 7 and 10 begin a period: month 4 is named Q2 by (4 + 2) / 3, and
    // months 5 and 6 add to it.
    const bool new_period = !quarters || m % 3 == 1 || out.periods.empty();
    if (new_period) {
      if (quarters)
        std::snprintf(name, sizeof name, "%04d-Q%d", year, (m + 2) / 3);
      else
        std::snprintf(name, sizeof name, "%04d-%02d", year, m);
      out.periods.push_back(TaxPeriod{name});
    }
    TaxPeriod& p = out.periods.back();
    p.taxable += month[m].taxable;
    p.tax += month[m].tax;
    p.untaxed += month[m].untaxed;
  }
  // The open month keeps its own row even by quarter, and is pushed before the total is summed so
  // that the total includes it.
  if (has_open) {
    std::snprintf(name, sizeof name, "%04d-%02d (open)", year, open_month);
    open.name = name;
    open.open = true;
    out.periods.push_back(open);
  }
  out.total.name = "total";
  for (const TaxPeriod& p : out.periods) {
    out.total.taxable += p.taxable;
    out.total.tax += p.tax;
    out.total.untaxed += p.untaxed;
  }
  return dos::Status();
}

std::vector<std::string> tax_column_heading() {
  char b[96];
  std::snprintf(b, sizeof b, "%-16s%14s%14s%14s", "Period", "Taxable", "Tax", "Untaxed");
  return {b};
}

std::string tax_line(const TaxPeriod& p) {
  char b[96];
  std::snprintf(b, sizeof b, "%-16s%14s%14s%14s", p.name.c_str(), dollars(p.taxable).c_str(), dollars(p.tax).c_str(),
                dollars(p.untaxed).c_str());
  return b;
}

std::string tax_title(const TaxReport& report) {
  return "Sales tax by " + std::string(report.quarters ? "quarter " : "month ") + std::to_string(report.year);
}

// The row callback holds the report by reference, so the report must outlive any use of it; the
// total line is formatted at once.
TablePages tax_pages(const billing::HeadingLines& heading, const TaxReport& report) {
  return TablePages(heading, tax_title(report), tax_column_heading(), report.periods.size(),
                    [&report](std::size_t i, std::string& line) {
                      line = tax_line(report.periods[i]);
                      return dos::Status();
                    }, tax_line(report.total));
}

}  // namespace receivables
