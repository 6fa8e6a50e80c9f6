/*
 * Builds lookups and symbols from the built-in table: each operation number becomes a "#" code
 * word of two hex digits, and a name maps back to its number by linear search.
 */
#include "compiler/builtins.h"

#include "compiler/compile_result.h"

namespace orvex::compiler {

std::string builtinCode(int op) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string code = "#";
  code += kHex[(op >> 4) & 0xF];
  code += kHex[op & 0xF];
  return code;
}

int builtinNumber(std::string_view name) {
  for (int i = 0; i < kBuiltinCount; ++i) {
    if (kBuiltins[i].name == name) return i;
  }
  return -1;
}

void registerBuiltins(CompileResult& result) {
  result.symbols.clear();
  for (int i = 0; i < kBuiltinCount; ++i) {
    Symbol s;
    s.kind = SymbolKind::Func;
    s.name = std::string(kBuiltins[i].name);
    // The code comes from the entry's index, so symbol n carries operation n's word.
    s.code = builtinCode(i);
    s.scope = 0;
    s.cls = kBuiltins[i].cls;
    s.argc = kBuiltins[i].argc;
    result.symbols.push(s);
  }
}

}  // namespace orvex::compiler
