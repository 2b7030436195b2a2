// The fixed-pitch font of the PDFs, read once a process through HarfBuzz:
// its glyph for each code page 437 byte, its metrics, the outlines of the
// glyphs drawn as ink, and the subset of the glyphs a document used, made
// by hb-subset for embedding.
//
// A document addresses the font by the printer's own bytes: code c is the
// glyph of code page 437 character c, so that a line of text goes into the
// page as the bytes that were printed.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

struct hb_face_t;
struct hb_font_t;

namespace pdf {

// The codes a document showed.
using CodeSet = std::bitset<256>;

class MonoFont {
 public:
  // Loaded once for the process and kept; nullptr when the file is no font.
  // Safe to use from several threads once loaded.
  static const MonoFont* load(const std::string& file);
  ~MonoFont();
  MonoFont(const MonoFont&) = delete;
  MonoFont& operator=(const MonoFont&) = delete;

  // The code of a character, -1 when code page 437 has no such character.
  static int code_for(char32_t ch);
  static char32_t character(unsigned char code);

  // Every glyph's advance in thousandths of an em (the font is
  // fixed-pitch), rounded: a whole number is what every reader of a PDF
  // takes as a font's width. The glyphs are drawn to this width.
  int advance() const { return advance_; }
  // In thousandths of an em, as a PDF font descriptor gives them.
  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  double cap_height() const { return cap_height_; }
  const std::array<double, 4>& bbox() const { return bbox_; }
  const std::string& postscript_name() const { return postscript_name_; }

  // The outline of a code's glyph as PDF path operators in the font's own
  // units (units_per_em() to the em), the origin on the baseline; empty for
  // a glyph with no outline.
  const std::string& outline(unsigned char code) const { return outlines_[code]; }
  unsigned units_per_em() const { return upem_; }

  // The font cut down to the glyphs of `codes` (and .notdef), as a TrueType
  // file, with each code's glyph in it (0 for a code not in `codes`).
  // False when HarfBuzz could not make it.
  bool subset(const CodeSet& codes, std::string& font_file, std::array<std::uint16_t, 256>& glyph_of) const;

 private:
  MonoFont() = default;
  hb_face_t* face_ = nullptr;
  hb_font_t* font_ = nullptr;
  unsigned upem_ = 1000;
  int advance_ = 600;
  double ascent_ = 0, descent_ = 0, cap_height_ = 0;
  std::array<double, 4> bbox_{};
  std::string postscript_name_;
  std::array<std::uint32_t, 256> glyph_{};  // in the whole font
  std::array<std::string, 256> outlines_;
};

}  // namespace pdf
