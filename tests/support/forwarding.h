// Wrappers that pass every call on to a real file or platform, so that a
// test's faulty file or platform overrides only the calls it spoils.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos/platform.h"

namespace testing_support {

// A derived file overrides the calls it wants to spoil and reaches the real ones through inner_.
// The compiler demands overrides only for pure virtual calls, so one added to dos::File with a
// body of its own must be forwarded here by hand.
class ForwardingFile : public dos::File {
 public:
  // Takes ownership; the file must not be null, as the calls go to it unchecked. A failed open
  // therefore has to be caught before wrapping.
  explicit ForwardingFile(std::unique_ptr<dos::File> inner) : inner_(std::move(inner)) {}
  long read(void* b, std::size_t n) override { return inner_->read(b, n); }
  long write(const void* b, std::size_t n) override { return inner_->write(b, n); }
  bool seek(std::int64_t p) override { return inner_->seek(p); }
  std::int64_t tell() override { return inner_->tell(); }
  std::int64_t size() override { return inner_->size(); }
  bool sync() override { return inner_->sync(); }
  bool close() override { return inner_->close(); }
  bool truncate(std::int64_t n) override { return inner_->truncate(n); }
  // Tells the errno of the inner file's failure. A derived file that fails a call without passing
  // it on must override this too, or the number told will belong to something else.
  int last_error() const override { return inner_->last_error(); }

 protected:
  std::unique_ptr<dos::File> inner_;
};

class ForwardingPlatform : public dos::Platform {
 public:
  // Keeps a reference only: the caller owns the real platform and must keep it alive as long as
  // this one.
  explicit ForwardingPlatform(dos::Platform& real) : real_(real) {}

  // Hands back the real platform's file as it is. To spoil reads or writes, a derived platform
  // overrides this and wraps the file, after checking that the open gave one.
  std::unique_ptr<dos::File> open(const std::string& path, unsigned flags) override { return real_.open(path, flags); }
  bool exists(const std::string& p) override { return real_.exists(p); }
  bool is_directory(const std::string& p) override { return real_.is_directory(p); }
  bool make_directory(const std::string& p) override { return real_.make_directory(p); }
  bool remove_file(const std::string& p) override { return real_.remove_file(p); }
  bool rename_file(const std::string& a, const std::string& b) override { return real_.rename_file(a, b); }
  bool sync_directory(const std::string& p) override { return real_.sync_directory(p); }
  bool sync_file_system(const std::string& p) override { return real_.sync_file_system(p); }
  bool list_directory(const std::string& p, std::vector<dos::DirEntry>& out) override {
    return real_.list_directory(p, out);
  }
  std::time_t now() override { return real_.now(); }
  std::tm local_time(std::time_t t) override { return real_.local_time(t); }
  int spawn_wait(const std::string& prog, const std::vector<std::string>& argv) override {
    return real_.spawn_wait(prog, argv);
  }
  dos::ProgramEnd run_and_wait(const std::string& prog, const std::vector<std::string>& argv) override {
    return real_.run_and_wait(prog, argv);
  }
  int exec(const std::string& prog, const std::vector<std::string>& argv) override { return real_.exec(prog, argv); }
  bool is_executable(const std::string& p) override { return real_.is_executable(p); }
  dos::FileKind file_kind(const std::string& p) override { return real_.file_kind(p); }
  std::unique_ptr<dos::File> open_pipe(const std::string& prog, const std::vector<std::string>& argv) override {
    return real_.open_pipe(prog, argv);
  }
  std::unique_ptr<dos::Lock> lock(const std::string& p) override { return real_.lock(p); }
  std::int64_t change_stamp(const std::string& p) override { return real_.change_stamp(p); }
  bool remove_directory(const std::string& p) override { return real_.remove_directory(p); }
  bool is_link(const std::string& p) override { return real_.is_link(p); }
  std::string real_path(const std::string& p) override { return real_.real_path(p); }
  // As with files, a derived platform that refuses a call itself has to report its own number
  // here, because the real platform never saw that call.
  int last_error() const override { return real_.last_error(); }
  bool same_file(const std::string& a, const std::string& b) override { return real_.same_file(a, b); }
  std::string current_folder() override { return real_.current_folder(); }
  std::string program_folder() override { return real_.program_folder(); }
  std::string environment(const std::string& name) override { return real_.environment(name); }

 protected:
  // Open to derived classes, so that an override can still do the real operation before or after
  // its own work.
  dos::Platform& real_;
};

}  // namespace testing_support
