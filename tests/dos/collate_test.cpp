/*
 * Checks the order in which names sort in code page 437: each byte has a collating value, and
 * texts are compared by those values. The first test covers all 256 bytes, collecting those that
 * should fold to a capital and requiring every other byte to keep its own value. The second
 * compares whole texts through the same values.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dos/collate.h"
#include "support/cp437_text.h"

using testing_support::cp437;

namespace {

// The letters that sort as each plain capital, typed as a user types them.
const struct {
  char capital;
  const char* letters;
} kFolds[] = {
    {'A', "aäÄàáâåÅæÆª"}, {'C', "cçÇ"},   {'E', "eéÉêèë"}, {'I', "iïîìí"}, {'N', "nñÑ"},
    {'O', "oöÖòóôº"},     {'U', "uüÜùúû"}, {'Y', "yÿ"},     {'S', "sß"},
};

TEST(CollatingTable, AccentedLettersSortAsTheirPlainCapitalAndNothingElseMoves) {
  std::set<unsigned char> folded;
  for (const auto& f : kFolds)
    for (char c : cp437(f.letters)) {
      EXPECT_EQ(dos::collating_value(c), f.capital) << f.letters << ": byte " << (static_cast<int>(c) & 0xFF);
      folded.insert(static_cast<unsigned char>(c));
    }
  for (int c = 'a'; c <= 'z'; ++c) {
    EXPECT_EQ(dos::collating_value(static_cast<char>(c)), c - 'a' + 'A');
    folded.insert(static_cast<unsigned char>(c));
  }
  // Digits, signs, box lines, Greek letters and the currency signs keep their place.
  for (int c = 0; c < 256; ++c) {
    // Whatever the loops above did not collect must map to itself, so an unplanned change to the
    // table shows here.
    if (!folded.count(static_cast<unsigned char>(c))) {
      EXPECT_EQ(dos::collating_value(static_cast<char>(c)), c) << c;
    }
  }
}

// One byte is one letter: in "Straße" the ß counts as a single S, so the next letters compared are
// E and S, and it sorts before "Strasse".
TEST(CollatingTable, TextsCompareLetterByLetterThroughIt) {
  struct Case {
    const char *a, *b;
    bool before, alike;
  } cases[] = {
      {"Élan", "elise", true, false},   {"élise", "Emma", true, false}, {"Zed", "ädam", false, false},
      {"Ädam", "adam", false, true},    {"Peña", "Penz", true, false},  {"Straße", "Strasse", true, false},
      {"Brown", "Brown Al", true, false}, {"Émile", "emile", false, true},
  };
  for (const Case& c : cases) {
    std::string a = cp437(c.a), b = cp437(c.b);
    EXPECT_EQ(dos::collates_before(a, b), c.before) << c.a << " / " << c.b;
    EXPECT_EQ(dos::collates_alike(a, b), c.alike) << c.a << " / " << c.b;
    // Texts that are alike must not come before each other in either direction, as a sort needs.
    if (c.alike) {
      EXPECT_FALSE(dos::collates_before(b, a)) << c.a << " / " << c.b;
    }
  }
}

}  // namespace
