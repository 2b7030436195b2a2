// The printer stream PRN and the ports LPT1..LPT3, the page heading, and
// amounts as printed text.
//
// A port is the entry LPT1, LPT2 or LPT3 in the start folder:
// - missing or a folder: each run becomes one new file in that folder,
//   named by date and time, holding the exact bytes;
// - a character device or a FIFO: the bytes are written to it;
// - an executable file: the bytes are piped to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/text_slot.h"

namespace billing {

struct App;

// Called once before a run's first line and once after its last. The
// first call returns false when the port cannot be opened; the run must
// still make the second call. The second call ends the run; when the port
// could not be written it tells the user in a notice naming the port, and
// returns false: the run's bytes did not all reach the port.
bool toggle_printer_port(App& app);
// True once the port of the current run could not be opened or written
// (what is still pending is written first);
// a run stops printing then, since nothing more reaches the paper.
// A port that takes no byte for App::print.port_timeout
// (kPrinterPortTimeout) has failed, and so has one the user gives up with
// Esc while the run waits for it.
bool printer_failed(App& app);
// Why the port of the run failed, as the end of a sentence: "the printer
// LPT1 took nothing for 30 seconds."
std::string printer_failure(const App& app);
// The port a run prints to: "LPT2" and "LPT3" exactly, anything else LPT1.
std::string printer_port_for(const std::string& active_printer_port);

// Writes bytes to PRN as they stand.
void prn_write(App& app, const std::string& bytes);
void prn_write(App& app, const char* bytes, std::size_t count);
// Formatted printing into PRN. The format is always the program's own; any
// outside text goes in as a %s argument.
void prn_printf(App& app, const char* format, ...) __attribute__((format(printf, 2, 3)));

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

// The heading of a page; sets print_line_count.
void print_heading(App& app);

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
