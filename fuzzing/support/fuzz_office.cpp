#include "support/fuzz_office.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dos/commands.h"
#include "dos/text_slot.h"
#include "frame/date_context.h"

namespace fuzzing {

namespace {

// Memory-backed when the machine has it: hundreds of thousands of folders
// come and go in a run.
std::filesystem::path temp_root() {
  if (const char* t = std::getenv("FUZZ_TMPDIR"); t && *t) return t;
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// Files whose sync is free: nothing written here has to outlive the input.
class QuickFile : public dos::File {
 public:
  explicit QuickFile(std::unique_ptr<dos::File> inner) : inner_(std::move(inner)) {}
  long read(void* b, std::size_t n) override { return inner_->read(b, n); }
  long write(const void* b, std::size_t n) override { return inner_->write(b, n); }
  bool seek(std::int64_t p) override { return inner_->seek(p); }
  std::int64_t tell() override { return inner_->tell(); }
  std::int64_t size() override { return inner_->size(); }
  bool sync() override { return true; }
  bool close() override { return inner_->close(); }
  bool truncate(std::int64_t n) override { return inner_->truncate(n); }

 private:
  std::unique_ptr<dos::File> inner_;
};

}  // namespace

TempFolder::TempFolder() {
  std::string tmpl = (temp_root() / "billing-fuzz-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

SandboxPlatform::SandboxPlatform(std::string root) : root_(std::move(root)), real_(dos::make_posix_platform()) {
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
  std::filesystem::path rel = p.lexically_relative(root_);
  if (rel.empty()) return false;
  auto first = rel.begin();
  return first == rel.end() || *first != "..";
}

std::unique_ptr<dos::File> SandboxPlatform::open(const std::string& path, unsigned flags) {
  if (!inside(path)) return nullptr;
  // Only files: a folder or a device named by a broken path is no file to read.
  dos::FileKind kind = real_->file_kind(path);
  if (kind != dos::FileKind::kRegular && kind != dos::FileKind::kMissing) return nullptr;
  auto f = real_->open(path, flags);
  if (!f) return f;
  return std::make_unique<QuickFile>(std::move(f));
}

FuzzOffice::FuzzOffice() {
  app.date = billing::make_date_context(platform.local_time(platform.now()));
  app.date.history_year = app.date.current_year2;
  app.date.is_december = app.date.next_month2 == "01";
  app.config.record = sample_config();
  app.config.active_printer_port = "LPT1";
  billing::prepare_directories(app);
}

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void write_file(const std::string& path, const std::string& bytes) {
  write_file(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace fuzzing
