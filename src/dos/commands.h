// The command interpreter's work, done in-process with the same effect:
// DEL, COPY, md and the SORT filter. No shell ever sees a built string.
#pragma once

#include <string>

#include "dos/drives.h"
#include "dos/status.h"

namespace dos {

// SORT /+column: whole lines (each keeping its own line end) ordered by their
// bytes from the given 1-based column on through the collating table
// (dos/collate.h: letters without regard to case or accent); lines with
// keys that collate alike keep their order.
std::string sort_lines(const std::string& input, std::size_t column);
// SORT /+column <in >out, both work files: neither is opened through a link.
// Fails when the input cannot be read or the output written.
Status sort_file(Drives& drives, const std::string& in, const std::string& out, std::size_t column);

// DEL: removes the files a path names (the last component may hold wildcards).
// The number removed.
int del(Drives& drives, const std::string& path);
// COPY from to.
Status copy(Drives& drives, const std::string& from, const std::string& to);
// md: ok when the folder exists afterwards.
Status md(Drives& drives, const std::string& path);

}  // namespace dos
