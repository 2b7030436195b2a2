// Wrappers that pass every call on to another file or platform, so that a
// wrapper changes only the calls it means to: a test's faulty disk, the
// benchmarks' fixed clock, the fuzzers' sandbox. They forward every virtual
// of File and Platform, also those with a default there: a wrapper that
// missed one would silently answer with the default (no lock, no
// truncate) in place of the wrapped platform's answer. A call added to
// File or Platform is added here too, with a case in the forwarding test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dos/platform.h"

namespace dos {

class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}

  Result<std::size_t> read(void* buffer, std::size_t count) override { return inner_->read(buffer, count); }
  Status write(const void* buffer, std::size_t count) override { return inner_->write(buffer, count); }
  Status seek(std::int64_t position) override { return inner_->seek(position); }
  Result<std::int64_t> tell() override { return inner_->tell(); }
  Result<std::int64_t> size() override { return inner_->size(); }
  Status sync() override { return inner_->sync(); }
  Status close() override { return inner_->close(); }
  Status truncate(std::int64_t length) override { return inner_->truncate(length); }
  Status set_permissions(unsigned bits) override { return inner_->set_permissions(bits); }
  Result<std::int64_t> modified() override { return inner_->modified(); }
  Status set_modified(std::int64_t seconds) override { return inner_->set_modified(seconds); }
  Result<std::size_t> write_within(const void* buffer, std::size_t count, int wait_ms) override {
    return inner_->write_within(buffer, count, wait_ms);
  }
  Result<bool> close_within(int wait_ms) override { return inner_->close_within(wait_ms); }
  void abandon() override { inner_->abandon(); }
  std::int64_t opened_size() override { return inner_->opened_size(); }
  int opened_permissions() override { return inner_->opened_permissions(); }
  std::int64_t opened_modified() override { return inner_->opened_modified(); }
  std::string open_name() const override { return inner_->open_name(); }

 protected:
  std::unique_ptr<File> inner_;
};

class ForwardingPlatform : public Platform {
 public:
  // Over a platform that outlives this one.
  explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}
  // Over a platform this one owns (the real one, say).
  explicit ForwardingPlatform(std::unique_ptr<Platform> owned) : owned_(std::move(owned)), inner_(*owned_) {}

  Result<std::unique_ptr<File>> open(const std::string& path, unsigned flags) override {
    return inner_.open(path, flags);
  }
  bool exists(const std::string& path) override { return inner_.exists(path); }
  bool is_directory(const std::string& path) override { return inner_.is_directory(path); }
  Status make_directory(const std::string& path) override { return inner_.make_directory(path); }
  Status remove_file(const std::string& path) override { return inner_.remove_file(path); }
  Status rename_file(const std::string& from, const std::string& to) override { return inner_.rename_file(from, to); }
  Status sync_directory(const std::string& path) override { return inner_.sync_directory(path); }
  Status sync_file_system(const std::string& path) override { return inner_.sync_file_system(path); }
  Result<std::vector<DirEntry>> list_directory(const std::string& path) override {
    return inner_.list_directory(path);
  }
  Result<std::vector<DirEntry>> list_names(const std::string& path) override { return inner_.list_names(path); }
  // The wrapped platform's folder: a wrapper that changes open() or
  // list_names() (faults, a sandbox) takes Platform::open_folder instead,
  // so that the folder's files and names go through it.
  Result<std::unique_ptr<Folder>> open_folder(const std::string& path) override { return inner_.open_folder(path); }
  std::time_t now() override { return inner_.now(); }
  std::tm local_time(std::time_t t) override { return inner_.local_time(t); }
  Result<int> run_and_wait(const std::string& program, const std::vector<std::string>& argv) override {
    return inner_.run_and_wait(program, argv);
  }
  Status exec(const std::string& program, const std::vector<std::string>& argv) override {
    return inner_.exec(program, argv);
  }
  bool is_executable(const std::string& path) override { return inner_.is_executable(path); }
  FileKind file_kind(const std::string& path) override { return inner_.file_kind(path); }
  Result<std::unique_ptr<File>> open_pipe(const std::string& program, const std::vector<std::string>& argv) override {
    return inner_.open_pipe(program, argv);
  }
  Result<std::unique_ptr<Lock>> lock(const std::string& path, LockMode mode, int tag) override {
    return inner_.lock(path, mode, tag);
  }
  int lock_tags(const std::string& path) override { return inner_.lock_tags(path); }
  std::int64_t change_stamp(const std::string& path) override { return inner_.change_stamp(path); }
  Status remove_directory(const std::string& path) override { return inner_.remove_directory(path); }
  bool is_link(const std::string& path) override { return inner_.is_link(path); }
  Result<std::string> real_path(const std::string& path) override { return inner_.real_path(path); }
  bool same_file(const std::string& a, const std::string& b) override { return inner_.same_file(a, b); }
  int permissions(const std::string& path) override { return inner_.permissions(path); }
  Status set_folder_permissions(const std::string& path, unsigned bits) override {
    return inner_.set_folder_permissions(path, bits);
  }
  std::string current_folder() override { return inner_.current_folder(); }
  std::string program_folder() override { return inner_.program_folder(); }
  std::string environment(const std::string& name) override { return inner_.environment(name); }

 protected:
  std::unique_ptr<Platform> owned_;  // made before inner_ is bound to it
  Platform& inner_;
};

}  // namespace dos
