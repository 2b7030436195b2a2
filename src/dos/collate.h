// The one order names are sorted in: by the index, the SORT filter and
// every sorted report, and the lookup by first letter. Names are stored in
// code page 437, and through this table a letter sorts as its plain capital
// whatever its case or accent, the way the DOS sort filter compared them
// through the code page's collating table, so that Élan, élise and Emma
// stand together under E:
//   a-z as A-Z
//   é É ê è ë as E        ä Ä à á â å Å æ Æ ª as A    ç Ç as C    ñ Ñ as N
//   ö Ö ò ó ô º as O      ü Ü ù ú û as U              ï î ì í as I
//   ÿ as Y                ß as S
// One byte sorts as one byte, so a whole line still compares column by
// column: æ sorts as A rather than AE, and ß as S rather than SS (Straße
// then stands just before Strasse). Every other byte (digits, signs, box
// lines, Greek letters, currency signs) sorts as itself. Texts that collate
// alike are ties, which a stable sort leaves in the order it was given.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

namespace collate_detail {

constexpr std::array<unsigned char, 256> make_table() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 'a' + 'A');
  struct Fold {
    unsigned char letter;
    const char* bytes;  // the code page 437 bytes that sort as it
  };
  const Fold folds[] = {
      {'A', "\x83\x84\x85\x86\x8E\x8F\x91\x92\xA0\xA6"},  // â ä à å Ä Å æ Æ á ª
      {'C', "\x80\x87"},                                  // Ç ç
      {'E', "\x82\x88\x89\x8A\x90"},                      // é ê ë è É
      {'I', "\x8B\x8C\x8D\xA1"},                          // ï î ì í
      {'N', "\xA4\xA5"},                                  // ñ Ñ
      {'O', "\x93\x94\x95\x99\xA2\xA7"},                  // ô ö ò Ö ó º
      {'S', "\xE1"},                                      // ß
      {'U', "\x81\x96\x97\x9A\xA3"},                      // ü û ù Ü ú
      {'Y', "\x98"},                                      // ÿ
  };
  for (const Fold& f : folds)
    for (const char* b = f.bytes; *b; ++b) t[static_cast<unsigned char>(*b)] = f.letter;
  return t;
}

}  // namespace collate_detail

inline constexpr std::array<unsigned char, 256> kCollatingTable = collate_detail::make_table();

// The byte a character sorts as.
constexpr unsigned char collating_value(char c) { return kCollatingTable[static_cast<unsigned char>(c)]; }

// a before b, byte by byte through the table; a text that is the start of
// the other comes first.
constexpr bool collates_before(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = collating_value(a[i]), cb = collating_value(b[i]);
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

constexpr bool collates_alike(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (collating_value(a[i]) != collating_value(b[i])) return false;
  return true;
}

// The order of `count` texts (`key(i)` gives the i-th as a string_view)
// through the table, as collates_before has it, stable: their indexes,
// first to last. Each text goes through the table once, so that the sort
// compares plain bytes.
template <typename Key>
std::vector<std::uint32_t> collated_order(std::size_t count, Key key) {
  std::vector<std::size_t> begin(count + 1, 0);
  std::string through;
  for (std::size_t i = 0; i < count; ++i) {
    begin[i] = through.size();
    for (char c : std::string_view(key(i))) through.push_back(static_cast<char>(collating_value(c)));
  }
  begin[count] = through.size();
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  const std::string_view all(through);
  // A string_view compares its bytes as unsigned, as collates_before does.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return all.substr(begin[a], begin[a + 1] - begin[a]) < all.substr(begin[b], begin[b + 1] - begin[b]);
  });
  return order;
}

}  // namespace dos
