/*
 * Makes a PDF file from a printer stream with two threads: the caller's gathers the bytes and does
 * all the file work, the renderer's turns them into document bytes. Two bounded queues under one
 * mutex join them, the stream going one way and the document the other. Since either can fill up,
 * the caller also drains the document while it waits for room in the stream. A StreamedPdfFile
 * takes its feeds and then one finish() or abandon(); write_pdf_file() runs that sequence, or
 * writes straight through to a device. The remaining functions build names, dates, titles and
 * failure texts.
 */
#include "pdf/pdf_file.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "dos/rewrite.h"

namespace pdf {

namespace {

// How far the renderer may fall behind the stream, and the document's
// bytes wait for the file: a megabyte each way.
constexpr std::size_t kMostUnrendered = 1 << 20;
constexpr std::size_t kPiece = 64 * 1024;
// Both limits are tested before a piece or block is added, so a queue can pass its limit by the
// size of that last one.
constexpr std::size_t kMostUnwritten = 1 << 20;

}  // namespace

// What both threads work on. The renderer touches only the options and the fields under m; the
// feeder's own fields therefore need no lock, but must stay out of render().
struct StreamedPdfFile::Impl {
  dos::Platform& os;
  std::string output;
  PdfOptions options;

  // Shared with the renderer, under m.
  std::mutex m;
  // to_renderer is signalled for a new piece, room in the document queue, the end of the stream or
  // a stop; to_feeder for a new block, room in the stream queue or the renderer's end.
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

  // Fed, not yet handed over: the stream goes to the renderer in pieces
  // of kPiece, however small the feeds (a print run writes a bill at a time).
  std::string gathering;
  bool hand_over();

  // The feeder's own.
  dos::Rewrite beside;
  bool begun = false;  // the file beside the name is ours
  dos::Status failure;
  std::thread renderer;

  // `beside` is built from the member `output`, not from the moved-out argument, so `output` has
  // to stay declared before it.
  Impl(dos::Platform& platform, std::string out, const PdfOptions& o)
      : os(platform), output(std::move(out)), options(o), beside(platform, output) {}
  bool failed() const { return !failure.ok(); }

  void render();
  // Writes what the renderer has made; false (with the error set) once
  // the file has failed.
  bool write_out(std::unique_lock<std::mutex>& l);
  // The first failure is the one kept. An ok status changes nothing, which lets finish() pass the
  // result of commit() straight in. The return is false either way.
  bool fail(dos::Status why) {
    if (failure.ok()) failure = std::move(why);
    return false;
  }
  void stop() {
    {
      // Set under m, so that the renderer cannot test its condition, miss the change and then
      // sleep through the signal.
      std::lock_guard<std::mutex> g(m);
      stopped = true;
    }
    to_renderer.notify_all();
    // A second call finds the thread already joined and passes over it, as when the destructor
    // runs after finish().
    if (renderer.joinable()) renderer.join();
  }
  void remove_temp() {
    beside.abandon();
    begun = false;
  }
};

void StreamedPdfFile::Impl::render() {
  PdfWriter::Output out = [this](const unsigned char* data, std::size_t size) {
    std::unique_lock<std::mutex> l(m);
    // Holds the renderer back when the file is slower than the rendering; a stop also ends the
    // wait, or the join in stop() would hang.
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
        // The end counts only once the queue is empty, so pieces queued before stream_ended was
        // set are still rendered.
        if (stream.empty()) break;  // the end of the stream
        piece = std::move(stream.front());
        stream.pop_front();
        stream_bytes -= piece.size();
        l.unlock();
        to_feeder.notify_all();
      }
      // After a failure the pieces are still taken but dropped, so that the feeder does not wait
      // for room that would never come.
      if (ok) ok = printer.feed(piece.data(), piece.size());
      piece.clear();
      {
        std::lock_guard<std::mutex> g(m);
        pages = printer.pages();
      }
    }
    // The order matters: the printer hands its last page to the writer before the writer closes
    // the document.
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
    // The flag and its verdict change under one lock, so a feeder that sees `rendered` also sees
    // the right result and message.
    rendered = true;
    render_ok = ok;
    render_error = why;
  }
  to_feeder.notify_all();
}

// Called by the feeder with m held, and returns with it held. The lock is let go during each
// platform call, so the renderer goes on while the disk works; the order of the blocks holds
// because nothing else takes from this queue.
bool StreamedPdfFile::Impl::write_out(std::unique_lock<std::mutex>& l) {
  while (!document.empty()) {
    std::string block = std::move(document.front());
    document.pop_front();
    document_bytes -= block.size();
    l.unlock();
    to_renderer.notify_all();
    bool ok = !failed();
    if (ok && !begun) {
      // Made afresh: what a stopped earlier attempt left is cleared, a
      // link planted at the name is never written through. A PDF that
      // replaces a file keeps its permissions (its owner's alone until then).
      dos::Status s = beside.begin();
      if (s.ok()) begun = true;
      else ok = fail(std::move(s));
    }
    if (ok)
      if (dos::Status written = beside.write(block.data(), block.size()); !written.ok()) ok = fail(std::move(written));
    l.lock();
    if (!ok) {
      // Nothing more can be written, so the renderer is released from any wait and told to end.
      stopped = true;
      to_renderer.notify_all();
      return false;
    }
  }
  return !failed();
}

StreamedPdfFile::StreamedPdfFile(dos::Platform& os, std::string output, const PdfOptions& options)
    : impl_(std::make_unique<Impl>(os, std::move(output), options)) {
  // Started last, when the Impl is complete. The thread keeps a plain pointer to it, which holds
  // because the Impl is on the heap and stop() joins before it is freed.
  impl_->renderer = std::thread([m = impl_.get()] { m->render(); });
}

StreamedPdfFile::~StreamedPdfFile() {
  impl_->stop();
  impl_->beside.leave();
}

bool StreamedPdfFile::feed(const char* bytes, std::size_t count) {
  Impl& s = *impl_;
  if (s.failed()) return false;
  s.gathering.append(bytes, count);
  // Feeds of 3000 bytes are only gathered 21 times (63000); the 22nd makes 66000, passes 65536 and
  // hands them all over as one piece.
  return s.gathering.size() < kPiece || s.hand_over();
}

bool StreamedPdfFile::Impl::hand_over() {
  Impl& s = *this;
  std::unique_lock<std::mutex> l(s.m);
  for (;;) {
    if (!s.write_out(l)) return false;
    // The renderer's failure is not recorded in `failure` here; finish() makes the Status from
    // render_error.
    if (s.rendered && !s.render_ok) return false;
    if (s.stream_bytes < kMostUnrendered) break;
    // Waking for document blocks too is what prevents a deadlock: the renderer may be waiting for
    // room there while this thread waits for room in the stream.
    s.to_feeder.wait(l, [&] { return s.rendered || !s.document.empty() || s.stream_bytes < kMostUnrendered; });
  }
  // Counted before the move, which leaves the string's contents unspecified; the clear() below
  // makes it fit to append to again.
  s.stream_bytes += s.gathering.size();
  s.stream.push_back(std::move(s.gathering));
  s.gathering.clear();
  if (!s.spare.empty()) {
    s.gathering = std::move(s.spare.back());
    s.spare.pop_back();
  }
  l.unlock();
  s.to_renderer.notify_all();
  return true;
}

dos::Status StreamedPdfFile::finish() {
  Impl& s = *impl_;
  // The result can be ignored, since the loop and the checks below find the same failure.
  if (!s.failed() && !s.gathering.empty()) s.hand_over();
  {
    std::unique_lock<std::mutex> l(s.m);
    s.stream_ended = true;
    s.to_renderer.notify_all();
    for (;;) {
      if (!s.write_out(l)) break;
      // Both are needed: the renderer may have ended with its last blocks still queued.
      if (s.rendered && s.document.empty()) break;
      s.to_feeder.wait(l, [&] { return s.rendered || !s.document.empty(); });
    }
    if (!s.failed() && !s.render_ok)
      s.fail(dos::Status::failed(dos::Status::Op::kNone, s.output,
                                 s.render_error.empty() ? "the PDF could not be made" : s.render_error));
  }
  s.stop();
  if (!s.failed() && !s.begun)
    s.fail(dos::Status::failed(dos::Status::Op::kCreate, s.output, "the renderer gave it no bytes"));
  // Synced, renamed into place and the folder synced; a failure leaves nothing beside.
  if (!s.failed()) s.fail(s.beside.commit());
  s.begun = false;
  if (s.failed()) s.remove_temp();
  return s.failure;
}

void StreamedPdfFile::abandon() {
  Impl& s = *impl_;
  // The renderer is joined first and its unwritten blocks are never written. An earlier failure,
  // if there was one, stays the one recorded.
  s.stop();
  s.fail(dos::Status::failed(dos::Status::Op::kRead, "", "the printer stream could not be read"));
  s.remove_temp();
}

int StreamedPdfFile::pages() const {
  std::lock_guard<std::mutex> g(impl_->m);
  return impl_->pages;
}

std::string pdf_name_for(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  // A dot counts only after the last slash and not directly behind it: "a.b/REPORT" gives
  // "a.b/REPORT.pdf", not "a.pdf".
  bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_extension ? path.substr(0, dot) : path) + ".pdf";
}

std::string pdf_date(const std::tm& t) {
  char b[40];
  // std::tm counts years from 1900 and months from 0, so tm_year 99 with tm_mon 0 starts
  // "1999-01".
  std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return b;
}

std::string pdf_failure(const dos::Status& s) {
  using Op = dos::Status::Op;
  // The renderer's own words, or a stream that names no file.
  if (s.path().empty() || s.operation() == Op::kNone) return s.to_string();
  // Any operation not listed here is worded as a failed write.
  const char* what = s.operation() == Op::kCreate   ? " could not be created"
                     : s.operation() == Op::kRename ? " could not be put in place"
                     : s.operation() == Op::kRead || s.operation() == Op::kOpen
                         ? " could not be read"
                         : " could not be written";
  return s.path() + what + " (" + s.to_string() + ")";
}

namespace {

// A device, a FIFO or a socket at the name takes the PDF as it comes: it
// is no file to replace.
dos::Status write_pdf_into(dos::Platform& os, const Input& read, const std::string& output, const PdfOptions& options,
                           int& pages) {
  auto opened = os.open(output, dos::kWrite);
  // The name goes into the message and the path stays empty, so pdf_failure() passes the words on
  // unchanged.
  if (!opened.ok())
    return dos::Status::failed(dos::Status::Op::kNone, "",
                               output + " could not be opened (" + opened.status().to_string() + ")");
  std::unique_ptr<dos::File> device = std::move(opened).value();
  dos::Status written;
  PdfWriter::Output out = [&](const unsigned char* data, std::size_t size) {
    written = device->write(data, size);
    return written.ok();
  };
  std::string error;
  bool rendered = render_pdf(read, out, options, pages, error);
  // The device is closed even after a failed write, but the close's own error counts only when the
  // writes went well.
  if (dos::Status closed = device->close(); written.ok()) written = std::move(closed);
  // Tested before `rendered`, because a refused write stops the rendering too and is the real
  // cause.
  if (!written.ok()) return written;
  if (!rendered) return dos::Status::failed(dos::Status::Op::kNone, "", error);
  return {};
}

}  // namespace

dos::Status write_pdf_file(dos::Platform& os, const Input& read, const std::string& output, const PdfOptions& options,
                           int& pages) {
  pages = 0;
  const dos::FileKind kind = os.file_kind(output);
  if (kind == dos::FileKind::kDevice || kind == dos::FileKind::kOther) return write_pdf_into(os, read, output, options, pages);
  StreamedPdfFile pdf(os, output, options);
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    long n = read(buffer.data(), buffer.size());
    if (n < 0) {
      // A negative count is a read error, so the partial PDF is given up; zero is the end and
      // leads to finish(). A refused feed leads there as well, to learn the reason.
      pdf.abandon();
      pages = pdf.pages();
      return dos::Status::failed(dos::Status::Op::kRead, "", "the printer stream could not be read");
    }
    if (n == 0 || !pdf.feed(buffer.data(), static_cast<std::size_t>(n))) break;
  }
  dos::Status s = pdf.finish();
  pages = pdf.pages();
  return s;
}

PdfOptions capture_pdf_options(const std::string& business, const std::string& run, const std::tm& when) {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  char day[40], time[8];
  // The double remainder keeps the index within the twelve names even for a month out of range: -1
  // gives December, 12 gives January.
  std::snprintf(day, sizeof day, "%s %d, %d", kMonths[(when.tm_mon % 12 + 12) % 12], when.tm_mday,
                when.tm_year + 1900);
  // The remainders keep each number to two digits, so that the text fits the eight bytes of
  // `time`.
  std::snprintf(time, sizeof time, "%02d:%02d", when.tm_hour % 100, when.tm_min % 100);
  PdfOptions options;
  // This also records an unknown paper name, which unknown_paper_notice() can then report.
  options.paper = system_paper();
  std::string who = business.empty() ? "the billing program" : business;
  // Without a business the title starts with the run alone, while the subject still names "the
  // billing program".
  options.title = (business.empty() ? run : business + ": " + run) + ", " + day;
  options.subject = run + " printed by " + who + " on " + day + " at " + time;
  options.create_date = pdf_date(when);
  return options;
}

}  // namespace pdf
