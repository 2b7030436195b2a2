// Any bytes as a printer stream, as tallowby pdf and the PDF of a capture
// file read them: the emulation and the PDF of its pages.
//
// The rules any stream gets: at least one page; every mark on its page and
// inside the longest line; no line holds more marks than it may; the pages
// are the same however the bytes are handed over; the PDF is whole.
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/emulator.h"
#include "pdf/pdf_writer.h"
#include "support/fuzz_office.h"

namespace {

struct Pages : pdf::PageSink {
  std::vector<pdf::Page> pages;
  bool page(const pdf::Page& p) override {
    pages.push_back(p);
    return true;
  }
};

std::vector<pdf::Page> emulate(const std::uint8_t* data, std::size_t size, std::size_t piece) {
  Pages sink;
  pdf::Emulator printer(sink);
  for (std::size_t at = 0; at < size; at += piece)
    printer.feed(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
  printer.finish();
  return sink.pages;
}

bool same(const std::vector<pdf::Page>& a, const std::vector<pdf::Page>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].length != b[i].length || a[i].text() != b[i].text()) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<pdf::Page> whole = emulate(data, size, size ? size : 1);
  FUZZ_CHECK(!whole.empty());
  for (const pdf::Page& p : whole) {
    FUZZ_CHECK(p.length >= 1 && p.length <= 132);
    FUZZ_CHECK(p.lines.size() <= static_cast<std::size_t>(p.length));
    for (const auto& line : p.lines) {
      FUZZ_CHECK(line.size() <= pdf::kMaxMarksPerLine);
      for (const pdf::Mark& m : line) {
        FUZZ_CHECK(m.column >= 0 && m.column + (m.wide ? 2 : 1) <= pdf::kMaxColumns);
        FUZZ_CHECK(m.ch != U' ');
      }
    }
  }
  // Pieces of a size the input names, down to single bytes.
  std::size_t piece = size ? 1 + data[0] % 7 : 1;
  FUZZ_CHECK(same(whole, emulate(data, size, piece)));

  std::string pdf_bytes;
  pdf::PdfOptions options;
  options.create_date = "1995-06-20T10:00:00";
  std::size_t at = 0;
  pdf::Input read = [&](char* buffer, std::size_t room) {
    std::size_t n = std::min(room, size - at);
    std::copy(data + at, data + at + n, buffer);
    at += n;
    return static_cast<long>(n);
  };
  pdf::PdfWriter::Output write = [&](const unsigned char* bytes, std::size_t n) {
    pdf_bytes.append(reinterpret_cast<const char*>(bytes), n);
    return true;
  };
  int pages = 0;
  std::string error;
  FUZZ_CHECK(pdf::render_pdf(read, write, options, pages, error));
  FUZZ_CHECK(pages == static_cast<int>(whole.size()));
  FUZZ_CHECK(pdf_bytes.rfind("%PDF-", 0) == 0);
  FUZZ_CHECK(pdf_bytes.size() > 6 && pdf_bytes.compare(pdf_bytes.size() - 6, 6, "%%EOF\n") == 0);
  return 0;
}
