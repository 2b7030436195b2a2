#include "reports/report_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextPrintf, TextsOfAnyLengthComeOutWhole) {
  // Texts of 510 to 513 bytes stand around the size formatted in at once.
  for (std::size_t length : {0u, 1u, 505u, 506u, 507u, 508u, 5000u}) {
    std::string text(length, static_cast<char>('a' + length % 26));
    EXPECT_EQ(billing::text_printf("%s|%zu\n", text.c_str(), length), text + "|" + std::to_string(length) + "\n");
  }
  EXPECT_EQ(billing::text_printf("%s", ""), "");
}

}  // namespace
