/*
 * Turns the captured printer output of a labels run into a PDF of label sheets. read_labels feeds
 * the capture to the printer emulator block by block, LabelSink makes the lines of one label from
 * a page, and a callback in write_label_sheets draws them at the next free position. The PDF's
 * bytes go from cairo through write_out to a sink, which for the overload with an output path is a
 * file being rewritten. A failed sink is remembered in Stream, and drawing stops at the next label
 * that sees it.
 */
#include "delivery/label_sheet.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

#include "delivery/bill_pdfs.h"
#include "dos/cp437.h"
#include "dos/path_names.h"
#include "dos/rewrite.h"
#include "pdf/emulator.h"
#include "pdf/pdf_writer.h"

namespace delivery {

namespace {

// Lengths are in points, 72 to the inch, the unit of cairo's PDF surfaces. 210 mm comes to about
// 595.3.
constexpr double kInch = 72, kMillimetre = 72 / 25.4;

// The last two lengths are the steps from one label to the next, not gaps. On the letter sheet a
// step of 2.75 inches over labels 2.625 wide leaves 0.125 between columns.
const SheetLayout kSheets[] = {
    {30, "letter", 8.5 * kInch, 11 * kInch, 3, 10, 2.625 * kInch, 1 * kInch, 0.1875 * kInch, 0.5 * kInch,
     2.75 * kInch, 1 * kInch},
    {21, "a4", 210 * kMillimetre, 297 * kMillimetre, 3, 7, 63.5 * kMillimetre, 38.1 * kMillimetre,
     7.2 * kMillimetre, 15.15 * kMillimetre, 66 * kMillimetre, 38.1 * kMillimetre},
};

// Room kept free inside a label's edges, and the largest letters used.
constexpr double kPadding = 6;
constexpr double kMostFontSize = 10;
// DejaVu Sans Mono: every glyph 0.602 em wide.
constexpr double kAdvance = 0.602;

std::string utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) dos::append_utf8(out, c);
  return out;
}

// Each page of the printer a label: its lines, the blanks every line
// begins with (the run's indent for continuous stock) taken off.
class LabelSink : public pdf::PageSink {
 public:
  // Keeps a reference, so the function must outlive the sink.
  explicit LabelSink(const std::function<bool(const std::vector<std::string>&)>& each) : each_(each) {}
  bool page(const pdf::Page& page) override {
    // A blank page makes no label and takes no position on the sheet; true lets the emulator go
    // on.
    if (page.blank()) return true;
    std::vector<std::u32string> lines = page.text();
    // The smallest indent of the lines that hold text. With 5, 5 and 7 leading blanks, 5 are taken
    // off and the third line keeps 2. A line of blanks alone gives npos and does not count.
    std::size_t indent = std::u32string::npos;
    for (const std::u32string& l : lines)
      if (!l.empty()) indent = std::min(indent, l.find_first_not_of(U' '));
    std::vector<std::string> out;
    // The size is checked because substr throws when it starts past the end, as it would for a
    // short or empty line.
    for (const std::u32string& l : lines) out.push_back(utf8(l.size() > indent ? l.substr(indent) : std::u32string()));
    while (!out.empty() && out.back().empty()) out.pop_back();
    return each_(out);
  }

 private:
  const std::function<bool(const std::vector<std::string>&)>& each_;
};

}  // namespace

// The pointer leads into the static table and is not to be freed; an unknown code gives null.
const SheetLayout* sheet_layout(int code) {
  for (const SheetLayout& s : kSheets)
    if (s.code == code) return &s;
  return nullptr;
}

// The literal is in two pieces because C would otherwise be read as another digit of the hex
// escape. Fewer than three bytes give false.
bool is_labels_run(const std::string& first) { return first.rfind("\x1b" "C\x06", 0) == 0; }

dos::Status find_labels_run(dos::Platform& p, const std::string& program_folder, std::string& capture) {
  capture.clear();
  std::string newest;
  for (const std::string& folder : capture_folders(p, program_folder)) {
    dos::Result<std::vector<dos::DirEntry>> names = p.list_names(folder);
    if (!names.ok()) return std::move(names).status();
    std::vector<std::string> captures;
    // Captures no newer than the best one of an earlier folder are left out, so they are not even
    // opened.
    for (const dos::DirEntry& e : *names)
      if (e.name.size() > 4 && e.name.compare(e.name.size() - 4, 4, ".PRN") == 0 && e.name > newest)
        captures.push_back(e.name);
    // Newest first: the first that is a labels run is the last one printed.
    std::sort(captures.rbegin(), captures.rend());
    for (const std::string& name : captures) {
      dos::Result<std::unique_ptr<dos::File>> f = p.open(folder + "/" + name, dos::kRead);
      // A capture that cannot be opened is passed over, while a folder that cannot be listed ends
      // the search with its error.
      if (!f.ok()) continue;
      char head[3];
      dos::Result<std::size_t> n = (*f)->read(head, 3);
      if (n.ok() && is_labels_run(std::string(head, *n))) {
        newest = name;
        capture = folder + "/" + name;
        break;
      }
    }
  }
  if (capture.empty())
    return dos::Status::not_found(program_folder, "no labels run has been printed into a capture folder (LPT1) yet");
  return {};
}

dos::Status read_labels(dos::Platform& p, const std::string& capture,
                        const std::function<bool(const std::vector<std::string>&)>& each) {
  dos::Result<std::unique_ptr<dos::File>> f = p.open(capture, dos::kRead);
  if (!f.ok()) return std::move(f).status();
  LabelSink sink(each);
  pdf::Emulator printer(sink);
  std::vector<char> buffer(64 * 1024);
  bool first = true;
  for (;;) {
    dos::Result<std::size_t> n = (*f)->read(buffer.data(), buffer.size());
    if (!n.ok()) return std::move(n).status();
    if (*n == 0) break;
    // The check is made on the first block alone, before the emulator gets a byte, so another kind
    // of run produces no label.
    if (first && !is_labels_run(std::string(buffer.data(), std::min<std::size_t>(*n, 3))))
      return dos::Status::corruption(capture, "it is no labels run (a labels run begins by setting 6-line pages)");
    first = false;
    // The emulator stops when the callback has returned false; the caller must find the real
    // reason on its own side.
    if (!printer.feed(buffer.data(), *n)) return dos::Status::failed(dos::Status::Op::kWrite, "", "stopped");
  }
  // Still true when the first read met the end of the file.
  if (first) return dos::Status::corruption(capture, "it is empty");
  printer.finish();
  return {};
}

namespace {

// DejaVu Sans Mono from its file, as the renderer takes it (no font
// lookup), made once a process.
cairo_font_face_t* label_font() {
  // Made at the first call and kept, a failure as well: after a null the font is not tried again
  // in this process. The FreeType library and face are static because cairo's face goes on using
  // them.
  static cairo_font_face_t* face = [] () -> cairo_font_face_t* {
    static FT_Library library;
    static FT_Face ft;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, pdf::kFontFile, 0, &ft) != 0) return nullptr;
    return cairo_ft_font_face_create_for_ft_face(ft, 0);
  }();
  return face;
}

struct Stream {
  const SheetSink* sink;
  dos::Status failed;
};

cairo_status_t write_out(void* closure, const unsigned char* data, unsigned int length) {
  Stream& s = *static_cast<Stream*>(closure);
  // After the first failure later blocks are dropped, so the status that explains it is not
  // overwritten. Cairo itself learns only that writing failed.
  if (s.failed.ok()) s.failed = (*s.sink)(data, length);
  return s.failed.ok() ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

dos::Status write_label_sheets(dos::Platform& p, const std::string& capture, const SheetLayout& layout,
                               const std::string& title, const std::string& output, int& labels, int& sheets) {
  labels = sheets = 0;
  dos::Rewrite out(p, output);
  if (dos::Status s = out.begin(); !s.ok()) return s;
  const SheetSink to_file = [&](const unsigned char* bytes, std::size_t size) { return out.write(bytes, size); };
  // The output is committed only when the whole PDF was written without an error; otherwise the
  // rewrite is abandoned.
  if (dos::Status s = write_label_sheets(p, capture, layout, title, to_file, output, labels, sheets); !s.ok()) {
    out.abandon();
    return s;
  }
  return out.commit();
}

dos::Status write_label_sheets(dos::Platform& p, const std::string& capture, const SheetLayout& layout,
                               const std::string& title, const SheetSink& sink, const std::string& name, int& labels,
                               int& sheets) {
  labels = sheets = 0;
  // Cairo keeps a pointer to this and may write until the surface is destroyed, so it must live
  // longer than the surface.
  Stream stream{&sink, {}};
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write_out, &stream, layout.width, layout.height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Tallowby billing");
  cairo_t* cr = cairo_create(surface);
  cairo_font_face_t* font = label_font();
  if (!font) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return dos::Status::failed(dos::Status::Op::kOpen, pdf::kFontFile,
                               "the font DejaVu Sans Mono could not be read (it comes with fonts-dejavu-core)");
  }
  cairo_set_font_face(cr, font);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const int per_sheet = layout.columns * layout.rows;
  auto each = [&](const std::vector<std::string>& lines) {
    const int at = labels % per_sheet;
    // A new sheet is begun when a label needs it, not when the last one is full, so 30 labels on a
    // sheet of 30 leave no empty page behind.
    if (at == 0 && labels > 0) cairo_show_page(cr);
    // On the letter sheet the label with index 34 has at = 4, so column 1 and row 1: x = 13.5 +
    // 198 = 211.5 and y = 36 + 72 = 108.
    const double x = layout.left + (at % layout.columns) * layout.across;
    const double y = layout.top + (at / layout.columns) * layout.down;
    // Starts at 1 so that a label without text does not divide by zero below.
    std::size_t widest = 1;
    for (const std::string& l : lines) {
      std::size_t chars = 0;
      // Counts characters, not bytes: UTF-8 continuation bytes are skipped, so a two-byte letter
      // counts once.
      for (unsigned char c : l) chars += (c & 0xC0) != 0x80;
      widest = std::max(widest, chars);
    }
    const double room_across = layout.label_width - 2 * kPadding, room_down = layout.label_height - 2 * kPadding;
    // On the letter sheet 177 points are free across, so 40 characters need 177 / 24.08, about
    // 7.35 points. Five lines would allow 60 / 5.75, about 10.4, so the width decides.
    double size = std::min(kMostFontSize, room_across / (kAdvance * static_cast<double>(widest)));
    size = std::min(size, room_down / (1.15 * static_cast<double>(std::max<std::size_t>(lines.size(), 1))));
    cairo_set_font_size(cr, size);
    const double block = 1.15 * size * static_cast<double>(lines.size());
    // Cairo places text by its baseline, hence the added size. Four lines at 10 points make a
    // block of 46, so the first baseline is 13 + 10 = 23 below the label's top in a label 72 high.
    double line_y = y + (layout.label_height - block) / 2 + size;  // the block in the middle, top to bottom
    for (const std::string& l : lines) {
      cairo_move_to(cr, x + kPadding, line_y);
      cairo_show_text(cr, l.c_str());
      line_y += 1.15 * size;
    }
    ++labels;
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS && stream.failed.ok();
  };
  dos::Status read = read_labels(p, capture, each);
  cairo_destroy(cr);
  // Finishing writes what cairo still holds, so the sink can fail here too; the statuses are read
  // after it.
  cairo_surface_finish(surface);
  const cairo_status_t drawn = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  // Rounded up: 31 labels at 30 to a sheet give 60 / 30 = 2.
  sheets = labels == 0 ? 1 : (labels + per_sheet - 1) / per_sheet;
  // The sink's failure comes first, since read_labels then says no more than "stopped" and cairo
  // no more than that writing failed.
  return !stream.failed.ok() ? stream.failed
         : !read.ok()        ? read
         : drawn != CAIRO_STATUS_SUCCESS ? dos::Status::failed(dos::Status::Op::kNone, name, cairo_status_to_string(drawn))
                                         : dos::Status();
}

}  // namespace delivery
