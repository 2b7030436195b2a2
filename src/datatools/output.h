// Where a command's output goes: standard output, or a file written beside
// its name (FILE.new) and renamed into place only when whole, so that a
// run that fails never leaves part of a file under the name.
#pragma once

#include <ostream>
#include <string>

#include "dos/platform.h"
#include "stores/rewrite.h"

namespace datatools {

class Output {
 public:
  // `path` empty or "-": standard output.
  Output(dos::Platform& p, std::ostream& out, const std::string& path);

  // False with `problem` set when the file cannot be made.
  bool begin(std::string& problem);
  // Held and written in large blocks.
  bool write(const std::string& text);
  // Writes what is held and puts the file in place; false with `problem` set.
  bool finish(std::string& problem);
  // Removes the file being written; what went to standard output stays.
  void abandon() { rewrite_.abandon(); }
  bool to_file() const { return to_file_; }
  // What the output is called in messages.
  std::string name() const { return to_file_ ? path_ : "standard output"; }

 private:
  bool flush();
  bool put(const std::string& text);

  std::ostream& out_;
  std::string path_;
  bool to_file_;
  billing::Rewrite rewrite_;
  std::string held_;
  dos::Status failed_;
};

}  // namespace datatools
