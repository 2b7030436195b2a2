// PDF files of printer streams on the platform: written beside their final
// name through the one write-beside (dos/rewrite.h: made new, never
// through a link, synced, renamed into place, the folder synced), so that
// the final name never holds part of a PDF.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "dos/platform.h"
#include "dos/status.h"
#include "pdf/pdf_writer.h"

namespace pdf {

// The PDF of a printer stream that comes in pieces, rendered while the
// stream is still coming: a thread of its own emulates the printer and
// writes the document (its pages deflated by threads of their own); the
// file's own work, every call on the platform, stays with the thread that
// feeds and finishes. Memory is bounded: a feed waits while the renderer
// is a few megabytes behind. The file beside the name is made with the
// first of the document's bytes to write.
class StreamedPdfFile {
 public:
  StreamedPdfFile(dos::Platform& os, std::string output, const PdfOptions& options);
  // Stops the renderer; an unfinished file is left as it is (no platform
  // call is made on the way out, an exception may be passing).
  ~StreamedPdfFile();
  StreamedPdfFile(const StreamedPdfFile&) = delete;
  StreamedPdfFile& operator=(const StreamedPdfFile&) = delete;

  // The next bytes of the stream. False once the PDF has failed: it wants
  // nothing more, and finish() tells why.
  bool feed(const char* bytes, std::size_t count);
  // The end of the stream: the document finished, written, synced and put
  // in place. A failure is the Status of the file that could not be made,
  // written or put in place (its path the output), or of a PDF that could
  // not be made (the renderer's words, Op::kNone); nothing is left beside
  // the name then.
  dos::Status finish();
  // The stream could not be read: the PDF is given up, nothing left beside
  // its name.
  void abandon();
  // The pages made so far (all of them once finished).
  int pages() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Renders `read` into the file `output`, as a StreamedPdfFile; `pages`
// counts the pages made either way. A stream that could not be read fails
// with Op::kRead and no path. Nothing is left beside `output`, and
// `output` is as it was. A device, a FIFO or a socket at `output` is
// written into, never replaced; a file replaced keeps its permissions.
dos::Status write_pdf_file(dos::Platform& os, const Input& read, const std::string& output, const PdfOptions& options,
                           int& pages);

// A failure of the calls here in words: "NAME could not be written (No
// space left on device)", "NAME could not be put in place (...)".
std::string pdf_failure(const dos::Status& s);

// "NAME.PRN" gives "NAME.pdf"; a name without an extension gets ".pdf".
std::string pdf_name_for(const std::string& path);

// "YYYY-MM-DDThh:mm:ss" of a local time.
std::string pdf_date(const std::tm& t);

// How the PDF of a print run's capture is made: on the system's paper,
// dated `when`, its title and subject saying the business (UTF-8), the run
// ("Income report") and the day.
PdfOptions capture_pdf_options(const std::string& business, const std::string& run, const std::tm& when);

}  // namespace pdf
