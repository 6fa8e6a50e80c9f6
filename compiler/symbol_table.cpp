/*
 * Resolves names and literals against the symbol list inside a CompileResult, giving each new
 * symbol a code made of a class letter and three hex digits. SymbolTable mirrors that list in a
 * map from names to indexes, so symbols must go in through add or the constructor for lookups to
 * see them. resolve tries lookup first, and only on a miss does it draw a code from one of the
 * result's counters and append a symbol.
 */
#include "compiler/symbol_table.h"

#include <charconv>
#include <cmath>

#include "base/hex_text.h"
#include "base/text_helpers.h"

namespace orvex::compiler {

std::string hex3(int32_t value) { return base::HexDigits(static_cast<uint32_t>(value), 3); }

// The class letter is skipped, so a code of one character or none has no number and gives -1.
int32_t codeNumber(std::string_view code) {
  if (code.size() < 2) return -1;
  return base::HexValue(code.substr(1));
}

bool isNameText(std::string_view text) {
  if (text.empty()) return false;
  const char c = text[0];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '~';
}

bool parseNumberStrict(std::string_view text, double& value) {
  std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  int digits = 0;
  int points = 0;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] >= '0' && text[j] <= '9') {
      ++digits;
    } else if (text[j] == '.') {
      ++points;
    } else {
      return false;
    }
  }
  // This rejects "-" and "." (no digit) and "1.2.3" (two points). Past this test the unsigned text
  // is non-empty, so front and back below are safe.
  if (digits == 0 || points > 1) return false;
  // from_chars takes no leading "." or trailing "." everywhere alike, so
  // the text is completed to a plain form first.
  std::string plain(text.substr(i));
  if (plain.front() == '.') plain.insert(plain.begin(), '0');
  if (plain.back() == '.') plain.push_back('0');
  double v = 0;
  const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) return false;
  // Example: "-.5" becomes "0.5", converts to 0.5 and is stored as -0.5. On every false return,
  // value is left untouched.
  value = i == 1 ? -v : v;
  return true;
}

SymbolTable::SymbolTable(CompileResult& result) : result_(result) {
  // Indexes are pushed in table order, so each name's list starts with its earliest symbol, which
  // the lookups return first.
  for (int i = 0; i < count(); ++i) byName_[result_.symbols[static_cast<std::size_t>(i)].name].push_back(i);
}

int SymbolTable::lookup(const SymbolRecord& record) {
  auto it = byName_.find(record.text);
  if (it == byName_.end()) return -1;
  // A hit through a DIGIT or STRING record, or on an Array symbol, also resets that symbol's scope
  // to 0. Whichever qualifying symbol comes first in table order wins.
  const bool anyScope = record.kind == "DIGIT" || record.kind == "STRING";
  for (int i : it->second) {
    Symbol& s = (*this)[i];
    if (anyScope || s.kind == SymbolKind::Array) {
      s.scope = 0;
      return i;
    }
    if (s.scope == record.scope) return i;
  }
  return -1;
}

int SymbolTable::lookupKind(std::string_view name, SymbolKind kind) const {
  auto it = byName_.find(std::string(name));
  if (it == byName_.end()) return -1;
  for (int i : it->second) {
    if (result_.symbols[static_cast<std::size_t>(i)].kind == kind) return i;
  }
  return -1;
}

int SymbolTable::findByName(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() || it->second.empty() ? -1 : it->second.front();
}

int SymbolTable::lookupInScope(std::string_view name, int32_t scope) const {
  auto it = byName_.find(std::string(name));
  if (it == byName_.end()) return -1;
  for (int i : it->second) {
    if (result_.symbols[static_cast<std::size_t>(i)].scope == scope) return i;
  }
  return -1;
}

bool SymbolTable::add(const Symbol& symbol) {
  if (!result_.symbols.push(symbol)) return false;
  byName_[symbol.name].push_back(count() - 1);
  return true;
}

ResolveOutcome SymbolTable::resolve(SymbolRecord& record, SymbolKind wantedKind, bool callFollows) {
  ResolveOutcome out;
  if (record.text == "return") {
    // The value of an inlined body stays on the stack; nothing to look up.
    returnScope_ = record.scope;
    return out;
  }
  out.index = lookup(record);
  if (out.index >= 0) {
    const Symbol& s = (*this)[out.index];
    record.kind = std::string(symbolKindName(s.kind));
    record.code = s.code;
    return out;
  }
  const std::string& k = record.kind;
  // Only these token kinds may create a symbol; any other unknown word is reported as 307 and
  // leaves the table untouched.
  if (k != "IDENT" && k != "VAR" && k != "DIGIT" && k != "ARRAY" && k != "STRING") {
    out.error = 307;
    return out;
  }
  std::string code;
  if (wantedKind == SymbolKind::Var || wantedKind == SymbolKind::Array) {
    // Locals of an expansion (scope non-zero) get "g" codes from internalCounter, and top-level
    // names get "v" codes from signalCounter. For example, the first top-level variable is "v000".
    code = record.scope != 0 ? "g" + hex3(result_.internalCounter++) : "v" + hex3(result_.signalCounter++);
  } else if (wantedKind == SymbolKind::Const) {
    if (record.scope == 0) {
      code = "c" + hex3(result_.parameterCounter++);
    } else {
      // A named constant can only be introduced at scope 0. Inside an expansion the error is 411
      // when "(" follows the name, and 308 otherwise.
      out.error = callFollows ? 411 : 308;
    }
  } else if (wantedKind == SymbolKind::Digit) {
    // Literal slots count down from 0xFFF while parameter slots count up from 0, so both share
    // ConstTable: the first literal gets "cFFF" and the second "cFFE".
    code = "c" + hex3(0xFFF - result_.literalCounter++);
  } else {
    code = record.code;
  }
  // The symbol is still appended below, and its index is returned together with 903.
  if (out.error == 0 && result_.parameterCounter + result_.literalCounter > kMaxCells) out.error = 903;

  Symbol s;
  s.kind = wantedKind;
  s.name = record.text;
  s.code = code;
  s.scope = record.scope;
  if (!add(s)) {
    out.error = kErrorSymbolTableFull;
    out.index = -1;
    return out;
  }
  out.index = count() - 1;
  record.kind = std::string(symbolKindName(s.kind));
  record.code = code;
  return out;
}

int SymbolTable::arraySize(std::string_view name) const {
  // Entries sit as "name,size," one after another, and the leading comma keeps "buf" from matching
  // inside "mybuf". In ",buf,16,tab,4," the key ",tab," is followed by "4".
  const std::string key = "," + std::string(name) + ",";
  const std::string& list = result_.ArraySizeList;
  const auto at = list.find(key);
  if (at == std::string::npos) return -1;
  const auto start = at + key.size();
  const auto end = list.find(',', start);
  return base::DecimalValue(std::string_view(list).substr(start, end - start));
}

void SymbolTable::recordArraySize(std::string_view name, int size) {
  result_.ArraySizeList += std::string(name) + "," + std::to_string(size) + ",";
}

int32_t SymbolTable::constValue(std::string_view text) const {
  if (text.empty()) return -1;
  if ((text[0] >= '0' && text[0] <= '9') || text[0] == '.') return base::DecimalValue(text);
  const int i = lookupKind(text, SymbolKind::Digit);
  if (i < 0) return -1;
  const float v = constCell(i);
  // Non-finite values and values beyond ±2e9 are refused, so the cast stays inside int32_t.
  // Truncation goes toward zero: 3.7 gives 3 and -3.7 gives -3.
  if (!std::isfinite(v) || std::fabs(v) > 2.0e9f) return -1;
  return static_cast<int32_t>(std::trunc(v));
}

float SymbolTable::constCell(int index) const {
  const auto& s = result_.symbols[static_cast<std::size_t>(index)];
  if (s.code.empty() || s.code[0] != 'c') return 0.0f;
  const int32_t slot = codeNumber(s.code);
  if (slot < 0 || slot >= kMaxCells) return 0.0f;
  return result_.ConstTable[static_cast<std::size_t>(slot)];
}

namespace {
int32_t symbolNumber(const Symbol& s) { return codeNumber(s.code); }
}  // namespace

std::string SymbolNameByCode(const SymbolList& symbols, SymbolKind kind, int32_t number) {
  for (const Symbol& s : symbols) {
    // Only scope-0 symbols match, so an expansion's locals never supply a name here.
    if (s.kind == kind && s.scope == 0 && symbolNumber(s) == number) return s.name;
  }
  return {};
}

int32_t SymbolNumberByName(const SymbolList& symbols, SymbolKind kind, std::string_view name,
                           int32_t scope) {
  for (const Symbol& s : symbols) {
    // 0 is returned when no symbol of this kind, scope and name exists.
    if (s.kind == kind && s.scope == scope && s.name == name) return symbolNumber(s);
  }
  return 0;
}

}  // namespace orvex::compiler
