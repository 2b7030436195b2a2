// What the stores' tests share: a fresh folder on the real platform seen
// through the fault platform, and the records written as bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "dos/platform.h"
#include "dos/text_slot.h"
#include "stores/records.h"
#include "support/fault_platform.h"
#include "support/ledger_entry.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace store_tests {

struct Rig {
  testing_support::TempFolder folder;
  std::unique_ptr<dos::Platform> real = dos::make_posix_platform();
  testing_support::FaultPlatform faults{*real};

  std::string path(const std::string& name) const { return folder / name; }
  void put(const std::string& name, const std::string& bytes) const { testing_support::write_file(path(name), bytes); }
  std::string get(const std::string& name) const { return testing_support::read_file(path(name)); }
  bool has(const std::string& name) const { return testing_support::file_exists(path(name)); }
};

template <typename Record>
std::string bytes_of(const Record& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

inline billing::CustomerRecord customer(const std::string& name, bool marked = true) {
  billing::CustomerRecord r;
  std::memset(&r, 0, sizeof r);
  dos::set_slot(r.name, name);
  dos::set_slot(r.active, "Y");
  r.monthly_charge = 2500;
  r.record_mark = marked ? billing::kRecordMark : 0;
  return r;
}

// Runs `change` on a file holding `old`, stopped at each step in turn with
// the power cut at that moment: the file must then hold `old` or `fresh`,
// and `fresh` once the change ran to its end.
inline void expect_old_or_new(const std::string& name, const std::string& old, const std::string& fresh,
                              const std::function<void(Rig&)>& change) {
  bool reached_the_end = false;
  for (int step = 1; !reached_the_end; ++step) {
    SCOPED_TRACE(step);
    ASSERT_LT(step, 50);
    Rig rig;
    rig.put(name, old);
    rig.faults.forget_unsynced();
    rig.faults.arm(testing_support::FaultPlatform::Mode::kCrash, step,
                   testing_support::FaultPlatform::kChanges | testing_support::FaultPlatform::kSync);
    try {
      change(rig);
    } catch (const testing_support::Crash&) {
    }
    reached_the_end = !rig.faults.fired();
    rig.faults.power_cut();
    const std::string now = rig.get(name);
    EXPECT_TRUE(now == old || now == fresh);
    if (reached_the_end) {
      EXPECT_EQ(now, fresh);
      EXPECT_FALSE(rig.has(name + ".new"));
    }
  }
}

}  // namespace store_tests
