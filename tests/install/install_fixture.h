// What the installer's scenario tests share: a fresh program folder with a
// help file of known chapters, a platform that records the programs it is
// asked to start, the fault platform over it, and the in-memory terminal.
#pragma once

#include <cerrno>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/app.h"
#include "frame/config.h"
#include "install/installer.h"
#include "screen/keys.h"
#include "screen/memory_terminal.h"
#include "support/fault_platform.h"
#include "support/fixture.h"

namespace install_tests {

// One message per place the installer asks for help, each with its own title.
inline const char* kHelpFile =
    "Help for the installer tests.\r\n"
    "%%\r\n"
    "7,1:1\r\n"
    "10,1:2\r\n"
    "11,1:3\r\n"
    "12,0:4\r\n"
    "13,0:5\r\n"
    "13,2:6\r\n"
    "%%\r\n"
    ".1\r\nKEYS HELP\r\nHow the keys work.\r\n"
    ".2\r\nWELCOME HELP\r\nWhat the installer does.\r\n"
    ".3\r\nCUSTOMIZE HELP\r\nThe business form.\r\n"
    ".4\r\nMAIN MENU HELP\r\nThe main menu.\r\n"
    ".5\r\nTASK MENU HELP\r\nThe task menu.\r\n"
    ".6\r\nVIEW FILES HELP\r\nThe manual.\r\n";

struct Started {
  std::string program;
  std::vector<std::string> argv;
};

// The real platform, except that programs are only recorded (and answer as
// told).
class InstallPlatform : public testing_support::TestPlatform {
 public:
  dos::Result<int> run_and_wait(const std::string& program, const std::vector<std::string>& argv) override {
    spawned.push_back({program, argv});
    if (spawn_result < 0) return dos::Status::from_errno(dos::Status::Op::kStart, program, ENOENT);
    return spawn_result;
  }
  dos::Status exec(const std::string& program, const std::vector<std::string>& argv) override {
    execed.push_back({program, argv});
    // Forwarded only where no program can be found, so the test itself is never replaced.
    if (!exists(program)) return TestPlatform::exec(program, argv);
    return dos::Status::from_errno(dos::Status::Op::kStart, program, EACCES);
  }

  int spawn_result = 0;  // the exit status; -1: it cannot be started
  std::vector<Started> spawned, execed;
};

struct InstallFolder {
  InstallFolder() {
    testing_support::write_file(folder / "MAIN.HLP", kHelpFile);
    terminal.keep_snapshots = true;
  }

  testing_support::TempFolder folder;
  InstallPlatform platform;
  testing_support::FaultPlatform faults{platform};  // what the installer stands on
  screen::MemoryTerminal terminal;
  screen::Kit kit{terminal};
  billing::App app{faults, kit, folder.path()};

  std::string file(const std::string& name) const { return folder / name; }
  int run() { return install::run_install(faults, kit, folder.path()); }

  // Whether any screen the user saw before a key showed the text.
  bool seen(const std::string& text) const { return first_seen(text) >= 0; }
  // The number of the first such screen, -1 when none.
  int first_seen(const std::string& text, int from = 0) const {
    for (std::size_t i = static_cast<std::size_t>(from); i < terminal.snapshots.size(); ++i)
      if (shows(terminal.snapshots[i], text)) return static_cast<int>(i);
    return -1;
  }
  static std::string row_of(const screen::Cells& cells, int r) {
    std::string s;
    for (const screen::Cell& c : cells[static_cast<std::size_t>(r)]) s.push_back(static_cast<char>(c.ch));
    return s;
  }
  static bool shows(const screen::Cells& cells, const std::string& text) {
    for (int r = 0; r < screen::kRows; ++r)
      if (row_of(cells, r).find(text) != std::string::npos) return true;
    return false;
  }
};

// The business form's fields in the order the cursor visits them.
enum Field {
  kName, kStreet1, kStreet2, kCity, kState, kZip, kCountry, kCountryOnInvoice, kPhone, kService,
  kTaxRate, kDueDay, kDiskette, kBeforeAfter, kKeyboard, kProgramDir, kDataDir, kPrinterPort
};

struct Typed {
  Field field;
  std::string text;
};

// Keys that retype the given fields (in the order given, from the first
// field) and leave the form with Esc.
inline void fill_form(screen::MemoryTerminal& t, const std::vector<Typed>& typed) {
  int at = 0;
  for (const Typed& e : typed) {
    for (; at < e.field; ++at) t.key(screen::kDown);
    for (int i = 0; i < 40; ++i) t.key(screen::kDelete);
    t.type(e.text);
  }
  t.key(screen::kEsc);
}

inline billing::ConfigRecord record_of(const std::string& bytes) {
  billing::ConfigRecord r{};
  std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
  return r;
}

inline std::string golden_defaults() {
  return testing_support::read_file(std::string(GOLDEN_FOLDER) + "/install/billing.ini");
}

}  // namespace install_tests
