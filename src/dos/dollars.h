// Dollars as people write them, read into cents: the screen's amount
// fields and the command-line tool's customer import take the same texts.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

// "25", "25.5", "1,234.56", "-5.00" to cents; blanks around are ignored and
// an empty text is 0. False when it is not an amount, holds a part of a
// cent, or does not fit 32 bits.
bool parse_dollars(const std::string& text, std::int64_t& cents);

// An amount as a spreadsheet shows it: what parse_dollars takes, with a
// dollar sign before the number or its minus sign ("$42.50", "-$5",
// "$ 1,234.56"). Commas stand only between groups of three digits, so
// that "42,50" (a decimal comma) is no amount rather than $4,250.00.
bool parse_written_dollars(const std::string& text, std::int64_t& cents);

}  // namespace dos
