#include "stores/office_paths.h"

#include <cstdio>

#include "dos/text_slot.h"

namespace billing {

OfficePaths::OfficePaths(dos::Drives& drives, const ConfigRecord& config)
    : drives_(drives), dos_data_dir_(dos::slot_text(config.data_dir)) {
  drives.set_program_dir(dos::slot_text(config.program_dir));
  // File names are data_dir followed by the name, so a data_dir without its
  // final backslash (C:\DATA) puts DATA in front of every name in the
  // folder above it, as it always has.
  std::string::size_type cut = dos_data_dir_.find_last_of("\\/:");
  std::string folder = cut == std::string::npos ? "" : dos_data_dir_.substr(0, cut + 1);
  name_prefix_ = cut == std::string::npos ? dos_data_dir_ : dos_data_dir_.substr(cut + 1);
  data_folder_ = drives.native(folder);
  while (data_folder_.size() > 1 && data_folder_.back() == '/') data_folder_.pop_back();
}

std::string OfficePaths::spelled(const std::string& name) const {
  // A start folder named from the working folder gets no shortcut: the
  // name is looked up as any other.
  if (data_folder_.empty() || data_folder_[0] != '/') return data_file(name);
  return (data_folder_ == "/" ? "/" : data_folder_ + "/") + name_prefix_ + name;
}

namespace {

// The customer's six digits and the ending: NNNNNN.CUR, as "%06ld" gives
// them (a bill run asks for two names a customer).
std::string ledger_name(std::string name, std::int32_t customer, const char* ending) {
  if (customer < 0 || customer > 999999) {
    char b[32];
    std::snprintf(b, sizeof b, "%06ld%s", static_cast<long>(customer), ending);
    return name + b;
  }
  char digits[6];
  for (int i = 5; i >= 0; --i, customer /= 10) digits[i] = static_cast<char>('0' + customer % 10);
  name.append(digits, sizeof digits);
  name.append(ending);
  return name;
}

}  // namespace

std::string OfficePaths::current_name(std::int32_t customer) { return ledger_name("", customer, ".CUR"); }

std::string OfficePaths::history_name(const std::string& year2, std::int32_t customer) {
  return ledger_name(year2, customer, ".HIS");
}

}  // namespace billing
