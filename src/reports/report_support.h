// What the labels and the reports share: the paper prompts, the padding of
// the page layouts, the double-width titles and the reading of whole
// records of their work files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dos/platform.h"

namespace billing {

struct App;
class PrintRun;

// Formatted text in memory, for lines that are written to work files.
std::string text_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A centred message box that waits for Esc.
void paper_prompt(App& app, const std::string& text);

// Prints "\n\r" until the run's print_line_count reaches `count`, counting each line.
void pad_lines_to(PrintRun& prn, int count);

// The text with its first character replaced by SO (byte 14), which the
// printer takes as double width to the end of the line.
std::string double_width(std::string text);

// Reads one whole record: true, or false at the end and on a tail shorter
// than a record (a torn last write is never taken for a record). A read
// error is not the end: it is the failure.
dos::Result<bool> read_record(dos::File& file, void* record, std::size_t size);

// The numeric value of a text's leading digits, as the index lines carry
// customer numbers; -1 when it does not begin with a number.
std::int32_t leading_number(const std::string& text);

}  // namespace billing
