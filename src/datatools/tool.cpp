#include "datatools/tool.h"

#include <chrono>
#include <thread>

namespace datatools {

namespace {

// How often a command told to wait asks for the lock again.
constexpr std::chrono::milliseconds kLockPoll{200};

}  // namespace

std::unique_ptr<dos::Lock> lock_data_folder(ToolContext& c, const std::string& data_folder, LockMode mode) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(c.wait_seconds);
  for (;;) {
    auto lock = mode == LockMode::kRead ? c.platform.lock_shared(data_folder) : c.platform.lock(data_folder);
    if (lock.ok()) return std::move(lock).value();
    if (std::chrono::steady_clock::now() >= until) return nullptr;
    std::this_thread::sleep_for(kLockPoll);
  }
}

std::string data_folder_in_use(const std::string& data_folder, bool can_wait) {
  return "A billing program is at work on the data folder " + data_folder +
         " (or another tallowby command is). Leave it first, then try again" +
         (can_wait ? " (or give --wait SECONDS to wait for it)." : ".");
}

int usage_error(ToolContext& c, const std::string& name, const std::string& why) {
  std::string who = name.empty() ? "tallowby" : "tallowby " + name;
  c.err << who << ": " << why << "\nTry '" << who << " --help' for how to use it.\n";
  return kExitUsage;
}

}  // namespace datatools
