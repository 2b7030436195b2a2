// The help system: MAIN.HLP read by chapter and paragraph, and the
// full-screen help window with links and a way back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "screen/kit.h"

namespace screen {

struct HelpLook {
  unsigned char text = 0x07, link = 0x0F, current_link = 0x70, frame = 0x07;
};

class Help {
 public:
  // 0 ready, 1 out of memory, 2 file or viewer missing or help already
  // open, 3 the file ends before its second section mark.
  int open(std::unique_ptr<dos::File> file, Kit* viewer, int text_limit, const HelpLook& look);
  // Finds and shows a message until the user leaves: 1 shown, 0 none.
  int show(int chapter, int paragraph);
  bool is_open() const { return open_; }

  // The message an index cell names, 0 for none (after the fallback to paragraph 0).
  int lookup(int chapter, int paragraph) const;
  // Loads message n into title() and text(); false when the file lacks it.
  bool load(int n);
  const std::string& title() const { return title_; }
  const std::string& text() const { return text_; }

 private:
  bool read_line(std::string& line);

  std::unique_ptr<dos::File> file_;
  Kit* kit_ = nullptr;
  int limit_ = 1800;
  HelpLook look_;
  bool open_ = false;
  std::vector<std::vector<std::uint16_t>> index_;  // [chapter][paragraph]
  int highest_paragraph_ = 0;
  int highest_message_ = 0;
  std::vector<std::int64_t> positions_;  // per message number, -1 when not met
  int met_last_ = 0;
  int current_ = 0;
  std::string title_, text_;
};

}  // namespace screen
