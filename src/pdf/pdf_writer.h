// The pages of the printer emulation drawn into a PDF, written out page by
// page as they come, so that memory stays that of one page however long
// the run.
//
// Lines fall where they fall on fanfold paper: line k of a page is k/6 inch
// below its top edge, columns start a quarter inch from the left edge. A
// page of 66 lines (11 inches of fanfold) takes the size of the paper; a
// page of any other length is as long as its lines (the 6-line pages of
// the labels run are 1-inch labels) and as wide as the paper. A page whose
// widest line does not fit between the margins at 10 characters an inch is
// printed at the narrower pitch that makes it fit, the whole page alike:
// the page stays the paper's size (any printer takes it unscaled), nothing
// is cut off, and its columns stay under one another.
//
// The text is drawn with DejaVu Sans Mono, embedded (the glyphs the run
// used), with its characters attached, so that it can be searched and
// copied. Each page's content is written directly: a text operator a run
// of text, the font fixed-pitch at the page's pitch; pages are deflated by
// threads of their own and written in order, on the thread that gives
// them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "pdf/emulator.h"
#include "pdf/paper.h"

namespace pdf {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr double kPointsPerLine = 12;  // 6 lines an inch
constexpr double kNormalPitch = 7.2;   // 10 characters an inch, in points
constexpr double kLeftMargin = 18;     // a quarter inch, also kept free on the right

struct PdfOptions {
  Paper paper;
  std::string title;        // shown by viewers, UTF-8; empty for none
  std::string subject;      // the same
  std::string create_date;  // "YYYY-MM-DDThh:mm:ss"; empty for the time of writing
  std::string font_file = kFontFile;
};

class PdfWriter : public PageSink {
 public:
  // Receives the document's bytes in order; false when they could not be kept.
  using Output = std::function<bool(const unsigned char* data, std::size_t size)>;
  PdfWriter(Output output, const PdfOptions& options);
  ~PdfWriter() override;
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  bool page(const Page& page) override;
  // Ends the document; false when it could not be made or written whole.
  bool finish();
  // Why it failed; empty while all is well.
  const std::string& error() const;

  // Where a page's lines go: its size in points and the pitch of its columns.
  static double page_height(const Paper& paper, int length);
  static double pitch_for(const Paper& paper, int columns);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A whole printer stream turned into a PDF: `read` fills a buffer and gives
// the bytes read, 0 at the end, -1 on an error. False with the reason when
// the stream could not be read or the PDF not made or written; `pages`
// counts the pages made either way.
using Input = std::function<long(char* buffer, std::size_t size)>;
bool render_pdf(const Input& read, const PdfWriter::Output& write, const PdfOptions& options, int& pages,
                std::string& error);

}  // namespace pdf
