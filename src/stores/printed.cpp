/*
 * Turns cents into dollar text and back, and builds the business heading from billing.ini's
 * record. Both amount forms share one digit writer that drops the sign, so only the fixed column
 * marks a negative amount. Heading fields are first centred into HeadingLines, then joined into
 * one text, control bytes blanked line by line.
 */
#include "stores/printed.h"

#include <cstdlib>
#include <cstring>

namespace billing {

void blank_control_bytes(char* text, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // Unsigned, so that bytes from 128 up are kept: as a signed char they would be negative and
    // count as below 32.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127) text[i] = ' ';
  }
}

std::string printable(std::string text) {
  blank_control_bytes(text.data(), text.size());
  return text;
}

namespace {

// The digits of amount_text, written backwards from `end`; the first byte used.
char* put_amount(std::int64_t cents, char* end) {
  // Negated as unsigned, since negating the lowest int64 as signed would overflow.
  std::uint64_t m = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  char* p = end;
  // The cents always, the dollars only when there are any: "$.05", "$12.34".
  for (int place = 0; place < 2; ++place, m /= 10) *--p = static_cast<char>('0' + m % 10);
  *--p = '.';
  for (; m > 0; m /= 10) *--p = static_cast<char>('0' + m % 10);
  *--p = '$';
  return p;
}

// "%s\r\n" without the formatting: the text up to a NUL, then CR LF. The
// heading lines come from billing.ini.
void put_line(std::string& out, const std::string& text) {
  // Cut at the NUL before blanking, which would turn it into a space and let the bytes after it
  // print.
  out += printable(text.substr(0, std::strlen(text.c_str())));
  out += "\r\n";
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
  // Right-aligned in nine places; a longer amount widens the column. -1234 gives three blanks,
  // "$12.34" and " CR": 12 bytes, no NUL after them.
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
  // A zero for the dollar sign keeps the text a number for strtoll: "$12.34" becomes "012.34",
  // then "01234", 1234 cents.
  if (dollar != std::string::npos) s[dollar] = '0';
  std::size_t dot = s.find('.');
  if (dot != std::string::npos)
    s = s.substr(0, dot) + s.substr(dot + 1, 2);
  else
    s += "00";
  return std::strtoll(s.c_str(), nullptr, 10);
}

std::string centred_heading(const std::string& text) {
  // Centred on 80 columns: 11 characters get 35 blanks, 80 or more get none.
  int blanks = 40 - static_cast<int>(text.size()) / 2;
  if (blanks < 0) blanks = 0;
  return std::string(static_cast<std::size_t>(blanks), ' ') + text;
}

HeadingLines heading_lines(const ConfigRecord& r) {
  HeadingLines h;
  h.name = centred_heading(dos::slot_text(r.business_name));
  h.street1 = centred_heading(dos::slot_text(r.business_street1));
  std::string street2 = dos::slot_text(r.business_street2);
  // Kept empty, not centred into 40 blanks, because heading_text skips the line by its emptiness.
  h.street2 = street2.empty() ? "" : centred_heading(street2);
  h.city = centred_heading(dos::slot_text(r.business_city) + ", " + dos::slot_text(r.business_state) + "  " +
                           dos::slot_text(r.business_zip));
  h.phone = centred_heading(dos::slot_text(r.business_phone));
  h.country_shown = r.country_on_invoice[0] == 'Y' || r.country_on_invoice[0] == 'y';
  h.country = h.country_shown ? centred_heading(dos::slot_text(r.business_country)) : "";
  return h;
}

std::string heading_text(const HeadingLines& h, int& counted) {
  std::string out = "\n\r\n\n\r";
  put_line(out, h.name);
  // The three line feeds at the top and the name's line.
  counted = 4;
  put_line(out, h.street1);
  counted += 1;
  if (!h.street2.empty()) {
    put_line(out, h.street2);
    counted += 1;
  }
  put_line(out, h.city);
  if (h.country_shown) {
    put_line(out, h.country);
    counted += 1;
  }
  put_line(out, h.phone);
  counted += 1;
  return out;
}

}  // namespace billing
