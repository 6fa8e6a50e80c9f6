// The compile command: turns the pages of a project into a CompileResult.
//
// A Compiler reads only its CompileInput and writes only its own result, so
// any number can run side by side. The steps run in a fixed order and each
// is one member function; a step that returns false ends the compile there.
//
//   4  default user functions abs and limit, when the unit lacks those blocks
//   5  scan the additional pages (last in tab order first, page codes 1..N),
//      then the main sheet (page code 0)
//   7  an empty token table: "*error_001", end
//   8  include expansion (files read in CP932 from the project folder)
//   9  classify the tokens, register the built-in operations
//  10  exactly one main procedure, on the main sheet
//  11  any error so far: the abort line, end
//  12  expand user procedures: "ユーザ関数の処理でエラーが発生しました" on failure
//  13  generate code from token 0
//  14-15  initial values to the trace; any error: the summary line, end
//  16  convert to CodeWords (a result below 2 is a failure)
//  17  the code-word listing to the trace
//  18-19  the resource report; over a limit: stop, else "◆実行コードを生成しました"
//
// What belongs to the desktop program is the caller's, before the compile:
// asking whether to stop a running simulation (and stopping it), disabling
// TimerSim, clearing MemoErr, closing the simulator and curve windows,
// clearing MemoMessage when it holds more than 500 lines. After it: showing
// result.messages in MemoErr and making it and SplitErr visible, appending
// result.trace to MemoMessage, checking RadioToken when result.showTokenView,
// refreshing the table listing and jumping to the first error line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/i18n.h"
#include "compiler/compile_result.h"
#include "compiler/lexer.h"

namespace orvex::compiler {

// Page codes fit in the upper half of a 32-bit line code; line numbers in
// the lower 16 bits.
constexpr int32_t kMaxPageCode = 0x7FFF;
constexpr int32_t kMaxLineNumber = 0xFFFF;

// The line that ends a compile whose front end found errors (shown with its
// slashes and asterisks), before translation.
inline constexpr const char* kAbortLine = base::N_("/*個の*/エラーを検出しました。処理を中断します。");

class Compiler {
 public:
  // REQUIRES: input outlives the Compiler.
  explicit Compiler(const CompileInput& input);

  // Runs the compile to its end and hands over the result. Call once.
  CompileResult run();

 private:
  bool scanDefaultFunctions();   // step 4
  bool scanPages();              // step 5
  bool checkSourcePresent();     // step 7
  bool expandIncludes();         // step 8
  bool classifyAndRegister();    // step 9
  bool checkMainProcedure();     // step 10
  bool stopOnFrontEndErrors();   // step 11
  bool generateCode();           // step 13
  bool traceInitialValues();     // step 14
  bool stopOnCodeErrors();       // step 15
  bool convertCode();            // step 16
  bool traceCodeWords();         // step 17
  bool reportResources();        // steps 18 and 19
  void noteNewParameters();      // after a success: parameters the project has no line for

  // Scans the lines of one source with page code pageCode, line i getting
  // line number i + 1. False (and an error) when the source cannot be given
  // line codes: a page code or a line number beyond its field.
  bool scanSource(int32_t pageCode, const std::vector<std::string>& lines);
  bool isOpenPage(const std::string& caption) const;
  int32_t pageCount() const { return static_cast<int32_t>(input_.pageSheets.size()); }

  const CompileInput& input_;
  CompileResult result_;
  Lexer lexer_;
};

// Convenience: one compile of input.
CompileResult compile(const CompileInput& input);

// An editor text as lines: split at "\n", a "\r" before it dropped; a final
// "\n" does not start another line.
std::vector<std::string> sourceLines(const std::string& text);

}  // namespace orvex::compiler
