#include "pdf/pdf_file.h"

#include <cstdio>

#include "dos/path_names.h"

namespace pdf {

namespace {

// The writer hands over small pieces; the file gets them in large blocks.
constexpr std::size_t kBlock = 64 * 1024;

// The system's word for why a call failed.
std::string cause(const dos::Status& s) { return " (" + s.to_string() + ")"; }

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

bool write_pdf_file(dos::Platform& os, const Input& read, const std::string& output, const PdfOptions& options,
                    int& pages, std::string& error) {
  pages = 0;
  std::string temp = output + ".new";
  // What a stopped earlier attempt left is ours to clear. Anything else
  // there (a link, even a dangling one) makes the exclusive create fail.
  if (os.file_kind(temp) == dos::FileKind::kRegular) static_cast<void>(os.remove_file(temp));
  auto opened = os.open(temp, dos::kWrite | dos::kCreate | dos::kExclusive);
  if (!opened.ok()) {
    error = output + " could not be created" + cause(opened.status());
    return false;
  }
  std::unique_ptr<dos::File> file = std::move(opened).value();
  std::string pending;
  dos::Status write_error;  // of the write that failed
  auto flush = [&]() {
    if (write_error.ok() && !pending.empty()) write_error = file->write(pending.data(), pending.size());
    pending.clear();
    return write_error.ok();
  };
  PdfWriter::Output out = [&](const unsigned char* data, std::size_t size) {
    pending.append(reinterpret_cast<const char*>(data), size);
    return pending.size() < kBlock || flush();
  };
  bool ok = render_pdf(read, out, options, pages, error) && flush();
  if (ok) write_error = file->sync();
  if (dos::Status closed = file->close(); write_error.ok()) write_error = std::move(closed);
  file.reset();
  if (!write_error.ok()) {
    error = output + " could not be written" + cause(write_error);
    ok = false;
  }
  if (ok)
    if (dos::Status renamed = os.rename_file(temp, output); !renamed.ok()) {
      error = output + " could not be put in place" + cause(renamed);
      ok = false;
    }
  if (!ok) static_cast<void>(os.remove_file(temp));
  return ok;
}

bool write_capture_pdf(dos::Platform& os, const std::string& capture, std::time_t when, std::string& error) {
  auto opened = os.open(capture, dos::kRead);
  if (!opened.ok()) {
    error = capture + " could not be read" + cause(opened.status());
    return false;
  }
  std::unique_ptr<dos::File> in = std::move(opened).value();
  PdfOptions options;
  options.paper = system_paper();
  options.title = dos::name_of(capture);
  options.create_date = pdf_date(os.local_time(when));
  int pages = 0;
  Input read = [&](char* buffer, std::size_t size) -> long {
    dos::Result<std::size_t> n = in->read(buffer, size);
    return n.ok() ? static_cast<long>(*n) : -1;
  };
  bool ok = write_pdf_file(os, read, pdf_name_for(capture), options, pages, error);
  static_cast<void>(in->close());  // only read
  return ok;
}

}  // namespace pdf
