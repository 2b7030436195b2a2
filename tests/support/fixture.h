// What tests of the programs share: a fresh start folder, a platform whose
// clock the test sets, the in-memory terminal, and a fresh billing program.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "dos/forwarding_platform.h"
#include "dos/platform.h"
#include "frame/app.h"
#include "frame/config.h"
#include "screen/kit.h"
#include "screen/memory_terminal.h"
#include "support/sample_config.h"
#include "support/temp_folder.h"

namespace testing_support {

// The real platform with a clock that the test sets.
class TestPlatform : public dos::ForwardingPlatform {
 public:
  TestPlatform();
  void set_date(int year, int month, int day, int hour = 10, int minute = 0);
  std::time_t now() override { return now_; }

 private:
  std::time_t now_;
};

// Whether a file of a capture folder is a print run's capture (NAME.PRN),
// not the PDF made beside it or a file on its way there.
bool is_capture_file(const std::string& path);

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

// The data folder's lock of the office in `program_folder`, held as a
// billing program holds it (or a command of the kind), while the returned
// office lives; nullptr when it could not be taken.
std::unique_ptr<billing::Office> hold_data_folder(
    dos::Platform& platform, const std::string& program_folder,
    billing::Office::LockKind kind = billing::Office::LockKind::kBillingProgram);

}  // namespace testing_support
