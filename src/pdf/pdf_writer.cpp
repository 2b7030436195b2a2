#include "pdf/pdf_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "dos/ordered_work.h"
#include "pdf/mono_font.h"
#include "pdf/pdf_numbers.h"

namespace pdf {

namespace {

// The font's height in points at 6 lines an inch. The glyphs are
// stretched across to the pitch (DejaVu Sans Mono is 0.6 em wide, a
// 12-point em at 10 cpi): a little broader than the font's own shape, as a
// printer's pica is.
constexpr double kFontHeight = 10.8;
constexpr double kBaseline = 9;  // below the top of its line
// How far the tallest glyphs (box lines, accented capitals: DejaVu Sans
// Mono's ascender, 0.928 em) reach above the top of their line at 6 lines
// an inch, so that the margin is kept from the ink and not only the line.
constexpr double kAboveLine = 0.928 * kFontHeight - kBaseline;

// The objects of every document by number; each page then takes two, its
// page and its content, from kFirstPage on, and each length of page met
// one more, before its first page: where that length's lines go on the
// paper, the same for every page of the run. Everything but the pages is
// known before the first page except that placing, made once the run's
// widest line is known, and the font, cut down to the glyphs the pages
// used: both are written last.
enum : int {
  kCatalog = 1,
  kPages,
  kResources,
  kInfo,
  kFont,
  kCidFont,
  kDescriptor,
  kFontProgram,
  kToUnicode,
  kGlyphMap,
  kEncoding,
  kFirstPage
};

// The document's bytes go to the output in blocks of about this size.
constexpr std::size_t kBlock = 64 * 1024;
// Pages go to the threads a batch at a time (a page alone is less work
// than handing it over); batches handed over and not yet written: enough
// to keep the threads busy, few enough that memory stays that of a few
// dozen pages.
constexpr unsigned kMostThreads = 4;
constexpr std::size_t kPagesPerBatch = 16;
constexpr std::size_t kBatchesPerThreadInFlight = 3;

// A page as the threads get it, and give it back: its marks line by line,
// then its content stream, deflated, and the codes it showed. Pages are
// used again for later ones, so that a long run allocates nothing new.
struct PageWork {
  int length = kDefaultPageLines;
  std::size_t line_count = 0;
  std::vector<std::vector<Mark>> lines;  // only the first line_count count
  std::string content;                   // deflated
  CodeSet used;
  int width = 0;  // the columns its widest line reaches
};

struct Batch {
  std::vector<PageWork> pages;  // only the first `count` count
  std::size_t count = 0;
};

// The deflater of a thread, made once: making one costs more than most
// pages' work. libdeflate: the same streams as zlib's, in half the time.
struct Deflater {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  ~Deflater() { libdeflate_free_compressor(c); }
  bool run(const std::string& in, std::string& out) {
    if (!c) return false;
    out.resize(libdeflate_zlib_compress_bound(c, in.size()));
    std::size_t n = libdeflate_zlib_compress(c, in.data(), in.size(), out.data(), out.size());
    out.resize(n);
    return n > 0;
  }
};

bool deflated(const std::string& in, std::string& out) {
  thread_local Deflater d;
  return d.run(in, out);
}

void page_content(const PageWork& page, const MonoFont& font, std::string& out, CodeSet& used);

// A page's content made and deflated, the codes it showed noted; an empty
// content when it could not be compressed.
void make_page(PageWork& p, const MonoFont& font) {
  thread_local std::string content;
  p.used.reset();
  // Its width is the threads' work too: the thread that emulates is the
  // one every page waits for.
  p.width = 0;
  for (std::size_t k = 0; k < p.line_count; ++k) p.width = std::max(p.width, line_width(p.lines[k]));
  page_content(p, font, content, p.used);
  if (!deflated(content, p.content)) p.content.clear();
}

// Where a line's text stands and how it is drawn, at 10 characters and 6
// lines an inch from the top left corner of the text (the page's placing
// scales and moves it onto the paper): one text-showing operator a run of
// standing marks, the blanks between words as blank glyphs of the same
// pitch, so that no glyph needs a position of its own; each run starts
// where the last one started, moved (thousandths of a point, so that the
// moves add up to the exact places). Overprinted marks are ink: their
// outlines, outside the text.
void page_content(const PageWork& page, const MonoFont& font, std::string& out, CodeSet& used) {
  thread_local std::vector<char> standing;
  struct Ink {
    std::size_t line, mark;
  };
  thread_local std::vector<Ink> ink;
  ink.clear();
  out.clear();
  // The glyphs' em in points across: stretched to the pitch.
  const double stretch = kNormalPitch * 1000 / font.advance();
  out += "BT\n/F1 ";
  append_number(out, kFontHeight, 4);
  out += " Tf\n";
  int scale = 0;  // the horizontal scaling in force: 1 normal, 2 wide
  std::int64_t at_x = 0, at_y = 0;
  auto milli = [](double v) { return std::llround(v * 1000); };
  for (std::size_t k = 0; k < page.line_count; ++k) {
    const std::vector<Mark>& line = page.lines[k];
    if (line.empty()) continue;
    const std::int64_t y = milli(-(static_cast<double>(k) * kPointsPerLine + kBaseline));
    standing_marks(line, standing);
    for (std::size_t i = 0; i < line.size();) {
      if (!standing[i]) {
        ink.push_back({k, i++});
        continue;
      }
      const bool wide = line[i].wide;
      const int width = wide ? 2 : 1;
      if (scale != width) {
        append_number(out, stretch * width * 100 / kFontHeight, 4);
        out += " Tz\n";
        scale = width;
      }
      const std::int64_t x = milli(line[i].column * kNormalPitch);
      append_number(out, static_cast<double>(x - at_x) / 1000, 3);
      out += ' ';
      append_number(out, static_cast<double>(y - at_y) / 1000, 3);
      out += " Td(";
      at_x = x;
      at_y = y;
      int end = line[i].column;
      for (; i < line.size() && standing[i] && line[i].wide == wide; ++i) {
        int gap = line[i].column - end;
        if (gap < 0 || gap % width != 0) break;
        if (gap > 0) {
          out.append(static_cast<std::size_t>(gap / width), ' ');
          used.set(' ');
        }
        int code = MonoFont::code_for(line[i].ch);
        if (code < 0) code = '?';
        if (code == '(' || code == ')' || code == '\\') out += '\\';
        out += static_cast<char>(code);
        used.set(static_cast<std::size_t>(code));
        end = line[i].column + width;
      }
      out += ")Tj\n";
    }
  }
  out += "ET\n";
  const double em = font.units_per_em();
  for (const Ink& mark_at : ink) {
    const Mark& m = page.lines[mark_at.line][mark_at.mark];
    int code = MonoFont::code_for(m.ch);
    if (code < 0 || font.outline(static_cast<unsigned char>(code)).empty()) continue;
    const double baseline = -(static_cast<double>(mark_at.line) * kPointsPerLine + kBaseline);
    out += "q ";
    append_number(out, stretch * (m.wide ? 2 : 1) / em, 6);
    out += " 0 0 ";
    append_number(out, kFontHeight / em, 6);
    out += ' ';
    append_number(out, m.column * kNormalPitch, 3);
    out += ' ';
    append_number(out, baseline, 3);
    out += " cm ";
    out += font.outline(static_cast<unsigned char>(code));
    out += "f Q\n";
  }
}

// A text string of the document's information: UTF-16 with its byte order
// mark, in hex, from UTF-8 (a byte that is no UTF-8 stands for itself).
void append_text_string(std::string& out, const std::string& utf8) {
  static const char* hex = "0123456789ABCDEF";
  auto unit = [&](unsigned u) {
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(u >> shift) & 0xF];
  };
  out += "<FEFF";
  for (std::size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c = b;
    std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    bool ok = n >= 1 && i + n <= utf8.size();
    if (ok && n > 1) {
      c = b & (0x7F >> n);
      for (std::size_t k = 1; k < n && ok; ++k) {
        auto f = static_cast<unsigned char>(utf8[i + k]);
        ok = (f & 0xC0) == 0x80;
        c = (c << 6) | (f & 0x3F);
      }
    }
    if (!ok) {
      c = b;
      n = 1;
    }
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(0xD800 + static_cast<unsigned>(c >> 10));
      unit(0xDC00 + static_cast<unsigned>(c & 0x3FF));
    } else {
      unit(static_cast<unsigned>(c));
    }
  }
  out += '>';
}

// A stream object's bytes after "N 0 obj\n"; `dictionary` without its
// brackets, `data` deflated.
void append_stream(std::string& out, const std::string& dictionary, const std::string& data) {
  out += "<</Length ";
  append_integer(out, data.size());
  out += "/Filter/FlateDecode";
  out += dictionary;
  out += ">>\nstream\n";
  out += data;
  out += "\nendstream\nendobj\n";
}

std::uint64_t fnv1a(std::uint64_t h, const void* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    h ^= static_cast<const unsigned char*>(data)[i];
    h *= 0x100000001b3ULL;
  }
  return h;
}

void append_hex(std::string& out, std::uint64_t v) {
  static const char* hex = "0123456789ABCDEF";
  for (int shift = 60; shift >= 0; shift -= 4) out += hex[(v >> shift) & 0xF];
}

// A CMap of single-byte codes: the encoding of the font (code c is CID c)
// or its way back to Unicode (bfchar lines).
std::string byte_cmap(const char* name, const std::string& mapping) {
  std::string s =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n/CMapName /";
  s += name;
  s += " def\n/CMapType ";
  s += mapping.find("bfchar") != std::string::npos ? "2" : "1";
  s += " def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  s += mapping;
  s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return s;
}

// The font objects of a document whose pages showed `used`: the font cut
// down to those codes, its descriptors, its way back to Unicode, its map of
// codes to glyphs and its encoding, the streams deflated.
bool font_objects(const MonoFont& f, const CodeSet& used, DocumentSet::FontObjects& out, std::string& error) {
  out.clear();
  auto stream = [&](int n, const std::string& dictionary, const std::string& data) {
    std::string packed, bytes;
    if (!deflated(data, packed)) {
      error = "the PDF could not be made: it could not be compressed";
      return false;
    }
    append_stream(bytes, dictionary, packed);
    out.emplace_back(n, std::move(bytes));
    return true;
  };
  std::string file;
  std::array<std::uint16_t, 256> glyph{};
  if (!f.subset(used, file, glyph)) {
    error = "the PDF could not be made: the font could not be cut down";
    return false;
  }
  // A subset's name starts with six capitals of its own.
  std::string bits = used.to_string();
  std::uint64_t h = fnv1a(0xcbf29ce484222325ULL, bits.data(), bits.size());
  std::string name;
  for (int i = 0; i < 6; ++i, h /= 26) name += static_cast<char>('A' + h % 26);
  name += "+" + f.postscript_name();

  std::string s = "<</Type/Font/Subtype/Type0/BaseFont/" + name +
                  "/Encoding 11 0 R/DescendantFonts[6 0 R]/ToUnicode 9 0 R>>";
  out.emplace_back(kFont, s + "\nendobj\n");
  s = "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + name +
      "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor 7 0 R/DW ";
  append_integer(s, static_cast<std::uint64_t>(f.advance()));
  s += "/CIDToGIDMap 10 0 R>>";
  out.emplace_back(kCidFont, s + "\nendobj\n");
  s = "<</Type/FontDescriptor/FontName/" + name + "/Flags 5/FontBBox[";
  for (int i = 0; i < 4; ++i) {
    if (i) s += ' ';
    append_number(s, f.bbox()[static_cast<std::size_t>(i)], 0);
  }
  s += "]/ItalicAngle 0/Ascent ";
  append_number(s, f.ascent(), 0);
  s += "/Descent ";
  append_number(s, f.descent(), 0);
  s += "/CapHeight ";
  append_number(s, f.cap_height(), 0);
  s += "/StemV 80/FontFile2 8 0 R>>";
  out.emplace_back(kDescriptor, s + "\nendobj\n");
  s = "/Length1 ";
  append_integer(s, file.size());
  if (!stream(kFontProgram, s, file)) return false;

  std::string glyphs(512, '\0');
  std::vector<std::string> pairs;
  static const char* hex = "0123456789ABCDEF";
  for (int c = 0; c < 256; ++c) {
    glyphs[static_cast<std::size_t>(2 * c)] = static_cast<char>(glyph[static_cast<std::size_t>(c)] >> 8);
    glyphs[static_cast<std::size_t>(2 * c + 1)] = static_cast<char>(glyph[static_cast<std::size_t>(c)] & 0xFF);
    if (!used[static_cast<std::size_t>(c)]) continue;
    char32_t u = MonoFont::character(static_cast<unsigned char>(c));
    std::string p = "<";
    p += hex[c >> 4];
    p += hex[c & 15];
    p += "> <";
    for (int shift = 12; shift >= 0; shift -= 4) p += hex[(u >> shift) & 0xF];
    p += ">\n";
    pairs.push_back(p);
  }
  // A block of bfchar lines holds at most 100.
  std::string to_unicode;
  for (std::size_t i = 0; i < pairs.size(); i += 100) {
    std::size_t n = std::min<std::size_t>(100, pairs.size() - i);
    to_unicode += std::to_string(n) + " beginbfchar\n";
    for (std::size_t k = i; k < i + n; ++k) to_unicode += pairs[k];
    to_unicode += "endbfchar\n";
  }
  if (!stream(kToUnicode, "", byte_cmap("Tallowby-CP437-UCS", to_unicode))) return false;
  if (!stream(kGlyphMap, "", glyphs)) return false;
  return stream(kEncoding,
                "/Type/CMap/CMapName/Tallowby-CP437/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
                "/Supplement 0>>",
                byte_cmap("Tallowby-CP437", "1 begincidrange\n<00> <FF> 0\nendcidrange\n"));
}

}  // namespace

struct PdfWriter::Impl {
  Output output;
  PdfOptions options;
  std::string error;
  const MonoFont* font = nullptr;
  std::unique_ptr<dos::OrderedWork<Batch, Batch>> work;
  std::size_t in_flight = 1;
  Batch filling;
  std::vector<Batch> spare;
  std::string pending;        // written, not yet given to the output
  std::uint64_t given = 0;    // bytes given to the output
  std::vector<std::uint64_t> offsets = std::vector<std::uint64_t>(kFirstPage, 0);
  int pages = 0;  // written
  std::vector<std::uint32_t> page_objects;
  int next_object = kFirstPage;
  std::vector<std::pair<int, int>> placings;  // page length, its object
  int widest = 0;                             // the run's widest line, in columns
  CodeSet used;
  bool finished = false;

  bool fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }
  bool ok() const { return error.empty(); }

  bool flush() {
    if (!ok()) return false;
    if (pending.empty()) return true;
    if (!output(reinterpret_cast<const unsigned char*>(pending.data()), pending.size()))
      return fail("the PDF could not be written");
    given += pending.size();
    pending.clear();
    return true;
  }
  bool maybe_flush() { return pending.size() < kBlock || flush(); }

  void begin_object(int n) {
    if (offsets.size() <= static_cast<std::size_t>(n)) offsets.resize(static_cast<std::size_t>(n) + 1, 0);
    offsets[static_cast<std::size_t>(n)] = given + pending.size();
    append_integer(pending, static_cast<std::uint64_t>(n));
    pending += " 0 obj\n";
  }
  void object(int n, const std::string& body) {
    begin_object(n);
    pending += body;
    pending += "\nendobj\n";
  }
  // A stream object; `dictionary` without its brackets, `data` deflated.
  void stream(int n, const std::string& dictionary, const std::string& data) {
    begin_object(n);
    append_stream(pending, dictionary, data);
  }

  void begin();
  bool hand_on();
  bool put(Batch&& done);
  bool put(PageWork& done);
  bool end();
};

PdfWriter::PdfWriter(Output output, const PdfOptions& options) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.output = std::move(output);
  m.options = options;
  m.font = MonoFont::load(options.font_file);
  if (!m.font) {
    m.fail("the font DejaVu Sans Mono (" + options.font_file +
           ") could not be read; it comes with the package fonts-dejavu-core");
    return;
  }
  if (!options.set) {
    const unsigned threads = dos::spare_threads(kMostThreads);
    m.in_flight = threads * kBatchesPerThreadInFlight;
    const MonoFont* font = m.font;
    m.work = std::make_unique<dos::OrderedWork<Batch, Batch>>(threads, [font](Batch& b) {
      for (std::size_t i = 0; i < b.count; ++i) make_page(b.pages[i], *font);
      return std::move(b);
    });
  }
  m.begin();
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::Impl::begin() {
  // The comment's bytes above 127 tell programs that the file is binary.
  pending += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  object(kCatalog, "<</Type/Catalog/Pages 2 0 R>>");
  object(kResources, "<</Font<</F1 5 0 R>>>>");
  std::string info = "<</Creator(Tallowby billing)/Producer(Tallowby billing)";
  if (!options.title.empty()) {
    info += "/Title";
    append_text_string(info, options.title);
  }
  if (!options.subject.empty()) {
    info += "/Subject";
    append_text_string(info, options.subject);
  }
  std::string date = options.create_date;
  if (date.empty()) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%S", &t);
    date = b;
  }
  // "YYYY-MM-DDThh:mm:ss" as PDF's D:YYYYMMDDhhmmss.
  std::string digits;
  for (char c : date)
    if (c >= '0' && c <= '9') digits += c;
  info += "/CreationDate(D:" + digits + ")>>";
  object(kInfo, info);
}

// The batch being filled goes to the threads; what they have done is written.
bool PdfWriter::Impl::hand_on() {
  if (filling.count == 0) return true;
  while (work->pending() >= in_flight)
    if (!put(work->take())) return false;
  work->give(std::move(filling));
  filling = Batch{};
  if (!spare.empty()) {
    filling = std::move(spare.back());
    spare.pop_back();
  }
  filling.count = 0;
  while (std::optional<Batch> done = work->try_take())
    if (!put(std::move(*done))) return false;
  return ok();
}

bool PdfWriter::Impl::put(Batch&& done) {
  for (std::size_t i = 0; i < done.count; ++i)
    if (!put(done.pages[i])) return false;
  spare.push_back(std::move(done));
  return true;
}

bool PdfWriter::Impl::put(PageWork& done) {
  if (!ok()) return false;
  if (done.content.empty()) return fail("the PDF could not be made: it could not be compressed");
  widest = std::max(widest, done.width);
  int placing = 0;
  for (const auto& [length, object] : placings)
    if (length == done.length) placing = object;
  if (!placing) {
    placing = next_object++;
    placings.emplace_back(done.length, placing);
  }
  const int page = next_object;
  next_object += 2;
  ++pages;
  page_objects.push_back(static_cast<std::uint32_t>(page));
  begin_object(page);
  pending += "<</Type/Page/Parent 2 0 R/MediaBox[0 0 ";
  append_number(pending, options.paper.width, 4);
  pending += ' ';
  append_number(pending, page_height(options.paper, done.length), 4);
  pending += "]/Resources 3 0 R/Contents[";
  append_integer(pending, static_cast<std::uint64_t>(placing));
  pending += " 0 R ";
  append_integer(pending, static_cast<std::uint64_t>(page + 1));
  pending += " 0 R]>>\nendobj\n";
  stream(page + 1, "", done.content);
  used |= done.used;
  return maybe_flush();
}

bool PdfWriter::Impl::end() {
  std::string why;
  DocumentSet::FontObjects own;
  std::shared_ptr<const DocumentSet::FontObjects> shared;
  const DocumentSet::FontObjects* fonts = &own;
  if (options.set) {
    shared = options.set->covering(used, why);
    fonts = shared.get();
  } else if (!font_objects(*font, used, own, why)) {
    fonts = nullptr;
  }
  if (!fonts) return fail(why);
  for (const auto& [n, bytes] : *fonts) {
    begin_object(n);
    pending += bytes;
  }

  // Each length's placing: the text of 10 characters and 6 lines an inch
  // scaled to the run's pitches and moved inside the margins.
  for (const auto& [length, object] : placings) {
    Layout l = layout_for(options.paper, length, widest);
    std::string cm;
    append_number(cm, l.pitch / kNormalPitch, 6);
    cm += " 0 0 ";
    append_number(cm, l.line_pitch / kPointsPerLine, 6);
    cm += ' ';
    append_number(cm, l.left, 4);
    cm += ' ';
    append_number(cm, l.height - l.top, 4);
    cm += " cm\n";
    begin_object(object);
    pending += "<</Length ";
    append_integer(pending, cm.size());
    pending += ">>\nstream\n" + cm + "endstream\nendobj\n";
  }

  begin_object(kPages);
  pending += "<</Type/Pages/Count ";
  append_integer(pending, static_cast<std::uint64_t>(pages));
  pending += "/Kids[";
  for (std::size_t i = 0; i < page_objects.size(); ++i) {
    if (i) pending += ' ';
    append_integer(pending, page_objects[i]);
    pending += " 0 R";
    if (!maybe_flush()) return false;
  }
  pending += "]>>\nendobj\n";

  const std::uint64_t xref = given + pending.size();
  pending += "xref\n0 ";
  append_integer(pending, offsets.size());
  pending += "\n0000000000 65535 f \n";
  for (std::size_t n = 1; n < offsets.size(); ++n) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offsets[n]));
    pending += entry;
    if (!maybe_flush()) return false;
  }
  // The same document gives the same identifier.
  std::uint64_t id = fnv1a(0xcbf29ce484222325ULL, options.title.data(), options.title.size());
  id = fnv1a(id, options.create_date.data(), options.create_date.size());
  id = fnv1a(id, &pages, sizeof pages);
  id = fnv1a(id, &xref, sizeof xref);
  pending += "trailer\n<</Size ";
  append_integer(pending, offsets.size());
  pending += "/Root 1 0 R/Info 4 0 R/ID[<";
  append_hex(pending, id);
  append_hex(pending, ~id);
  pending += "><";
  append_hex(pending, id);
  append_hex(pending, ~id);
  pending += ">]>>\nstartxref\n";
  append_integer(pending, xref);
  pending += "\n%%EOF\n";
  return flush();
}

double PdfWriter::page_height(const Paper& paper, int length) {
  return length == kDefaultPageLines ? paper.height : length * kPointsPerLine;
}

double PdfWriter::pitch_for(const Paper& paper, int columns) {
  double room = paper.width - 2 * kLeftMargin;
  if (columns <= 0 || columns * kNormalPitch <= room) return kNormalPitch;
  return room / columns;
}

Layout PdfWriter::layout_for(const Paper& paper, int length, int columns) {
  Layout l;
  l.pitch = pitch_for(paper, columns);
  l.left = kLeftMargin;
  l.height = page_height(paper, length);
  if (length != kDefaultPageLines) return l;  // as long as its lines, as labels are
  // A page of paper: its lines between margins at top and bottom, closer
  // together when 11 inches of them do not fit (the glyphs with them).
  const double room = paper.height - 2 * kLeftMargin;
  const double scale = std::min(1.0, room / (length * kPointsPerLine + kAboveLine));
  l.line_pitch = kPointsPerLine * scale;
  l.top = kLeftMargin + kAboveLine * scale;
  return l;
}

bool PdfWriter::page(const Page& page) {
  Impl& m = *impl_;
  if (!m.ok() || m.finished) return false;
  Batch& b = m.filling;
  if (b.pages.size() <= b.count) b.pages.resize(b.count + 1);
  PageWork& p = b.pages[b.count++];
  p.length = page.length;
  p.line_count = page.lines.size();
  while (p.line_count > 0 && page.lines[p.line_count - 1].empty()) --p.line_count;
  if (p.lines.size() < p.line_count) p.lines.resize(p.line_count);
  for (std::size_t k = 0; k < p.line_count; ++k) p.lines[k].assign(page.lines[k].begin(), page.lines[k].end());
  if (m.options.set) {
    // One of many documents: made here, on the run's own thread.
    b.count = 0;
    make_page(p, *m.font);
    return m.put(p);
  }
  return b.count < kPagesPerBatch ? m.ok() : m.hand_on();
}

bool PdfWriter::finish() {
  Impl& m = *impl_;
  if (!m.ok() || m.finished) return false;
  m.finished = true;
  if (!m.hand_on()) return false;
  while (m.work && m.work->pending() > 0)
    if (!m.put(m.work->take())) return false;
  return m.end();
}

const std::string& PdfWriter::error() const { return impl_->error; }

struct DocumentSet::Impl {
  std::string font_file;
  CodeSet expected;
  mutable std::mutex m;
  CodeSet codes;  // those `objects` holds
  std::shared_ptr<const FontObjects> objects;
  int subsets = 0;
};

DocumentSet::DocumentSet(const CodeSet& expected, std::string font_file) : impl_(std::make_unique<Impl>()) {
  impl_->font_file = std::move(font_file);
  impl_->expected = expected;
}

DocumentSet::~DocumentSet() = default;

std::shared_ptr<const DocumentSet::FontObjects> DocumentSet::covering(const CodeSet& used, std::string& error) {
  Impl& m = *impl_;
  std::lock_guard<std::mutex> lock(m.m);
  if (m.objects && (used & ~m.codes).none()) return m.objects;
  const MonoFont* font = MonoFont::load(m.font_file);
  if (!font) {
    error = "the font DejaVu Sans Mono (" + m.font_file + ") could not be read";
    return nullptr;
  }
  const CodeSet codes = m.codes | m.expected | used;
  auto made = std::make_shared<FontObjects>();
  if (!font_objects(*font, codes, *made, error)) return nullptr;
  m.codes = codes;
  m.objects = std::move(made);
  ++m.subsets;
  return m.objects;
}

int DocumentSet::subsets() const {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->subsets;
}

void add_codes_of(const char* bytes, std::size_t count, CodeSet& codes) {
  // Marked in a table first: a byte at a time into a bitset is slower.
  std::array<unsigned char, 256> seen{};
  for (std::size_t i = 0; i < count; ++i) seen[static_cast<unsigned char>(bytes[i])] = 1;
  for (std::size_t c = 32; c < 256; ++c)
    if (seen[c]) codes.set(c);
  codes.set(' ');
}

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
