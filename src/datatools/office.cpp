#include "datatools/office.h"

#include <cstring>

#include "dos/drives.h"
#include "dos/text_slot.h"

namespace datatools {

billing::ConfigRecord config_record(const std::string& config) {
  billing::ConfigRecord r{};
  std::memcpy(&r, config.data(), config.size() < sizeof r ? config.size() : sizeof r);
  return r;
}

std::string data_folder_of(dos::Platform& p, const std::string& program_folder, const std::string& config) {
  billing::ConfigRecord r = config_record(config);
  std::string data_dir = dos::slot_text(r.data_dir);
  if (data_dir.empty()) return "";
  dos::Drives drives(p, program_folder);
  drives.set_program_dir(dos::slot_text(r.program_dir));
  std::string native = drives.native(data_dir);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return native;
}

bool find_office(dos::Platform& p, const std::string& program_folder, Office& office, std::string& problem) {
  dos::Drives drives(p, program_folder);
  office.program_folder = program_folder;
  office.config_path = drives.native("billing.ini");
  if (p.file_kind(office.config_path) != dos::FileKind::kRegular) {
    problem = "There is no billing.ini in " + program_folder +
              ": run the tool in the program folder, or name it with -C FOLDER.";
    return false;
  }
  if (!dos::read_whole_file(p, office.config_path, office.config)) {
    problem = "billing.ini in " + program_folder + " cannot be read.";
    return false;
  }
  office.data_folder = data_folder_of(p, program_folder, office.config);
  if (office.data_folder.empty()) office.data_folder = program_folder;
  office.business_name = dos::slot_text(config_record(office.config).business_name);
  return true;
}

}  // namespace datatools
