/*
 * Small helpers for printed pages and their work files: they format and measure text, pad a page
 * by the run's own line counter, and read back fixed-size records and leading numbers.
 */
#include "reports/report_support.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdlib>

#include "dos/text_slot.h"
#include "frame/app.h"
#include "reports/printer.h"

namespace billing {

std::string text_printf(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  append_formatted(out, format, args);
  va_end(args);
  return out;
}

// As wide as its longest line, so that no line of it is broken.
void paper_prompt(App& app, const std::string& text) {
  std::size_t width = 20, start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::size_t end = nl == std::string::npos ? text.size() : nl;
    width = std::max(width, end - start);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  app.kit.message_box(text, static_cast<int>(width));
}

void pad_lines_to(PrintRun& prn, int count) {
  // The counter rises whatever write does, so a failing printer cannot keep the loop going; a run
  // already at count prints nothing.
  while (prn.print_line_count < count) {
    prn.write("\n\r", 2);
    ++prn.print_line_count;
  }
}

std::string double_width(std::string text) {
  // The first character is lost, so a title needs a spare one in front: " Total" keeps its whole
  // word.
  if (!text.empty()) text[0] = '\x0e';
  return text;
}

dos::Result<bool> read_record(dos::File& file, void* record, std::size_t size) {
  dos::Result<std::size_t> got = file.read(record, size);
  if (!got.ok()) return got.status();
  return *got == size;
}

std::int32_t leading_number(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
  long long n = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // n is at most 2147483647 before this step, so the product fits long long; 2147483648 is
    // caught below and gives -1.
    n = n * 10 + (text[i] - '0');
    if (n > 0x7fffffff) return -1;
  }
  return static_cast<std::int32_t>(n);
}

}  // namespace billing
