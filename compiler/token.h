// Tokens of the source language and the table the lexer fills.
#pragma once

#include <cstdint>
#include <string>

#include "base/fixed_table.h"

namespace orvex::compiler {

constexpr std::size_t kMaxTokens = 8192;

struct Token {
  std::string kind;      // "IDENT", "DIGIT", "PLUS", "PROC", "FUNC", ... (empty for raw operators)
  std::string text;      // UTF-8; strings without quotes, hex numbers without "0x"
  int32_t lineCode = 0;  // pageCode * 65536 + 1-based line number
  int32_t scope = 0;     // 0, or the expansion number of a user procedure
};

using TokenTable = FixedTable<Token, kMaxTokens>;

inline int32_t lineOf(int32_t lineCode) { return lineCode & 0xFFFF; }
inline int32_t pageOf(int32_t lineCode) { return lineCode >> 16; }

}  // namespace orvex::compiler
