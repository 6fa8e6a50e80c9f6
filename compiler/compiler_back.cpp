// The compile command from code generation on: the code text, its word
// form, the monitor's trace of both, and the resource report that decides
// whether the program may run.
#include <algorithm>
#include <charconv>

#include "base/text_helpers.h"
#include "compiler/code_generator.h"
#include "compiler/compiler.h"
#include "compiler/listing.h"
#include "isa/exec_code.h"

namespace orvex::compiler {

namespace {

struct Resource {
  const char* label;
  int32_t count;
  int32_t limit;
};

std::string percentText(int32_t count, int32_t limit) {
  const double percent = static_cast<double>(count) / limit * 100.0;
  char buf[32];
  // to_chars keeps "." whatever locale the desktop program has set
  const auto res = std::to_chars(buf, buf + sizeof buf, percent, std::chars_format::fixed, 1);
  return std::string(buf, res.ptr);
}

std::vector<Resource> resourcesOf(const CompileResult& r) {
  return {
      {"信号　　　 =", r.signalCounter, kMaxCells},
      {"内部変数　 =", r.internalCounter, kMaxCells},
      {"パラメータ =", r.parameterCounter + r.literalCounter, kMaxCells},
      {"実行コード =", r.codeWordCounter, kMaxCodeWords},
  };
}

bool anyOver(const CompileResult& r) {
  for (const Resource& res : resourcesOf(r)) {
    if (res.count >= res.limit) return true;
  }
  return false;
}

}  // namespace

bool Compiler::generateCode() {
  generate(result_, input_, 0);
  return true;
}

bool Compiler::traceInitialValues() {
  result_.trace.insert(result_.trace.end(), result_.InitList.begin(), result_.InitList.end());
  return true;
}

bool Compiler::stopOnCodeErrors() {
  if (result_.errorCount == 0) return true;
  const std::string summary = std::to_string(result_.errorCount) + "個のエラーがあります";
  result_.messages.push_back(summary);
  result_.trace.push_back(summary);
  result_.trace.push_back(result_.ExecCodeText);
  return false;
}

bool Compiler::convertCode() {
  result_.trace.push_back(result_.ExecCodeText);
  // Over a limit the code words would not fit (and codes past 4095 have
  // wrapped); the report below stops the compile without converting.
  if (anyOver(result_)) return true;
  const int k = isa::convertExecCode(result_.ExecCodeText, result_.CodeWords);
  // A count that differs from the generator's would put every branch beside
  // its target: refuse it like a failed conversion.
  if (k < 2 || k != result_.codeWordCounter) {
    result_.notices.push_back("　　実行できません　( k=" + std::to_string(k) + " )　　");
    result_.CodeWords.clear();
    return false;
  }
  return true;
}

bool Compiler::traceCodeWords() {
  const auto lines = codeWordListing(result_.CodeWords, result_.symbols);
  result_.trace.insert(result_.trace.end(), lines.begin(), lines.end());
  return true;
}

bool Compiler::reportResources() {
  result_.messages.emplace_back("<< リソースの報告 >>");
  bool over = false;
  for (const Resource& res : resourcesOf(result_)) {
    result_.messages.push_back(std::string(res.label) + base::BlankPadded(res.count, 4) + "/" +
                               std::to_string(res.limit) + " ( " + percentText(res.count, res.limit) + " % )");
    over = over || res.count >= res.limit;
  }
  if (over) {
    result_.messages.emplace_back("◆リソースの消費が制限を越えたので、中断します");
    result_.CodeWords.clear();
    return false;
  }
  result_.messages.emplace_back("◆実行コードを生成しました");
  result_.succeeded = true;
  noteNewParameters();
  return true;
}

// A name that is read but never assigned becomes a parameter with the value
// 0. When the project has no line for it yet, it is often a typo (pvv for
// pv) that would leave a loop open without a word: one line names them all.
void Compiler::noteNewParameters() {
  std::string names;
  for (const Symbol& s : result_.symbols) {
    if (s.kind != SymbolKind::Const) continue;
    const auto& known = input_.knownParameters;
    if (std::find(known.begin(), known.end(), s.name) != known.end()) continue;
    names += (names.empty() ? "" : ", ") + s.name + " = 0";
  }
  if (!names.empty()) result_.noticeLines.push_back("◇新しいパラメータ: " + names);
}

}  // namespace orvex::compiler
