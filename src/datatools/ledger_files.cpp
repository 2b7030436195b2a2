/*
 * Finds the ledgers in a listing of the data folder and reads them. ledger_files knows a ledger by
 * its name alone, derives customer and year from it and sorts the result; read_ledger then loads
 * one such file. office_years supplies the current year that ledger_files reckons from.
 */
#include "datatools/ledger_files.h"

#include <algorithm>
#include <cstdio>

#include "datatools/journal.h"
#include "dos/drives.h"
#include "stores/ledger_store.h"

namespace datatools {

namespace {

// An empty range counts as no number; `to` must not lie past the end of s.
bool digits(const std::string& s, std::size_t from, std::size_t to) {
  if (from >= to) return false;
  for (std::size_t i = from; i < to; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v % 100);
  return b;
}

// The customer number of six (or more) digits; -1 when it does not fit.
std::int32_t number_of(const std::string& s) {
  // Nine digits, at most 999999999, still fit 32 bits. Callers have checked the digits already, so
  // stol has a number to read.
  if (s.size() > 9) return -1;
  return static_cast<std::int32_t>(std::stol(s));
}

}  // namespace

OfficeYears office_years(dos::Platform& p, const DataListing& data) {
  OfficeYears y;
  std::tm t = p.local_time(p.now());
  y.current = t.tm_year + 1900;
  y.current2 = two(y.current);
  y.history = y.current;
  bool marker = false;
  // With 95month.end present in 1995, history becomes 1996 while current stays 1995.
  data.file(y.current2 + "month.end", &marker);
  if (marker) ++y.history;
  y.history2 = two(y.history);
  return y;
}

std::vector<LedgerFile> ledger_files(const std::vector<dos::DirEntry>& listing, const std::string& data_folder,
                                     const OfficeYears& years) {
  std::vector<LedgerFile> out;
  for (const dos::DirEntry& e : listing) {
    if (e.is_directory || e.name.size() < 4) continue;
    const std::string stem = e.name.substr(0, e.name.size() - 4);
    const std::string ext = dos::to_upper(e.name.substr(e.name.size() - 4));
    LedgerFile f;
    if (ext == ".CUR" && stem.size() >= 6 && digits(stem, 0, stem.size())) {
      f.customer = number_of(stem);
      f.year = years.current;
    } else if (ext == ".HIS" && stem.size() >= 8 && digits(stem, 0, stem.size())) {
      // 95000123.HIS gives customer 123 and year 95, which is 1995 when the current year is 2005.
      f.customer = number_of(stem.substr(2));
      f.year2 = stem.substr(0, 2);
      f.year = nearest_year(std::stoi(f.year2), years.current);
    } else {
      continue;
    }
    if (f.customer < 0) continue;
    f.name = e.name;
    f.path = data_folder == "/" ? "/" + e.name : data_folder + "/" + e.name;
    out.push_back(std::move(f));
  }
  std::sort(out.begin(), out.end(), [](const LedgerFile& a, const LedgerFile& b) {
    if (a.customer != b.customer) return a.customer < b.customer;
    // A current month sorts last whatever its year, so a history file already begun for the next
    // year still comes before it.
    if (a.current() != b.current()) return b.current();
    if (a.year != b.year) return a.year < b.year;
    return a.name < b.name;
  });
  return out;
}

dos::Status read_ledger(dos::Platform& p, const LedgerFile& f, std::vector<billing::LedgerEntry>& out,
                        std::int64_t* size) {
  // From the start as opened: no seek, one read for a small ledger.
  out.clear();
  billing::Ledger ledger(p, f.path);
  if (dos::Status s = ledger.open(billing::Ledger::Mode::kRead); !s.ok()) return s;
  if (size)
    if (dos::Status s = ledger.size(*size); !s.ok()) return s;
  for (billing::LedgerEntry e;;) {
    dos::Status s = ledger.next(e);
    // Not found marks the end of the entries, so the close decides the final status. After any
    // other failure, out keeps the entries read so far.
    if (s.is_not_found()) return ledger.close();
    if (!s.ok()) return s;
    out.push_back(e);
  }
}

std::string year2_of(const std::string& typed) {
  if ((typed.size() != 2 && typed.size() != 4) || !digits(typed, 0, typed.size())) return "";
  return typed.substr(typed.size() - 2);
}

}  // namespace datatools
