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

// A stored text as its cell: never taken for a formula.
template <std::size_t N>
std::string text(const char (&slot)[N]) {
  return spreadsheet_text(utf8(slot));
}

// Lines joined by line breaks, empty ones at the end left off.
std::string lines(std::vector<std::string> parts) {
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "\n" : "") + parts[i];
  return out;
}

// An ISO date, or the stored text (the editor takes any) as a text cell.
std::string date_field(const std::string& stored, int year) {
  std::string iso = iso_date(stored, year);
  return iso.empty() ? spreadsheet_text(cp437_to_utf8(stored)) : iso;
}

std::string trimmed_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

bool has_a_day(const billing::LedgerEntry& e) {
  billing::Day day;
  return billing::read_day(std::string_view(e.date, strnlen(e.date, sizeof e.date)), billing::kFileYearsMiddle, day,
                           true);
}

std::vector<int> entry_years(const std::vector<billing::LedgerEntry>& entries, int file_year) {
  std::vector<int> years;
  years.reserve(entries.size());
  int last = file_year;
  for (const billing::LedgerEntry& e : entries) {
    billing::Day day;
    if (billing::read_day(std::string_view(e.date, strnlen(e.date, sizeof e.date)), billing::kFileYearsMiddle, day,
                          true))
      last = day.year;
    years.push_back(last);
  }
  return years;
}

std::string decimal_dollars(std::int64_t cents) {
  std::string s = journal_amount(cents);
  return s.substr(1);  // without the "$"
}

std::vector<std::string> customer_csv_header() {
  return {"number", "name",  "sort name",      "active",   "street",     "city",      "state", "zip",
          "country", "phone", "maintainer", "monthly charge", "comments", "start date", "stop date", "email"};
}

std::vector<std::string> customer_csv_fields(std::int32_t number, const billing::CustomerRecord& r) {
  const int year = billing::kFileYearsMiddle;
  return {std::to_string(number),
          text(r.name),
          text(r.sort_name),
          text(r.active),
          spreadsheet_text(lines({utf8(r.street1), utf8(r.street2)})),
          text(r.city),
          text(r.state),
          text(r.zip),
          text(r.country),
          text(r.phone),
          text(r.maintainer),
          decimal_dollars(r.monthly_charge),
          spreadsheet_text(lines({utf8(r.comment1), utf8(r.comment2), utf8(r.comment3), utf8(r.comment4)})),
          date_field(dos::slot_text(r.start_date), year),
          date_field(dos::slot_text(r.stop_date), year),
          billing::email_of(r)};
}

std::vector<std::string> ledger_csv_header() {
  return {"customer", "file", "date", "description", "charges", "credits", "balance", "tax"};
}

std::vector<std::string> ledger_csv_fields(std::int32_t customer, const std::string& file_name,
                                           const billing::LedgerEntry& e) {
  // The editor pads dates and descriptions with blanks; a spreadsheet needs them not.
  return {std::to_string(customer),
          file_name,
          iso_date(dos::slot_text(e.date), billing::kFileYearsMiddle),
          spreadsheet_text(trimmed_right(utf8(e.description))),
          decimal_dollars(e.billed),
          decimal_dollars(e.paid),
          decimal_dollars(e.balance_due),
          e.tax_flag[0] == 'Y' || e.tax_flag[0] == 'y' ? "Y" : "N"};
}

}  // namespace datatools
