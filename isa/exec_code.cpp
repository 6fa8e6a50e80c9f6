#include "isa/exec_code.h"

namespace orvex::isa {

namespace {

int hexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

}  // namespace

// "#" is handled apart by the reader because its digits split into the call
// and the operand.
bool letterBase(char ch, uint16_t& base) {
  switch (ch) {
    case 'v': base = 0x0000; return true;
    case 'g': base = kPushInternalBase; return true;
    case 'p': base = kIndexedReadBase; return true;
    case 'c': base = kPushConstBase; return true;
    case 's': base = kPopSignalBase; return true;
    case 't': base = kPopInternalBase; return true;
    case 'w': base = kIndexedWriteBase; return true;
    case '@': base = kBranchBase; return true;
    case '%': base = kJumpBase; return true;
    case '#': base = kCallBase; return true;
    default: return false;
  }
}

int convertExecCode(std::string_view ExecCodeText, std::vector<uint16_t>& CodeWords) {
  CodeWords.clear();
  const std::string_view text = ExecCodeText;
  auto count = [&] { return static_cast<int>(CodeWords.size()); };
  auto fail = [&](int result) {  // result is worked out before the end mark goes in
    CodeWords.push_back(kEndMark);
    return result;
  };
  auto store = [&](uint16_t word) {
    if (CodeWords.size() >= kMaxCodeWords) return false;
    CodeWords.push_back(word);
    return true;
  };

  char letter = 0;       // letter of the word in progress, 0 when none
  bool operand = false;  // reading the three operand digits of a call
  int digits = 0;
  unsigned value = 0;
  std::size_t i = 0;
  for (;;) {
    if (i >= text.size()) return fail(-count());  // no closing backslash
    const char ch = text[i++];
    if (ch == '\\') {
      // A word cut short by the end is corrupt code, not a shorter program.
      if (letter != 0) return fail(-1);
      const int words = count();
      CodeWords.push_back(kEndMark);
      return words;
    }
    if (ch == '"') {
      if (letter != 0) return fail(-1);
      // A data-file name and the "c" word that follows it belong to the run
      // preparation; the words resume with the call after them.
      const std::size_t close = text.find('"', i);
      if (close == std::string_view::npos || close + 5 > text.size()) return fail(-count());
      i = close + 5;
      continue;
    }
    if (letter == 0) {
      uint16_t base = 0;
      if (!letterBase(ch, base)) return fail(-count());
      letter = ch;
      digits = 0;
      value = 0;
      operand = false;
      continue;
    }
    const int digit = hexDigitValue(ch);
    if (digit < 0) return fail(-1);
    value = ((value << 4) | static_cast<unsigned>(digit)) & 0xFFFFu;
    ++digits;
    if (letter != '#') {
      if (digits < 3) continue;
      uint16_t base = 0;
      letterBase(letter, base);
      if (!store(static_cast<uint16_t>(base + value))) return fail(-count());
      letter = 0;
      continue;
    }
    if (operand) {
      if (digits < 3) continue;
      if (!store(static_cast<uint16_t>(value))) return fail(-count());
      letter = 0;
      continue;
    }
    if (digits < 2) continue;
    const int n = static_cast<int>(value);
    if (n >= kFirstBiquad && n <= kLastBiquad) {
      if (CodeWords.size() < 2) return fail(-count());
      CodeWords.resize(CodeWords.size() - 2);
    }
    if (!store(static_cast<uint16_t>(kCallBase + n))) return fail(-count());
    if (n > kLastPlainOperation) {
      operand = true;
      digits = 0;
      value = 0;
    } else {
      letter = 0;
    }
  }
}

}  // namespace orvex::isa
