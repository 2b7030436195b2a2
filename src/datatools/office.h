// Where an office's files are: billing.ini in the program folder, and the
// data folder it names, found the way the billing program finds them
// (drive letters, program_dir, names without regard to case).
#pragma once

#include <string>

#include "dos/platform.h"
#include "frame/config.h"

namespace datatools {

struct Office {
  std::string program_folder;
  std::string config_path;  // billing.ini as spelt on disk
  std::string config;       // its bytes
  std::string data_folder;  // native
  std::string business_name;
};

// false with `problem` set when there is no billing.ini or it cannot be read.
bool find_office(dos::Platform& p, const std::string& program_folder, Office& office, std::string& problem);
// The native data folder that billing.ini's bytes name, for a program
// folder: empty when it names none (the program folder itself then).
std::string data_folder_of(dos::Platform& p, const std::string& program_folder, const std::string& config);
// The record in billing.ini's bytes (a short file as far as it goes).
billing::ConfigRecord config_record(const std::string& config);

}  // namespace datatools
