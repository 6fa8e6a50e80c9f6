// The compile command from code generation on: the code text, its word
// form, the monitor's trace of both, and the resource report that decides
// whether the program may run.
#include <algorithm>
#include <charconv>

#include "base/i18n.h"
#include "base/text_helpers.h"
#include "compiler/code_generator.h"
#include "compiler/compiler.h"
#include "compiler/listing.h"
#include "isa/exec_code.h"

namespace orvex::compiler {

namespace {

struct Resource {
  const char* line;  // report line id: count, limit, percent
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
      {base::N_("信号　　　 ={0}/{1} ( {2} % )"), r.signalCounter, kMaxCells},
      {base::N_("内部変数　 ={0}/{1} ( {2} % )"), r.internalCounter, kMaxCells},
      {base::N_("パラメータ ={0}/{1} ( {2} % )"), r.parameterCounter + r.literalCounter, kMaxCells},
      {base::N_("実行コード ={0}/{1} ( {2} % )"), r.codeWordCounter, kMaxCodeWords},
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
  const std::string summary = base::TrF("{0}個のエラーがあります", result_.errorCount);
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
    result_.notices.push_back(base::TrF("　　実行できません　( k={0} )　　", k));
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
  result_.messages.emplace_back(base::Tr("<< リソースの報告 >>"));
  bool over = false;
  for (const Resource& res : resourcesOf(result_)) {
    result_.messages.push_back(
        base::TrF(res.line, base::BlankPadded(res.count, 4), res.limit, percentText(res.count, res.limit)));
    over = over || res.count >= res.limit;
  }
  if (over) {
    result_.messages.emplace_back(base::Tr("◆リソースの消費が制限を越えたので、中断します"));
    result_.CodeWords.clear();
    return false;
  }
  result_.messages.emplace_back(base::Tr("◆実行コードを生成しました"));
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
  if (!names.empty()) result_.noticeLines.push_back(base::TrF("◇新しいパラメータ: {0}", names));
}

}  // namespace orvex::compiler
