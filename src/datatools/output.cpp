#include "datatools/output.h"

#include <array>

#include "dos/drives.h"
#include "dos/path_names.h"
#include "stores/office_paths.h"

namespace datatools {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// The files of a program folder that belong to the office, beside its programs.
constexpr std::array<const char*, 4> kProgramFolderFiles = {"billing.ini", "MAIN.HLP", "MANUAL.TXT",
                                                            billing::OfficePaths::kSortedIndexName};

// What makes `path` (spelled as given, or as the links it goes through
// lead) one of the office's own files; empty when nothing does.
std::string owner_of(dos::Platform& p, const std::string& program_folder, const std::string& data_folder,
                     const std::string& path) {
  const std::string here = dos::folder_of(path);
  const std::string name = dos::name_of(path);
  if (!data_folder.empty() && p.same_file(here, data_folder))
    return "is in the office's data folder " + data_folder + ", where only the billing program writes";
  for (const std::string& programs : {program_folder, p.program_folder()}) {
    if (programs.empty() || !p.same_file(here, programs)) continue;
    for (const char* own : kProgramFolderFiles)
      if (dos::equal_ignoring_case(name, own)) return std::string("is the office's ") + own + ", which no output replaces";
    if (p.is_executable(path)) return "is one of the office's programs, which no output replaces";
  }
  return "";
}

}  // namespace

std::string output_refusal(dos::Platform& p, const std::string& program_folder, const std::string& data_folder,
                           const std::string& path) {
  if (std::string why = owner_of(p, program_folder, data_folder, path); !why.empty())
    return path + " " + why + ". Name another file.";
  if (!p.is_link(path)) return "";
  // Through a link: what it leads to is the office's, or the name is the
  // link's own, which is not the output's to replace (nor, as /dev/stdout
  // is, the system's).
  const dos::FileKind kind = p.file_kind(path);
  if (kind == dos::FileKind::kDevice || kind == dos::FileKind::kOther) return "";
  const dos::Result<std::string> resolved = p.real_path(path);
  const std::string target = resolved.ok() ? *resolved : "";
  if (!target.empty())
    if (std::string why = owner_of(p, program_folder, data_folder, target); !why.empty())
      return path + " leads to " + target + ", which " + why + ". Name another file.";
  return path + " is a link" + (target.empty() ? " to nothing" : " to " + target) +
         ", which the output would replace. Name the file itself.";
}

std::string folder_refusal(dos::Platform& p, const std::string& data_folder, const std::string& folder) {
  if (data_folder.empty()) return "";
  const std::string why = ", where only the billing program writes. Name another folder.";
  if (p.same_file(folder, data_folder)) return folder + " is the office's data folder" + why;
  // The part of the path that is there, as its links lead, then each
  // folder it is in: a folder made later goes where that part is.
  std::string there = folder;
  while (!p.exists(there) && dos::folder_of(there) != there) there = dos::folder_of(there);
  if (const dos::Result<std::string> resolved = p.real_path(there); resolved.ok()) there = *resolved;
  for (std::string at = there;; at = dos::folder_of(at)) {
    if (p.same_file(at, data_folder)) return folder + " is inside the office's data folder " + data_folder + why;
    if (dos::folder_of(at) == at) break;
  }
  return "";
}

Output::Output(dos::Platform& p, std::ostream& out, const std::string& path)
    : p_(p), out_(out), path_(path), to_file_(!path.empty() && path != "-"), rewrite_(p, path) {}

bool Output::begin(const std::string& program_folder, const std::string& data_folder, std::string& problem) {
  if (!to_file_) return true;
  problem = output_refusal(p_, program_folder, data_folder, path_);
  if (!problem.empty()) return false;
  const dos::FileKind kind = p_.file_kind(path_);
  if (kind == dos::FileKind::kDirectory) {
    problem = path_ + " is a folder; name a file in it.";
    return false;
  }
  if (kind == dos::FileKind::kDevice || kind == dos::FileKind::kOther) {
    // Written into as it is: a device or a FIFO is no file to replace.
    into_device_ = true;
    auto opened = p_.open(path_, dos::kWrite);
    if (opened.ok()) {
      device_ = std::move(opened).value();
      return true;
    }
    failed_ = opened.status();
  } else {
    // A file it replaces keeps its mode (Rewrite::begin).
    failed_ = rewrite_.begin();
    if (failed_.ok()) return true;
  }
  problem = path_ + " could not be made: " + failed_.to_string() + ".";
  return false;
}

bool Output::write(const std::string& text) {
  // A text of 65536 bytes or more skips the copy, but only while nothing is held, or it would
  // overtake earlier text.
  if (held_.empty() && text.size() >= kBlock) return put(text);
  held_ += text;
  return held_.size() < kBlock || flush();
}

bool Output::flush() {
  bool ok = put(held_);
  held_.clear();
  return ok;
}

bool Output::put(const std::string& text) {
  if (!failed_.ok()) return false;
  if (device_) {
    failed_ = device_->write(text.data(), text.size());
  } else if (to_file_) {
    failed_ = rewrite_.write(text.data(), text.size());
  } else {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out_) failed_ = dos::Status::io_error("standard output", 0);
  }
  return failed_.ok();
}

bool Output::finish(std::string& problem) {
  bool ok = flush();
  if (ok && device_) {
    failed_ = device_->close();
    device_.reset();
  } else if (ok && to_file_) {
    failed_ = rewrite_.commit();
  }
  if (ok && !to_file_) out_.flush();
  if (failed_.ok() && (to_file_ || out_)) return true;
  abandon();
  problem = name() + " could not be written" + (failed_.ok() ? "" : ": " + failed_.to_string()) + ".";
  return false;
}

void Output::abandon() {
  device_.reset();
  rewrite_.abandon();
}

}  // namespace datatools
