// tallowby over the process's standard streams: the output in blocks
// through the file descriptors, whether each is a terminal, and a failed
// write to standard output told, whichever command wrote it.
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <streambuf>

#include "dos/status.h"
#include "tools/command.h"

namespace tools {

namespace {

bool write_all(int fd, const char* p, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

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

}  // namespace

int run_tallowby(dos::Platform& os, const std::vector<std::string>& args) {
  FdBuffer out_buffer(STDOUT_FILENO), err_buffer(STDERR_FILENO);
  std::ostream out(&out_buffer), err(&err_buffer);
  datatools::ToolContext c{os, ".", out, err, ::isatty(STDERR_FILENO) == 1};
  c.in = STDIN_FILENO;
  c.read_input = [](char* buffer, std::size_t size) -> long {
    for (;;) {
      ssize_t n = ::read(STDIN_FILENO, buffer, size);
      if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
  };
  c.out_is_terminal = ::isatty(STDOUT_FILENO) == 1;
  int status = run_tool(args, c);
  out.flush();
  if (!out) {
    err << "tallowby: the output could not be written: " << dos::system_text(out_buffer.error()) << "\n";
    if (status == datatools::kExitDone) status = datatools::kExitFailed;
  }
  err.flush();
  return status;
}

}  // namespace tools
