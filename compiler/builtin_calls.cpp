// Calls of the built-in operations: the compile-time rules that size a
// call's state block and reserve constant cells for its data file, the
// argument list, and the call word with its operand.
#include <cmath>

#include "base/i18n.h"
#include "base/text_helpers.h"
#include "compiler/builtins.h"
#include "compiler/code_generator.h"

namespace orvex::compiler {

namespace {

// Upper limit for every size, rows and cic argument checked below.
constexpr int32_t kMaxSize = kMaxCells;  // no block or table can be larger than a whole table

// Matches the text exactly, so "064" or "64.0" are refused even though they name the same number.
bool isFftSize(std::string_view text) { return text == "64" || text == "128" || text == "256" || text == "512"; }

}  // namespace

// Compiles a built-in call. applyCallRules looks ahead over the argument tokens before they are
// parsed, to size the call's state block and reserve constant cells; then the arguments are
// compiled, a reserved-cell push for data-file operations is emitted, and the call word follows,
// with a state-block offset for operations past the plain ones.
void CodeGenerator::builtinCall() {
  const Token name = cur();
  advance();
  // Without "(" the call is reported and one token skipped so parsing can go on.
  if (!peek("OPEN")) {
    error(287, base::TrF("関数 {0} の記述に誤りがあります。", name.text));
    advance();
    return;
  }
  if (name.text == "auxfunc") {
    auxfunc();
    return;
  }
  if (isStateName(name)) checkDeviceFeature(DeviceFeature::StateFunctions);

  const int op = symbols_.lookupKind(name.text, SymbolKind::Func);
  // An unknown operation still has its arguments parsed; the error is reported after them.
  const BuiltinInfo* info = op >= 0 && op < kBuiltinCount ? &kBuiltins[static_cast<std::size_t>(op)] : nullptr;
  CallPlan plan;
  if (info != nullptr) plan = applyCallRules(op, name.text);
  const bool takesFile = info != nullptr && (info->dataFile || info->rule == CallRule::FileInput);
  const bool labelFirst = op == isa::opPutState || op == isa::opGetState;

  expect("OPEN");
  int argc = 0;
  if (!peek("CLOSE")) {
    for (;;) {
      ++argc;
      if (labelFirst && argc == 1) {
        // The operations take only index (and value) from the stack; the
        // first argument names the state for the reader and writes nothing,
        // so that it cannot stay behind under the result.
        const bool single = (peek("IDENT") || peek("DIGIT")) && at(next_ + 1).kind == "COMMA";
        if (!single) error(216, base::TrF("関数 {0} の引数には制約があります。", name.text));
        while (!atEnd() && !peek("COMMA") && !peek("CLOSE") && !peek("SEMICLN")) advance();
      } else if (takesFile && argc == info->argc && peek("STRING") && at(next_ + 1).kind == "CLOSE") {
        Operand file{true, cur()};
        advance();
        writeOperand(file, true);
      } else {
        expression();
      }
      if (!peek("COMMA")) break;
      advance();
    }
  }

  if (takesFile) {
    // The first reserved cell (c000 for Fin). After a quoted file name the
    // converter skips this word with the name; anywhere else it is a real push.
    const bool quoted = !r_.ExecCodeText.empty() && r_.ExecCodeText.back() == '"';
    if (info->dataFile && !quoted) error(216, base::TrF("関数 {0} の引数には制約があります。", name.text));
    // Fin always pushes cell 0; other data-file operations push their first reserved cell, so a
    // firstReserved of 0x12 emits "c012".
    emit("c" + hex3(info->rule == CallRule::FileInput ? 0 : plan.firstReserved), !quoted);
  }

  if (info == nullptr) {
    error(401, base::TrF(" \"{0}\"  は関数ではありません。", name.text));
  } else {
    Symbol& fn = symbols_[op];
    emit(fn.code);
    // Each such call gets the current offset and moves it on by its block size: a FIR of size 8
    // has cls 10, so offset 0x020 is followed by 0x02a.
    if (op > isa::kLastPlainOperation) {
      emit(hex3(r_.internalCounter));
      r_.internalCounter += fn.cls;
    }
    // The converter lets the filter's call word overwrite the two constant
    // pushes before it.
    if (op >= isa::kFirstBiquad && op <= isa::kLastBiquad) r_.codeWordCounter -= 2;
    // The argument count is checked against the symbol table only after all arguments were
    // compiled.
    if (argc != fn.argc) error(288, base::TrF("関数 {0} の引数は{1}個です。", name.text, fn.argc));
  }
  if (!peek("CLOSE")) error(289, base::Tr("関数の記述に誤りがあります。"));
  expect("CLOSE");
}

void CodeGenerator::auxfunc() {
  // REQUIRES: the current token is the "(" after auxfunc
  if (at(next_ + 1).kind == "IDENT" && at(next_ + 2).kind == "CLOSE") {
    const std::string local = at(next_ + 1).text;
    const int i = symbols_.lookupInScope(local, symbols_.returnScope());
    if (i < 0) {
      error(213, base::Tr("関数auxfunc() の引数がみつかりません。"));
    } else {
      emit(symbols_[i].code);
    }
    next_ += 3;
    return;
  }
  // Any other form is reported and skipped up to ")", ";" or end, consuming a ")" so the caller's
  // statement can continue.
  error(214, base::Tr("関数auxfunc() の使い方に問題があります。"));
  while (!atEnd() && !peek("CLOSE") && !peek("SEMICLN") && !peek("END")) advance();
  if (peek("CLOSE")) advance();
}

// Finds the first token of argument k by counting top-level commas; `single` is true when that
// argument is one token. f(a, 3) with k = 2 returns the index of "3" with single true; an empty or
// missing argument returns -1.
int CodeGenerator::argumentToken(int k, bool& single) const {
  // REQUIRES: the current token is the call's "("
  single = false;
  int depth = 0;
  int arg = 1;
  int start = next_ + 1;
  for (int i = next_ + 1; i < tokenCount_; ++i) {
    const std::string& kind = at(i).kind;
    const bool closes = (kind == "CLOSE" || kind == "ACLOS") && depth == 0;
    // A ";", begin or end stops the scan at any depth, so an unclosed call cannot run on into the
    // next statement.
    const bool ends = closes || kind == "SEMICLN" || kind == "BEGIN" || kind == "END";
    if (ends || (kind == "COMMA" && depth == 0)) {
      if (arg == k) {
        single = i - start == 1;
        return i > start ? start : -1;
      }
      if (ends) return -1;
      ++arg;
      start = i + 1;
    } else if (kind == "OPEN" || kind == "AOPEN") {
      ++depth;
    } else if (kind == "CLOSE" || kind == "ACLOS") {
      --depth;
    }
  }
  return -1;
}

// A name must be a numeric constant, truncated toward zero and refused when not finite or beyond
// 1e9, which keeps the cast in int32 range; a literal below 0 counts as unreadable.
bool CodeGenerator::sizeValue(int tokenIndex, int32_t& value) const {
  const Token& t = at(tokenIndex);
  if (isNameText(t.text)) {
    const int i = symbols_.lookupKind(t.text, SymbolKind::Digit);
    if (i < 0) return false;
    const float v = symbols_.constCell(i);
    if (!std::isfinite(v) || std::fabs(v) > 1e9f) return false;
    value = static_cast<int32_t>(std::trunc(v));
    return true;
  }
  value = base::DecimalValue(t.text);
  return value >= 0;
}

// Resets the block size to the table's default at every call, then lets the call's rule resize it
// and reserve constant cells. firstReserved is the constant counter before this call's
// reservation.
CodeGenerator::CallPlan CodeGenerator::applyCallRules(int op, const std::string& name) {
  const BuiltinInfo& info = kBuiltins[static_cast<std::size_t>(op)];
  Symbol& fn = symbols_[op];
  fn.cls = info.cls;
  CallPlan plan;
  plan.firstReserved = r_.parameterCounter;

  switch (info.rule) {
    case CallRule::None:
      return plan;
    case CallRule::FileInput:
      // Marks the program as reading a data file; prepareProject refuses such programs for the
      // unit.
      r_.noFileInput = false;
      return plan;
    case CallRule::Cic: {
      bool single2 = false;
      bool single3 = false;
      const int t2 = argumentToken(2, single2);
      const int t3 = argumentToken(3, single3);
      int32_t a2 = -1;
      int32_t a3 = -1;
      // Arguments 2 and 3 must be single numeric literals; cic(x, 4, 3) gives a block of 3 × (4 +
      // 1) = 15.
      const bool ok = single2 && single3 && at(t2).kind == "DIGIT" && at(t3).kind == "DIGIT" &&
                      sizeValue(t2, a2) && sizeValue(t3, a3) && a2 <= kMaxSize && a3 <= kMaxSize;
      if (!ok) {
        error(215, base::Tr("関数cic() の引数には制約があります。"));
        return plan;
      }
      fn.cls = a3 * (a2 + 1);
      return plan;
    }
    default:
      break;
  }

  bool single = false;
  const int t = argumentToken(info.sizeArg, single);
  // The size argument must be one numeric token, and for fft one of the four allowed sizes.
  bool shapeOk = t >= 0 && single && at(t).kind == "DIGIT";
  if (shapeOk && info.rule == CallRule::Fft) shapeOk = isFftSize(at(t).text);
  int rowsToken = -1;
  if (shapeOk && info.rule == CallRule::Matrix) {
    bool singleRows = false;
    rowsToken = argumentToken(3, singleRows);
    shapeOk = rowsToken >= 0 && singleRows && at(rowsToken).kind == "DIGIT";
  }
  if (!shapeOk) {
    error(216, base::TrF("関数 {0} の引数には制約があります。", name));
    return plan;
  }
  int32_t n = -1;
  int32_t rows = 1;
  const bool valueOk = sizeValue(t, n) && n >= 1 && n <= kMaxSize &&
                       (rowsToken < 0 || (sizeValue(rowsToken, rows) && rows >= 1 && rows <= kMaxSize));
  if (!valueOk) {
    error(217, base::TrF("関数 {0} の引数の記述に矛盾があります", name));
    return plan;
  }
  r_.trace.push_back("size of " + name + " = " + std::to_string(n));

  // Block size and constant cells per rule: an IIR of size 2 takes a block of 5 and 10 cells, a
  // matrix of 3 rows and size 4 takes 12 cells, a window reserves no cells.
  int32_t cells = 0;
  switch (info.rule) {
    case CallRule::Fir:
      fn.cls = n + 2;
      cells = n;
      break;
    case CallRule::Iir:
      fn.cls = 2 * n + 1;
      cells = 5 * n;
      break;
    case CallRule::Window:
      fn.cls = n + 1;
      break;
    case CallRule::Table:
      cells = n;
      break;
    case CallRule::Profile:
      cells = 2 * n;
      break;
    case CallRule::Matrix:
      cells = rows * n;
      break;
    case CallRule::Fft: {
      bool singleArray = false;
      const int a = argumentToken(1, singleArray);
      const int array = a >= 0 && singleArray ? symbols_.lookupKind(at(a).text, SymbolKind::Array) : -1;
      if (array < 0) {
        error(227, base::TrF("関数 fft で使用する配列{0}が定義されていません。", a >= 0 ? at(a).text : std::string()));
        return plan;
      }
      // The operation takes the array's position as a number.
      Token& arg = r_.tokens[static_cast<std::size_t>(a)];
      arg.kind = "DIGIT";
      arg.text = std::to_string(codeNumber(symbols_[array].code));
      break;
    }
    default:
      break;
  }
  if (cells > 0) {
    r_.parameterCounter += cells;
    // Reserved cells share the constant table with literals; the check counts both.
    if (r_.parameterCounter + r_.literalCounter > kMaxCells) error(903, base::Tr("定数のシンボル数が4096個を超えました。"));
  }
  return plan;
}

}  // namespace orvex::compiler
