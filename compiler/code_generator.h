// The code generator: a recursive-descent parser over the expanded token
// table that appends postfix code words to ExecCodeText as it recognises
// each construct. There is no syntax tree; branch words are written with a
// placeholder step and patched once their target is known.
//
// One CodeGenerator runs once over one CompileResult. Its methods are split
// over three files: code_generator.cpp (statements, expressions, branches),
// declarations.cpp (what stands before proc) and builtin_calls.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compile_result.h"
#include "compiler/symbol_table.h"

namespace orvex::compiler {

// Generates the whole program from token `start` (declarations, proc, the
// end mark) into result.ExecCodeText and returns the compile's error count.
int generate(CompileResult& result, const CompileInput& input, int start = 0);

// Errors of our own, for limits the unit's language never spelled out.
constexpr int kErrorStringLiteralOperand = 602;  // a quoted text where a named string constant belongs
constexpr int kErrorStringConstantOperand = 603; // a string constant outside a data-file argument
constexpr int kErrorTooManyBranches = 774;        // more than 31 elsif/else parts in one if
constexpr int kErrorNesting = 605;                // brackets or blocks nested too deep
constexpr int kMaxNesting = 200;                  // keeps the parser's recursion far from the stack's end

class CodeGenerator {
 public:
  CodeGenerator(CompileResult& result, const CompileInput& input);
  int run(int start);

 private:
  // A name, number or string the factor has taken but not yet written.
  struct Operand {
    bool pending = false;
    Token token;
  };
  // A branch word whose step is not known yet.
  struct PendingBranch {
    std::size_t digitsAt = 0;  // position of its three placeholder digits in ExecCodeText
    int32_t counterAfter = 0;  // word counter just after the branch word
  };

  // Cursor.
  const Token& cur() const { return at(next_); }
  const Token& at(int i) const;
  const Token& prev() const { return at(next_ - 1); }
  bool atEnd() const { return next_ >= tokenCount_; }
  bool peek(std::string_view kind) const { return !atEnd() && cur().kind == kind; }
  void advance() {
    if (!atEnd()) ++next_;
  }
  bool expect(std::string_view kind);
  void skipPast(std::string_view kind);
  void skipTo(std::string_view kind);

  // Output.
  void emit(std::string_view word, bool counted = true);
  PendingBranch emitBranch(char letter);
  void patch(const PendingBranch& branch, int adjust);

  // Errors: numbered lines at the current token's line. The per-line rule
  // mutes a second error on a line that already has one.
  void error(int number, const std::string& message, bool perLine = true);
  void errorAt(int32_t lineCode, int number, const std::string& message, bool perLine);
  void reportResolve(const ResolveOutcome& outcome, const SymbolRecord& record);
  // Features a unit of the first revisions lacks; using one is error 806 and a notice.
  enum class DeviceFeature { StateFunctions, Arrays };
  void checkDeviceFeature(DeviceFeature feature);

  // Declarations before proc (declarations.cpp).
  void declarations();
  void declareVar();
  void declareConstant();
  void declareArray();
  void declareAlias();
  void addAlias(const std::string& arrayName, int32_t base, int element, const std::string& alias);
  void openGlobalNames();
  void retagLaterTokens(const std::string& name, std::string_view kind);

  // Statements and expressions.
  void block();
  void statement();
  void localVar();
  void assignment();
  void ifStatement();
  void whileStatement();
  void expression();
  void term();
  Operand factor();
  void writeOperand(const Operand& operand, bool fileArgument = false);
  void arrayReference();
  void constantIndexCheck(const std::string& arrayName);
  bool isStateName(const Token& token) const;

  // Built-in calls (builtin_calls.cpp).
  void builtinCall();
  void auxfunc();
  struct CallPlan {
    int32_t firstReserved = 0;  // first ConstTable cell reserved for the call's data file
  };
  CallPlan applyCallRules(int op, const std::string& name);
  int argumentToken(int k, bool& single) const;
  bool sizeValue(int tokenIndex, int32_t& value) const;

  CompileResult& r_;
  const CompileInput& in_;
  SymbolTable symbols_;
  Token eof_;
  int next_ = 0;
  int tokenCount_ = 0;
  bool symbolTableFullReported_ = false;
  int depth_ = 0;  // current nesting of factors and blocks
  bool tooDeep();
};

}  // namespace orvex::compiler
