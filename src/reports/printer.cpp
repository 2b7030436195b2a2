#include "reports/printer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/app.h"

namespace billing {

namespace {

// The conversions the layouts use (%s, %c, %d and %ld, a width, the '-'
// flag), made as printf makes them into `line` (`room` bytes): the length,
// or -1 for any other conversion or a text longer than the room, which
// printf itself then formats. vsnprintf costs several hundred instructions
// a call, and a bill makes dozens of calls.
long format_common(char* line, std::size_t room, const char* format, std::va_list args) {
  char* out = line;
  char* const end = line + room;
  for (const char* f = format;;) {
    // The text up to the next conversion.
    const char* percent = std::strchr(f, '%');
    const std::size_t plain = percent ? static_cast<std::size_t>(percent - f) : std::strlen(f);
    if (plain > static_cast<std::size_t>(end - out)) return -1;
    std::memcpy(out, f, plain);
    out += plain;
    if (!percent) return out - line;
    f = percent + 1;
    bool left = false;
    if (*f == '-') {
      left = true;
      ++f;
    }
    std::size_t width = 0;
    while (*f >= '0' && *f <= '9') {
      if (width == 0 && *f == '0') return -1;  // the '0' flag
      width = width * 10 + static_cast<std::size_t>(*f++ - '0');
      if (width > room) return -1;
    }
    bool is_long = false;
    if (*f == 'l') {
      is_long = true;
      ++f;
    }
    char digits[24];
    const char* text = nullptr;
    std::size_t length = 0;
    switch (*f++) {
      case 's':
        if (is_long) return -1;
        text = va_arg(args, const char*);
        if (!text) return -1;
        length = std::strlen(text);
        break;
      case 'c':
        if (is_long) return -1;
        digits[0] = static_cast<char>(va_arg(args, int));
        text = digits;
        length = 1;
        break;
      case 'd':
      case 'i': {
        long v = is_long ? va_arg(args, long) : va_arg(args, int);
        unsigned long magnitude = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        char* last = digits + sizeof digits;
        char* p = last;
        do {
          *--p = static_cast<char>('0' + magnitude % 10);
          magnitude /= 10;
        } while (magnitude > 0);
        if (v < 0) *--p = '-';
        text = p;
        length = static_cast<std::size_t>(last - p);
        break;
      }
      case '%':
        if (left || width || is_long) return -1;
        text = "%";
        length = 1;
        break;
      default: return -1;
    }
    const std::size_t blanks = width > length ? width - length : 0;
    if (static_cast<std::size_t>(end - out) < length + blanks) return -1;
    if (!left) out = static_cast<char*>(std::memset(out, ' ', blanks)) + blanks;
    std::memcpy(out, text, length);
    out += length;
    if (left) out = static_cast<char*>(std::memset(out, ' ', blanks)) + blanks;
  }
}

}  // namespace

void append_formatted(std::string& out, const char* format, std::va_list args) {
  std::va_list first, second;
  va_copy(first, args);
  va_copy(second, args);
  // Formatted once on the stack; only a longer text is formatted again at its size.
  char line[512];
  long n = format_common(line, sizeof line, format, args);
  if (n < 0) n = std::vsnprintf(line, sizeof line, format, first);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof line) {
    out.append(line, static_cast<std::size_t>(n));
  } else if (n > 0) {
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data() + start, static_cast<std::size_t>(n) + 1, format, second);
    out.resize(start + static_cast<std::size_t>(n));
  }
  va_end(first);
  va_end(second);
}

void print_heading(App& app, PrintRun& run) {
  if (run.heading_line_count < 0) {
    const ConfigState& c = app.config;
    HeadingLines lines{c.heading_name_line,  c.heading_street1_line, c.heading_street2_line,
                       c.heading_city_line,  c.heading_phone_line,   c.heading_country_line,
                       c.record.country_on_invoice[0] == 'Y' || c.record.country_on_invoice[0] == 'y'};
    int counted = 0;
    run.heading_text = heading_text(lines, counted);
    run.heading_line_count = counted;
  }
  run.write(run.heading_text.data(), run.heading_text.size());
  run.print_line_count = run.heading_line_count;
}

}  // namespace billing
