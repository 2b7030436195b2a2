// The manual pages and the bash completion of tallowby, made at build time
// (tallowby_manuals) from the command table itself: each page from the
// text --help shows, the completion from each command's options and
// synopsis, so that neither is a copy that can drift from the program.
#pragma once

#include <string>
#include <vector>

namespace tools {

// A page laid out as --help lays it out (NAME, SYNOPSIS, ... at the left,
// text four spaces in; under OPTIONS each option four in and what it does
// eleven in) as a man(7) page: `name` is the page's name (tallowby-export),
// `see_also` the pages named at its end ("tallowby(1)").
std::string roff_page(const std::string& page, const std::string& name, int section, const std::string& version,
                      const std::vector<std::string>& see_also);

// A bash completion of tallowby: the commands, each one's options, the
// words of its synopsis (import customers), files and folders where an
// option takes them.
std::string bash_completion();

// A man page's file name: "tallowby-export" for the command export,
// "tallowby" for the tool itself (an empty name).
std::string page_name(const std::string& command);

}  // namespace tools
