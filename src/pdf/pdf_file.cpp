#include "pdf/pdf_file.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "dos/path_names.h"

namespace pdf {

namespace {

// The system's word for why a call failed.
std::string cause(const dos::Status& s) { return " (" + s.to_string() + ")"; }

// How far the renderer may fall behind the stream, and the document's
// bytes wait for the file: a megabyte each way.
constexpr std::size_t kMostUnrendered = 1 << 20;
constexpr std::size_t kMostUnwritten = 1 << 20;

}  // namespace

struct StreamedPdfFile::Impl {
  dos::Platform& os;
  std::string output, temp;
  PdfOptions options;

  // Shared with the renderer, under m.
  std::mutex m;
  std::condition_variable to_renderer, to_feeder;
  std::deque<std::string> stream;  // bytes fed, not yet rendered
  std::size_t stream_bytes = 0;
  bool stream_ended = false;
  std::deque<std::string> document;  // the PDF's bytes, not yet written
  std::size_t document_bytes = 0;
  bool stopped = false;   // the feeder wants nothing more
  bool rendered = false;  // the renderer has ended
  bool render_ok = false;
  std::string render_error;
  int pages = 0;
  std::vector<std::string> spare;  // pieces of the stream to use again

  // The feeder's own.
  std::unique_ptr<dos::File> file;
  bool created = false;  // the file beside the name is ours
  bool failed = false;
  std::string error;
  std::thread renderer;

  Impl(dos::Platform& platform, std::string out, const PdfOptions& o)
      : os(platform), output(std::move(out)), temp(output + ".new"), options(o) {}

  void render();
  // Writes what the renderer has made; false (with the error set) once
  // the file has failed.
  bool write_out(std::unique_lock<std::mutex>& l);
  bool fail(const std::string& why) {
    if (!failed) error = why;
    failed = true;
    return false;
  }
  void stop() {
    {
      std::lock_guard<std::mutex> g(m);
      stopped = true;
    }
    to_renderer.notify_all();
    if (renderer.joinable()) renderer.join();
  }
  void remove_temp() {
    if (file) {
      static_cast<void>(file->close());  // given up
      file.reset();
    }
    if (created) static_cast<void>(os.remove_file(temp));
    created = false;
  }
};

void StreamedPdfFile::Impl::render() {
  PdfWriter::Output out = [this](const unsigned char* data, std::size_t size) {
    std::unique_lock<std::mutex> l(m);
    to_renderer.wait(l, [&] { return stopped || document_bytes < kMostUnwritten; });
    if (stopped) return false;
    document.emplace_back(reinterpret_cast<const char*>(data), size);
    document_bytes += size;
    l.unlock();
    to_feeder.notify_all();
    return true;
  };
  bool ok = false;
  std::string why;
  try {
    PdfWriter writer(out, options);
    Emulator printer(writer);
    ok = writer.error().empty();
    std::string piece;
    for (;;) {
      {
        std::unique_lock<std::mutex> l(m);
        if (!piece.empty()) spare.push_back(std::move(piece));
        to_renderer.wait(l, [&] { return stopped || stream_ended || !stream.empty(); });
        if (stopped) {
          ok = false;
          break;
        }
        if (stream.empty()) break;  // the end of the stream
        piece = std::move(stream.front());
        stream.pop_front();
        stream_bytes -= piece.size();
        l.unlock();
        to_feeder.notify_all();
      }
      if (ok) ok = printer.feed(piece.data(), piece.size());
      piece.clear();
      {
        std::lock_guard<std::mutex> g(m);
        pages = printer.pages();
      }
    }
    ok = ok && printer.finish() && writer.finish();
    why = writer.error();
    std::lock_guard<std::mutex> g(m);
    pages = printer.pages();
  } catch (const std::exception& e) {
    ok = false;
    why = std::string("the PDF could not be made: ") + e.what();
  }
  {
    std::lock_guard<std::mutex> g(m);
    rendered = true;
    render_ok = ok;
    render_error = why;
  }
  to_feeder.notify_all();
}

bool StreamedPdfFile::Impl::write_out(std::unique_lock<std::mutex>& l) {
  while (!document.empty()) {
    std::string block = std::move(document.front());
    document.pop_front();
    document_bytes -= block.size();
    l.unlock();
    to_renderer.notify_all();
    bool ok = !failed;
    if (ok && !file) {
      // What a stopped earlier attempt left is ours to clear. Anything
      // else there (a link, even a dangling one) makes the exclusive
      // create fail.
      if (os.file_kind(temp) == dos::FileKind::kRegular) static_cast<void>(os.remove_file(temp));
      auto opened = os.open(temp, dos::kWrite | dos::kCreate | dos::kExclusive);
      if (opened.ok()) {
        file = std::move(opened).value();
        created = true;
      } else {
        ok = fail(output + " could not be created" + cause(opened.status()));
      }
    }
    if (ok)
      if (dos::Status written = file->write(block.data(), block.size()); !written.ok())
        ok = fail(output + " could not be written" + cause(written));
    l.lock();
    if (!ok) {
      stopped = true;
      to_renderer.notify_all();
      return false;
    }
  }
  return !failed;
}

StreamedPdfFile::StreamedPdfFile(dos::Platform& os, std::string output, const PdfOptions& options)
    : impl_(std::make_unique<Impl>(os, std::move(output), options)) {
  impl_->renderer = std::thread([m = impl_.get()] { m->render(); });
}

StreamedPdfFile::~StreamedPdfFile() { impl_->stop(); }

bool StreamedPdfFile::feed(const char* bytes, std::size_t count) {
  Impl& s = *impl_;
  if (s.failed) return false;
  std::unique_lock<std::mutex> l(s.m);
  for (;;) {
    if (!s.write_out(l)) return false;
    if (s.rendered && !s.render_ok) return false;
    if (s.stream_bytes < kMostUnrendered) break;
    s.to_feeder.wait(l, [&] { return s.rendered || !s.document.empty() || s.stream_bytes < kMostUnrendered; });
  }
  std::string piece;
  if (!s.spare.empty()) {
    piece = std::move(s.spare.back());
    s.spare.pop_back();
  }
  piece.assign(bytes, count);
  s.stream_bytes += count;
  s.stream.push_back(std::move(piece));
  l.unlock();
  s.to_renderer.notify_all();
  return true;
}

bool StreamedPdfFile::finish(std::string& error) {
  Impl& s = *impl_;
  {
    std::unique_lock<std::mutex> l(s.m);
    s.stream_ended = true;
    s.to_renderer.notify_all();
    for (;;) {
      if (!s.write_out(l)) break;
      if (s.rendered && s.document.empty()) break;
      s.to_feeder.wait(l, [&] { return s.rendered || !s.document.empty(); });
    }
    if (!s.failed && !s.render_ok) s.fail(s.render_error.empty() ? "the PDF could not be made" : s.render_error);
  }
  s.stop();
  bool ok = !s.failed;
  if (ok && !s.file) ok = s.fail(s.output + " could not be created");
  if (ok) {
    dos::Status write_error = s.file->sync();
    if (dos::Status closed = s.file->close(); write_error.ok()) write_error = std::move(closed);
    s.file.reset();
    if (!write_error.ok()) ok = s.fail(s.output + " could not be written" + cause(write_error));
  }
  if (ok)
    if (dos::Status renamed = s.os.rename_file(s.temp, s.output); !renamed.ok())
      ok = s.fail(s.output + " could not be put in place" + cause(renamed));
  if (!ok) {
    s.remove_temp();
    error = s.error;
  }
  return ok;
}

void StreamedPdfFile::abandon() {
  Impl& s = *impl_;
  s.stop();
  s.failed = true;
  s.remove_temp();
}

int StreamedPdfFile::pages() const {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->pages;
}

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
  StreamedPdfFile pdf(os, output, options);
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    long n = read(buffer.data(), buffer.size());
    if (n < 0) {
      pdf.abandon();
      pages = pdf.pages();
      error = "the printer stream could not be read";
      return false;
    }
    if (n == 0 || !pdf.feed(buffer.data(), static_cast<std::size_t>(n))) break;
  }
  bool ok = pdf.finish(error);
  pages = pdf.pages();
  return ok;
}

PdfOptions capture_pdf_options(dos::Platform& os, const std::string& capture, std::time_t when) {
  PdfOptions options;
  options.paper = system_paper();
  options.title = dos::name_of(capture);
  options.create_date = pdf_date(os.local_time(when));
  return options;
}

}  // namespace pdf
