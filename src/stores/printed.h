// What every printed page of an office shares, whoever prints it (the
// billing program's print runs, the tool's reports and statements): the
// amounts as printed text, texts from the files made safe for the printer,
// and the page heading with the business's name and address that
// billing.ini gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/text_slot.h"
#include "stores/config_record.h"

namespace billing {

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

// "$12.34" without sign or blanks; empty for zero.
std::string amount_text(std::int64_t cents);
// amount_text right-justified in 9, then " CR" for a credit or three blanks.
std::string amount_column(std::int64_t cents);
// The same into `out`, which holds kAmountColumnRoom bytes; its length.
constexpr std::size_t kAmountColumnRoom = 32;
std::size_t put_amount_column(char* out, std::int64_t cents);
// Reads back an amount printed in the dollar form.
std::int64_t parse_amount(const std::string& text);

// (40 - L/2) blanks, then the text.
std::string centred_heading(const std::string& text);

// The heading's centred lines, made from billing.ini's record.
struct HeadingLines {
  std::string name, street1, street2, city, phone, country;
  bool country_shown = false;  // country_on_invoice begins with Y or y
};
HeadingLines heading_lines(const ConfigRecord& record);

// The heading at the top of a page as the printer gets it: three lines
// down, the name, the street lines, the city, the country when asked for,
// the telephone. `counted` gets the lines a run counts as used (the city
// line is not counted: 6, 7 or 8, while the paper has moved 7, 8 or 9).
std::string heading_text(const HeadingLines& lines, int& counted);

}  // namespace billing
