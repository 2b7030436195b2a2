// A small office on the disk for the receivables' tests: billing.ini (the
// sample business, its due day as told), the customers given, ledgers laid
// down by name, and the tool's commands run in-process over it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "datatools/csv.h"
#include "datatools/tool.h"
#include "dos/text_slot.h"
#include "office_gen.h"
#include "receivables/dates.h"
#include "support/fixture.h"
#include "support/ledger_entry.h"
#include "support/sample_config.h"
#include "support/temp_folder.h"
#include "tools/command.h"

namespace receivables_testing {

namespace fs = std::filesystem;
using testing_support::entry;

inline billing::CustomerRecord customer(const std::string& name, const char* active = "Y",
                                        std::int32_t monthly = 2500) {
  billing::CustomerRecord r{};
  dos::set_slot(r.name, name);
  dos::set_slot(r.sort_name, name);
  dos::set_slot(r.active, active);
  dos::set_slot(r.street1, "12 Elm Street");
  dos::set_slot(r.city, "Springfield");
  dos::set_slot(r.state, "OH");
  dos::set_slot(r.zip, "45501");
  r.monthly_charge = monthly;
  r.record_mark = billing::kRecordMark;
  return r;
}

struct Office {
  testing_support::TempFolder root;
  std::string program = root / "office";
  std::string data = program + "/$DATA";
  testing_support::TestPlatform platform;
  billing::ConfigRecord config = testing_support::sample_config();
  std::ostringstream out, err;

  Office(int year, int month, int day) {
    platform.set_date(year, month, day);
    fs::create_directories(data);
    write_config();
  }

  void write_config() { testing_support::write_file(program + "/billing.ini", testing_support::config_bytes(config)); }
  void set_due_day(const std::string& day) {
    dos::set_slot(config.due_day, day);
    write_config();
  }
  void write_customers(const std::vector<billing::CustomerRecord>& customers) {
    std::string bytes;
    for (const billing::CustomerRecord& r : customers) bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    testing_support::write_file(data + "/CUSTOMER.DAT", bytes);
  }
  void write_ledger(const std::string& name, const std::vector<billing::LedgerEntry>& entries) {
    std::string bytes;
    for (const billing::LedgerEntry& e : entries) bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
    testing_support::write_file(data + "/" + name, bytes);
  }
  std::string file(const std::string& name) const { return testing_support::read_file(data + "/" + name); }
  // The benchmarks' generated office of N customers in place of the data folder.
  bool generate(long customers, std::uint64_t seed, std::string& error) {
    bench::OfficeStats stats;
    if (!bench::write_customer_office(program, customers, seed, testing_support::shipped_help_path(), stats, error))
      return false;
    data = program + "/DATA";
    return true;
  }

  // A command of the tool through its runner; what it printed stays in out and err.
  int run(const std::vector<std::string>& line, dos::Platform* over = nullptr) {
    out.str("");
    err.str("");
    datatools::ToolContext c{over ? *over : platform, program, out, err, false};
    return tools::run_tool(line, c);
  }
};

// pdftotext -layout of a PDF; empty when it could not be read.
inline std::string pdf_text(const std::string& pdf) {
  std::string text;
  FILE* p = ::popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r");
  if (!p) return text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
  ::pclose(p);
  return text;
}

// The rows of CSV output, by their first field.
inline std::map<std::string, std::vector<std::string>> csv_rows(const std::string& text) {
  std::map<std::string, std::vector<std::string>> rows;
  datatools::CsvResult r = datatools::parse_csv(text);
  for (const datatools::CsvRow& row : r.rows)
    if (!row.fields.empty()) rows[row.fields[0]] = row.fields;
  return rows;
}

// Cents of a CSV amount ("-12.50").
inline std::int64_t cents(const std::string& dollars) {
  bool negative = !dollars.empty() && dollars[0] == '-';
  std::string t = negative ? dollars.substr(1) : dollars;
  std::size_t dot = t.find('.');
  std::int64_t c = std::stoll(t.substr(0, dot)) * 100 + (dot == std::string::npos ? 0 : std::stoll(t.substr(dot + 1)));
  return negative ? -c : c;
}

// The balance after the last entry of a customer's ledgers dated on or
// before `day` (every entry when 0), as the ledger editor leaves them: the
// year's opening balance, the history's stored balances, then the month's
// entries reckoned on the history's last balance.
inline std::int64_t editor_balance(const Office& office, int n, int day, int year = 1995) {
  char number[24];
  std::snprintf(number, sizeof number, "%06d", n);
  std::int64_t balance = 0;
  auto dated = [&](const billing::LedgerEntry& e) {
    receivables::Day d;
    return day == 0 || (receivables::read_date(dos::slot_text(e.date), year, d) && d <= day);
  };
  std::string history = office.file(receivables::two_digits(year) + number + ".HIS");
  if (history.size() >= sizeof(billing::LedgerEntry)) {
    // What the year opened with: the balance its first entry follows from.
    auto first = reinterpret_cast<const billing::LedgerEntry*>(history.data());
    balance = std::int64_t{first->balance_due} - first->billed + first->paid;
  }
  for (std::size_t at = 0; at + sizeof(billing::LedgerEntry) <= history.size(); at += sizeof(billing::LedgerEntry)) {
    auto e = reinterpret_cast<const billing::LedgerEntry*>(history.data() + at);
    if (dated(*e)) balance = e->balance_due;
  }
  std::string current = office.file(std::string(number) + ".CUR");
  for (std::size_t at = 0; at + sizeof(billing::LedgerEntry) <= current.size(); at += sizeof(billing::LedgerEntry)) {
    auto e = reinterpret_cast<const billing::LedgerEntry*>(current.data() + at);
    if (dated(*e)) balance += e->billed - e->paid;
  }
  return balance;
}

}  // namespace receivables_testing
