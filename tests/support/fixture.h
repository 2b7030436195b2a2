// What tests of the programs share: a fresh start folder, a platform whose
// clock the test sets, the in-memory terminal, and a fresh billing program.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "dos/platform.h"
#include "frame/app.h"
#include "frame/config.h"
#include "screen/kit.h"
#include "screen/memory_terminal.h"

namespace testing_support {

// A temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The real platform with a clock that the test sets.
class TestPlatform : public dos::Platform {
 public:
  TestPlatform();
  void set_date(int year, int month, int day, int hour = 10, int minute = 0);

  std::unique_ptr<dos::File> open(const std::string& path, unsigned flags) override { return real_->open(path, flags); }
  bool exists(const std::string& p) override { return real_->exists(p); }
  bool is_directory(const std::string& p) override { return real_->is_directory(p); }
  bool make_directory(const std::string& p) override { return real_->make_directory(p); }
  bool remove_file(const std::string& p) override { return real_->remove_file(p); }
  bool rename_file(const std::string& a, const std::string& b) override { return real_->rename_file(a, b); }
  bool sync_directory(const std::string& p) override { return real_->sync_directory(p); }
  bool list_directory(const std::string& p, std::vector<dos::DirEntry>& out) override {
    return real_->list_directory(p, out);
  }
  std::time_t now() override { return now_; }
  std::tm local_time(std::time_t t) override { return real_->local_time(t); }
  int spawn_wait(const std::string& prog, const std::vector<std::string>& argv) override {
    return real_->spawn_wait(prog, argv);
  }
  int exec(const std::string& prog, const std::vector<std::string>& argv) override { return real_->exec(prog, argv); }
  bool is_executable(const std::string& p) override { return real_->is_executable(p); }
  dos::FileKind file_kind(const std::string& p) override { return real_->file_kind(p); }
  std::unique_ptr<dos::File> open_pipe(const std::string& prog, const std::vector<std::string>& argv) override {
    return real_->open_pipe(prog, argv);
  }
  std::unique_ptr<dos::Lock> lock(const std::string& p) override { return real_->lock(p); }

 private:
  std::unique_ptr<dos::Platform> real_;
  std::time_t now_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// A valid configuration of a sample business, data in C:\$DATA\.
billing::ConfigRecord sample_config();
std::string config_bytes(const billing::ConfigRecord& r);

// A start folder with MAIN.HLP and billing.ini, and a billing program over it.
struct Office {
  Office();
  explicit Office(const billing::ConfigRecord& config);

  TempFolder folder;
  TestPlatform platform;
  screen::MemoryTerminal terminal;
  screen::Kit kit{terminal};
  std::unique_ptr<billing::App> app;

  // Starts a fresh program object over the folder (as a new run would).
  billing::App& restart();
  // Runs start-up up to the menu; -1 when it reached it.
  int start();
  std::string file(const std::string& name) const { return folder / name; }
  std::string data(const std::string& name) const { return folder / ("$DATA/" + name); }
};

// The help file the programs ship.
std::string shipped_help_path();

}  // namespace testing_support
