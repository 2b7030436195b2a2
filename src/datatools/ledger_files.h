// The office's ledgers as its data folder holds them: 000123.CUR, the
// current month of customer 123, and 95000123.HIS, its history of 1995,
// names in any letter case. Export and check walk them a customer at a
// time: its history files oldest first, then its current month, so that
// each file's balances follow on from the one before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datatools/office.h"
#include "dos/platform.h"
#include "dos/status.h"
#include "stores/records.h"

namespace datatools {

// The years as the billing program takes them today (the platform's clock).
struct OfficeYears {
  int current = 0;       // four digits
  std::string current2;  // "95"
  // The year whose history opens the current month: the next year while
  // the month-end marker (data folder, "<yy>month.end") is there.
  int history = 0;
  std::string history2;
};
OfficeYears office_years(dos::Platform& p, const DataListing& data);

struct LedgerFile {
  std::int32_t customer = 0;
  std::string name;   // as on the disk
  std::string path;   // native
  std::string year2;  // a history file's two-digit year; empty for a current month
  int year = 0;       // the four-digit year its entries fall in
  bool current() const { return year2.empty(); }
};

// The ledgers among the names of the data folder, in the order above.
// Names of another form (ABC.CUR, 000123.CUR.new) are no ledgers.
std::vector<LedgerFile> ledger_files(const std::vector<dos::DirEntry>& listing, const std::string& data_folder,
                                     const OfficeYears& years);

// Every whole entry of a ledger, read from its start through the store,
// and the file's size (a torn tail is what lies past the whole entries).
dos::Status read_ledger(dos::Platform& p, const LedgerFile& f, std::vector<billing::LedgerEntry>& out,
                        std::int64_t* size = nullptr);

// The two-digit year of "95" or "1995"; empty when it is neither.
std::string year2_of(const std::string& typed);

}  // namespace datatools
