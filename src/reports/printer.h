// What every print run shares: the ports LPT1..LPT3 and the page heading
// (the amounts as printed text and the blanking of control bytes in texts
// from the files are the stores' printed.h). A run itself is a PrintRun (print_run.h).
//
// A port is the entry LPT1, LPT2 or LPT3 in the start folder:
// - missing or a folder: each run becomes one new file in that folder,
//   named by date and time, holding the exact bytes;
// - a character device or a FIFO: the bytes are written to it;
// - an executable file: the bytes are piped to it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/text_slot.h"
#include "stores/printed.h"
#include "reports/print_run.h"

namespace billing {

struct App;

// Formats onto the end of `out`, as vsnprintf would into a buffer of any size.
void append_formatted(std::string& out, const char* format, std::va_list args) __attribute__((format(printf, 2, 0)));

// The heading of a page; sets the run's print_line_count.
void print_heading(App& app, PrintRun& run);

}  // namespace billing
