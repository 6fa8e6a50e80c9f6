/*
 * Turns program words into text and checks a program before it may run. Every word is classed by
 * letterOf(), which gives the range the word falls in. codeWordText() and describeWord() build on
 * that class for single words. listCodeWords() walks a program and joins each call that takes an
 * operand with the word after it. verifyCodeWords() makes two passes: the first marks instruction
 * words and finds the end mark, and the second uses those marks to check every branch and jump
 * target.
 */
#include "engine/code_words.h"

#include <cstdio>

#include "engine/operations.h"

namespace orvex::engine {

namespace {

// Pads with zeros to at least `digits` hex digits, so hex(0x1A, 3) gives "01A"; a wider value
// prints in full rather than being cut.
std::string hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

// The word as the interpreter decodes it: the letter of its range.
char letterOf(uint16_t word) {
  // The bases are tested from the highest down, so a word takes the letter of the greatest base
  // that does not exceed it.
  if (word >= kCallBase) return '#';
  if (word >= kJumpBase) return '%';
  if (word >= kBranchBase) return '@';
  if (word >= kIndexedWriteBase) return 'w';
  if (word >= kPopInternalBase) return 't';
  if (word >= kPopSignalBase) return 's';
  if (word >= kPushConstBase) return 'c';
  if (word >= kIndexedReadBase) return 'p';
  if (word >= kPushInternalBase) return 'g';
  return 'v';
}

bool isCanonical(uint16_t word) {
  if (word == kEndMark) return true;
  // A call is canonical only when the bits under 0x1F00 are clear; other words must carry exactly
  // their letter's base in the top four bits.
  if (word >= kCallBase) return (word & 0x1F00) == 0;
  uint16_t base = 0;
  letterBase(letterOf(word), base);
  return (word & 0xF000) == base;
}

int jumpOffset(uint16_t word) {
  // The low 12 bits form a two's-complement offset: 0xFFE gives 4094, which becomes -2.
  int d = word & 0xFFF;
  return (d & 0x800) ? d - 4096 : d;
}

}  // namespace

std::string codeWordText(uint16_t word) {
  // The end mark is tested before letterOf(), so it prints as a backslash whatever range its value
  // lies in.
  if (word == kEndMark) return "\\";
  const char letter = letterOf(word);
  if (letter == '#') return "#" + hex(word & 0xFF, 2);
  return std::string(1, letter) + hex(word & 0xFFF, 3);
}

std::string operandText(uint16_t word) { return hex(word, 3); }

std::string describeWord(uint16_t word) {
  std::string text = codeWordText(word);
  const std::string field = hex(word & 0xFFF, 3);
  std::string effect;
  switch (letterOf(word)) {
    case 'v': effect = "push V[" + field + "]"; break;
    case 'g': effect = "push S[" + field + "]"; break;
    case 'p': effect = "e -> V[" + field + "+e]"; break;
    case 'c': effect = "push C[" + field + "]"; break;
    case 's': effect = "pop V[" + field + "]"; break;
    case 't': effect = "pop S[" + field + "]"; break;
    case 'w': effect = "e v -> V[" + field + "+e] = v"; break;
    // A branch field is an unsigned forward count, while a jump field is signed.
    case '@': effect = "skip " + std::to_string(word & 0xFFF) + " unless top > 0"; break;
    case '%': effect = "jump " + std::to_string(jumpOffset(word)); break;
    case '#': {
      if (word == kEndMark) {
        effect = "end";
        break;
      }
      const int n = word & 0xFF;
      effect = n < kOperationCount ? std::string(kOperations[n].name) : "unknown operation";
      break;
    }
  }
  std::string line = text + "  " + effect;
  if (!isCanonical(word)) line += "  (" + hex(word, 4) + ")";
  return line;
}

std::vector<std::string> listCodeWords(std::span<const uint16_t> words) {
  std::vector<std::string> lines;
  // A call above kLastPlainOperation is listed on one line together with its operand word, and ++i
  // then steps past that operand. The listing stops after the end mark.
  for (std::size_t i = 0; i < words.size(); ++i) {
    const uint16_t word = words[i];
    std::string line = hex(static_cast<unsigned>(i), 4) + "  ";
    if (word != kEndMark && word >= kCallBase && (word & 0xFF) > kLastPlainOperation) {
      std::string description = describeWord(word);
      if (i + 1 < words.size()) {
        // The operand goes right after the call's two digits, as in the text.
        description.insert(3, operandText(words[i + 1]));
        ++i;
      } else {
        // A call that is the last word has no operand to show. The loop then ends, because i + 1
        // equals the size.
        description += "  (operand missing)";
      }
      lines.push_back(line + description);
      continue;
    }
    lines.push_back(line + describeWord(word));
    if (word == kEndMark) break;
  }
  return lines;
}

CodeCheck verifyCodeWords(std::span<const uint16_t> words) {
  CodeCheck check;
  // Records the fault and its address, then returns a copy, so each check can be a single return
  // statement.
  auto fault = [&](FaultCode code, std::size_t address) {
    check.fault = code;
    check.address = static_cast<int>(address);
    return check;
  };

  // First pass: find the instructions (operand words are not instructions)
  // and the end mark.
  std::vector<uint8_t> isInstruction(words.size() + 1, 0);
  std::size_t i = 0;
  for (;;) {
    // The end mark is tested before the size limit, so an end mark at index kMaxCodeWords is still
    // accepted.
    if (i >= words.size()) return fault(FaultCode::noEndMark, i);
    const uint16_t word = words[i];
    isInstruction[i] = 1;
    if (word == kEndMark) break;
    if (i >= kMaxCodeWords) return fault(FaultCode::tooManyWords, i);
    if (word >= kCallBase) {
      const int n = word & 0xFF;
      if (n >= kOperationCount) return fault(FaultCode::unknownOperation, i);
      if (n > kLastPlainOperation) {
        // The operand must exist, must not be the end mark, and must itself lie within
        // kMaxCodeWords.
        if (i + 1 >= words.size() || words[i + 1] == kEndMark) return fault(FaultCode::missingOperand, i);
        if (i + 1 >= kMaxCodeWords) return fault(FaultCode::tooManyWords, i + 1);
        const uint32_t operand = words[i + 1];
        const int cells = kOperations[n].cells;
        // The block occupies cells operand .. reach-1, with at least one cell. For example,
        // operand 0xFFE with 3 cells gives reach 4097, which is refused.
        const uint32_t reach = operand + static_cast<uint32_t>(cells > 0 ? cells : 1);
        if (operand > 0xFFF || reach > 4096) return fault(FaultCode::operandOutOfTable, i);
        ++i;
      }
    }
    ++i;
  }
  check.endIndex = static_cast<int>(i);

  // Second pass: every branch and jump lands on an instruction or the end mark.
  for (std::size_t at = 0; at < static_cast<std::size_t>(check.endIndex); ++at) {
    if (!isInstruction[at]) continue;
    const uint16_t word = words[at];
    // Only branches and jumps reach this point. These are words from kBranchBase up to, but not
    // including, kCallBase.
    if (word >= kCallBase || word < kBranchBase) continue;
    const long offset = word >= kJumpBase ? jumpOffset(word) : (word & 0xFFF);
    // Targets are counted from the next word. A jump %FFE at address 5 lands on 4, and %FFF at
    // address 5 lands on itself.
    const long target = static_cast<long>(at) + 1 + offset;
    // The end mark at endIndex is a valid target; anything past it is not.
    if (target < 0 || target > check.endIndex) return fault(FaultCode::branchOutsideCode, at);
    if (!isInstruction[static_cast<std::size_t>(target)]) return fault(FaultCode::branchIntoOperand, at);
  }
  return check;
}

}  // namespace orvex::engine
