/*
 * Turns a font file into what a PDF needs from it: metrics and glyph outlines when it is loaded,
 * and a cut-down font for each document. load() walks the printable code page 437 bytes once and
 * records the glyph id and path operators of each; subset() starts from those ids and maps them to
 * the ids of the smaller font. Loaded fonts stay in a process-wide map under a mutex, and subset()
 * changes nothing in the object, so a pointer from load() can be kept and shared.
 */
#include "pdf/mono_font.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "dos/cp437.h"
#include "pdf/pdf_numbers.h"

namespace pdf {

namespace {

// The outline of one glyph as PDF path operators: TrueType's quadratic
// curves become cubic ones.
struct OutlineBuilder {
  std::string path;
  // The current point, which the quadratic conversion starts from; the move, line and curve
  // callbacks each store their end point here.
  float x = 0, y = 0;
  void point(float px, float py) {
    append_number(path, px, 1);
    path += ' ';
    append_number(path, py, 1);
    path += ' ';
  }
};

hb_draw_funcs_t* outline_funcs() {
  // Built on the first call and shared from then on; a local static is initialised once even when
  // threads race to it. The builder of each glyph comes in as `data`, so the callbacks hold no
  // state of their own.
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
          auto& b = *static_cast<OutlineBuilder*>(data);
          b.point(x, y);
          b.path += "m ";
          b.x = x, b.y = y;
        },
        nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
          auto& b = *static_cast<OutlineBuilder*>(data);
          b.point(x, y);
          b.path += "l ";
          b.x = x, b.y = y;
        },
        nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
          auto& b = *static_cast<OutlineBuilder*>(data);
          // A PDF path has only cubic curves. The two control points lie two thirds of the way
          // from each end to the quadratic's single one: from (0,0) by (30,60) to (60,0) they are
          // (20,40) and (40,40). b.x and b.y must still hold the start here, so they are updated
          // last.
          b.point(b.x + 2.0f / 3 * (cx - b.x), b.y + 2.0f / 3 * (cy - b.y));
          b.point(x + 2.0f / 3 * (cx - x), y + 2.0f / 3 * (cy - y));
          b.point(x, y);
          b.path += "c ";
          b.x = x, b.y = y;
        },
        nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
           float y, void*) {
          auto& b = *static_cast<OutlineBuilder*>(data);
          b.point(c1x, c1y);
          b.point(c2x, c2y);
          b.point(x, y);
          b.path += "c ";
          b.x = x, b.y = y;
        },
        nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(
        f, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) { static_cast<OutlineBuilder*>(data)->path += "h "; },
        nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

// The code of each character of code page 437 (the printable ones: the
// printer acts on the bytes below 32 and ignores 127).
const std::vector<std::int16_t>& code_table() {
  static const std::vector<std::int16_t> table = [] {
    // Indexed by character; -1 marks one that no printable byte gives.
    std::vector<std::int16_t> t(0x10000, -1);
    // Counting down lets the lowest code win should two bytes give the same character.
    for (int c = 255; c >= 32; --c)
      if (c != 127) t[dos::cp437_to_unicode(static_cast<unsigned char>(c))] = static_cast<std::int16_t>(c);
    return t;
  }();
  return table;
}

}  // namespace

int MonoFont::code_for(char32_t ch) {
  // ASCII needs no lookup. U+00E9 is found in the table as 130, while U+1F600 lies past the
  // table's end, so the bound gives -1 before it is indexed.
  if (ch >= 32 && ch < 127) return static_cast<int>(ch);
  return ch < 0x10000 ? code_table()[ch] : -1;
}

char32_t MonoFont::character(unsigned char code) { return dos::cp437_to_unicode(code); }

const MonoFont* MonoFont::load(const std::string& file) {
  static std::mutex m;
  static std::map<std::string, std::unique_ptr<MonoFont>> fonts;
  // Held through the whole load, so that two threads asking for the same file do not both parse
  // it. Only a success enters the map: a file that failed is tried again at the next call.
  std::lock_guard<std::mutex> l(m);
  auto it = fonts.find(file);
  if (it != fonts.end()) return it->second.get();
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
  if (!blob) return nullptr;
  hb_face_t* face = hb_face_create(blob, 0);
  // The face holds its own reference to the blob, so this one can go.
  hb_blob_destroy(blob);
  std::unique_ptr<MonoFont> f(new MonoFont);
  // From here the destructor frees the face and the font, also on the early return below.
  f->face_ = face;
  f->font_ = hb_font_create(face);
  f->upem_ = hb_face_get_upem(face);
  // With the scale equal to the units per em, HarfBuzz answers in the font's own units; the
  // outlines keep them and the metrics below are turned into thousandths.
  hb_font_set_scale(f->font_, static_cast<int>(f->upem_), static_cast<int>(f->upem_));
  hb_codepoint_t space = 0;
  // Something that is no font has no glyphs, and no glyph for a space.
  if (hb_face_get_glyph_count(face) == 0 || !hb_font_get_nominal_glyph(f->font_, U' ', &space)) return nullptr;
  const double em = f->upem_;
  // The space stands for every glyph. An advance of 1229 at 2048 units per em is about 600.1 and
  // becomes 600.
  f->advance_ = static_cast<int>(std::lround(hb_font_get_glyph_h_advance(f->font_, space) * 1000 / em));
  hb_font_extents_t extents{};
  hb_font_get_h_extents(f->font_, &extents);
  f->ascent_ = extents.ascender * 1000 / em;
  f->descent_ = extents.descender * 1000 / em;
  hb_position_t cap = 0;
  f->cap_height_ = hb_ot_metrics_get_position(f->font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap) ? cap * 1000 / em
                                                                                             : f->ascent_;
  // Left, bottom, right, top. Starting from zeros keeps the origin inside the box.
  double box[4] = {0, 0, 0, 0};
  for (int c = 32; c < 256; ++c) {
    hb_codepoint_t g = 0;
    // A code skipped here keeps glyph 0 and an empty outline, which subset() reads as a character
    // the font lacks.
    if (c == 127 || !hb_font_get_nominal_glyph(f->font_, character(static_cast<unsigned char>(c)), &g)) continue;
    f->glyph_[c] = g;
    hb_glyph_extents_t e{};
    if (hb_font_get_glyph_extents(f->font_, g, &e) && e.width != 0) {
      box[0] = std::min(box[0], static_cast<double>(e.x_bearing));
      // HarfBuzz's height runs from the top down and is normally negative: a top of 700 with a
      // height of -900 puts the bottom at -200.
      box[1] = std::min(box[1], static_cast<double>(e.y_bearing + e.height));
      box[2] = std::max(box[2], static_cast<double>(e.x_bearing + e.width));
      box[3] = std::max(box[3], static_cast<double>(e.y_bearing));
    }
    OutlineBuilder b;
    hb_font_get_glyph_shape(f->font_, g, outline_funcs(), &b);
    f->outlines_[c] = std::move(b.path);
  }
  for (int i = 0; i < 4; ++i) f->bbox_[i] = box[i] * 1000 / em;
  char name[128];
  unsigned size = sizeof name;
  if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name) > 0)
    f->postscript_name_ = name;
  // A name in a PDF is a word: nothing that would end or escape it.
  std::string word;
  // "Mono (Book)" becomes "MonoBook"; bytes outside ASCII go too, and "Font" stands in when
  // nothing is left.
  for (char ch : f->postscript_name_)
    if (ch > 32 && ch < 127 && std::string("()<>[]{}/%#").find(ch) == std::string::npos) word += ch;
  f->postscript_name_ = word.empty() ? "Font" : word;
  return fonts.emplace(file, std::move(f)).first->second.get();
}

MonoFont::~MonoFont() {
  hb_font_destroy(font_);
  hb_face_destroy(face_);
}

bool MonoFont::subset(const CodeSet& codes, std::string& font_file, std::array<std::uint16_t, 256>& glyph_of) const {
  glyph_of.fill(0);
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) return false;
  hb_set_t* unicodes = hb_subset_input_unicode_set(input);
  // Codes without a glyph in the whole font are not asked for; they stay at 0, the .notdef glyph.
  for (int c = 0; c < 256; ++c)
    if (codes[static_cast<std::size_t>(c)] && glyph_[c]) hb_set_add(unicodes, character(static_cast<unsigned char>(c)));
  // A PDF needs the outlines and their metrics, not the tables that shape
  // text or hint it on screens.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING);
  hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                     HB_TAG('k', 'e', 'r', 'n'), HB_TAG('h', 'd', 'm', 'x'), HB_TAG('V', 'D', 'M', 'X'),
                     HB_TAG('L', 'T', 'S', 'H'), HB_TAG('g', 'a', 's', 'p')})
    hb_set_add(dropped, t);
  hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(face_, input);
  hb_subset_input_destroy(input);
  if (!plan) return false;
  // Subsetting may renumber the glyphs, so the old ids cannot be used with the new file. The map
  // belongs to the plan and has to be read before the plan is destroyed.
  const hb_map_t* old_to_new = hb_subset_plan_old_to_new_glyph_mapping(plan);
  for (int c = 0; c < 256; ++c) {
    if (!codes[static_cast<std::size_t>(c)] || !glyph_[c]) continue;
    hb_codepoint_t g = hb_map_get(old_to_new, glyph_[c]);
    glyph_of[c] = g == HB_MAP_VALUE_INVALID ? 0 : static_cast<std::uint16_t>(g);
  }
  hb_face_t* cut = hb_subset_plan_execute_or_fail(plan);
  hb_subset_plan_destroy(plan);
  if (!cut) return false;
  hb_blob_t* blob = hb_face_reference_blob(cut);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  // Copied while the blob is still held, as `data` points into it.
  font_file.assign(data ? data : "", data ? length : 0);
  hb_blob_destroy(blob);
  hb_face_destroy(cut);
  return !font_file.empty();
}

}  // namespace pdf
