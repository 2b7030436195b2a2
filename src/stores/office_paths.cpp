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

// The six digits of a customer and the ending: by hand for the numbers a
// customer has (a walk spells two names a customer), by the C library else.
std::string ledger_name(const std::string& before, std::int32_t customer, const char* ending) {
  if (customer < 0 || customer > 999999) {
    char name[32];
    std::snprintf(name, sizeof name, "%06ld%s", static_cast<long>(customer), ending);
    return before + name;
  }
  std::string name = before + "000000" + ending;
  for (std::size_t i = before.size() + 6; i-- > before.size(); customer /= 10)
    name[i] = static_cast<char>('0' + customer % 10);
  return name;
}

}  // namespace

std::string OfficePaths::current_name(std::int32_t customer) { return ledger_name("", customer, ".CUR"); }

std::string OfficePaths::history_name(const std::string& year2, std::int32_t customer) {
  return ledger_name(year2, customer, ".HIS");
}

}  // namespace billing
