// The sales tax by period: per month or quarter of a year, the taxable
// sales (charges whose tax flag is Y), the tax charged (the tax lines, told
// by a description beginning "Tax", as the income report tells them) and
// the charges without tax. The closed months come from the year's history
// ledgers, each entry in the month of its date within the ledger's year;
// the current month's ledgers are a period of their own, open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/status.h"
#include "receivables/customers.h"
#include "receivables/printed_pages.h"
#include "stores/printed.h"

namespace receivables {

struct TaxPeriod {
  std::string name;  // 1995-04, 1995-Q2, 1995-06 (open), total
  bool open = false;
  std::int64_t taxable = 0, tax = 0, untaxed = 0;
};

struct TaxReport {
  int year = 0;
  bool quarters = false;
  std::vector<TaxPeriod> periods;
  TaxPeriod total;
};

// The four-digit year of "95" or "1995", the two-digit one in the century
// nearest `year_near`; 0 when it is neither.
int tax_year_of(const std::string& typed, int year_near);

dos::Status tax_report(const Books& books, int year, bool quarters, TaxReport& out, std::vector<std::string>& notes,
                       const ProgressFn& progress = {});

std::vector<std::string> tax_column_heading();
std::string tax_line(const TaxPeriod& period);
std::string tax_title(const TaxReport& report);
TablePages tax_pages(const billing::HeadingLines& heading, const TaxReport& report);

}  // namespace receivables
