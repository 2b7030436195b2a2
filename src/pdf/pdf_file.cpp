#include "pdf/pdf_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos/path_names.h"

namespace pdf {

namespace {

// The writer hands over small pieces; the file gets them in large blocks.
constexpr std::size_t kBlock = 64 * 1024;

// The system's word for why a call failed, when it left one.
std::string cause(int e) { return e > 0 ? std::string(" (") + std::strerror(e) + ")" : std::string(); }

}  // namespace

std::string pdf_name_for(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_extension ? path.substr(0, dot) : path) + ".pdf";
}

std::string pdf_date(const std::tm& t) {
  char b[40];
  std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return b;
}

namespace {

// A device, a FIFO or a socket at the name takes the PDF as it comes: it
// is no file to replace.
bool write_pdf_into(dos::Platform& os, const Input& read, const std::string& output, const PdfOptions& options,
                    int& pages, std::string& error) {
  errno = 0;
  std::unique_ptr<dos::File> device = os.open(output, dos::kWrite);
  if (!device) {
    error = output + " could not be opened" + cause(errno);
    return false;
  }
  int write_error = -1;
  PdfWriter::Output out = [&](const unsigned char* data, std::size_t size) {
    errno = 0;
    if (device->write(data, size) == static_cast<long>(size)) return true;
    write_error = errno;
    return false;
  };
  bool ok = render_pdf(read, out, options, pages, error);
  errno = 0;
  if (!device->close() && write_error < 0) write_error = errno;
  if (write_error >= 0) {
    error = output + " could not be written" + cause(write_error);
    return false;
  }
  return ok;
}

}  // namespace

bool write_pdf_file(dos::Platform& os, const Input& read, const std::string& output, const PdfOptions& options,
                    int& pages, std::string& error) {
  pages = 0;
  const dos::FileKind kind = os.file_kind(output);
  if (kind == dos::FileKind::kDevice || kind == dos::FileKind::kOther)
    return write_pdf_into(os, read, output, options, pages, error);
  // A file replaced keeps its permissions; the new one is its owner's
  // alone until it has them.
  const int permissions = kind == dos::FileKind::kRegular ? os.permissions(output) : -1;
  std::string temp = output + ".new";
  // What a stopped earlier attempt left is ours to clear. Anything else
  // there (a link, even a dangling one) makes the exclusive create fail.
  if (os.file_kind(temp) == dos::FileKind::kRegular) os.remove_file(temp);
  errno = 0;
  std::unique_ptr<dos::File> file =
      os.open(temp, dos::kWrite | dos::kCreate | dos::kExclusive | (permissions >= 0 ? dos::kPrivate : 0u));
  if (!file) {
    error = output + " could not be created" + cause(errno);
    return false;
  }
  std::string pending;
  int write_error = -1;  // errno of the write that failed; -1 while none has
  auto flush = [&]() {
    errno = 0;
    if (write_error < 0 && !pending.empty() && file->write(pending.data(), pending.size()) < 0) write_error = errno;
    pending.clear();
    return write_error < 0;
  };
  PdfWriter::Output out = [&](const unsigned char* data, std::size_t size) {
    pending.append(reinterpret_cast<const char*>(data), size);
    return pending.size() < kBlock || flush();
  };
  bool ok = render_pdf(read, out, options, pages, error) && flush();
  if (ok && permissions >= 0) {
    errno = 0;
    if (!file->set_permissions(static_cast<unsigned>(permissions) & 0777u)) write_error = errno;
  }
  if (ok && write_error < 0) {
    errno = 0;
    if (!file->sync()) write_error = errno;
  }
  errno = 0;
  if (!file->close() && write_error < 0) write_error = errno;
  file.reset();
  if (write_error >= 0) {
    error = output + " could not be written" + cause(write_error);
    ok = false;
  }
  errno = 0;
  if (ok && !os.rename_file(temp, output)) {
    error = output + " could not be put in place" + cause(errno);
    ok = false;
  }
  if (!ok) os.remove_file(temp);
  return ok;
}

bool write_capture_pdf(dos::Platform& os, const std::string& capture, std::time_t when, std::string& error) {
  errno = 0;
  std::unique_ptr<dos::File> in = os.open(capture, dos::kRead);
  if (!in) {
    error = capture + " could not be read" + cause(errno);
    return false;
  }
  PdfOptions options;
  options.paper = system_paper();
  options.title = dos::name_of(capture);
  options.create_date = pdf_date(os.local_time(when));
  int pages = 0;
  Input read = [&](char* buffer, std::size_t size) { return in->read(buffer, size); };
  bool ok = write_pdf_file(os, read, pdf_name_for(capture), options, pages, error);
  in->close();
  return ok;
}

}  // namespace pdf
