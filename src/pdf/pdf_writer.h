// The pages of the printer emulation drawn into a PDF, written out page by
// page as they come, so that memory stays that of one page however long
// the run.
//
// Lines fall where they fall on fanfold paper, inside margins of a quarter
// inch: line k of a page is k lines below the first, columns start a
// quarter inch from the left edge. A page of 66 lines (11 inches of
// fanfold) takes the size of the paper, its text a quarter inch from the
// top and the bottom (on paper shorter than 11.5 inches, letter among
// them, the lines a little closer than 6 to the inch); a page of any other
// length is as long as its lines (the 6-line pages of the labels run are
// 1-inch labels) and as wide as the paper. A run whose widest line does
// not fit between the margins at 10 characters an inch is printed at the
// narrower pitch that makes it fit: the pages stay the paper's size (any
// printer takes them unscaled), nothing is cut off, and every page of the
// run is laid out alike, its columns under one another.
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
#include <utility>
#include <vector>

#include "pdf/emulator.h"
#include "pdf/mono_font.h"
#include "pdf/paper.h"

namespace pdf {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr double kPointsPerLine = 12;  // 6 lines an inch
constexpr double kNormalPitch = 7.2;   // 10 characters an inch, in points
constexpr double kLeftMargin = 18;     // a quarter inch, kept free on every side of paper

// Where the lines of a run's pages of one length go.
struct Layout {
  double pitch = kNormalPitch;         // across: a column, in points
  double line_pitch = kPointsPerLine;  // down: a line
  double left = kLeftMargin;           // the first column's left edge, from the page's
  double top = 0;                      // the first line's top, from the page's top edge
  double height = 0;                   // the page's
};

class DocumentSet;

struct PdfOptions {
  Paper paper;
  std::string title;        // shown by viewers, UTF-8; empty for none
  std::string subject;      // the same
  std::string create_date;  // "YYYY-MM-DDThh:mm:ss"; empty for the time of writing
  std::string font_file = kFontFile;
  // One of the many documents of a run, and what they share; none for a
  // document alone. It outlives the writer.
  DocumentSet* set = nullptr;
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

  // Where a page's lines go: its height in points, the pitch of the
  // columns of a run whose widest line has `columns`, and the two together.
  static double page_height(const Paper& paper, int length);
  static double pitch_for(const Paper& paper, int columns);
  static Layout layout_for(const Paper& paper, int length, int columns);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The many small documents of one run (a PDF per bill, a message each):
// the font is cut down once, for every code the run shows (`expected`:
// add_codes_of the run's bytes), and its objects made and deflated once;
// each document then carries them as they are. A document that shows a
// code beyond them has the font cut down again, for every code met so
// far, and the documents after it share that. A writer of a set makes its
// pages on the thread that gives them: the run renders its documents side
// by side on threads it keeps for the whole run, and no document starts
// threads of its own. Writers on several threads may share one set.
class DocumentSet {
 public:
  explicit DocumentSet(const CodeSet& expected = {}, std::string font_file = kFontFile);
  ~DocumentSet();
  DocumentSet(const DocumentSet&) = delete;
  DocumentSet& operator=(const DocumentSet&) = delete;

  // A document's font objects by number, each the bytes after "N 0 obj\n".
  using FontObjects = std::vector<std::pair<int, std::string>>;
  // Those of a font with every code of `used`; nullptr with the reason.
  std::shared_ptr<const FontObjects> covering(const CodeSet& used, std::string& error);
  // How many times the font has been cut down.
  int subsets() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Adds the codes printer bytes may show: every byte of 32 and up (those of
// escape sequences too, so a few more than are shown).
void add_codes_of(const char* bytes, std::size_t count, CodeSet& codes);

// A whole printer stream turned into a PDF: `read` fills a buffer and gives
// the bytes read, 0 at the end, -1 on an error. False with the reason when
// the stream could not be read or the PDF not made or written; `pages`
// counts the pages made either way.
using Input = std::function<long(char* buffer, std::size_t size)>;
bool render_pdf(const Input& read, const PdfWriter::Output& write, const PdfOptions& options, int& pages,
                std::string& error);

}  // namespace pdf
