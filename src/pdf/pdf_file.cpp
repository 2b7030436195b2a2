#include "pdf/pdf_file.h"

#include <cstdio>

#include "dos/path_names.h"
#include "dos/rewrite.h"

namespace pdf {

namespace {

// The writer hands over small pieces; the file gets them in large blocks.
constexpr std::size_t kBlock = 64 * 1024;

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

std::string pdf_failure(const dos::Status& s) {
  using Op = dos::Status::Op;
  // The renderer's own words, or a stream that names no file.
  if (s.path().empty() || s.operation() == Op::kNone) return s.to_string();
  const char* what = s.operation() == Op::kCreate   ? " could not be created"
                     : s.operation() == Op::kRename ? " could not be put in place"
                     : s.operation() == Op::kRead || s.operation() == Op::kOpen
                         ? " could not be read"
                         : " could not be written";
  return s.path() + what + " (" + s.to_string() + ")";
}

dos::Status write_pdf_file(dos::Platform& os, const Input& read, const std::string& output, const PdfOptions& options,
                           int& pages) {
  pages = 0;
  dos::Rewrite beside(os, output);
  if (dos::Status s = beside.begin(); !s.ok()) return s;
  std::string pending;
  dos::Status written;  // of the write that failed
  auto flush = [&]() {
    if (written.ok() && !pending.empty()) written = beside.write(pending.data(), pending.size());
    pending.clear();
    return written.ok();
  };
  PdfWriter::Output out = [&](const unsigned char* data, std::size_t size) {
    pending.append(reinterpret_cast<const char*>(data), size);
    return pending.size() < kBlock || flush();
  };
  bool unread = false;
  Input reading = [&](char* buffer, std::size_t size) {
    long n = read(buffer, size);
    unread = unread || n < 0;
    return n;
  };
  std::string error;
  const bool rendered = render_pdf(reading, out, options, pages, error) && flush();
  // A refused write is told by the file, whatever the renderer made of it.
  if (!written.ok()) return written;
  if (unread) return dos::Status::failed(dos::Status::Op::kRead, "", error);
  if (!rendered) return dos::Status::failed(dos::Status::Op::kNone, output, error);
  return beside.commit();
}

dos::Status write_capture_pdf(dos::Platform& os, const std::string& capture, std::time_t when) {
  auto opened = os.open(capture, dos::kRead);
  if (!opened.ok()) return opened.status();
  dos::File& in = **opened;
  PdfOptions options;
  options.paper = system_paper();
  options.title = dos::name_of(capture);
  options.create_date = pdf_date(os.local_time(when));
  int pages = 0;
  dos::Status unread;
  Input read = [&](char* buffer, std::size_t size) -> long {
    dos::Result<std::size_t> n = in.read(buffer, size);
    if (n.ok()) return static_cast<long>(*n);
    unread = n.status();
    return -1;
  };
  dos::Status s = write_pdf_file(os, read, pdf_name_for(capture), options, pages);
  static_cast<void>(in.close());  // only read
  return unread.ok() ? s : unread;
}

}  // namespace pdf
