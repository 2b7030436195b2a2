/*
 * Sets up the surroundings of one fuzz input. FuzzOffice's members are built first, the folder
 * before the platform rooted in it, and its constructor then fills in the program's dates and
 * configuration. Files opened through the platform pass inside() and come back wrapped in
 * QuickFile.
 */
#include "support/fuzz_office.h"

#include <cstdlib>
#include <filesystem>

#include "dos/commands.h"
#include "dos/text_slot.h"
#include "frame/date_context.h"

namespace fuzzing {

namespace {

// Files whose sync is free: nothing written here has to outlive the input.
class QuickFile : public dos::ForwardingFile {
 public:
  using ForwardingFile::ForwardingFile;
  dos::Status sync() override { return {}; }
};

}  // namespace

std::string temp_root() {
  // A variable set to nothing counts as unset.
  if (const char* t = std::getenv("FUZZ_TMPDIR"); t && *t) return t;
  return testing_support::memory_temp_root();
}

SandboxPlatform::SandboxPlatform(std::string root)
    : ForwardingPlatform(dos::make_posix_platform()), root_(std::move(root)) {
  // Years count from 1900 and months from 0, so this is 10:00 on 14 December 1995, local time.
  std::tm t{};
  t.tm_year = 95;
  t.tm_mon = 11;
  t.tm_mday = 14;
  t.tm_hour = 10;
  t.tm_isdst = -1;
  now_ = std::mktime(&t);
}

bool SandboxPlatform::inside(const std::string& path) const {
  std::filesystem::path p = std::filesystem::path(path).lexically_normal();
  // With root /t/a, the path /t/a/../b gives "../b" and is outside; the root itself gives "." and
  // is inside.
  std::filesystem::path rel = p.lexically_relative(root_);
  if (rel.empty()) return false;
  auto first = rel.begin();
  return first == rel.end() || *first != "..";
}

dos::Result<std::unique_ptr<dos::File>> SandboxPlatform::open(const std::string& path, unsigned flags) {
  if (!inside(path)) return refused(Op::kOpen, path);
  // Only files: a folder or a device named by a broken path is no file to read.
  dos::FileKind kind = inner_.file_kind(path);
  // A missing file passes, so that open() can create it or report its absence.
  if (kind != dos::FileKind::kRegular && kind != dos::FileKind::kMissing) return refused(Op::kOpen, path);
  auto f = inner_.open(path, flags);
  if (!f.ok()) return f;
  return std::make_unique<QuickFile>(std::move(f).value());
}

FuzzOffice::FuzzOffice() {
  app.date = billing::make_date_context(platform.local_time(platform.now()));
  app.date.history_year = app.date.current_year2;
  app.date.is_december = app.date.next_month2 == "01";
  app.config.record = sample_config();
  app.config.active_printer_port = "LPT1";
  billing::prepare_directories(app);
}

}  // namespace fuzzing
