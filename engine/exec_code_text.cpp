/*
 * Reads the fixed-width words of the execution code text. Each helper checks the letter at a
 * position and then hands the digit field to base::HexFieldValue. Each returns -1 when the size,
 * position or letter does not fit, so callers test a single negative result.
 */
#include "engine/exec_code_text.h"

#include "base/hex_text.h"

namespace orvex::engine {

bool isWordLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '@' || c == '%' || c == '#';
}

int codeCell(std::string_view code, char letter) {
  // Only an exact four-character word counts: "v00A" with letter 'v' gives its three digits, while
  // "v00A " or "s00A" gives -1.
  if (code.size() != kCellWordLength || code[0] != letter) return -1;
  return base::HexFieldValue(code, 1, kCellDigits);
}

int wordFieldAt(std::string_view text, std::ptrdiff_t pos, char letter) {
  if (pos < 0) return -1;
  const auto at = static_cast<std::size_t>(pos);
  if (at >= text.size()) return -1;
  // With letter 0 any word letter is accepted, so a caller can read the field without knowing
  // which kind of word stands there.
  if (letter != 0 ? text[at] != letter : !isWordLetter(text[at])) return -1;
  return base::HexFieldValue(text, at + 1, kCellDigits);
}

int operationAt(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != '#') return -1;
  return base::HexFieldValue(text, pos + 1, kOperationDigits);
}

int operationOperandAt(std::string_view text, std::size_t pos) {
  if (operationAt(text, pos) < 0) return -1;
  // The state base starts right after the three-character "#NN" word, at pos+3.
  return base::HexFieldValue(text, pos + kOperationWordLength, kCellDigits);
}

std::optional<InitialValue> parseInitialValue(std::string_view line) {
  // The line must be longer than "vXXX=", so an empty value is rejected; "v00A=1.5" yields its
  // cell and the text "1.5".
  if (line.size() <= kCellWordLength + 1 || line[kCellWordLength] != '=') return std::nullopt;
  const int cell = codeCell(line.substr(0, kCellWordLength), 'v');
  if (cell < 0) return std::nullopt;
  return InitialValue{cell, line.substr(kCellWordLength + 1)};
}

}  // namespace orvex::engine
