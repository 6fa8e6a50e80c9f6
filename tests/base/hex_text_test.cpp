// The one set of hex helpers: fields read out of code texts, digits written
// into code words, frames and listings.
#include "base/hex_text.h"

#include <gtest/gtest.h>

namespace orvex::base {
namespace {

TEST(HexText, FieldsReadOnlyWhenAllDigitsAreThere) {
  struct Row {
    const char* text;
    std::size_t pos;
    int count;
    int value;
  };
  const Row rows[] = {
      {"v00A", 1, 3, 10},   {"cfff", 1, 3, 0xFFF}, {"#35002", 1, 2, 0x35}, {"#35002", 3, 3, 2},
      {"v0G1", 1, 3, -1},   // not a digit
      {"v00", 1, 3, -1},    // cut short
      {"v00A", 5, 1, -1},   // past the end
      {"v00A", 4, 0, 0},    // nothing asked, nothing wrong
      {"FFFFFFFF", 0, 8, -1},  // wider than an int holds
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " at " + std::to_string(row.pos));
    EXPECT_EQ(HexFieldValue(row.text, row.pos, row.count), row.value);
  }
}

TEST(HexText, DigitsAreUpperCaseAndNeverWiden) {
  EXPECT_EQ(HexDigits(0xABC, 3), "ABC");
  EXPECT_EQ(HexDigits(10, 3), "00A");
  EXPECT_EQ(HexDigits(0x1234, 3), "234");
  EXPECT_EQ(HexDigits(0xE022, 4), "E022");
  EXPECT_EQ(HexDigits(0xC0000000u, 8), "C0000000");
  EXPECT_EQ(HexDigits(5, 0), "");
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('g'), -1);
}

}  // namespace
}  // namespace orvex::base
