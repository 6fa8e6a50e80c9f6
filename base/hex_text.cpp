/*
 * Reads and writes fixed-width hexadecimal fields, one digit at a time.
 */
#include "base/hex_text.h"

namespace orvex::base {

int HexFieldValue(std::string_view text, std::size_t pos, int count) {
  // Seven digits stay below 2^28, inside int. pos is checked first, so size - pos cannot wrap.
  if (count < 0 || count > 7 || pos > text.size() || static_cast<std::size_t>(count) > text.size() - pos) return -1;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const int digit = HexDigitValue(text[pos + static_cast<std::size_t>(i)]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

std::string HexDigits(uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits > 0 ? digits : 0), '0');
  // Fills from the right, one nibble per digit. A digits value of 0 or less gives an empty text.
  for (std::size_t i = text.size(); i-- > 0;) {
    text[i] = kDigits[value & 0xFu];
    value >>= 4;
  }
  return text;
}

}  // namespace orvex::base
