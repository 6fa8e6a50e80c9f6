#include "compiler/compiler.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "base/i18n.h"
#include "base/text_file.h"
#include "base/text_helpers.h"
#include "compiler/builtins.h"
#include "compiler/diagnostics.h"
#include "compiler/procedures.h"

namespace orvex::compiler {
namespace {

// abs and limit as user functions for units without those blocks. They are
// scanned as two lines (both with line code 0): the scanner rewrites only the
// first "return" of a line, and limit's would otherwise be left without its "=".
constexpr const char* kDefaultFunctions[] = {
    "abs(x){if x<0{x=-x;}return x;}",
    "limit(min,max,x){if x>max{y=max;}elsif x<min{y=min;}else{y=x;}return y;}",
};

}  // namespace

std::vector<std::string> sourceLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t cut = (end > start && text[end - 1] == '\r' && end < text.size()) ? end - 1 : end;
    lines.emplace_back(text, start, cut - start);
    start = end + 1;
  }
  return lines;
}

Compiler::Compiler(const CompileInput& input) : input_(input), lexer_(result_, input) {}

CompileResult Compiler::run() {
  // Step 3 is the fresh result itself: empty tables, zero counts.
  const bool done = !scanDefaultFunctions() || !scanPages() || !checkSourcePresent() || !expandIncludes() ||
                    !classifyAndRegister() || !checkMainProcedure() || !stopOnFrontEndErrors();
  if (done) return std::move(result_);

  // Step 12: user procedures are inlined at token level. Then the code is
  // generated, converted and reported (compiler_back.cpp).
  if (expandUserProcedures(result_, input_) != 0) {
    result_.messages.emplace_back(base::Tr("ユーザ関数の処理でエラーが発生しました"));
    return std::move(result_);
  }
  generateCode() && traceInitialValues() && stopOnCodeErrors() && convertCode() && traceCodeWords() &&
      reportResources();
  return std::move(result_);
}

bool Compiler::scanSource(int32_t pageCode, const std::vector<std::string>& lines) {
  if (pageCode > kMaxPageCode) {
    reportPlain(result_, kErrorTooLarge, base::Tr("ソースのページが多すぎます。"));
    return false;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i >= static_cast<std::size_t>(kMaxLineNumber)) {
      reportError(result_, input_, kErrorTooLarge, pageCode * 65536 + kMaxLineNumber,
                  base::TrF("行数が{0}行を超えました。", kMaxLineNumber));
      return false;
    }
    lexer_.scanLine(pageCode * 65536 + static_cast<int32_t>(i + 1), lines[i]);
  }
  return true;
}

bool Compiler::scanDefaultFunctions() {
  if (!input_.device.userLimitAbs) return true;
  for (const char* line : kDefaultFunctions) lexer_.scanLine(0, line);
  return true;
}

bool Compiler::scanPages() {
  for (int32_t code = 1; code <= pageCount(); ++code) {
    const SourcePage& page = input_.pageSheets[static_cast<std::size_t>(pageCount() - code)];
    if (!scanSource(code, sourceLines(page.text))) break;
  }
  scanSource(0, sourceLines(input_.mainSheet.text));
  // A source too long for its line codes has been reported; the front end
  // still runs so that other errors show, and step 11 stops the compile.
  return true;
}

bool Compiler::checkSourcePresent() {
  if (!result_.tokens.empty()) return true;
  reportPlain(result_, 1, base::Tr("ソースコードが未定義です。"));
  return false;
}

bool Compiler::isOpenPage(const std::string& caption) const {
  if (caption == input_.mainSheet.caption) return true;
  return std::any_of(input_.pageSheets.begin(), input_.pageSheets.end(),
                     [&](const SourcePage& page) { return page.caption == caption; });
}

bool Compiler::expandIncludes() {
  result_.includeList.clear();
  TokenTable& tokens = result_.tokens;
  int32_t nextCode = pageCount() + 1;
  std::size_t i = 0;
  while (i + 1 < tokens.count()) {
    if (tokens[i].text != "include" || tokens[i + 1].kind != "STRING") {
      ++i;
      continue;
    }
    const std::string name = tokens[i + 1].text;
    if (isOpenPage(name)) {
      reportPlain(result_, 4, base::TrF("参照ファイル {0} は既に表示されています", name));
      return false;
    }
    const std::string path = input_.projectFolder + name;
    Result<std::vector<std::string>> lines = base::readTextLines(path);
    if (!lines) {
      reportPlain(result_, 2, base::TrF("ファイル {0} を開くことができません", path));
      // "Cannot open" alone would mislead when the file is there but is not Shift-JIS text.
      if (lines.status().kind() == StatusKind::BadData) result_.messages.push_back("    " + lines.status().message());
      return false;
    }
    result_.includeList.push_back(path);
    const std::size_t before = tokens.count();
    scanSource(nextCode++, *lines);
    const std::size_t fileTokens = tokens.count() - before;

    // The file's tokens take the place of include, the name and the ";" after it.
    const std::size_t replaced = std::min<std::size_t>(3, before - i);
    Token* base = tokens.begin();
    std::rotate(base + i, base + before, base + before + fileTokens);
    std::rotate(base + i + fileTokens, base + i + fileTokens + replaced, base + before + fileTokens);
    tokens.truncate(before + fileTokens - replaced);
    i += fileTokens;  // an include inside the file is not expanded
  }
  return true;
}

bool Compiler::classifyAndRegister() {
  lexer_.classify();
  registerBuiltins(result_);
  return true;
}

bool Compiler::checkMainProcedure() {
  int procs = 0;
  for (const Token& token : result_.tokens) {
    if (token.kind != "PROC") continue;
    if (++procs == 2) {
      reportPlain(result_, 6, base::Tr("メインプロシジャ \"proc{ ... \"を検出しました"));
      break;
    }
  }
  if (procs == 0) reportPlain(result_, 0, base::Tr("メインプロシジャ \"proc{ ... \" が見つかりません。"));

  // The pages come before the main sheet in the table, and the main procedure
  // runs to the end of it: one on an additional page would swallow the main
  // sheet's text, so it is refused. An included file sits where its include
  // stood, so a main procedure there is fine.
  for (const Token& token : result_.tokens) {
    const int32_t page = pageOf(token.lineCode);
    if (token.kind == "PROC" && page >= 1 && page <= pageCount()) {
      reportPlain(result_, 5, base::Tr("メインプロシジャ \"proc{ ... \"がサブソースにあります"));
      break;
    }
  }
  return true;
}

bool Compiler::stopOnFrontEndErrors() {
  if (result_.errorCount == 0) return true;
  result_.messages.emplace_back(base::Tr(kAbortLine));
  result_.showTokenView = true;
  return false;
}

CompileResult compile(const CompileInput& input) { return Compiler(input).run(); }

}  // namespace orvex::compiler
