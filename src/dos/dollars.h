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

}  // namespace dos
