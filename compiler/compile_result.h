// Everything one compile produces. A compile builds a fresh CompileResult;
// the windows, the simulation run and the monitor read it afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/symbol.h"
#include "compiler/token.h"
#include "device/device_info.h"

namespace orvex::compiler {

constexpr int kMaxCells = 4096;      // signals, internal variables, constant slots
constexpr int kMaxCodeWords = 8192;  // code words, the end mark included

// One source page as the editor holds it.
struct SourcePage {
  std::string caption;  // tab caption, e.g. "main.txt"
  std::string text;     // UTF-8, lines separated by "\n" (a "\r" before it is ignored)
};

// What a compile reads.
struct CompileInput {
  SourcePage mainSheet;                 // page code 0
  std::vector<SourcePage> pageSheets;   // additional pages in tab order; page k has code N - k
  std::string projectFolder;            // where included files are read from, ending in "/"
  device::DeviceInfo device;            // capabilities of the attached unit (none attached by default)
  // Parameters the project already has a line for ("@name=..."): a parameter
  // not among them is new, and a notice line names it.
  std::vector<std::string> knownParameters;
};

struct CompileResult {
  TokenTable tokens;    // the token table
  SymbolList symbols;   // the symbol table (entries 0..77 are the built-ins)
  std::string ExecCodeText;
  std::vector<uint16_t> CodeWords;          // word form, ended by 0xFFFF; empty unless converted
  std::array<float, kMaxCells> ConstTable{};  // named constant values written by the compiler
  std::vector<std::string> InitList;        // "v003=1.5"
  std::string ArraySizeList = ",";          // ",name,size," per array
  std::vector<std::string> includeList;     // included file paths; index k has page code N+1+k

  // Counters behind the code words and the resource report.
  int32_t signalCounter = 1;
  int32_t internalCounter = 1;
  int32_t parameterCounter = 0;
  int32_t literalCounter = 0;
  int32_t codeWordCounter = 0;

  bool noFileInput = true;  // no Fin in the program: the unit may run it

  // Error state.
  int32_t errorCount = 0;
  int32_t lastErrorLine = 0;

  // Output: the message pane's lines and the monitor trace, UTF-8.
  std::vector<std::string> messages;  // MemoErr
  std::vector<std::string> trace;     // the monitor's message list
  std::vector<std::string> notices;   // message-box texts the program shows after the compile
  // Hints after the report, kept apart from `messages` so that those stay
  // exactly the message pane's lines: "◇..." lines the desktop program shows
  // below the report and orvexs-cli prints on stderr with --warn. Calls that
  // write their arguments are named as the expansion meets them; parameters
  // new to the project only after a successful compile.
  std::vector<std::string> noticeLines;
  bool succeeded = false;             // "◆実行コードを生成しました" was written
  bool showTokenView = false;         // the front end stopped on errors: the monitor lists the tokens
};

}  // namespace orvex::compiler
