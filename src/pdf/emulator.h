// What an Epson-compatible dot-matrix printer makes of the bytes the program
// sends: the stream is cut into pages of marks at columns and lines, one
// page at a time, so that a run of any length is emulated in the memory of
// one page.
//
// The printer: 10 characters an inch, 6 lines an inch. CR goes back to
// column 0 (what is printed next lands over what is there, as on paper); LF
// goes down one line and keeps the column; FF goes to the top of the next
// page and to column 0; SO prints double width up to the end of the line
// (LF, FF or DC4 end it); ESC C n makes pages n lines long, ESC C 0 n n
// inches. Other ESC sequences are read to their end and do nothing; other
// control bytes do nothing. Bytes 32 and up are code page 437.
//
// Nothing printed is lost: a line runs on past the paper's right edge up to
// kMaxColumns (the renderer narrows that page's pitch so that it fits) and
// only then goes on at column 0 of the next line, as a printer whose line
// is full does. A line that goes past the bottom of a page goes on at the
// top of the next, as on fanfold paper. Blank pages one after another are
// one blank page: paper a printer would only feed through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pdf {

constexpr int kDefaultPageLines = 66;  // 11 inches at 6 lines an inch
constexpr int kMaxColumns = 240;
// Marks one line can hold, overprinting included; what is printed over a
// line beyond that is not drawn (on paper it would be a blot by then).
constexpr std::size_t kMaxMarksPerLine = 4 * kMaxColumns;

struct Mark {
  int column = 0;      // where it starts, in columns of the normal width
  bool wide = false;   // double width: covers column and column + 1
  char32_t ch = U' ';  // never a blank: blanks leave no mark
  bool operator==(const Mark&) const = default;
};

struct Page {
  int number = 0;       // from 1
  int length = kDefaultPageLines;  // in lines
  // lines[k] holds the marks of line k from the top, in the order printed;
  // lines past the last one with marks may be missing.
  std::vector<std::vector<Mark>> lines;

  bool blank() const;
  // The columns the widest line reaches (a wide mark counts two).
  int width() const;
  // The page as a reader copies it: one string per line down to the last
  // line with a mark, each up to its last standing mark, every word
  // starting at its column. The letters of a double-width word follow one
  // another (the room they leave comes after the word).
  std::vector<std::u32string> text() const;
};

// The columns a line's marks reach (a wide mark counts two).
int line_width(const std::vector<Mark>& line);

// Which marks of a line stand in its text (standing[i] for line[i]): where
// marks overprint, the first printed on a column stands, so that letters
// underlined or struck twice read as themselves; the later ones are ink.
void standing_marks(const std::vector<Mark>& line, std::vector<char>& standing);

class PageSink {
 public:
  virtual ~PageSink() = default;
  // A page is finished; the sink may keep nothing of it after returning.
  // False stops the emulation (the sink could not take it).
  virtual bool page(const Page& page) = 0;
};

class Emulator {
 public:
  explicit Emulator(PageSink& sink);
  // Takes the next bytes of the stream, in pieces of any size.
  // False once the sink has refused a page.
  bool feed(const char* bytes, std::size_t count);
  // The end of the stream: the page in progress goes out when anything is
  // printed on it. A stream that leaves no page at all still gives one
  // blank page of the length in force, so that every run makes a document
  // a viewer or a printer takes (a PDF of no pages is refused by many).
  bool finish();
  int pages() const { return pages_; }

 private:
  // Bytes 32 and up, none of them a control byte.
  void put_run(const unsigned char* bytes, std::size_t count);
  void control(unsigned char byte);
  void escape(unsigned char byte);
  void line_feed();
  void end_page();
  void set_length(int lines);

  PageSink& sink_;
  Page page_;
  int pages_ = 0;
  int line_ = 0;
  int column_ = 0;
  bool wide_ = false;
  bool stopped_ = false;
  bool last_blank_ = false;  // the page last given to the sink had nothing on it
  std::vector<int> reach_;  // per line, the column after its rightmost mark
  // An escape sequence being read: what it is and what is left of it.
  enum class Escape { kNone, kCommand, kSkip, kUntilNul, kPageLength, kPageInches, kImageCount };
  Escape escape_ = Escape::kNone;
  unsigned char command_ = 0;
  std::uint32_t skip_ = 0;
  std::uint32_t gathered_ = 0;  // count bytes of a graphics command read so far
  unsigned char mode_ = 0;      // ESC * graphics density
};

}  // namespace pdf
