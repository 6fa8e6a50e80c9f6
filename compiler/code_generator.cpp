/*
 * Compiles the token table to postfix code text in one pass. run resets the result's counters,
 * calls the declaration methods, then parses the proc block by recursive descent. Each construct
 * appends its words through emit, so the word counter gives the step of every word. factor holds
 * names back until its caller writes them, so the token after a name can still decide whether it
 * is a call. Branch words go out with placeholder digits and are patched once their target step is
 * known, and parsing continues after each reported error.
 */
#include "compiler/code_generator.h"

#include <cmath>

#include "base/hex_text.h"
#include "base/i18n.h"

#include "compiler/builtins.h"
#include "compiler/diagnostics.h"
#include "device/device_info.h"

namespace orvex::compiler {

namespace {

struct OperatorWord {
  std::string_view kind;
  std::string_view word;
};

// The fourteen operators of the one low precedence level, with their words.
constexpr OperatorWord kLowOperators[] = {
    {"PLUS", "#00"}, {"MINUS", "#01"}, {"GT", "#04"},   {"LT", "#05"},   {"GE", "#06"},
    {"LE", "#07"},   {"EQ", "#08"},    {"NE", "#09"},   {"LAND", "#0A"}, {"LOR", "#0B"},
    {"AND", "#0D"},  {"OR", "#0E"},    {"XOR", "#0F"},  {"MOD", "#10"},
};

// Any kind not in the table yields an empty view, which is how expression knows the operator chain
// has ended.
std::string_view lowOperatorWord(std::string_view kind) {
  for (const auto& op : kLowOperators) {
    if (op.kind == kind) return op.word;
  }
  return {};
}

bool isHexDigit(char c) { return base::HexDigitValue(c) >= 0; }


}  // namespace

int generate(CompileResult& result, const CompileInput& input, int start) {
  CodeGenerator generator(result, input);
  return generator.run(start);
}

CodeGenerator::CodeGenerator(CompileResult& result, const CompileInput& input)
    : r_(result), in_(input), symbols_(result), tokenCount_(static_cast<int>(result.tokens.count())) {}

int CodeGenerator::run(int start) {
  r_.ExecCodeText.clear();
  r_.codeWordCounter = 0;
  // Signal and internal counters start at 1, so a signal counter still at 1 after generation means
  // no signal was declared (error 449).
  r_.signalCounter = 1;
  r_.internalCounter = 1;
  r_.parameterCounter = 0;
  r_.literalCounter = 0;
  r_.noFileInput = true;
  r_.ArraySizeList = ",";
  next_ = start;
  // The end sentinel borrows the last token's line, so errors past the end are reported on the
  // final line.
  if (tokenCount_ > 0) eof_.lineCode = r_.tokens[static_cast<std::size_t>(tokenCount_ - 1)].lineCode;

  declarations();
  openGlobalNames();
  if (peek("PROC")) {
    advance();
    block();
    // Tokens left after the proc block cannot be parsed into anything.
    if (!atEnd()) error(39, base::Tr("解読できません。"));
  }
  // The end mark is uncounted, so it takes no step.
  emit("\\", false);
  if (r_.signalCounter == 1) error(449, base::Tr("信号がありません。"), false);
  return r_.errorCount;
}

const Token& CodeGenerator::at(int i) const {
  // Any index outside the table yields the end sentinel, so cur() and prev() need no bounds checks
  // at either end.
  if (i < 0 || i >= tokenCount_) return eof_;
  return r_.tokens[static_cast<std::size_t>(i)];
}

bool CodeGenerator::expect(std::string_view kind) {
  if (peek(kind)) {
    advance();
    return true;
  }
  const std::string p = prev().text;
  const std::string c = cur().text;
  // A parenthesis where something else was expected means the previous name was used as a call,
  // whatever kind was wanted.
  if (cur().kind == "OPEN") {
    error(311, base::TrF("\"{0}\"　は関数ではありません", p));
  } else if (kind == "SEMICLN") {
    error(312, base::TrF("{0} {1}  セミコロンがありません", p, c));
  } else if (kind == "COMMA") {
    error(313, base::TrF("{0} {1}  コンマがありません", p, c));
  } else if (kind == "DIGIT") {
    error(315, base::TrF("{0} {1}  数値が必要です", p, c));
  } else if (kind == "BEGIN") {
    error(316, base::TrF("{0} {1}  \"{\" が必要です", p, c));
  } else if (kind == "AOPEN") {
    error(317, base::TrF("{0} {1}  配列には\"[\" が必要です", p, c));
  } else if (kind == "ACLOS") {
    error(318, base::TrF("{0} {1}  配列が閉じていません", p, c));
  } else if (kind == "IDENT") {
    error(319, base::TrF("{0} {1}  名称が必要です", p, c));
  } else if (kind == "ASSIGN") {
    error(333, base::TrF("\"{0} \"への代入には \"=\" が必要です。", p));
  } else {
    error(334, base::TrF("\"{0}\"　の後に{1} ではない文字 \"{2}\" を検出しました", p, kind, c));
  }
  // A missing "=" leaves nothing sensible to parse on that statement.
  if (kind == "ASSIGN") skipPast("SEMICLN");
  // Except after a missing "=", the cursor stays on the offending token.
  return false;
}

void CodeGenerator::skipPast(std::string_view kind) {
  while (!atEnd() && !peek(kind)) advance();
  // Also consumes the stopping token; at end of input the advance does nothing.
  advance();
}

void CodeGenerator::skipTo(std::string_view kind) {
  while (!atEnd() && !peek(kind)) advance();
}

void CodeGenerator::emit(std::string_view word, bool counted) {
  r_.ExecCodeText += word;
  // Only counted words take a step; branch distances are measured in these steps, not in
  // characters.
  if (counted) ++r_.codeWordCounter;
}

CodeGenerator::PendingBranch CodeGenerator::emitBranch(char letter) {
  r_.ExecCodeText += letter;
  PendingBranch b;
  b.digitsAt = r_.ExecCodeText.size();
  r_.ExecCodeText += "000";
  ++r_.codeWordCounter;
  // Recorded before any pad word, so the pad counts inside the branch distance.
  b.counterAfter = r_.codeWordCounter;
  // with branchPad the unit keeps the tested value on the stack; the sFFF
  // on either path removes it into a scratch signal
  if (in_.device.branchPad) emit("sFFF");
  return b;
}

void CodeGenerator::patch(const PendingBranch& branch, int adjust) {
  // The step is kept to 12 bits: a branch word ending at counter 10 whose target is counter 15,
  // with adjust 0, gets step 5, written as three hex digits.
  const int32_t step = (r_.codeWordCounter + adjust - branch.counterAfter) & 0xFFF;
  // Forward steps must stay below 2048, the same bound the while loop applies backward.
  if (step >= 2048) error(773, base::TrF("相対分岐{0}ステップは大きすぎます。", step), false);
  r_.ExecCodeText.replace(branch.digitsAt, 3, hex3(step));
}

void CodeGenerator::error(int number, const std::string& message, bool perLine) {
  errorAt(cur().lineCode, number, message, perLine);
}

void CodeGenerator::errorAt(int32_t lineCode, int number, const std::string& message, bool perLine) {
  if (perLine) {
    reportErrorOncePerLine(r_, in_, number, lineCode, message);
  } else {
    reportError(r_, in_, number, lineCode, message);
  }
}

void CodeGenerator::reportResolve(const ResolveOutcome& outcome, const SymbolRecord& record) {
  switch (outcome.error) {
    case 0:
      break;
    case 307:
      error(307, base::TrF("予期しない文字列 {0} を検出しました。", record.text));
      break;
    case 308:
      error(308, base::TrF("ユーザ関数内のパラメータ {0} は引数または定数宣言により定義されていなければなりません",
                           record.text));
      break;
    case 411:
      error(411, base::TrF("関数 {0} は定義されていません", record.text));
      break;
    case 903:
      error(903, base::Tr("定数のシンボル数が4096個を超えました。"));
      break;
    case kErrorSymbolTableFull:
      // Reported once: every later name fails the same way.
      if (!symbolTableFullReported_) {
        symbolTableFullReported_ = true;
        error(kErrorSymbolTableFull, base::Tr("シンボルの数が4096個を超えました。"), false);
      }
      break;
    default:
      break;
  }
}

void CodeGenerator::checkDeviceFeature(DeviceFeature feature) {
  // Units with the extended features pass; otherwise every use adds both an error and a notice.
  if (!device::lacksExtendedFeatures(in_.device)) return;
  if (feature == DeviceFeature::StateFunctions) {
    error(806, base::TrF(" \"{0}\"  接続されている機種は状態関数に対応していません。", cur().text), false);
    r_.notices.push_back(
        base::Tr("たいへん申訳ありませんが、ご使用中のOrvex-1は状態関数に対応しておりません。\n\n"
                 "この機能をお使いになるには、本体のバージョンアップが必要です。"
                 "お手数ですが、お買い求めの販売店またはメーカーまでお問い合わせください。"));
  } else {
    error(806, base::TrF(" \"{0}\"  接続されている機種は配列処理に対応していません。", cur().text), false);
    r_.notices.push_back(
        base::Tr("たいへん申訳ありませんが、ご使用中のOrvex-1は配列処理に対応しておりません。\n\n"
                 "この機能をお使いになるには、本体のバージョンアップが必要です。"
                 "お手数ですが、お買い求めの販売店またはメーカーまでお問い合わせください。"));
  }
}

// ---- statements ---------------------------------------------------------

bool CodeGenerator::tooDeep() {
  // Blocks and factors share one depth count.
  if (depth_ < kMaxNesting) return false;
  error(kErrorNesting, base::Tr("式または文の入れ子が深すぎます。"), false);
  return true;
}

void CodeGenerator::block() {
  if (tooDeep()) {
    // Skip the whole block, nested braces included.
    int open = 0;
    while (!atEnd()) {
      if (peek("BEGIN")) ++open;
      // The first BEGIN raises open to 1, so the loop stops on its matching END, which the advance
      // below consumes.
      if (peek("END") && --open <= 0) break;
      advance();
    }
    advance();
    return;
  }
  ++depth_;
  expect("BEGIN");
  do {
    statement();
  } while (!atEnd() && !peek("END"));
  expect("END");
  --depth_;
}

void CodeGenerator::statement() {
  const Token& t = cur();
  if (peek("VAR")) {
    localVar();
  } else if (t.kind == "IDENT" || ((t.kind == "DIGIT" || t.kind == "STRING") && isNameText(t.text))) {
    // A named constant's tokens carry kind "DIGIT" or "STRING"; taking them
    // here lets the assignment report that constants cannot be assigned.
    assignment();
  } else if (peek("FUNC")) {
    builtinCall();
    expect("SEMICLN");
  } else if (peek("IF")) {
    ifStatement();
  } else if (peek("WHILE")) {
    whileStatement();
  } else {
    error(39, base::Tr("解読できません。"));
    // Skipping one token keeps the statement loop moving past what it cannot read.
    advance();
  }
}

void CodeGenerator::localVar() {
  advance();  // var
  // Without a name the whole declaration up to the semicolon is skipped.
  if (!peek("IDENT")) {
    expect("IDENT");
    skipTo("SEMICLN");
    expect("SEMICLN");
    return;
  }
  SymbolRecord rec{cur().kind, cur().text, "", cur().scope};
  advance();
  reportResolve(symbols_.resolve(rec, SymbolKind::Var, peek("OPEN")), rec);
  if (peek("ASSIGN")) {
    // The initializer is skipped up to the semicolon.
    error(707, base::Tr("関数内部で宣言した信号は初期化できません。"));
    skipTo("SEMICLN");
  }
  expect("SEMICLN");
}

void CodeGenerator::assignment() {
  const Token name = cur();
  if (isStateName(name)) checkDeviceFeature(DeviceFeature::StateFunctions);
  const int existing = symbols_.findByName(name.text);
  // An existing constant is reported, but parsing goes on so the rest of the statement is still
  // checked.
  if (existing >= 0) {
    const SymbolKind kind = symbols_[existing].kind;
    if (kind != SymbolKind::Var && kind != SymbolKind::Array) {
      error(107, base::TrF("定数 \"{0}\" へは代入できません。", name.text), false);
    }
  }
  SymbolRecord rec{name.kind, name.text, "", name.scope};
  advance();
  reportResolve(symbols_.resolve(rec, SymbolKind::Var, peek("OPEN")), rec);
  // resolve rewrites the record's kind; an element's index expression is written before the value,
  // so the index lies below it in postfix order.
  const bool element = rec.kind == "ARRAY";
  if (element) {
    constantIndexCheck(name.text);
    expect("AOPEN");
    expression();
    expect("ACLOS");
  }
  if (!expect("ASSIGN")) return;
  expression();
  // A return assignment writes no store: its value is left as the result of an inlined procedure
  // body in factor.
  if (rec.text != "return") {
    const std::string& code = rec.code;
    // The store word keeps the code's three hex digits and swaps its first character for the store
    // letter.
    const bool wellFormed = code.size() == 4 && isHexDigit(code[1]) && isHexDigit(code[2]) && isHexDigit(code[3]);
    if (!wellFormed) {
      ++r_.errorCount;  // the name has no cell to store into; its own error was reported
    } else {
      // w stores an array element, t a name of non-zero scope, s a global.
      const char letter = element ? 'w' : (name.scope != 0 ? 't' : 's');
      emit(std::string(1, letter) + code.substr(1));
    }
  }
  expect("SEMICLN");
}

void CodeGenerator::ifStatement() {
  advance();  // if
  expression();
  const PendingBranch first = emitBranch('@');
  block();
  // The false path jumps past the block; when an elsif or else follows, adjust 1 also skips the
  // jump word that part begins with.
  patch(first, peek("ELSIF") || peek("ELSE") ? 1 : 0);

  // Each elsif or else opens with a jump to the end of the whole if; the jumps are collected and
  // patched together once that end is known.
  constexpr std::size_t kMaxEndJumps = 31;
  std::vector<PendingBranch> ends;
  bool overflowReported = false;
  auto addEnd = [&](const PendingBranch& jump) {
    if (ends.size() < kMaxEndJumps) {
      ends.push_back(jump);
    } else if (!overflowReported) {
      overflowReported = true;
      error(kErrorTooManyBranches, base::Tr("if文の elsif/else が多すぎます（最大31個）。"), false);
    }
  };
  while (peek("ELSIF")) {
    advance();
    addEnd(emitBranch('%'));
    expression();
    const PendingBranch test = emitBranch('@');
    block();
    patch(test, peek("ELSIF") || peek("ELSE") ? 1 : 0);
  }
  if (peek("ELSE")) {
    advance();
    addEnd(emitBranch('%'));
    block();
  }
  for (const PendingBranch& jump : ends) patch(jump, 0);
}

void CodeGenerator::whileStatement() {
  advance();  // while
  // The counter before the condition is the loop's back target.
  const int32_t start = r_.codeWordCounter;
  expression();
  const PendingBranch exit = emitBranch('@');
  block();
  // Measured from the counter after the back jump: start 10 and counter 20 give -11; emitting
  // makes the counter 21, and 21 - 11 returns to 10.
  const int32_t back = start - r_.codeWordCounter - 1;
  if (back < -2048) error(773, base::TrF("相対分岐{0}ステップは大きすぎます。", -back), false);
  emit("%" + hex3(back));
  // Patched after the back jump, so the exit skips it.
  patch(exit, 0);
  if (in_.device.branchPad) emit("sFFF");
}

// ---- expressions --------------------------------------------------------

void CodeGenerator::expression() {
  term();
  for (;;) {
    // Operators of this level associate left to right: a + b - c emits a b #00 c #01.
    const std::string_view word = atEnd() ? std::string_view() : lowOperatorWord(cur().kind);
    if (word.empty()) break;
    advance();
    term();
    emit(word);
  }
}

void CodeGenerator::term() {
  // Writing after factor returns leaves the token after a name current when writeOperand resolves
  // it.
  writeOperand(factor());
  while (peek("MUL") || peek("DIV")) {
    const std::string_view word = peek("MUL") ? "#02" : "#03";
    advance();
    writeOperand(factor());
    emit(word);
  }
}

CodeGenerator::Operand CodeGenerator::factor() {
  Operand out;
  if (tooDeep()) {
    while (!atEnd() && !peek("SEMICLN") && !peek("END")) advance();
    return out;
  }
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(++d) {}
    ~DepthGuard() { --depth; }
  } guard(depth_);
  const Token& t = cur();
  if (peek("OPEN")) {
    expect("OPEN");
    expression();
    expect("CLOSE");
  } else if (peek("MINUS")) {
    advance();
    // Unary minus is 0 minus the operand: -x becomes the zero literal's code, x, then #01.
    SymbolRecord zero{"DIGIT", "0", "", t.scope};
    reportResolve(symbols_.resolve(zero, SymbolKind::Digit, false), zero);
    if (!zero.code.empty()) emit(zero.code);
    writeOperand(factor());
    emit("#01");
  } else if (peek("NOT")) {
    advance();
    writeOperand(factor());
    emit("#0C");
  } else if (peek("BEGIN") && t.scope >= 1) {
    // An inlined procedure body: its return assignment leaves the value.
    advance();
    while (!atEnd() && !peek("END")) statement();
    expect("END");
  } else if (t.kind == "IDENT" || t.kind == "DIGIT" || t.kind == "STRING") {
    if (symbols_.lookupKind(t.text, SymbolKind::Array) >= 0) {
      arrayReference();
    } else {
      // at(next_ + 1) is the token after the name, so a state name is checked only when a
      // parenthesis follows.
      if (isStateName(t) && at(next_ + 1).kind == "OPEN") checkDeviceFeature(DeviceFeature::StateFunctions);
      out.pending = true;
      out.token = t;
      advance();
    }
  } else if (peek("FUNC")) {
    builtinCall();
  } else {
    error(601, base::TrF("予期しない文字列 {0}({1}),{2} を検出しました。", t.text, t.scope, t.kind));
  }
  return out;
}

void CodeGenerator::writeOperand(const Operand& operand, bool fileArgument) {
  if (!operand.pending) return;
  const Token& t = operand.token;
  const SymbolKind wanted =
      t.kind == "DIGIT" ? SymbolKind::Digit : t.kind == "STRING" ? SymbolKind::String : SymbolKind::Const;
  SymbolRecord rec{t.kind, t.text, "", t.scope};
  reportResolve(symbols_.resolve(rec, wanted, peek("OPEN")), rec);
  if (rec.kind == "STRING") {
    // A quoted name is skipped by the converter together with the four
    // characters after it, so it may only stand where a data-file "c" word follows.
    if (rec.code.empty()) {
      error(kErrorStringLiteralOperand, base::TrF("文字列 \"{0}\" は文字列定数の名前で指定してください。", t.text));
    } else if (!fileArgument) {
      error(kErrorStringConstantOperand, base::TrF("文字列定数 {0} はデータファイルの指定にだけ使えます。", t.text));
    } else {
      emit(rec.code, false);
    }
    return;
  }
  if (!rec.code.empty()) emit(rec.code);
}

void CodeGenerator::arrayReference() {
  const Token name = cur();
  advance();
  const int array = symbols_.lookupKind(name.text, SymbolKind::Array);
  if (peek("AOPEN")) {
    constantIndexCheck(name.text);
    advance();
    expression();
    if (array < 0) {
      error(626, base::TrF("配列 {0} は未定義です。", name.text));
    } else {
      // The element read follows its index expression: p with the array's code digits.
      emit("p" + symbols_[array].code.substr(1));
    }
    expect("ACLOS");
  } else if (peek("COMMA") || peek("CLOSE")) {
    // A whole array as a call argument: its first signal goes on the stack.
    if (array < 0) {
      error(629, base::TrF("配列 {0} は未定義です。", name.text));
    } else {
      // v writes the array as a whole, with no index.
      emit("v" + symbols_[array].code.substr(1));
    }
  } else {
    error(628, base::TrF("配列{0}の記述に矛盾があります。", name.text));
  }
}

void CodeGenerator::constantIndexCheck(const std::string& arrayName) {
  // REQUIRES: the current token is the one after the array name
  if (!peek("AOPEN")) return;
  const Token& index = at(next_ + 1);
  // Only a lone number or named constant between the brackets is checked; other index expressions
  // are not.
  if (index.kind != "DIGIT" || at(next_ + 2).kind != "ACLOS") return;
  const int size = symbols_.arraySize(arrayName);
  double value = -1;
  if (isNameText(index.text)) {
    value = symbols_.constValue(index.text);
  } else if (parseNumberStrict(index.text, value)) {
    value = std::trunc(value);  // the unit truncates an element number toward zero
  }
  if (!(value >= 0 && value < size)) error(627, base::Tr("配列の要素番号が範囲を超えています。"));
}

bool CodeGenerator::isStateName(const Token& token) const {
  return token.text == "statein" || token.text == "stateout";
}

}  // namespace orvex::compiler
