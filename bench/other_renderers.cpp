// The renderers the program's own PDF writer is measured against: cairo's
// PDF surface (what the program used before) and libharu, each drawing the
// emulator's pages as the program does (one text run a stretch of a line,
// DejaVu Sans Mono embedded, the same places), into a file.
#include "other_renderers.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hpdf.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "dos/cp437.h"
#include "pdf/emulator.h"
#include "pdf/pdf_writer.h"

namespace bench {

namespace {

constexpr double kFontHeight = 10.8;
// Distance from the top of a line down to its baseline. Cairo's sink adds it downwards; the
// libharu sink subtracts it from the page height.
constexpr double kBaseline = 9;

// The runs of a line the program draws as one: standing marks, left to
// right, of one width.
template <typename Draw>
void each_run(const std::vector<pdf::Mark>& line, std::vector<char>& standing, Draw draw) {
  // The flags are refilled for each line in a vector the caller keeps, which saves an allocation
  // per line.
  pdf::standing_marks(line, standing);
  for (std::size_t from = 0; from < line.size();) {
    if (!standing[from]) {
      ++from;
      continue;
    }
    std::size_t to = from + 1;
    // A run also ends where the column does not advance, as when marks are struck over each other:
    // columns 3, 4, 5, 5 give the runs 0 to 3 and 3 to 4, ends excluded. Gaps between columns do
    // not end a run, so the draw callbacks must place marks by column.
    while (to < line.size() && standing[to] && line[to].wide == line[from].wide &&
           line[to].column > line[to - 1].column)
      ++to;
    draw(from, to);
    from = to;
  }
}

bool feed_file(const std::string& capture, pdf::PageSink& sink, int& pages, std::string& error) {
  std::FILE* in = std::fopen(capture.c_str(), "rb");
  if (!in) {
    error = "cannot read " + capture;
    return false;
  }
  pdf::Emulator printer(sink);
  std::array<char, 64 * 1024> buffer;
  bool ok = true;
  // Stops reading at the first refused page, and finish() is then skipped as well.
  for (std::size_t n; ok && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) ok = printer.feed(buffer.data(), n);
  std::fclose(in);
  ok = ok && printer.finish();
  // Reported after a refusal too, but left untouched when the capture cannot be opened.
  pages = printer.pages();
  if (!ok) error = "the renderer refused a page";
  return ok;
}

// Holds borrowed handles: render_with_cairo sets surface, cr and face before feeding pages and
// releases them afterwards. The vectors are members so that their memory is reused from run to
// run.
struct CairoSink : pdf::PageSink {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  FT_Face face = nullptr;
  pdf::Paper paper;
  std::vector<char> standing;
  std::string utf8;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::vector<std::pair<char32_t, unsigned long>> cache;
  // Zero matches no real pitch, so the first run sets the font matrix. Later runs and pages set it
  // again just when the width changes.
  double advance = 0;

  // A linear search, enough for the small set of characters a printer page uses. A character the
  // font lacks is cached as index 0 like any other.
  unsigned long glyph(char32_t c) {
    for (const auto& [ch, index] : cache)
      if (ch == c) return index;
    unsigned long index = FT_Get_Char_Index(face, c);
    cache.emplace_back(c, index);
    return index;
  }
  bool page(const pdf::Page& page) override {
    // Must come before any drawing on the page, as cairo fixes the size of a page once it has
    // content.
    cairo_pdf_surface_set_size(surface, paper.width, pdf::PdfWriter::page_height(paper, page.length));
    double pitch = pdf::PdfWriter::pitch_for(paper, page.width());
    for (std::size_t k = 0; k < page.lines.size(); ++k) {
      const auto& line = page.lines[k];
      double baseline = static_cast<double>(k) * pdf::kPointsPerLine + kBaseline;
      each_run(line, standing, [&](std::size_t from, std::size_t to) {
        double a = line[from].wide ? 2 * pitch : pitch;
        if (a != advance) {
          advance = a;
          cairo_matrix_t m;
          // The font advances 1233 of 2048 units per em, so dividing by that makes a glyph exactly
          // one pitch wide: 6.5 gives a scale of about 10.8. Wide marks are stretched sideways
          // while the height stays.
          cairo_matrix_init_scale(&m, a / (1233.0 / 2048.0), kFontHeight);
          cairo_set_font_matrix(cr, &m);
        }
        utf8.clear();
        glyphs.clear();
        clusters.clear();
        for (std::size_t i = from; i < to; ++i) {
          std::size_t before = utf8.size();
          dos::append_utf8(utf8, line[i].ch);
          glyphs.push_back({glyph(line[i].ch), pdf::kLeftMargin + line[i].column * pitch, baseline});
          // One cluster per mark ties its UTF-8 bytes, which may be several, to its one glyph. The
          // clusters together must cover the text and the glyphs exactly, or cairo reports an
          // error.
          clusters.push_back({static_cast<int>(utf8.size() - before), 1});
        }
        cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                               static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                               static_cast<cairo_text_cluster_flags_t>(0));
      });
    }
    cairo_show_page(cr);
    // An error stays in the cairo context once it occurs, so one check per page catches a failure
    // in any call before it.
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  }
};

struct HaruSink : pdf::PageSink {
  HPDF_Doc doc = nullptr;
  HPDF_Font font = nullptr;
  pdf::Paper paper;
  std::vector<char> standing;
  std::string utf8;
  bool page(const pdf::Page& page) override {
    HPDF_Page p = HPDF_AddPage(doc);
    if (!p) return false;
    double height = pdf::PdfWriter::page_height(paper, page.length);
    HPDF_Page_SetWidth(p, static_cast<HPDF_REAL>(paper.width));
    HPDF_Page_SetHeight(p, static_cast<HPDF_REAL>(height));
    double pitch = pdf::PdfWriter::pitch_for(paper, page.width());
    HPDF_Page_BeginText(p);
    HPDF_Page_SetFontAndSize(p, font, static_cast<HPDF_REAL>(kFontHeight));
    for (std::size_t k = 0; k < page.lines.size(); ++k) {
      const auto& line = page.lines[k];
      // PDF coordinates rise from the bottom, so the offset is taken from the height: on a page of
      // 792 points the first line sits at 783.
      double baseline = height - (static_cast<double>(k) * pdf::kPointsPerLine + kBaseline);
      each_run(line, standing, [&](std::size_t from, std::size_t to) {
        int width = line[from].wide ? 2 : 1;
        // The glyphs stretched to the pitch: 0.602 em at 10.8 points is 6.5.
        HPDF_Page_SetHorizontalScalling(p, static_cast<HPDF_REAL>(100 * width * pitch / (kFontHeight * 0.602)));
        utf8.clear();
        int end = line[from].column;
        for (std::size_t i = from; i < to; ++i) {
          // The run goes out as one string, so skipped columns are filled with blanks.
          // Single-width marks at columns 3 and 6 leave a gap of 2 and get two blanks between
          // them.
          for (int gap = line[i].column - end; gap >= width; gap -= width) utf8 += ' ';
          dos::append_utf8(utf8, line[i].ch);
          end = line[i].column + width;
        }
        HPDF_Page_TextOut(p, static_cast<HPDF_REAL>(pdf::kLeftMargin + line[from].column * pitch),
                          static_cast<HPDF_REAL>(baseline), utf8.c_str());
      });
    }
    HPDF_Page_EndText(p);
    return true;
  }
};

// Returns without acting, so libharu's failures reach the callers as null handles and status
// codes.
void haru_error(HPDF_STATUS, HPDF_STATUS, void*) {}

}  // namespace

bool render_with_cairo(const std::string& capture, const std::string& out, int& pages, std::string& error) {
  FT_Library library = nullptr;
  CairoSink sink;
  sink.paper = pdf::paper_named("letter");
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, pdf::kFontFile, 0, &sink.face) != 0) {
    error = "no font";
    return false;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(sink.face, 0);
  sink.surface = cairo_pdf_surface_create(out.c_str(), sink.paper.width, sink.paper.height);
  sink.cr = cairo_create(sink.surface);
  cairo_set_font_face(sink.cr, face);
  cairo_font_options_t* fo = cairo_font_options_create();
  // Hinting would round outlines and advances to a pixel grid, which has no place in a scalable
  // page.
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(sink.cr, fo);
  cairo_font_options_destroy(fo);
  bool ok = feed_file(capture, sink, pages, error);
  cairo_destroy(sink.cr);
  // Finishing writes out the rest of the PDF, so the status is read after it to include errors
  // from that last output.
  cairo_surface_finish(sink.surface);
  ok = ok && cairo_surface_status(sink.surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(sink.surface);
  // The FreeType face has to outlive the cairo objects that use it, so it and its library are
  // released last.
  cairo_font_face_destroy(face);
  FT_Done_Face(sink.face);
  FT_Done_FreeType(library);
  if (!ok && error.empty()) error = "cairo failed";
  return ok;
}

bool render_with_haru(const std::string& capture, const std::string& out, int& pages, std::string& error) {
  HaruSink sink;
  sink.paper = pdf::paper_named("letter");
  sink.doc = HPDF_New(haru_error, nullptr);
  if (!sink.doc) return false;
  HPDF_SetCompressionMode(sink.doc, HPDF_COMP_ALL);
  // The UTF-8 encoder must be enabled before it can be named here and in HPDF_GetFont.
  HPDF_UseUTFEncodings(sink.doc);
  HPDF_SetCurrentEncoder(sink.doc, "UTF-8");
  const char* name = HPDF_LoadTTFontFromFile(sink.doc, pdf::kFontFile, HPDF_TRUE);
  sink.font = name ? HPDF_GetFont(sink.doc, name, "UTF-8") : nullptr;
  bool ok = sink.font && feed_file(capture, sink, pages, error);
  // Saved when all pages were drawn, so a failed run writes no output file. The document is freed
  // either way, and its pages and font with it.
  ok = ok && HPDF_SaveToFile(sink.doc, out.c_str()) == HPDF_OK;
  HPDF_Free(sink.doc);
  if (!ok && error.empty()) error = "libharu failed";
  return ok;
}

}  // namespace bench
