// The office's folders and file names in native form, made once from
// billing.ini's data_dir and program_dir through the Drives translation (at
// start-up, and again after Customize). The stores take native paths only
// and never translate a DOS path themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "stores/config_record.h"
#include "stores/ledger_store.h"

namespace billing {

class OfficePaths {
 public:
  // The sorted index's name in the start folder, beside billing.ini.
  static constexpr const char* kSortedIndexName = "INDXSRTD";
  // The data folder's files of fixed names (the ledgers go by the name
  // rule, stores/ledger_names.h).
  static constexpr const char* kCustomerFileName = "CUSTOMER.DAT";
  static constexpr const char* kIndexFileName = "CUSTINDX.DAT";
  static constexpr const char* kInvoiceCounterName = "INVOCNUM.DAT";
  static constexpr const char* kSendLogName = "SENDLOG.TXT";
  static constexpr const char* kOutboxName = "MAILOUT.EML";

  // billing.ini, found without regard to case in the start folder: needed
  // before there is a record to make an OfficePaths from.
  static std::string config_file(const dos::Drives& drives) { return drives.native(kConfigName); }

  // Tells `drives` the program folder (a data folder inside it is taken
  // inside the start folder) and keeps it for finding names.
  OfficePaths(dos::Drives& drives, const ConfigRecord& config);

  // The folder holding billing.ini, INDXSRTD and the work files.
  const std::string& start_folder() const { return drives_.start_folder(); }
  // The data folder, found once.
  const std::string& data_folder() const { return data_folder_; }

  // A file of the start folder or of the data folder, an existing one
  // found without regard to case, a new one spelled as given.
  std::string start_file(const std::string& name) const { return drives_.native(name); }
  std::string data_file(const std::string& name) const { return drives_.native(dos_data_dir_ + name); }

  std::string customer_file() const { return data_file(kCustomerFileName); }
  std::string index_file() const { return data_file(kIndexFileName); }
  std::string sorted_index_file() const { return start_file(kSortedIndexName); }
  std::string invoice_counter_file() const { return data_file(kInvoiceCounterName); }
  // The mail commands' log of what they sent (stores/send_log.h), and the
  // message handed to sendmail while it is sent.
  std::string send_log_file() const { return data_file(kSendLogName); }
  std::string outbox_file() const { return data_file(kOutboxName); }

  // The ledgers, 000123.CUR and 95000123.HIS, spelled as the program
  // spells them and not looked up: a batch run opens thousands, and nearly
  // all of them are spelled so. finder() finds one that is not.
  std::string current_ledger(std::int32_t customer) const { return spelled(current_name(customer)); }
  std::string history_ledger(const std::string& year2, std::int32_t customer) const {
    return spelled(history_name(year2, customer));
  }
  // Their names in the data folder: 000123.CUR, 95000123.HIS.
  static std::string current_name(std::int32_t customer);
  static std::string history_name(const std::string& year2, std::int32_t customer);
  // The names in the data folder that match a DOS wildcard ("*.cur",
  // "95*.his"), without regard to case, sorted; a data folder that cannot
  // be listed fails.
  dos::Result<std::vector<std::string>> data_files(const std::string& pattern) const {
    return drives_.find(dos_data_dir_, pattern);
  }
  // A file of the data folder spelled as the program spells it, without a
  // look at the disk, for a caller that has the folder's names already
  // (a walk over every file: a missing name would cost a listing).
  std::string spelled_data_file(const std::string& name) const { return spelled(name); }
  // A ledger spelled from a start folder named relative to the working
  // folder was looked up when it was spelled, and is found as it stands.
  NameFinder finder() const {
    return [&drives = drives_](const std::string& spelled) {
      return !spelled.empty() && spelled[0] == '/' ? drives.native_missing(spelled) : spelled;
    };
  }

 private:
  static constexpr const char* kConfigName = "billing.ini";
  // A name the program spells in the data folder, not looked up.
  std::string spelled(const std::string& name) const;

  dos::Drives& drives_;
  std::string dos_data_dir_;  // data_dir as billing.ini gives it
  std::string data_folder_;   // native, without a final "/" (but "/" itself)
  std::string name_prefix_;   // what data_dir holds after its last separator
};

}  // namespace billing
