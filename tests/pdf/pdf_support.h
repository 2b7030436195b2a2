// What the tests of the printer emulation and its PDFs share: the pages a
// stream gives, outside programs run with pipes (poppler's pdftotext,
// pdfinfo, pdffonts, and tallowby itself), and a PDF read back as the text
// on its lines.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pdf/emulator.h"
#include "pdf/paper.h"
#include "pdf/pdf_writer.h"

namespace pdf_testing {

std::string utf8(const std::u32string& s);

// What the emulation made of a stream: every page as it was handed on.
struct Collected : pdf::PageSink {
  std::vector<pdf::Page> pages;
  bool page(const pdf::Page& p) override {
    pages.push_back(p);
    return true;
  }
};
// The stream fed whole, or one byte at a time.
std::vector<pdf::Page> emulate(const std::string& stream, bool byte_by_byte = false);
// Each page's text lines in UTF-8.
std::vector<std::vector<std::string>> texts(const std::vector<pdf::Page>& pages);

struct Ran {
  int status = -1;  // the exit status, -1 when it did not end normally
  std::string out, err;
};
// Runs a program (found on PATH when the name has no slash) with `input` on
// its standard input; `env` is added to the environment.
Ran run(const std::vector<std::string>& argv, const std::string& input = "",
        const std::map<std::string, std::string>& env = {});

// The built tallowby.
std::string tallowby();

// A PDF read back word by word (pdftotext -bbox), in points from the top left.
struct Word {
  int page = 0;  // from 1
  std::string text;
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};
std::vector<Word> words(const std::string& pdf_path);
// The words laid on the grid of the printer: line = the word's height
// below the first line's top in lines, column = its left edge from the
// margin in columns (layouts: one a page). Each page is its lines as text,
// down to the last with a word.
std::vector<std::vector<std::string>> grid_text(const std::string& pdf_path, const std::vector<pdf::Layout>& layouts);
// The PDF's text as pdftotext -layout gives it at each page's fixed pitch,
// page by page: the lines that hold text, each as its words with one blank
// between them (poppler's layout guesses the room between words a column
// off now and then; where words stand is grid_text's to check).
std::vector<std::vector<std::string>> layout_text(const std::string& pdf_path, const std::vector<pdf::Layout>& layouts);
// Where each page's lines go on the paper: the run's widest line sets the
// pitch of every page.
std::vector<pdf::Layout> layouts(const std::vector<pdf::Page>& pages, const pdf::Paper& paper);
// The same of the lines of a page.
std::vector<std::string> words_by_line(const std::vector<std::string>& lines);

// pdfinfo's Pages; -1 when it cannot read the file.
int page_count(const std::string& pdf_path);
// A field of pdfinfo's ("Title", "Subject"); empty when it has none.
std::string info(const std::string& pdf_path, const std::string& field);
// pdfinfo -f 1 -l N: each page's size in points.
std::vector<std::pair<double, double>> page_sizes(const std::string& pdf_path);

// Renders a stream into a PDF file with the given paper, as one of the
// documents of `set` when there is one; false with the reason.
bool render_to_file(const std::string& stream, const std::string& path, const pdf::Paper& paper, std::string& error,
                    int* pages = nullptr, pdf::DocumentSet* set = nullptr);

}  // namespace pdf_testing
