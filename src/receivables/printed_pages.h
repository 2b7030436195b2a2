// The receivables' pages as the printer gets them, in the look of the
// billing program's print runs: the business's heading on every page, a
// title, the column heading, numbered pages of 66 lines, monospace columns.
// The bytes are made a piece at a time and handed on (into the renderer,
// a port, a file), so that a run over every customer is held in memory a
// page at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "stores/printed.h"

namespace receivables {

// The amount as a decimal, "-" before a credit: 1234.56, -12.50, 0.00.
std::string dollars(std::int64_t cents);
// The same, but blank for zero, right-justified in `width`.
std::string dollars_column(std::int64_t cents, int width, bool blank_zero = true);
// A text from the files as it is printed (control bytes as blanks), fitted
// to `width` (cut, or padded with blanks).
std::string fitted(const std::string& text, std::size_t width);

class PrintedPages {
 public:
  // What stands at the top of each page under the business heading, and
  // how many lines a page holds at most before it is broken.
  struct Top {
    std::vector<std::string> lines;  // without line ends
  };
  static constexpr int kLastBodyLine = 58;

  explicit PrintedPages(billing::HeadingLines heading);

  // Starts a new page (ending the one in progress) with the heading and
  // `top`; the pages that follow it have `next` at their top.
  void start(const Top& top, const Top& next);
  void start(const Top& top) { start(top, top); }
  // A body line; a full page is ended first and a new one started with the same top.
  void line(const std::string& text);
  // Lines that must stand on one page together.
  void keep_together(const std::vector<std::string>& lines);
  // Ends the page in progress.
  void end_page();
  int page_number() const { return page_; }
  // The bytes made since the last take.
  std::string take();

 private:
  void put(const std::string& text);

  billing::HeadingLines heading_;
  Top top_, next_;
  std::string bytes_;
  int line_ = 0;  // lines used on the page
  int page_ = 0;  // of this document
  bool open_ = false;
};

// A report of one table: its title in double width, the column heading, a
// line per row, and the total row last, kept on the page with the blank
// line before it; made a page or so at a time. `row` gives the line of
// each row in turn, or the error that keeps it from being had.
class TablePages {
 public:
  using RowFn = std::function<dos::Status(std::size_t i, std::string& line)>;
  TablePages(const billing::HeadingLines& heading, const std::string& title,
             const std::vector<std::string>& column_heading, std::size_t rows, RowFn row, std::string total);
  // The next piece of the stream; false when all of it was given, or when
  // a row could not be had (failure()).
  bool next(std::string& piece);
  const dos::Status& failure() const { return failure_; }

 private:
  PrintedPages pages_;
  std::size_t rows_, done_ = 0;
  RowFn row_;
  std::string total_;
  bool ended_ = false;
  dos::Status failure_;
};
// The whole of it at once (up to a row that could not be had).
std::string table_pages(TablePages pages);

// Writes the pages into a PDF at `path` (written beside it and renamed
// when whole). `next` hands on the next piece of the printer stream, false
// when there is none left; it may set `problem` and return false to stop
// the run, which then leaves no PDF. `pages` gets the count made.
bool write_pages_pdf(dos::Platform& p, const std::function<bool(std::string& piece, std::string& problem)>& next,
                     const std::string& path, const std::string& title, int& pages, std::string& problem);
// The same PDF handed to `write` as it is made (standard output, a pipe):
// a run stopped half way has handed on what it made by then.
bool write_pages_pdf(dos::Platform& p, const std::function<bool(std::string& piece, std::string& problem)>& next,
                     const std::function<bool(const unsigned char* bytes, std::size_t size)>& write,
                     const std::string& title, int& pages, std::string& problem);

}  // namespace receivables
