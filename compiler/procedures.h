// User procedures ("ユーザ関数"). The execution code has no call instruction,
// so every call of a procedure defined before proc is expanded at token
// level between the main-procedure check and code generation: the body's
// tokens take the place of the call, the parameters are replaced by the
// argument tokens, and the copy gets a scope number of its own, which gives
// each call site its own locals and its own built-in state blocks.
//
// After the pass the token table holds the declarations, proc and the inlined
// code; the definitions are gone and the scopes stay in the tokens for the
// code generator. Procedures are expanded in the order they are defined, each
// inside the later ones first and finally inside proc, so a copied body never
// holds a call any more.
//
// What the pass decides beyond the unit's old rules:
//   - a procedure may call only procedures defined before it; a call of
//     itself or of a later one is refused before anything is expanded
//     (a cycle as recursion, otherwise as a call of a later procedure);
//   - parameters are passed by name: a body that assigns a parameter writes
//     the caller's argument (an in-out variable), and a notice line says so
//     for each call that writes a signal; only the default abs and limit give
//     an assigned parameter a local copy, so abs(a) leaves a alone and
//     abs(-3) works;
//   - the locals of the built-in abs and limit are renamed out of reach of the
//     program's own signals (a signal y must not become limit's y);
//   - return must stand at the top level of the body, not inside if or while
//     (a second return is reported first, as 502);
//   - a call inside a larger expression in a while condition is refused: the
//     hoisted statement would run once before the loop, not on every test;
//   - the argument count must match the parameter count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/compile_result.h"

namespace orvex::compiler {

constexpr int kMaxUserEntries = 8;  // the main procedure and seven procedures

// Errors of the expansion beyond the unit's own numbers.
constexpr int kErrorTooManyProcedures = 530;
constexpr int kErrorRecursion = 531;
constexpr int kErrorLaterProcedure = 532;
constexpr int kErrorReturnInBranch = 533;
constexpr int kErrorExpansionTooLarge = 534;
constexpr int kErrorArgumentCount = 535;
constexpr int kErrorHoistFromWhile = 536;

// One entry of the procedure table. Entry 0 is proc.
struct UserProcedure {
  std::string name;
  int32_t top = 0;     // index of the name token (of proc for entry 0)
  int32_t size = 0;    // tokens from top to the closing "}"; entry 0 runs to the end of the table
  int32_t param = 0;   // parameter count
  int32_t bodyAt = 0;  // offset of the body's "{" from top
  int32_t lineCode = 0;
  bool defaultText = false;  // abs or limit added for a unit without those blocks
  std::vector<std::string> params;
};

// Expands every call of a user procedure in result.tokens and removes the
// definitions. Returns 0 when done (also when there are none) and -1 when
// an error stopped it; the error line is written and counted, and the caller
// writes the closing line of the failed pass.
int expandUserProcedures(CompileResult& result, const CompileInput& input);

}  // namespace orvex::compiler
