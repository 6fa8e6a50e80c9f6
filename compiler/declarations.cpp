// The declaration part: everything between the start of the expanded token
// table and "proc". Declarations fill the symbol table, InitList, the
// named-constant cells of ConstTable and ArraySizeList; they write no code.
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "base/i18n.h"
#include "base/text_helpers.h"
#include "compiler/code_generator.h"

namespace orvex::compiler {

namespace {

std::string valueText(float v) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace

// Dispatches on the current token's kind until "proc" or the end of the table. A name followed by
// "=" is a constant declaration. Any other token is reported as 802 and skipped one at a time, so
// the loop always moves forward.
void CodeGenerator::declarations() {
  while (!atEnd() && !peek("PROC")) {
    if (peek("VAR")) {
      declareVar();
    } else if (peek("ARRAY")) {
      declareArray();
    } else if (peek("ALIAS")) {
      declareAlias();
    } else if (peek("IDENT") && at(next_ + 1).kind == "ASSIGN") {
      declareConstant();
    } else {
      error(802, base::TrF("\"{0}\"  を宣言することはできません。", cur().text));
      advance();
    }
  }
}

// Reads "var name [= number];". The number must be a literal, e.g. code "v003" with "1.5" gives
// the InitList entry "v003=1.5". A missing name skips past the ";" so the next declaration starts
// clean.
void CodeGenerator::declareVar() {
  advance();  // var
  if (!peek("IDENT")) {
    expect("IDENT");
    skipPast("SEMICLN");
    return;
  }
  SymbolRecord rec{cur().kind, cur().text, "", cur().scope};
  advance();
  reportResolve(symbols_.resolve(rec, SymbolKind::Var, false), rec);
  if (peek("ASSIGN")) {
    advance();
    // A token tagged DIGIT by retagLaterTokens can still be a name. Only a literal number may be
    // an initial value.
    if (peek("DIGIT") && !isNameText(cur().text)) {
      if (!rec.code.empty()) r_.InitList.push_back(rec.code + "=" + cur().text);
      advance();
    } else {
      error(803, base::TrF(" \"{0}\"  変数宣言を解読できません。", cur().text));
      // Stepping over the bad value (but never over ";") leaves the closing expect able to match.
      if (!peek("SEMICLN")) advance();
    }
  }
  expect("SEMICLN");
}

// Handles "name = number;" and "name = "text";". Afterwards every later token with that text is
// retagged, so the rest of the declarations and the procedure read the name as a number or string
// literal.
void CodeGenerator::declareConstant() {
  const Token name = cur();
  if (symbols_.findByName(name.text) >= 0) {
    // A name that already stands for a signal or array cannot become a constant.
    error(802, base::TrF("\"{0}\"  を宣言することはできません。", name.text));
    skipPast("SEMICLN");
    return;
  }
  advance();  // name
  advance();  // =
  const Token& value = cur();
  if (value.kind == "DIGIT" && !isNameText(value.text)) {
    SymbolRecord rec{name.kind, name.text, "", name.scope};
    // A name met before in this scope keeps its symbol; only a new one is a constant.
    const ResolveOutcome out = symbols_.resolve(rec, SymbolKind::Digit, false);
    reportResolve(out, rec);
    // The ConstTable cell and its trace line are written only when resolve produced a symbol whose
    // record is still tagged DIGIT.
    if (out.index >= 0 && rec.kind == "DIGIT") {
      const int32_t slot = codeNumber(rec.code);
      double number = 0;
      parseNumberStrict(value.text, number);
      const float v = static_cast<float>(number);
      // The range check keeps a malformed code number from writing outside ConstTable.
      if (slot >= 0 && slot < kMaxCells) r_.ConstTable[static_cast<std::size_t>(slot)] = v;
      // The trace line uses the code without its leading letter, followed by the value in shortest
      // round-trip form.
      r_.trace.push_back("gCon[" + rec.code.substr(1) + "]=" + valueText(v));
    }
    retagLaterTokens(name.text, "DIGIT");
    advance();
  } else if (value.kind == "STRING") {
    SymbolRecord rec{name.kind, name.text, "\"" + value.text + "\"", name.scope};
    reportResolve(symbols_.resolve(rec, SymbolKind::String, false), rec);
    retagLaterTokens(name.text, "STRING");
    advance();
  } else {
    error(801, base::TrF("\"{0}\"  定数宣言の右辺は数値または文字列となっています。", value.text));
    if (!peek("SEMICLN")) advance();
  }
  expect("SEMICLN");
}

// Retags every token from the current position to the end whose text matches, whatever its kind.
// Tokens already read keep their kind.
void CodeGenerator::retagLaterTokens(const std::string& name, std::string_view kind) {
  for (int i = next_; i < tokenCount_; ++i) {
    Token& t = r_.tokens[static_cast<std::size_t>(i)];
    if (t.text == name) t.kind = std::string(kind);
  }
}

// Reads "array name[size];". The size is a literal integer or the name of a numeric constant,
// whose value is read from its ConstTable cell.
void CodeGenerator::declareArray() {
  advance();  // array
  const Token name = cur();
  if (!peek("IDENT")) {
    expect("IDENT");
    skipPast("SEMICLN");
    return;
  }
  if (symbols_.lookupKind(name.text, SymbolKind::Array) >= 0 || symbols_.findByName(name.text) >= 0) {
    // A second declaration would hand out the same signals twice.
    error(844, base::TrF("配列 \"{0}\" の宣言が重複しています。", name.text));
    skipPast("SEMICLN");
    return;
  }
  SymbolRecord rec{name.kind, name.text, "", name.scope};
  advance();
  reportResolve(symbols_.resolve(rec, SymbolKind::Array, false), rec);
  expect("AOPEN");
  // The size falls back to 1 after an error, so the counter below adds nothing and the array is
  // still recorded.
  int size = 1;
  if (peek("DIGIT")) {
    const std::string text = cur().text;
    double v = 0;
    bool numeric = true;
    if (isNameText(text)) {
      const int i = symbols_.lookupKind(text, SymbolKind::Digit);
      numeric = i >= 0;
      if (numeric) v = symbols_.constCell(i);
    } else {
      numeric = parseNumberStrict(text, v);
    }
    // Worked cases: "2.5" fails the whole-number test (805), while "0" or "5000" falls outside
    // 1..4096 (806).
    if (!numeric || std::trunc(v) != v) {
      error(805, base::TrF(" \"{0}\"  配列の要素数を判読できません。", text));
    } else if (v < 1 || v > kMaxCells) {
      // Beyond the signal table no array fits; below 1 it would overlap the next signal.
      error(806, base::TrF(" \"{0}\"  配列の領域に矛盾があります。", text));
    } else {
      size = static_cast<int>(v);
    }
    advance();
  } else {
    error(804, base::TrF(" \"{0}\"  配列宣言を解読できません。", cur().text));
    if (!peek("ACLOS") && !peek("SEMICLN")) advance();
  }
  // The signal counter grows by size - 1, e.g. a size of 8 adds 7.
  r_.signalCounter += size - 1;
  symbols_.recordArraySize(name.text, size);
  expect("ACLOS");
  expect("SEMICLN");
  checkDeviceFeature(DeviceFeature::Arrays);
}

// Handles three forms. "alias A[2-4] = x5" names elements 2..4 as x5, x6, x7. "alias A = n0, , n2"
// names elements in order, and an empty slot skips one. "alias A[K] = ..." starts the list at
// element K. Each alias's code is the array's base cell plus the element number.
void CodeGenerator::declareAlias() {
  advance();  // alias
  if (!peek("IDENT")) {
    error(817, base::TrF(" \"{0}\"  は配列ではありません", cur().text));
    skipPast("SEMICLN");
    return;
  }
  const std::string arrayName = cur().text;
  const int array = symbols_.lookupKind(arrayName, SymbolKind::Array);
  if (array < 0) {
    error(811, base::TrF(" \"{0}\"  は配列ではありません。", arrayName));
    skipPast("SEMICLN");
    return;
  }
  advance();
  const int size = symbols_.arraySize(arrayName);
  const int32_t base = codeNumber(symbols_[array].code);
  int first = 0;
  int last = -1;  // >= 0: the range form
  if (peek("AOPEN")) {
    advance();
    double k = -1;
    if (peek("DIGIT") && parseNumberStrict(cur().text, k)) {
      advance();
    } else {
      expect("DIGIT");
      k = -1;
    }
    // The index must be a whole number inside the array, e.g. for size 4 any k from 0 to 3.
    if (k < 0 || k >= size || std::trunc(k) != k) {
      error(818, base::Tr("配列指定が範囲を超えています"));
      skipPast("SEMICLN");
      return;
    }
    first = static_cast<int>(k);
    if (peek("MINUS")) {
      advance();
      double m = -1;
      if (peek("DIGIT") && parseNumberStrict(cur().text, m)) advance();
      // When no number follows "-", m stays -1, which is below first and so is rejected.
      if (m < first || m >= size || std::trunc(m) != m) {
        error(817, base::Tr("配列番号の範囲に矛盾があります"));
        skipPast("SEMICLN");
        return;
      }
      last = static_cast<int>(m);
    }
    expect("ACLOS");
  }
  if (!expect("ASSIGN")) return;

  if (last >= 0) {
    // alias ARR[K-M] = BASE: BASE's trailing digits number the first element.
    const std::string baseName = cur().text;
    if (!peek("IDENT")) {
      error(819, base::TrF("{0} 宣言の記述に矛盾があります。", baseName));
      skipTo("SEMICLN");
    } else {
      // Trailing digits are split off the base name: "x5" gives prefix "x" and start 5, while "x"
      // alone starts at 0 (x0, x1, ...).
      std::size_t cut = baseName.size();
      while (cut > 0 && baseName[cut - 1] >= '0' && baseName[cut - 1] <= '9') --cut;
      const std::string prefix = baseName.substr(0, cut);
      const std::string digits = baseName.substr(cut);
      const int64_t start = digits.empty() ? 0 : base::DecimalValue(digits);
      for (int e = first; e <= last; ++e) {
        const std::string alias = prefix + std::to_string(start + (e - first));
        // A name that is already a variable stops the range at that element. The aliases added
        // before it stay in the table.
        if (symbols_.lookupKind(alias, SymbolKind::Var) >= 0) {
          error(814, base::TrF("別名宣言 \"{0}\" の重複または範囲超過があります。", alias));
          break;
        }
        addAlias(arrayName, base, e, alias);
      }
      advance();
    }
    expect("SEMICLN");
    return;
  }

  // alias ARR = N0, N1, , N3;  and  alias ARR[K] = N0, ...;
  int element = first;
  while (!atEnd() && !peek("SEMICLN")) {
    if (peek("IDENT")) {
      const std::string alias = cur().text;
      // Besides a duplicate name, running past the last element, i.e. more names than the array
      // has, is refused.
      if (symbols_.lookupKind(alias, SymbolKind::Var) >= 0 || element >= size) {
        error(814, base::TrF("別名宣言 \"{0}\" の重複または範囲超過があります。", alias));
        skipTo("SEMICLN");
        break;
      }
      addAlias(arrayName, base, element, alias);
      advance();
      if (peek("SEMICLN")) break;
      if (!peek("COMMA")) continue;  // reported as 819 on the next round
    }
    // Each comma moves to the next element whether or not a name preceded it, which is how an
    // empty slot leaves an element unnamed.
    if (peek("COMMA")) {
      ++element;
      advance();
      continue;
    }
    error(819, base::TrF("{0} 宣言の記述に矛盾があります。", cur().text));
    skipTo("SEMICLN");
    break;
  }
  expect("SEMICLN");
}

// Adds a global Var symbol. For example, base 0x010 and element 3 give code "v" + hex3(0x013). The
// pairing is echoed in the message pane as "A[3]=name"; a full symbol table is reported instead.
void CodeGenerator::addAlias(const std::string& arrayName, int32_t base, int element, const std::string& alias) {
  Symbol s;
  s.kind = SymbolKind::Var;
  s.name = alias;
  s.code = "v" + hex3(base + element);
  s.scope = 0;
  if (!symbols_.add(s)) {
    reportResolve(ResolveOutcome{-1, kErrorSymbolTableFull}, SymbolRecord{});
    return;
  }
  r_.messages.push_back(arrayName + "[" + std::to_string(element) + "]=" + alias);
}

// Lists every Var symbol as ",a,b," in the trace and sets scope 0 on each identifier token with
// one of those names. A variable's name then refers to the same symbol in every scope. With no
// variables the trace gets only ",".
void CodeGenerator::openGlobalNames() {
  std::string list = ",";
  std::unordered_set<std::string> names;
  for (int i = 0; i < symbols_.count(); ++i) {
    const Symbol& s = symbols_[i];
    if (s.kind != SymbolKind::Var) continue;
    list += s.name + ",";
    names.insert(s.name);
  }
  r_.trace.push_back(list);
  if (names.empty()) return;
  for (Token& t : r_.tokens) {
    if (t.kind == "IDENT" && names.count(t.text) != 0) t.scope = 0;
  }
}

}  // namespace orvex::compiler
