// The help system: MAIN.HLP read by chapter and paragraph, and the
// full-screen help window with links and a way back.
//
// The file: a preamble up to a line starting "%%", an index of
// "chapter,paragraph:message" lines up to the next "%%" line, then the
// messages, each a ".number" line, a title line and text lines. Positions
// of messages are recorded as they are met, so each is searched for once.
//
// In a message text "@12[Labels]" is a link to message 12 showing the word
// Labels; "@@" shows one at sign and "%%" one percent sign. Nothing else is
// interpreted: the text is drawn as it stands and never used as a format.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "screen/kit.h"

namespace screen {

// Text, link, current link and frame (title, lines, prompt).
struct HelpLook {
  unsigned char text = 0x07, link = 0x0F, current_link = 0x70, frame = 0x07;
};

// A message text laid out for the screen: rows of at most kCols characters
// (longer lines are broken at a blank) and the links on them.
struct HelpLink {
  int row = 0, col = 0, width = 0;
  int message = 0;
  std::string text;
};
struct HelpPage {
  std::vector<std::string> rows;
  std::vector<HelpLink> links;
};
HelpPage lay_out_help_text(const std::string& text);

class Help {
 public:
  Help();
  ~Help();
  Help(const Help&) = delete;
  Help& operator=(const Help&) = delete;

  // 0 ready, 1 out of memory, 2 file or viewer missing or help already
  // open, 3 the file ends before its second section mark. On success F1 in
  // the viewer's menus shows help.
  int open(std::unique_ptr<dos::File> file, Kit* viewer, int text_limit, const HelpLook& look);
  // Finds and shows a message until the user leaves, then restores the
  // screen as it was: 1 shown, 0 none to show (or help is not open).
  int show(int chapter, int paragraph);
  bool is_open() const { return open_; }

  // The message an index cell names, 0 for none (after the fallback to paragraph 0).
  int lookup(int chapter, int paragraph) const;
  // Loads message n into title() and text(); false when the file lacks it.
  bool load(int n);
  const std::string& title() const { return title_; }  // without its line end
  const std::string& text() const { return text_; }    // lines ended by "\n"
  int current() const { return current_; }
  int last_chapter() const { return last_chapter_; }
  int last_paragraph() const { return last_paragraph_; }

  static constexpr int kHistoryCells = 22;  // holds up to 21 earlier messages
  static constexpr int kLineBytes = 99;     // a line is read 99 bytes at a time
  static constexpr int kWindowRows = kRows - 4;

 private:
  int open_index();
  bool read_line(std::string& line);
  void seek(std::int64_t position);
  bool record(int n, std::int64_t position);
  std::int64_t position_of(int n) const;
  // One showing of the current message: a link's number, 0 for Esc, -1 for Backspace.
  int run_screen(bool history_empty);
  void draw(const HelpPage& page, int top, int current_link);

  std::unique_ptr<dos::File> file_;
  Kit* kit_ = nullptr;
  int limit_ = 1800;
  HelpLook look_;
  bool open_ = false;
  std::shared_ptr<int> alive_;  // lets the F1 target outlive this object harmlessly

  // Reading: a buffer over the file, and where the next byte comes from.
  std::vector<char> buffer_;
  std::int64_t buffer_start_ = 0;
  std::int64_t position_ = 0;

  std::vector<std::vector<std::uint16_t>> index_;  // [chapter][paragraph]
  int highest_paragraph_ = 0;
  int highest_message_ = 0;
  std::int64_t messages_start_ = 0;
  std::vector<std::int64_t> positions_;  // per message number, -1 when not met
  int met_last_ = 0;                     // the message met last, where the forward search goes on
  bool searched_to_end_ = false;

  int current_ = 0;
  int last_chapter_ = 0, last_paragraph_ = 0;
  std::string title_, text_;

  std::array<std::uint16_t, kHistoryCells> history_{};
  int oldest_ = 0, next_ = 0;
};

}  // namespace screen
