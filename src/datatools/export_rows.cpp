/*
 * Turns one customer record or one ledger entry into a row of strings, with a header row to match.
 * Two fixed column tables give names, kinds and widths; customer_values and ledger_values build
 * the cells in the same order, and nothing but that position ties a value to its column.
 * csv_fields then uses the column's kind to decide which cells spreadsheet_text may change. Dates
 * stored with two-digit years need a year from the caller to settle their century.
 */
#include "datatools/export_rows.h"

#include <cstdio>
#include <cstring>

#include "datatools/cp437_text.h"
#include "datatools/csv.h"
#include "datatools/journal.h"
#include "dos/text_slot.h"
#include "stores/customer_email.h"
#include "stores/ledger_date.h"

namespace datatools {

namespace {

template <std::size_t N>
std::string utf8(const char (&slot)[N]) {
  return cp437_to_utf8(dos::slot_text(slot));
}

// Lines joined by line breaks, empty ones at the end left off.
std::string lines(std::vector<std::string> parts) {
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  // Empty parts in the middle stay, so a line keeps its place: "a", "", "b", "" becomes "a", an
  // empty line and "b".
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "\n" : "") + parts[i];
  return out;
}

// An ISO date, or the stored text (the editor takes any).
std::string date_field(const std::string& stored, int year) {
  std::string iso = iso_date(stored, year);
  return iso.empty() ? cp437_to_utf8(stored) : iso;
}

std::string trimmed_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<std::string> names_of(const std::vector<ExportColumn>& columns) {
  std::vector<std::string> names;
  for (const ExportColumn& c : columns) names.push_back(c.name);
  return names;
}

}  // namespace

// The slot may be full to its last byte without a closing zero, so strnlen stops at its size. The
// day read is thrown away.
bool has_a_day(const billing::LedgerEntry& e, int file_year) {
  billing::Day day;
  return billing::read_day(std::string_view(e.date, strnlen(e.date, sizeof e.date)), file_year, day, true);
}

// Gives one year per entry, in the entries' order. The century comes from kFileYearsMiddle;
// file_year is no more than the starting value. With file_year 1999, an entry without a day, one
// of 1998 and another without a day give 1999, 1998, 1998.
std::vector<int> entry_years(const std::vector<billing::LedgerEntry>& entries, int file_year) {
  std::vector<int> years;
  years.reserve(entries.size());
  int last = file_year;
  for (const billing::LedgerEntry& e : entries) {
    if (billing::Day day; billing::read_day(std::string_view(e.date, strnlen(e.date, sizeof e.date)),
                                            billing::kFileYearsMiddle, day, true))
      last = day.year;
    years.push_back(last);
  }
  return years;
}

// Relies on journal_amount writing the dollar sign before the minus: "$-0.05" becomes "-0.05".
// Were the minus first, cutting one character would lose it.
std::string decimal_dollars(std::int64_t cents) {
  std::string s = journal_amount(cents);
  return s.substr(1);  // without the "$"
}

// Keep the order of customer_values. The import knows columns by their names, so a renamed heading
// can make an exported file fail there.
const std::vector<ExportColumn>& customer_columns() {
  using K = CellKind;
  static const std::vector<ExportColumn> columns = {
      {"number", K::kCode, 8},     {"name", K::kText, 30},        {"sort name", K::kText, 24},
      {"active", K::kText, 7},     {"street", K::kText, 28},      {"city", K::kText, 16},
      {"state", K::kText, 12},     {"zip", K::kCode, 10},         {"country", K::kText, 14},
      {"phone", K::kCode, 16},     {"maintainer", K::kText, 14},  {"monthly charge", K::kAmount, 15},
      {"comments", K::kText, 30},  {"start date", K::kDate, 11},  {"stop date", K::kDate, 11},
      {"email", K::kText, 28}};
  return columns;
}

const std::vector<ExportColumn>& ledger_columns() {
  using K = CellKind;
  static const std::vector<ExportColumn> columns = {
      {"customer", K::kCode, 9},       {"file", K::kText, 13},     {"date", K::kDate, 11},
      {"description", K::kText, 36},   {"charges", K::kAmount, 12}, {"credits", K::kAmount, 12},
      {"balance", K::kAmount, 12},     {"tax", K::kText, 5}};
  return columns;
}

std::vector<std::string> customer_values(std::int32_t number, const billing::CustomerRecord& r, int year) {
  return {std::to_string(number),
          utf8(r.name),
          utf8(r.sort_name),
          utf8(r.active),
          lines({utf8(r.street1), utf8(r.street2)}),
          utf8(r.city),
          utf8(r.state),
          utf8(r.zip),
          utf8(r.country),
          utf8(r.phone),
          utf8(r.maintainer),
          decimal_dollars(r.monthly_charge),
          lines({utf8(r.comment1), utf8(r.comment2), utf8(r.comment3), utf8(r.comment4)}),
          date_field(dos::slot_text(r.start_date), year),
          date_field(dos::slot_text(r.stop_date), year),
          billing::email_of(r)};
}

// An entry's date that is no day gives an empty cell, where date_field would keep a customer's
// text. The tax flag goes by its first character: any but Y or y, a blank too, is "N".
std::vector<std::string> ledger_values(std::int32_t customer, const std::string& file_name, int file_year,
                                       const billing::LedgerEntry& e) {
  // The editor pads dates and descriptions with blanks; a spreadsheet needs them not.
  return {std::to_string(customer),
          file_name,
          iso_date(dos::slot_text(e.date), file_year),
          trimmed_right(utf8(e.description)),
          decimal_dollars(e.billed),
          decimal_dollars(e.paid),
          decimal_dollars(e.balance_due),
          e.tax_flag[0] == 'Y' || e.tax_flag[0] == 'y' ? "Y" : "N"};
}

// Amounts are passed over so that "-5.00" stays a number, though it begins with a sign. Values
// beyond the last column go out unchanged.
std::vector<std::string> csv_fields(const std::vector<ExportColumn>& columns, std::vector<std::string> values) {
  for (std::size_t i = 0; i < values.size() && i < columns.size(); ++i)
    if (columns[i].kind != CellKind::kAmount) values[i] = spreadsheet_text(std::move(values[i]));
  return values;
}

std::vector<std::string> customer_csv_header() { return names_of(customer_columns()); }

std::vector<std::string> customer_csv_fields(std::int32_t number, const billing::CustomerRecord& r, int year) {
  return csv_fields(customer_columns(), customer_values(number, r, year));
}

std::vector<std::string> ledger_csv_header() { return names_of(ledger_columns()); }

std::vector<std::string> ledger_csv_fields(std::int32_t customer, const std::string& file_name, int file_year,
                                           const billing::LedgerEntry& e) {
  return csv_fields(ledger_columns(), ledger_values(customer, file_name, file_year, e));
}

}  // namespace datatools
