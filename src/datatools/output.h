// Where a command's output goes: standard output, or a file written beside
// its name (FILE.new) and renamed into place only when whole, so that a
// run that fails never leaves part of a file under the name. A file
// replaced so keeps its permissions. A device, a FIFO or a socket at the
// name is written into, never replaced (-o /dev/null, a pipe another
// program reads). The office's own files, and links, are never replaced.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "dos/platform.h"
#include "stores/rewrite.h"

namespace datatools {

// Why a command's output may not go to `path`: it is one of the office's
// own files, its folder found by device and inode however it is spelled
// (through links too): any file in the data folder, or billing.ini,
// MAIN.HLP, MANUAL.TXT, INDXSRTD (in any letter case) or a program in the
// program folder or in the folder of the running tool; or it is a link
// (to anything but a device or a FIFO), which the output would replace.
// `data_folder` empty: there is no office to know it by. Empty when it may.
std::string output_refusal(dos::Platform& p, const std::string& program_folder, const std::string& data_folder,
                           const std::string& path);

// Why files of a command's own (a PDF per bill, a message per customer)
// may not go into `folder`, made when missing: it is the office's data
// folder or a folder inside it, found by device and inode however it is
// spelled (through links too). Empty when they may.
std::string folder_refusal(dos::Platform& p, const std::string& data_folder, const std::string& folder);

class Output {
 public:
  // `path` empty or "-": standard output.
  Output(dos::Platform& p, std::ostream& out, const std::string& path);

  // False with `problem` set when the file cannot be made, or is one of
  // the office's own (output_refusal).
  bool begin(const std::string& program_folder, const std::string& data_folder, std::string& problem);
  // Held and written in large blocks.
  bool write(const std::string& text);
  // Writes what is held and puts the file in place; false with `problem` set.
  bool finish(std::string& problem);
  // Removes the file being written; what went to standard output or a device stays.
  void abandon();
  // Whether a failed run leaves nothing: false for standard output and a device.
  bool whole_or_nothing() const { return to_file_ && !into_device_; }
  // Whether it goes to a file (or a device) by name, not standard output.
  bool to_file() const { return to_file_; }
  // What the output is called in messages.
  std::string name() const { return to_file_ ? path_ : "standard output"; }

 private:
  bool flush();
  bool put(const std::string& text);

  dos::Platform& p_;
  std::ostream& out_;
  std::string path_;
  bool to_file_;
  billing::Rewrite rewrite_;
  std::unique_ptr<dos::File> device_;  // the device, FIFO or socket at the name
  bool into_device_ = false;
  std::string held_;
  dos::Status failed_;
};

}  // namespace datatools
