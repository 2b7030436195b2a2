#include "reports/printer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/app.h"

namespace billing {

void append_formatted(std::string& out, const char* format, std::va_list args) {
  // Formatted once on the stack; only a longer text is formatted again at its size.
  char line[512];
  std::va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(line, sizeof line, format, args);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof line) {
    out.append(line, static_cast<std::size_t>(n));
  } else if (n > 0) {
    std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(n) + 1, format, again);
    out.resize(at + static_cast<std::size_t>(n));
  }
  va_end(again);
}

void print_heading(App& app, PrintRun& run) {
  const ConfigState& c = app.config;
  HeadingLines lines{c.heading_name_line,  c.heading_street1_line, c.heading_street2_line,
                     c.heading_city_line,  c.heading_phone_line,   c.heading_country_line,
                     c.record.country_on_invoice[0] == 'Y' || c.record.country_on_invoice[0] == 'y'};
  int counted = 0;
  std::string text = heading_text(lines, counted);
  run.write(text.data(), text.size());
  run.print_line_count = counted;
}

}  // namespace billing
