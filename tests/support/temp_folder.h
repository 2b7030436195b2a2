// Temporary folders and whole-file reads and writes for tests, with
// nothing above the platform in them: the stores' tests use them too.
#pragma once

#include <string>

namespace testing_support {

// A temporary folder, removed with everything in it.
class TempFolder {
 public:
  // In the system's folder for temporary files, or in `parent`.
  TempFolder();
  explicit TempFolder(const std::string& parent);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Where folders made and removed by the thousand belong: in memory
// (/dev/shm) when the machine has it, else the system's temporary folder.
std::string memory_temp_root();

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace testing_support
