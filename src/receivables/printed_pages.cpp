/*
 * Formats amounts and table text, lays lines out on numbered pages and feeds the pages to the PDF
 * renderer. Lines collect in a buffer that is emptied after each batch of rows while the page and
 * line counters carry on, so a long table need not be held whole. Both PDF writers pull their
 * pieces through one input function and differ in where the finished bytes go.
 */
#include "receivables/printed_pages.h"

#include <cstdio>

#include "pdf/pdf_file.h"

namespace receivables {

std::string dollars(std::int64_t cents) {
  // Negated as unsigned, because the lowest 64-bit value has no positive counterpart. For -5 cents
  // m is 5, and the sign is printed apart: "-0.05".
  std::uint64_t m = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  char b[40];
  std::snprintf(b, sizeof b, "%s%llu.%02llu", cents < 0 ? "-" : "", static_cast<unsigned long long>(m / 100),
                static_cast<unsigned long long>(m % 100));
  return b;
}

std::string dollars_column(std::int64_t cents, int width, bool blank_zero) {
  std::string t = cents == 0 && blank_zero ? "" : dollars(cents);
  // Text wider than the column is kept whole and pushes the line out rather than losing digits.
  if (static_cast<int>(t.size()) < width) t.insert(0, static_cast<std::size_t>(width) - t.size(), ' ');
  return t;
}

std::string fitted(const std::string& text, std::size_t width) {
  std::string t = billing::printable(text.substr(0, width));
  t.resize(width, ' ');
  return t;
}

PrintedPages::PrintedPages(billing::HeadingLines heading) : heading_(std::move(heading)) {}

void PrintedPages::put(const std::string& text) {
  bytes_ += text;
  bytes_ += "\r\n";
  ++line_;
}

void PrintedPages::start(const Top& top, const Top& next) {
  if (open_) end_page();
  top_ = top;
  next_ = next;
  open_ = true;
  ++page_;
  int counted = 0;
  bytes_ += billing::heading_text(heading_, counted);
  // The heading moves the paper one line more than it counts.
  line_ = counted + 1;
  while (line_ < 10) put("");
  for (const std::string& l : top_.lines) put(l);
}

void PrintedPages::line(const std::string& text) {
  // A full page is left only when another line comes, so a table that ends on the last body line
  // opens no empty page.
  if (!open_ || line_ >= kLastBodyLine) start(next_, next_);
  put(text);
}

void PrintedPages::keep_together(const std::vector<std::string>& lines) {
  // Breaks early only if the page holds something below its top lines; a fresh page would offer no
  // more room. A block too long for one page therefore runs on through line().
  if (open_ && line_ + static_cast<int>(lines.size()) > kLastBodyLine && line_ > 10 + static_cast<int>(top_.lines.size()))
    start(next_, next_);
  for (const std::string& l : lines) line(l);
}

void PrintedPages::end_page() {
  if (!open_) return;
  while (line_ < 61) put("");
  char b[32];
  std::snprintf(b, sizeof b, "PAGE NO: %d", page_);
  std::string foot = b;
  // Sets the foot's right edge at column 70: "PAGE NO: 7" has 10 characters and gets 60 blanks
  // before it.
  foot.insert(0, 70 - foot.size(), ' ');
  bytes_ += foot + "\r\f";
  line_ = 0;
  open_ = false;
}

std::string PrintedPages::take() {
  // The swap empties only the text; an open page stays open, and the next lines continue it.
  std::string out;
  out.swap(bytes_);
  return out;
}

TablePages::TablePages(const billing::HeadingLines& heading, const std::string& title,
                       const std::vector<std::string>& column_heading, std::size_t rows, RowFn row,
                       std::string total)
    : pages_(heading), rows_(rows), row_(std::move(row)), total_(std::move(total)) {
  PrintedPages::Top top;
  top.lines.push_back("  \x0e" + title);
  top.lines.push_back("");
  for (const std::string& l : column_heading) top.lines.push_back(l);
  top.lines.push_back("");
  pages_.start(top);
}

// Rows are asked for once each and in order, so their source need not be able to go back. 1200
// rows come as pieces of 500, 500 and 200, the last with the total; no rows still give one piece
// with the heading and the total. When a row fails, the unfinished piece is not handed out and
// failure_ holds the reason.
bool TablePages::next(std::string& piece) {
  if (ended_) return false;
  constexpr std::size_t kRowsAPiece = 500;
  std::string line;
  for (std::size_t end = std::min(rows_, done_ + kRowsAPiece); done_ < end; ++done_) {
    failure_ = row_(done_, line);
    if (!failure_.ok()) {
      ended_ = true;
      return false;
    }
    pages_.line(line);
  }
  if (done_ == rows_) {
    pages_.keep_together({"", total_});
    pages_.end_page();
    ended_ = true;
  }
  piece = pages_.take();
  return true;
}

std::string table_pages(TablePages pages) {
  std::string all, piece;
  while (pages.next(piece)) all += piece;
  return all;
}

namespace {

pdf::PdfOptions pages_options(dos::Platform& p, const std::string& title) {
  pdf::PdfOptions options;
  options.paper = pdf::system_paper();
  options.title = title;
  options.create_date = pdf::pdf_date(p.local_time(p.now()));
  return options;
}

// The renderer's input, a piece at a time from `next`; `stopped` once
// `next` gave up with a problem.
pdf::Input pieces_of(const std::function<bool(std::string& piece, std::string& problem)>& next,
                     std::string& problem, bool& stopped) {
  // `next`, `problem` and `stopped` are held by reference and must outlive the rendering; the
  // piece and the place in it belong to the function itself. `problem` must be empty at the start,
  // since its text is what tells a failure from the normal end.
  return [&next, &problem, &stopped, piece = std::string(), at = std::size_t{0}](char* buffer,
                                                                                   std::size_t size) mutable -> long {
    // A loop, so that empty pieces are passed over: returning 0 for one would mean the end of the
    // input.
    while (at == piece.size()) {
      piece.clear();
      at = 0;
      if (!next(piece, problem)) {
        stopped = !problem.empty();
        return stopped ? -1 : 0;
      }
    }
    // A piece larger than the buffer is spread over calls: 10000 bytes into a buffer of 4096 go as
    // 4096, 4096 and 1808.
    std::size_t n = std::min(size, piece.size() - at);
    std::copy(piece.data() + at, piece.data() + at + n, buffer);
    at += n;
    return static_cast<long>(n);
  };
}

}  // namespace

bool write_pages_pdf(dos::Platform& p, const std::function<bool(std::string& piece, std::string& problem)>& next,
                     const std::string& path, const std::string& title, int& pages, std::string& problem) {
  bool stopped = false;
  dos::Status s = pdf::write_pdf_file(p, pieces_of(next, problem, stopped), path, pages_options(p, title), pages);
  // When `next` gave up, `problem` already holds its reason, which the renderer's own error must
  // not replace.
  if (!s.ok() && !stopped) problem = pdf::pdf_failure(s);
  return s.ok();
}

bool write_pages_pdf(dos::Platform& p, const std::function<bool(std::string& piece, std::string& problem)>& next,
                     const std::function<bool(const unsigned char* bytes, std::size_t size)>& write,
                     const std::string& title, int& pages, std::string& problem) {
  bool stopped = false;
  std::string error;
  if (pdf::render_pdf(pieces_of(next, problem, stopped), write, pages_options(p, title), pages, error)) return true;
  if (!stopped) problem = (error.empty() ? "the PDF could not be made" : error) + ".";
  return false;
}

}  // namespace receivables
