// The one option parser of tallowby: getopt_long from the C library, so
// that a command line works as on any GNU tool: --output=FILE, --output
// FILE, -oFILE, -o FILE, a unique beginning of a long name (--out), bundled
// letters (-cj), options before or after the other words, -- to end the
// options, - as a word of its own (standard input or output).
#pragma once

#include <string>
#include <vector>

#include "datatools/tool.h"

namespace tools {

// An option: its long name, a letter (0 for none) and, for one that takes
// a value, what it takes, as the message for a missing value says it
// ("-o needs the name of the PDF to write"); a flag has none. A name of
// one letter, the letter itself, is no long option (-C FOLDER).
struct Option {
  const char* name;
  char letter = 0;
  const char* value = nullptr;
  // Answered at once (--help, --version): nothing after it is read.
  bool ends = false;
};

// Reads `args` (without the program's and the command's names) into `out`.
// `stop_at_word`: the first word ends the options and it and everything
// after it are words (the tool's own options stand before the command).
// An option that takes a value may be given once, and never empty. False
// with `error` set, for the user, at the first fault; what came before it
// is in `out` (a --help before the fault is still seen). An option that
// ends the reading leaves the rest unread.
bool parse_options(const std::vector<Option>& options, const std::vector<std::string>& args, bool stop_at_word,
                   datatools::Arguments& out, std::string& error);

}  // namespace tools
