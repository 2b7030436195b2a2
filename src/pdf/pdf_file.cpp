#include "pdf/pdf_file.h"

#include <cstdio>

namespace pdf {

namespace {

// The writer hands over small pieces; the file gets them in large blocks.
constexpr std::size_t kBlock = 64 * 1024;

std::string base_name(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
  if (os.file_kind(temp) == dos::FileKind::kRegular) os.remove_file(temp);
  std::unique_ptr<dos::File> file = os.open(temp, dos::kWrite | dos::kCreate | dos::kExclusive);
  if (!file) {
    error = "the file " + temp + " could not be created";
    return false;
  }
  std::string pending;
  bool written = true;
  auto flush = [&]() {
    if (written && !pending.empty() && file->write(pending.data(), pending.size()) < 0) written = false;
    pending.clear();
    return written;
  };
  PdfWriter::Output out = [&](const unsigned char* data, std::size_t size) {
    pending.append(reinterpret_cast<const char*>(data), size);
    return pending.size() < kBlock || flush();
  };
  bool ok = render_pdf(read, out, options, pages, error);
  ok = ok && flush() && file->sync();
  if (!written && error.empty()) error = "the file " + output + " could not be written";
  ok = file->close() && ok;
  file.reset();
  if (ok && !os.rename_file(temp, output)) {
    error = "the file " + output + " could not be put in place";
    ok = false;
  }
  if (!ok) {
    if (error.empty()) error = "the file " + output + " could not be written";
    os.remove_file(temp);
  }
  return ok;
}

bool write_capture_pdf(dos::Platform& os, const std::string& capture, std::time_t when, std::string& error) {
  std::unique_ptr<dos::File> in = os.open(capture, dos::kRead);
  if (!in) {
    error = "the capture file " + capture + " could not be read";
    return false;
  }
  PdfOptions options;
  options.paper = system_paper();
  options.title = base_name(capture);
  options.create_date = pdf_date(os.local_time(when));
  int pages = 0;
  Input read = [&](char* buffer, std::size_t size) { return in->read(buffer, size); };
  bool ok = write_pdf_file(os, read, pdf_name_for(capture), options, pages, error);
  in->close();
  return ok;
}

}  // namespace pdf
