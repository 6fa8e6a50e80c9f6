// Hexadecimal digits as the program writes them everywhere: code words
// ("v00A"), cell addresses ("#13y00A..."), 32-bit bit patterns in frames and
// coefficient texts, the code-word listing. Upper case out, either case in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvex::base {

// The value of one hex digit, or -1.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// `count` hex digits (at most 7) at text[pos] as a number; -1 when they are
// not all there or not all digits.
int HexFieldValue(std::string_view text, std::size_t pos, int count);

// The low `digits` hex digits of value, upper case, zero-padded: never
// wider than asked (0x1234 in 3 digits is "234").
std::string HexDigits(uint32_t value, int digits);

}  // namespace orvex::base
