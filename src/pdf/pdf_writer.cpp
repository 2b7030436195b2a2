#include "pdf/pdf_writer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "dos/cp437.h"

namespace pdf {

namespace {

// The font's height in points. The glyphs are then stretched across to
// the pitch (DejaVu Sans Mono is 0.6 em wide, a 12-point em at 10 cpi):
// a little broader than the font's own shape, as a printer's pica is.
constexpr double kFontHeight = 10.8;
constexpr double kBaseline = 9;  // below the top of its line
constexpr double kFontAdvance = 1233.0 / 2048.0;  // DejaVu Sans Mono's width, in ems

// A font file loaded once for the whole process and kept: cairo keeps
// fonts in caches of its own beyond any one document, and a FreeType face
// freed while cairo still knows it by its address would be taken for the
// next face loaded at that address.
struct Font {
  FT_Face face = nullptr;
  cairo_font_face_t* cairo = nullptr;
};

const Font* load_font(const std::string& file) {
  static FT_Library library = nullptr;
  static std::map<std::string, Font> fonts;
  auto it = fonts.find(file);
  if (it != fonts.end()) return &it->second;
  if (!library && FT_Init_FreeType(&library) != 0) {
    library = nullptr;
    return nullptr;
  }
  Font f;
  if (FT_New_Face(library, file.c_str(), 0, &f.face) != 0) return nullptr;
  f.cairo = cairo_ft_font_face_create_for_ft_face(f.face, 0);
  if (cairo_font_face_status(f.cairo) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(f.cairo);
    FT_Done_Face(f.face);
    return nullptr;
  }
  return &fonts.emplace(file, f).first->second;
}

}  // namespace

struct PdfWriter::Impl {
  Output output;
  // Thrown by the output while cairo was writing: it must not unwind
  // through cairo, so it is held and thrown again once cairo has returned.
  std::exception_ptr thrown;
  // cairo does not always pass on that its output refused bytes (it does
  // not when finishing the document), so the refusal is kept here.
  bool refused = false;
  PdfOptions options;
  std::string error;
  const Font* font = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  bool finished = false;
  // Glyph indexes by character, looked up once each.
  std::vector<std::pair<char32_t, unsigned long>> glyph_cache;
  // Reused from line to line.
  std::string utf8;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;

  bool fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }
  bool check() {
    if (thrown) std::rethrow_exception(std::exchange(thrown, nullptr));
    if (!error.empty()) return false;
    if (refused) return fail("the PDF could not be written");
    cairo_status_t s = cr ? cairo_status(cr) : CAIRO_STATUS_NULL_POINTER;
    if (s == CAIRO_STATUS_SUCCESS && surface) s = cairo_surface_status(surface);
    if (s == CAIRO_STATUS_SUCCESS) return true;
    if (s == CAIRO_STATUS_WRITE_ERROR) return fail("the PDF could not be written");
    return fail(std::string("the PDF could not be made: ") + cairo_status_to_string(s));
  }
  unsigned long glyph(char32_t c) {
    for (const auto& [ch, index] : glyph_cache)
      if (ch == c) return index;
    unsigned long index = FT_Get_Char_Index(font->face, c);
    glyph_cache.emplace_back(c, index);
    return index;
  }
  std::vector<char> standing;
  double font_advance = 0;  // of the font matrix in force
  void set_font(bool wide, double pitch);
  void draw_run(const std::vector<Mark>& line, std::size_t from, std::size_t to, double pitch, double baseline);
  void draw_ink(const Mark& mark, double pitch, double baseline);

  static cairo_status_t write_out(void* closure, const unsigned char* data, unsigned int length) {
    Impl& m = *static_cast<Impl*>(closure);
    if (m.thrown || m.refused) return CAIRO_STATUS_WRITE_ERROR;
    try {
      if (m.output(data, length)) return CAIRO_STATUS_SUCCESS;
    } catch (...) {
      m.thrown = std::current_exception();
    }
    m.refused = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
};

PdfWriter::PdfWriter(Output output, const PdfOptions& options) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.output = std::move(output);
  m.options = options;
  m.font = load_font(options.font_file);
  if (!m.font) {
    m.fail("the font DejaVu Sans Mono (" + options.font_file +
           ") could not be read; it comes with the package fonts-dejavu-core");
    return;
  }
  m.surface = cairo_pdf_surface_create_for_stream(Impl::write_out, &m, options.paper.width, options.paper.height);
  m.cr = cairo_create(m.surface);
  if (!m.check()) return;
  if (!options.title.empty())
    cairo_pdf_surface_set_metadata(m.surface, CAIRO_PDF_METADATA_TITLE, options.title.c_str());
  cairo_pdf_surface_set_metadata(m.surface, CAIRO_PDF_METADATA_CREATOR, "Tallowby billing");
  if (!options.create_date.empty())
    cairo_pdf_surface_set_metadata(m.surface, CAIRO_PDF_METADATA_CREATE_DATE, options.create_date.c_str());
  cairo_set_font_face(m.cr, m.font->cairo);
  cairo_set_source_rgb(m.cr, 0, 0, 0);
  // Outlines only: hinting would move the glyphs off the columns.
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(m.cr, fo);
  cairo_font_options_destroy(fo);
  m.check();
}

PdfWriter::~PdfWriter() {
  Impl& m = *impl_;
  if (m.cr) cairo_destroy(m.cr);
  if (m.surface) {
    // An unfinished document is abandoned, not completed on the way out.
    if (!m.finished) m.output = [](const unsigned char*, std::size_t) { return true; };
    cairo_surface_destroy(m.surface);
  }
  m.thrown = nullptr;
}

double PdfWriter::page_height(const Paper& paper, int length) {
  double lines = length * kPointsPerLine;
  return length == kDefaultPageLines ? std::max(paper.height, lines) : lines;
}

double PdfWriter::pitch_for(const Paper& paper, int columns) {
  double room = paper.width - 2 * kLeftMargin;
  if (columns <= 0 || columns * kNormalPitch <= room) return kNormalPitch;
  return room / columns;
}

void PdfWriter::Impl::set_font(bool wide, double pitch) {
  double advance = wide ? 2 * pitch : pitch;
  if (advance == font_advance) return;
  font_advance = advance;
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, advance / kFontAdvance, kFontHeight);
  cairo_set_font_matrix(cr, &matrix);
}

void PdfWriter::Impl::draw_run(const std::vector<Mark>& line, std::size_t from, std::size_t to, double pitch,
                               double baseline) {
  set_font(line[from].wide, pitch);
  utf8.clear();
  glyphs.clear();
  clusters.clear();
  for (std::size_t i = from; i < to; ++i) {
    std::size_t before = utf8.size();
    dos::append_utf8(utf8, line[i].ch);
    glyphs.push_back({glyph(line[i].ch), kLeftMargin + line[i].column * pitch, baseline});
    clusters.push_back({static_cast<int>(utf8.size() - before), 1});
  }
  cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(), static_cast<int>(glyphs.size()),
                         clusters.data(), static_cast<int>(clusters.size()),
                         static_cast<cairo_text_cluster_flags_t>(0));
}

// A mark printed over another: ink on the page, outside the text.
void PdfWriter::Impl::draw_ink(const Mark& mark, double pitch, double baseline) {
  set_font(mark.wide, pitch);
  cairo_glyph_t g{glyph(mark.ch), kLeftMargin + mark.column * pitch, baseline};
  cairo_new_path(cr);
  cairo_glyph_path(cr, &g, 1);
  cairo_fill(cr);
}

bool PdfWriter::page(const Page& page) {
  Impl& m = *impl_;
  if (!m.check()) return false;
  const Paper& paper = m.options.paper;
  cairo_pdf_surface_set_size(m.surface, paper.width, page_height(paper, page.length));
  double pitch = pitch_for(paper, page.width());
  for (std::size_t k = 0; k < page.lines.size(); ++k) {
    const std::vector<Mark>& line = page.lines[k];
    double baseline = static_cast<double>(k) * kPointsPerLine + kBaseline;
    standing_marks(line, m.standing);
    // A run is standing marks printed left to right along the line at one
    // width (each glyph has its own place, so the blanks between words
    // need no glyphs): most lines are one run, one call into cairo.
    for (std::size_t from = 0; from < line.size();) {
      if (!m.standing[from]) {
        m.draw_ink(line[from], pitch, baseline);
        ++from;
        continue;
      }
      std::size_t to = from + 1;
      while (to < line.size() && m.standing[to] && line[to].wide == line[from].wide &&
             line[to].column > line[to - 1].column)
        ++to;
      m.draw_run(line, from, to, pitch, baseline);
      from = to;
    }
  }
  cairo_show_page(m.cr);
  return m.check();
}

bool PdfWriter::finish() {
  Impl& m = *impl_;
  if (!m.check()) return false;
  m.finished = true;
  cairo_surface_finish(m.surface);
  return m.check();
}

const std::string& PdfWriter::error() const { return impl_->error; }

bool render_pdf(const Input& read, const PdfWriter::Output& write, const PdfOptions& options, int& pages,
                std::string& error) {
  PdfWriter writer(write, options);
  Emulator printer(writer);
  pages = 0;
  std::array<char, 64 * 1024> buffer;
  bool ok = writer.error().empty();
  while (ok) {
    long n = read(buffer.data(), buffer.size());
    if (n < 0) {
      error = "the printer stream could not be read";
      pages = printer.pages();
      return false;
    }
    if (n == 0) break;
    ok = printer.feed(buffer.data(), static_cast<std::size_t>(n));
  }
  ok = ok && printer.finish() && writer.finish();
  pages = printer.pages();
  if (!ok) error = writer.error();
  return ok;
}

}  // namespace pdf
