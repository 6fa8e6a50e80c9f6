// Symbols: built-in operations, signals, arrays, parameters, literals and
// string constants, each with the code word written for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/fixed_table.h"

namespace orvex::compiler {

constexpr std::size_t kMaxSymbols = 4096;

// What a name stands for. The listing and the monitor show the names
// symbolKindName gives ("FUNC", "VAR", ...).
enum class SymbolKind : uint8_t {
  Func,    // a built-in operation (entries 0..77)
  Var,     // a signal ("v") or an internal variable of an inlined body ("g")
  Array,   // an array: its code is the first signal's
  Const,   // an adjustable parameter ("c" from 0 up)
  Digit,   // a literal or a named constant ("c" from FFF down)
  String,  // a string constant: its code is the quoted file name
};

constexpr std::string_view symbolKindName(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::Func: return "FUNC";
    case SymbolKind::Var: return "VAR";
    case SymbolKind::Array: return "ARRAY";
    case SymbolKind::Const: return "CONST";
    case SymbolKind::Digit: return "DIGIT";
    case SymbolKind::String: return "STRING";
  }
  return "";
}

struct Symbol {
  SymbolKind kind = SymbolKind::Var;
  std::string name;   // as written; a literal's text
  std::string code;   // "v00A", "c0FFF", "#2A", or a quoted file name
  int32_t scope = 0;  // 0 for the main program, else the user-procedure expansion number
  int32_t cls = 0;    // built-ins: internal cells one call needs
  int32_t argc = 0;   // built-ins: argument count
};

using SymbolList = FixedTable<Symbol, kMaxSymbols>;

}  // namespace orvex::compiler
