/*
 * Builds the bytes that layouts send to a print run: formatted text, texts with control bytes
 * blanked, the page heading, and amounts kept as whole cents. The heading goes out through
 * PrintRun::write and leaves its line count on the run, where pad_lines_to picks it up. Both
 * amount forms share one digit writer, and parse_amount goes back to cents.
 */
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
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(line, sizeof line, format, args);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof line) {
    out.append(line, static_cast<std::size_t>(n));
  } else if (n > 0) {
    std::size_t at = out.size();
    // n leaves out the closing NUL that vsnprintf still writes, hence one byte more here and the
    // cut after it. A text of 511 bytes fits the stack buffer; one of 512 comes here.
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(n) + 1, format, again);
    out.resize(at + static_cast<std::size_t>(n));
  }
  va_end(again);
}

void blank_control_bytes(char* text, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Compared as unsigned, so bytes from 128 up stay as they are.
    if (c < 32 || c == 127) text[i] = ' ';
  }
}

std::string printable(std::string text) {
  blank_control_bytes(text.data(), text.size());
  return text;
}

namespace {

// "%s\r\n" without the formatting: the text up to a NUL, then CR LF. The
// heading lines come from billing.ini.
void print_line(PrintRun& run, const std::string& text) {
  // Cut at the NUL first, or the blanking would turn it into a space and print what follows.
  std::string line = printable(text.substr(0, std::strlen(text.c_str())));
  run.write(line.data(), line.size());
  run.write("\r\n", 2);
}

}  // namespace

void print_heading(App& app, PrintRun& run) {
  const ConfigState& c = app.config;
  run.write("\n\r\n\n\r", 5);
  print_line(run, c.heading_name_line);
  // Three line feeds and the name line; set, not added, so each heading starts the count afresh.
  run.print_line_count = 4;
  print_line(run, c.heading_street1_line);
  run.print_line_count += 1;
  if (!c.heading_street2_line.empty()) {
    print_line(run, c.heading_street2_line);
    run.print_line_count += 1;
  }
  print_line(run, c.heading_city_line);
  char flag = c.record.country_on_invoice[0];
  if (flag == 'Y' || flag == 'y') {
    print_line(run, c.heading_country_line);
    run.print_line_count += 1;
  }
  print_line(run, c.heading_phone_line);
  run.print_line_count += 1;
}

namespace {

// The digits of amount_text, written backwards from `end`; the first byte used.
char* put_amount(std::int64_t cents, char* end) {
  // Negated as unsigned, since the lowest int64_t has no positive counterpart.
  std::uint64_t m = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  char* p = end;
  // The cents always, the dollars only when there are any: "$.05", "$12.34".
  for (int place = 0; place < 2; ++place, m /= 10) *--p = static_cast<char>('0' + m % 10);
  *--p = '.';
  for (; m > 0; m /= 10) *--p = static_cast<char>('0' + m % 10);
  *--p = '$';
  return p;
}

}  // namespace

std::string amount_text(std::int64_t cents) {
  if (cents == 0) return "";
  char buf[32];
  char* start = put_amount(cents, buf + sizeof buf);
  return std::string(start, buf + sizeof buf);
}

std::size_t put_amount_column(char* out, std::int64_t cents) {
  // The longest amount is 22 bytes ("$" and 20 digits and the point).
  char buf[24];
  char* end = buf + sizeof buf;
  char* start = cents == 0 ? end : put_amount(cents, end);
  std::size_t digits = static_cast<std::size_t>(end - start);
  // 1234 gives $12.34, 6 bytes, so 3 blanks go in front and 12 bytes come out. An amount longer
  // than 9 bytes is not cut but widens the column.
  std::size_t pad = digits < 9 ? 9 - digits : 0;
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, start, digits);
  std::memcpy(out + pad + digits, cents < 0 ? " CR" : "   ", 3);
  return pad + digits + 3;
}

std::string amount_column(std::int64_t cents) {
  char buf[kAmountColumnRoom];
  return std::string(buf, put_amount_column(buf, cents));
}

std::int64_t parse_amount(const std::string& text) {
  std::string s = text.substr(0, 59);
  std::size_t blank = s.find(' ');
  if (blank != std::string::npos) s.resize(blank);
  std::size_t dollar = s.find('$');
  // The zero keeps strtoll from stopping at the sign: $.05 becomes 0.05, then 005, read in base 10
  // as 5 cents. Without a point, 12 becomes 1200.
  if (dollar != std::string::npos) s[dollar] = '0';
  std::size_t dot = s.find('.');
  if (dot != std::string::npos)
    s = s.substr(0, dot) + s.substr(dot + 1, 2);
  else
    s += "00";
  return std::strtoll(s.c_str(), nullptr, 10);
}

}  // namespace billing
