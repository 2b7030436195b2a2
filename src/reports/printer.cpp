#include "reports/printer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/app.h"

namespace billing {

namespace {

void pad(std::string& out, std::size_t n) { out.append(n, ' '); }

// The conversions the layouts use (%s, %c, %d and %ld, a width, the '-'
// flag), appended as printf would: false, with part of the text appended,
// for any other, which printf itself then formats. vsnprintf costs several
// hundred instructions a call, and a bill makes dozens of calls.
bool append_common(std::string& out, const char* format, std::va_list args) {
  for (const char* f = format;;) {
    const char* percent = std::strchr(f, '%');
    if (!percent) {
      out.append(f);
      return true;
    }
    out.append(f, static_cast<std::size_t>(percent - f));
    f = percent + 1;
    bool left = false;
    if (*f == '-') {
      left = true;
      ++f;
    }
    std::size_t width = 0;
    while (*f >= '0' && *f <= '9') {
      if (width == 0 && *f == '0') return false;  // the '0' flag
      width = width * 10 + static_cast<std::size_t>(*f++ - '0');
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
        if (is_long) return false;
        text = va_arg(args, const char*);
        if (!text) return false;
        length = std::strlen(text);
        break;
      case 'c':
        if (is_long) return false;
        digits[0] = static_cast<char>(va_arg(args, int));
        text = digits;
        length = 1;
        break;
      case 'd':
      case 'i': {
        long v = is_long ? va_arg(args, long) : va_arg(args, int);
        unsigned long magnitude = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        char* end = digits + sizeof digits;
        char* p = end;
        do {
          *--p = static_cast<char>('0' + magnitude % 10);
          magnitude /= 10;
        } while (magnitude > 0);
        if (v < 0) *--p = '-';
        text = p;
        length = static_cast<std::size_t>(end - p);
        break;
      }
      case '%':
        if (left || width || is_long) return false;
        text = "%";
        length = 1;
        break;
      default: return false;
    }
    if (!left && width > length) pad(out, width - length);
    out.append(text, length);
    if (left && width > length) pad(out, width - length);
  }
}

}  // namespace

void append_formatted(std::string& out, const char* format, std::va_list args) {
  std::va_list first, second;
  va_copy(first, args);
  va_copy(second, args);
  const std::size_t start = out.size();
  if (!append_common(out, format, args)) {
    out.resize(start);
    // Formatted once on the stack; only a longer text is formatted again at its size.
    char line[512];
    int n = std::vsnprintf(line, sizeof line, format, first);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof line) {
      out.append(line, static_cast<std::size_t>(n));
    } else if (n > 0) {
      out.resize(start + static_cast<std::size_t>(n) + 1);
      std::vsnprintf(out.data() + start, static_cast<std::size_t>(n) + 1, format, second);
      out.resize(start + static_cast<std::size_t>(n));
    }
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
