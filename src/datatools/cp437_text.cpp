/*
 * Converts text between code page 437 and UTF-8, and turns text from outside into a form a message
 * can show. The functions that read UTF-8 walk it with one strict decoder and differ in what they
 * do when it refuses: two stop there, while shown_text escapes the byte and goes on. No state is
 * kept between calls.
 */
#include "datatools/cp437_text.h"

#include "dos/cp437.h"

namespace datatools {

namespace {

// The next code point at `at`, moving past it; false when the bytes there
// are not well-formed UTF-8 (overlong forms and surrogates included).
bool next_code_point(std::string_view s, std::size_t& at, char32_t& u) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b = byte(at);
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  // Refused before at has moved: shown_text counts on at still standing on the bad byte.
  if (extra < 0 || at + static_cast<std::size_t>(extra) >= s.size()) return false;
  char32_t v = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= extra; ++k) {
    unsigned char c = byte(at + static_cast<std::size_t>(k));
    if ((c & 0xC0) != 0x80) return false;
    v = (v << 6) | (c & 0x3F);
  }
  // The least value each length may carry: C0 AF decodes to 0x2F, below 0x80, so it is overlong
  // and refused.
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (v < kLeast[extra] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  at += static_cast<std::size_t>(extra) + 1;
  u = v;
  return true;
}

}  // namespace

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) dos::append_utf8(out, dos::cp437_to_unicode(static_cast<unsigned char>(c)));
  return out;
}

Cp437Text utf8_to_cp437(std::string_view utf8) {
  Cp437Text r;
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::size_t start = at;
    char32_t u = 0;
    if (!next_code_point(utf8, at, u)) {
      r.bad_utf8 = true;
      return r;
    }
    int b = dos::cp437_for_text(u);
    if (b < 0) {
      // The decoder has already moved at past the character, so at - start is its length in bytes.
      // The text converted so far stays in r.text, so ok must be looked at first.
      r.culprit = std::string(utf8.substr(start, at - start));
      return r;
    }
    r.text.push_back(static_cast<char>(b));
  }
  r.ok = true;
  return r;
}

std::string shown_text(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  std::size_t at = 0;
  auto escaped = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      unsigned char b = static_cast<unsigned char>(text[i]);
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  };
  while (at < text.size()) {
    std::size_t start = at;
    char32_t u = 0;
    if (!next_code_point(text, at, u)) {
      // Only one byte is given up, so decoding resumes at the next: E2 41 becomes \xe2A.
      escaped(start, ++at);
      continue;
    }
    if (u < 0x20 || (u >= 0x7F && u < 0xA0)) escaped(start, at);
    else out.append(text.substr(start, at - start));
  }
  return out;
}

bool is_utf8(std::string_view text) {
  char32_t u = 0;
  for (std::size_t at = 0; at < text.size();)
    if (!next_code_point(text, at, u)) return false;
  return true;
}

}  // namespace datatools
