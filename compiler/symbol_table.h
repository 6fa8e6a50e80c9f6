// Name resolution over a compile's symbol table. A SymbolTable is a view on
// one CompileResult: the symbols, the counters that hand out code words, the
// named-constant values and the array sizes all live there, so a fresh
// CompileResult means a fresh table. The view keeps a name index so that a
// lookup costs one hash probe, not a walk over 4096 entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compiler/compile_result.h"

namespace orvex::compiler {

// The parser's description of a name or literal while it is being resolved.
struct SymbolRecord {
  std::string kind;  // token kind going in ("IDENT", "DIGIT", ...); the symbol's kind name coming out
  std::string text;
  std::string code;  // given for strings; the symbol's code coming out
  int32_t scope = 0;
};

// What resolve() did. A found or appended symbol has index >= 0; error names
// the problem the caller reports (0 when none).
struct ResolveOutcome {
  int index = -1;
  int error = 0;  // 307, 308, 411, 903 or kErrorSymbolTableFull
};

constexpr int kErrorSymbolTableFull = 904;

// Code-word digits: three upper-case hex digits of the low 12 bits.
std::string hex3(int32_t value);

// The number a code stands for: the hex value after its class letter
// ("v00A" gives 10); -1 when there is none.
int32_t codeNumber(std::string_view code);

// Whether a token text is a name (letter, "_" or the expansion's "~" first)
// rather than a number.
bool isNameText(std::string_view text);

// A decimal number as the lexer writes it: an optional "-", digits and at
// most one ".". False for anything else.
bool parseNumberStrict(std::string_view text, double& value);

class SymbolTable {
 public:
  explicit SymbolTable(CompileResult& result);

  // First symbol named like the record that is either reached through a
  // "DIGIT" or "STRING" record, or is an "ARRAY" (both open to every scope;
  // the symbol's scope becomes 0), or lies in the record's scope. -1 if none.
  int lookup(const SymbolRecord& record);

  // First symbol with exactly this name and kind, or -1.
  int lookupKind(std::string_view name, SymbolKind kind) const;

  // First symbol of this name in any scope, or -1.
  int findByName(std::string_view name) const;

  // First symbol of this name in exactly this scope, or -1.
  int lookupInScope(std::string_view name, int32_t scope) const;

  // Finds the record's symbol or appends one of the wanted kind, handing out
  // the next signal, internal variable, parameter or literal slot. The
  // record takes the symbol's kind and code. callFollows tells whether the
  // token after the name is "(" (an unknown function rather than a name).
  ResolveOutcome resolve(SymbolRecord& record, SymbolKind wantedKind, bool callFollows);

  // Appends a symbol; false when the table is full.
  bool add(const Symbol& symbol);

  // The size recorded for an array name, or -1.
  int arraySize(std::string_view name) const;
  void recordArraySize(std::string_view name, int size);

  // A text starting with a digit or "." gives its decimal value (-1 unless
  // made of digits only); a name gives the truncated value of its named
  // constant, or -1 when there is none.
  int32_t constValue(std::string_view text) const;

  // The ConstTable value behind a symbol's "c" code (0 when it has none).
  float constCell(int index) const;

  // The scope of the last "return" resolved: whose locals auxfunc reads.
  int32_t returnScope() const { return returnScope_; }

  Symbol& operator[](int i) { return result_.symbols[static_cast<std::size_t>(i)]; }
  int count() const { return static_cast<int>(result_.symbols.count()); }

 private:
  CompileResult& result_;
  std::unordered_map<std::string, std::vector<int>> byName_;  // symbol indexes in table order
  int32_t returnScope_ = 0;
};

// The two lookups the simulator and curve windows use. A symbol's number is
// the hex value of its code after the class letter.
std::string SymbolNameByCode(const SymbolList& symbols, SymbolKind kind, int32_t number);
int32_t SymbolNumberByName(const SymbolList& symbols, SymbolKind kind, std::string_view name,
                           int32_t scope);

}  // namespace orvex::compiler
