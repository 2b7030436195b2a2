// What the period-end tests share: ledger bytes made by hand, and an office
// whose billing program stands on a fault-injecting platform.
#pragma once

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "dos/text_slot.h"
#include "frame/app.h"
#include "ledgers/ledger_file.h"
#include "screen/keys.h"
#include "session/session.h"
#include "support/fault_platform.h"
#include "support/fixture.h"
#include "support/ledger_entry.h"

namespace period_support {

using testing_support::entry_bytes;
using testing_support::FaultPlatform;
using testing_support::Office;

inline billing::LedgerEntry parse(const std::string& bytes, std::size_t index) {
  billing::LedgerEntry e;
  std::memcpy(&e, bytes.data() + index * sizeof e, sizeof e);
  return e;
}

// Fields of a packed entry, as values (gtest binds references).
inline std::int32_t due(const std::string& bytes, std::size_t index) { return parse(bytes, index).balance_due; }

// Every file of a folder and its bytes.
inline std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(folder))
    if (f.is_regular_file()) files[f.path().filename().string()] = testing_support::read_file(f.path().string());
  return files;
}

// An office at a date, its program started over a FaultPlatform (disarmed).
struct Shop {
  Office office;
  FaultPlatform faults{office.platform};
  std::unique_ptr<billing::App> app;

  Shop(int year, int month, int day, const billing::ConfigRecord& config = testing_support::sample_config())
      : office(config) {
    office.platform.set_date(year, month, day);
    // The help file is read key by key; its reads are no step of a run.
    faults.exempt = [](const std::string& path) {
      return path.size() >= 8 && dos::equal_ignoring_case(path.substr(path.size() - 8), "MAIN.HLP");
    };
    restart();
  }
  // A fresh program over the same folder, as when the user starts it again.
  billing::App& restart() {
    fresh();
    if (billing::start_billing(*app) != -1) throw std::runtime_error("start-up did not reach the menu");
    return *app;
  }
  // A fresh program not yet started (for run_billing).
  billing::App& fresh() {
    faults.disarm();
    app = std::make_unique<billing::App>(faults, office.kit, office.folder.path());
    return *app;
  }
  std::string data(const std::string& name) const { return office.data(name); }
  void put(const std::string& name, const std::string& bytes) { testing_support::write_file(data(name), bytes); }
  std::string get(const std::string& name) const { return testing_support::read_file(data(name)); }
  bool has(const std::string& name) const { return testing_support::file_exists(data(name)); }
  void escapes(int n) {
    for (int i = 0; i < n; ++i) office.terminal.key(screen::kEsc);
  }
  std::map<std::string, std::string> files() const { return snapshot(office.folder / "$DATA"); }
};

// Does any screen the user was asked a key on show the text? Words wrapped
// over lines of a window count: rows are joined, borders and runs of blanks
// taken as one blank.
inline std::string collapsed(const std::string& text) {
  std::string out;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool blank = c == ' ' || c >= 0xB0 || c == 0;
    if (blank) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

inline bool seen(const screen::MemoryTerminal& t, const std::string& text) {
  std::string wanted = collapsed(text);
  for (const screen::Cells& cells : t.snapshots) {
    std::string all;
    for (const auto& row : cells) {
      for (const screen::Cell& c : row) all.push_back(static_cast<char>(c.ch));
      all.push_back(' ');
    }
    if (collapsed(all).find(wanted) != std::string::npos) return true;
  }
  return false;
}

}  // namespace period_support
