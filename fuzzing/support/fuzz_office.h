// What every fuzz target shares: a fresh start folder per input, a platform
// that keeps the program inside that folder and starts nothing, the
// in-memory terminal with a key script, and a billing program whose
// configuration points its data at C:\$DATA\ of the folder.
//
// A broken file may name any path (billing.ini's data_dir can be "/"), so
// the platform refuses every path outside the start folder: the fuzzer must
// never write or read elsewhere on the machine.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

namespace fuzzing {

// A property of the program that a broken file broke: reported and ended
// like a crash, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                        \
  do {                                                                                               \
    if (!(condition)) {                                                                              \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);             \
      std::abort();                                                                                  \
    }                                                                                                \
  } while (0)

// The real platform, confined to one folder, with a fixed clock: every
// call that looks at or changes a path is refused outside the folder,
// programs are never started, and nothing is synced (nothing here must
// outlive the input).
class SandboxPlatform : public dos::ForwardingPlatform {
 public:
  explicit SandboxPlatform(std::string root);

  dos::Result<std::unique_ptr<dos::File>> open(const std::string& path, unsigned flags) override;
  bool exists(const std::string& p) override { return inside(p) && inner_.exists(p); }
  bool is_directory(const std::string& p) override { return inside(p) && inner_.is_directory(p); }
  dos::Status make_directory(const std::string& p) override {
    return inside(p) ? inner_.make_directory(p) : refused(Op::kMakeFolder, p);
  }
  dos::Status remove_file(const std::string& p) override {
    return inside(p) ? inner_.remove_file(p) : refused(Op::kRemove, p);
  }
  dos::Status rename_file(const std::string& a, const std::string& b) override {
    if (!inside(a) || !inside(b)) return dos::Status::rename_failed(a, b, EACCES);
    return inner_.rename_file(a, b);
  }
  dos::Status sync_directory(const std::string&) override { return {}; }
  dos::Status sync_file_system(const std::string&) override { return {}; }
  dos::Result<std::vector<dos::DirEntry>> list_directory(const std::string& p) override {
    if (!inside(p)) return refused(Op::kList, p);
    return inner_.list_directory(p);
  }
  // Its files through open() here.
  dos::Result<std::unique_ptr<dos::Folder>> open_folder(const std::string& p) override {
    if (!inside(p)) return refused(Op::kList, p);
    return dos::Platform::open_folder(p);
  }
  std::time_t now() override { return now_; }
  dos::Result<int> run_and_wait(const std::string& program, const std::vector<std::string>&) override {
    return refused(Op::kStart, program);
  }
  dos::Status exec(const std::string& program, const std::vector<std::string>&) override {
    return refused(Op::kStart, program);
  }
  bool is_executable(const std::string&) override { return false; }
  dos::FileKind file_kind(const std::string& p) override {
    return inside(p) ? inner_.file_kind(p) : dos::FileKind::kMissing;
  }
  dos::Result<std::unique_ptr<dos::File>> open_pipe(const std::string& program,
                                                    const std::vector<std::string>&) override {
    return refused(Op::kStart, program);
  }
  dos::Result<std::unique_ptr<dos::Lock>> lock(const std::string& p, dos::LockMode mode, int tag) override {
    if (!inside(p)) return refused(Op::kLock, p);
    return inner_.lock(p, mode, tag);
  }
  int lock_tags(const std::string& p) override { return inside(p) ? inner_.lock_tags(p) : -1; }
  std::int64_t change_stamp(const std::string& p) override { return inside(p) ? inner_.change_stamp(p) : -1; }
  dos::Status remove_directory(const std::string& p) override {
    return inside(p) ? inner_.remove_directory(p) : refused(Op::kRemoveFolder, p);
  }
  bool is_link(const std::string& p) override { return inside(p) && inner_.is_link(p); }
  dos::Result<std::string> real_path(const std::string& p) override {
    if (!inside(p)) return refused(Op::kNone, p);
    return inner_.real_path(p);
  }
  bool same_file(const std::string& a, const std::string& b) override {
    return inside(a) && inside(b) && inner_.same_file(a, b);
  }
  int permissions(const std::string& p) override { return inside(p) ? inner_.permissions(p) : -1; }
  dos::Status set_folder_permissions(const std::string& p, unsigned bits) override {
    return inside(p) ? inner_.set_folder_permissions(p, bits) : refused(Op::kPermissions, p);
  }

  // True when the path, taken lexically, stays inside the root.
  bool inside(const std::string& path) const;

 private:
  using Op = dos::Status::Op;
  // A path refused here fails as one the system will not let at.
  static dos::Status refused(Op op, const std::string& path) { return dos::Status::from_errno(op, path, EACCES); }
  std::string root_;
  std::time_t now_;
};

// Where the start folders are made (FUZZ_TMPDIR, else in memory when the
// machine has it): hundreds of thousands of them come and go in a run.
std::string temp_root();

// A valid configuration of a sample business, data in C:\$DATA\.
using testing_support::sample_config;

// A start folder, the sandboxed platform, the terminal and a billing program
// configured with sample_config() and its data folder made (nothing of
// start-up is run: each target calls what it reads with).
struct FuzzOffice {
  FuzzOffice();

  testing_support::TempFolder folder{temp_root()};
  SandboxPlatform platform{folder.path()};
  screen::MemoryTerminal terminal;
  screen::Kit kit{terminal};
  billing::App app{platform, kit, folder.path()};

  // A native path in the start folder and in the data folder.
  std::string file(const std::string& name) const { return folder.path() + "/" + name; }
  std::string data(const std::string& name) const { return folder.path() + "/$DATA/" + name; }

  // Runs a step of the program on the key script; false when the keys ran
  // out first (that ends the input's run, and is no finding).
  template <typename Step>
  bool run(Step step) {
    try {
      step();
      return true;
    } catch (const screen::KeyScriptEnded&) {
      return false;
    }
  }
};

// Whole files, past the sandbox (the harness's own reading and writing).
using testing_support::read_file;
using testing_support::write_file;
inline void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  write_file(path, std::string(reinterpret_cast<const char*>(data), size));
}

}  // namespace fuzzing
