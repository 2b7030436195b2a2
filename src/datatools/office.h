// Where an office's files are: billing.ini in the program folder, read
// through the configuration store, and the folders and file names it
// gives through OfficePaths, as the billing program finds them (drive
// letters, program_dir, names without regard to case).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/platform.h"
#include "stores/config_record.h"
#include "stores/office_paths.h"

namespace datatools {

class Office {
 public:
  Office() = default;
  Office(const Office&) = delete;
  Office& operator=(const Office&) = delete;

  // Reads billing.ini of the program folder (kept as an absolute path, so
  // that the ledgers are spelled without a look at the disk); false with
  // `problem` set when there is none or it cannot be read.
  bool open(dos::Platform& p, const std::string& program_folder, std::string& problem);

  std::string program_folder;
  std::string config_path;  // billing.ini as spelt on disk
  std::string config;       // its bytes, as a backup keeps them
  billing::ConfigRecord record{};
  std::string data_folder;  // native; the program folder when billing.ini names none
  std::string business_name;
  // A path as messages show it: from the program folder when it lies there.
  std::string shown(const std::string& path) const;
  // The office's file names; valid once open() has succeeded.
  const billing::OfficePaths& paths() const { return *paths_; }

 private:
  std::unique_ptr<dos::Drives> drives_;
  std::unique_ptr<billing::OfficePaths> paths_;
};

// The names of the data folder, listed once, for a command that reads every
// file of it: a name looked up among them costs no look at the disk (a
// name missing from the folder would cost the billing program's way of
// finding it a listing of its own).
class DataListing {
 public:
  // False when the folder cannot be listed.
  bool list(dos::Platform& p, const Office& office);
  const std::vector<dos::DirEntry>& entries() const { return entries_; }
  // A file of the data folder as the folder has it, in any letter case;
  // spelled as the program spells it, and `found` false, when it is not there.
  std::string file(const std::string& name, bool* found = nullptr) const;

 private:
  dos::Platform* p_ = nullptr;
  const Office* office_ = nullptr;
  std::vector<dos::DirEntry> entries_;
};

bool find_office(dos::Platform& p, const std::string& program_folder, Office& office, std::string& problem);
// The native data folder that billing.ini's bytes name, for a program
// folder: empty when it names none (the program folder itself then).
std::string data_folder_of(dos::Platform& p, const std::string& program_folder, const std::string& config);
// The record in billing.ini's bytes (a short file as far as it goes).
billing::ConfigRecord config_record(const std::string& config);

}  // namespace datatools
