// Symbols: built-in operations, signals, arrays, parameters, literals and
// string constants, each with the code word written for it.
#pragma once

#include <cstdint>
#include <string>

#include "base/fixed_table.h"

namespace orvex::compiler {

constexpr std::size_t kMaxSymbols = 4096;

struct Symbol {
  std::string kind;   // "FUNC", "VAR", "ARRAY", "CONST", "DIGIT" or "STRING"
  std::string name;   // as written; a literal's text
  std::string code;   // "v00A", "c0FFF", "#2A", or a quoted file name
  int32_t scope = 0;  // 0 for the main program, else the user-procedure expansion number
  int32_t cls = 0;    // built-ins: internal cells one call needs
  int32_t argc = 0;   // built-ins: argument count
};

using SymbolList = FixedTable<Symbol, kMaxSymbols>;

}  // namespace orvex::compiler
