/*
 * Opens an office from its program folder and looks up file names in its data folder. Office::open
 * turns billing.ini into a record, raw bytes and path rules, and DataListing then answers name
 * lookups from one listing of the data folder. Office::open has to succeed before list, and list
 * has to run before file, which follows the pointers list stores.
 */
#include "datatools/office.h"

#include <cstring>

#include "dos/text_slot.h"
#include "stores/config_store.h"

namespace datatools {

billing::ConfigRecord config_record(const std::string& config) {
  billing::ConfigRecord r{};
  // The smaller of the two sizes bounds the copy: fields past the end of a short file stay zero,
  // and bytes beyond the record are ignored.
  std::memcpy(&r, config.data(), config.size() < sizeof r ? config.size() : sizeof r);
  return r;
}

std::string data_folder_of(dos::Platform& p, const std::string& program_folder, const std::string& config) {
  billing::ConfigRecord r = config_record(config);
  if (dos::slot_text(r.data_dir).empty()) return "";
  dos::Drives drives(p, program_folder);
  return billing::OfficePaths(drives, r).data_folder();
}

bool Office::open(dos::Platform& p, const std::string& given, std::string& problem) {
  // If the path cannot be resolved, the folder is used as given; messages quote the given spelling
  // either way.
  const std::string folder = p.real_path(given).value_or(given);
  program_folder = folder;
  drives_ = std::make_unique<dos::Drives>(p, folder);
  config_path = billing::OfficePaths::config_file(*drives_);
  if (p.file_kind(config_path) != dos::FileKind::kRegular) {
    problem = "There is no billing.ini in " + given +
              ": run the tool in the program folder, or name it with -C FOLDER.";
    return false;
  }
  if (dos::Status s = billing::read_config(p, config_path, record); !s.ok()) {
    problem = "billing.ini in " + given + " cannot be read: " + s.to_string() + ".";
    return false;
  }
  dos::Result<std::string> text = dos::read_whole_file(p, config_path);
  if (!text.ok()) {
    problem = "billing.ini in " + given + " cannot be read: " + text.status().to_string() + ".";
    return false;
  }
  config = std::move(text).value();
  paths_ = std::make_unique<billing::OfficePaths>(*drives_, record);
  data_folder = dos::slot_text(record.data_dir).empty() ? folder : paths_->data_folder();
  business_name = dos::slot_text(record.business_name);
  return true;
}

std::string Office::shown(const std::string& path) const {
  std::string p = path;
  // The slash is part of the comparison, so with program folder /srv/office, /srv/office/data/A
  // becomes data/A but /srv/office2/A stays whole.
  if (program_folder != "." && p.compare(0, program_folder.size() + 1, program_folder + "/") == 0)
    p = p.substr(program_folder.size() + 1);
  while (p.compare(0, 2, "./") == 0) p = p.substr(2);
  return p;
}

bool DataListing::list(dos::Platform& p, const Office& office) {
  // Only pointers are kept, so the platform and the office must outlive this listing.
  p_ = &p;
  office_ = &office;
  dos::Result<std::vector<dos::DirEntry>> listed = p.list_names(office.data_folder);
  if (!listed.ok()) return false;
  entries_ = std::move(listed).value();
  return true;
}

std::string DataListing::file(const std::string& name, bool* found) const {
  const std::string spelled = office_->paths().spelled_data_file(name);
  const std::size_t slash = spelled.find_last_of('/');
  // A slash at position 0 is kept, so a file directly under the root gives "/" and not an empty
  // folder.
  const std::string folder = slash == std::string::npos ? "" : spelled.substr(0, slash == 0 ? 1 : slash);
  if (folder != office_->data_folder) {
    // Not a plain name in the data folder: found the billing program's way.
    std::string path = office_->paths().data_file(name);
    if (found) *found = p_->exists(path);
    return path;
  }
  const std::string base = spelled.substr(slash + 1);
  // Directories are skipped, and the first match in listing order wins.
  for (const dos::DirEntry& e : entries_)
    if (!e.is_directory && dos::equal_ignoring_case(e.name, base)) {
      if (found) *found = true;
      return (folder == "/" ? "/" : folder + "/") + e.name;
    }
  if (found) *found = false;
  return spelled;
}

bool find_office(dos::Platform& p, const std::string& program_folder, Office& office, std::string& problem) {
  return office.open(p, program_folder, problem);
}

}  // namespace datatools
