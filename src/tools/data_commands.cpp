// The data tools (datatools/) as subcommands of tallowby: each is given the
// office's program folder, the two output streams over the file
// descriptors, and whether standard error is a terminal (progress is
// shown only there).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <streambuf>

#include "datatools/backup.h"
#include "datatools/check.h"
#include "datatools/export.h"
#include "datatools/import.h"
#include "tools/tool.h"

namespace tools {

namespace {

// A stream buffer that writes to a file descriptor in blocks; a write that
// fails puts the stream in its bad state and keeps the errno.
class FdBuffer : public std::streambuf {
 public:
  explicit FdBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  ~FdBuffer() override { sync(); }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!flush_buffer()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return flush_buffer() ? 0 : -1; }

 private:
  bool flush_buffer() {
    std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_, buffer_ + sizeof buffer_);
    if (n == 0 || error_ != 0) return error_ == 0;
    if (write_all(fd_, buffer_, n)) return true;
    error_ = errno;
    return false;
  }

  int fd_;
  int error_ = 0;
  char buffer_[64 * 1024];
};

using DataCommand = int (*)(const std::vector<std::string>&, datatools::ToolContext&);

int run_data_command(DataCommand run, dos::Platform& os, const std::vector<std::string>& args, Streams& io) {
  FdBuffer out_buffer(io.out), err_buffer(io.err);
  std::ostream out(&out_buffer), err(&err_buffer);
  datatools::ToolContext c{os, io.folder, out, err, ::isatty(io.err) == 1};
  int status = run(args, c);
  out.flush();
  if (!out) {
    err << "tallowby: the output could not be written: " << std::strerror(out_buffer.error()) << "\n";
    if (status == datatools::kExitDone) status = datatools::kExitFailed;
  }
  err.flush();
  return status;
}

}  // namespace

int check_command(dos::Platform& os, const std::vector<std::string>& args, Streams& io) {
  return run_data_command(datatools::run_check, os, args, io);
}
int backup_command(dos::Platform& os, const std::vector<std::string>& args, Streams& io) {
  return run_data_command(datatools::run_backup, os, args, io);
}
int restore_command(dos::Platform& os, const std::vector<std::string>& args, Streams& io) {
  return run_data_command(datatools::run_restore, os, args, io);
}
int export_command(dos::Platform& os, const std::vector<std::string>& args, Streams& io) {
  return run_data_command(datatools::run_export, os, args, io);
}
int import_command(dos::Platform& os, const std::vector<std::string>& args, Streams& io) {
  return run_data_command(datatools::run_import, os, args, io);
}

}  // namespace tools
