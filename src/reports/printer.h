// What every print run shares: the ports LPT1..LPT3, the page heading,
// the blanking of control bytes in texts from the files, and amounts as
// printed text. A run itself is a PrintRun (print_run.h).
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
#include "reports/print_run.h"

namespace billing {

struct App;

// Formats onto the end of `out`, as vsnprintf would into a buffer of any size.
void append_formatted(std::string& out, const char* format, std::va_list args) __attribute__((format(printf, 2, 0)));

// Text from the files as it is printed: every byte below 32, and 127,
// becomes a blank, so that a name or a description stored with control
// bytes cannot move, switch or reset the printer. The program's own control
// bytes stand in its formats and never pass through here.
std::string printable(std::string text);
template <std::size_t N>
std::string printable(const char (&slot)[N]) {
  return printable(dos::slot_text(slot));
}
// The same in place over `count` bytes.
void blank_control_bytes(char* text, std::size_t count);

// The heading of a page; sets the run's print_line_count.
void print_heading(App& app, PrintRun& run);

// "$12.34" without sign or blanks; empty for zero.
std::string amount_text(std::int64_t cents);
// amount_text right-justified in 9, then " CR" for a credit or three blanks.
std::string amount_column(std::int64_t cents);
// The same into `out`, which holds kAmountColumnRoom bytes; its length.
constexpr std::size_t kAmountColumnRoom = 32;
std::size_t put_amount_column(char* out, std::int64_t cents);
// Reads back an amount printed in the dollar form.
std::int64_t parse_amount(const std::string& text);

}  // namespace billing
