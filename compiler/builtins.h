// The 78 built-in operations of the language. Entry n of the table is
// operation n of the instruction set and entry n of every compile's symbol
// table; the code generator reads the call rules from here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "isa/instruction_set.h"

namespace orvex::compiler {

struct CompileResult;

constexpr int kBuiltinCount = isa::kOperationCount;

// What a call needs besides its arguments; the sized kinds read a literal
// size argument when the call's name is reached.
enum class CallRule : uint8_t {
  None,
  Fir,        // fir: cls = taps + 2, taps constant cells
  Iir,        // iir: cls = 2 x sections + 1, 5 x sections constant cells
  Window,     // delay, average: cls = length + 1
  Table,      // w_udef: count constant cells
  Profile,    // polyLine, stepLine: 2 x points constant cells
  Matrix,     // mulMatV: rows x columns constant cells
  Fft,        // fft: a declared array and a size of 64, 128, 256 or 512
  Cic,        // cic: cls = a3 x (a2 + 1), both literals
  FileInput,  // Fin: reads a column of the input data file
};

struct BuiltinInfo {
  std::string_view name;  // operators carry their operator text
  int32_t argc;           // arguments a call must have; 0 for operators
  int32_t cls;            // internal cells one call occupies (sized rules recompute it)
  CallRule rule = CallRule::None;
  int32_t sizeArg = 0;    // 1-based position of the literal size argument, 0 when none
  bool dataFile = false;  // the last argument names a data file
};

// The built-ins whose calls follow a rule of their own.
struct CallRuleRow {
  isa::OperationNumber op;
  CallRule rule;
  int32_t sizeArg;
  bool dataFile;
};
inline constexpr std::array<CallRuleRow, 11> kCallRules = {{
    {isa::opWUdef, CallRule::Table, 2, true},       // hold, count, file
    {isa::opIir, CallRule::Iir, 2, true},           // x, sections, file
    {isa::opFir, CallRule::Fir, 2, true},           // x, taps, file
    {isa::opCic, CallRule::Cic, 0, false},          // x, a2, a3
    {isa::opDelay, CallRule::Window, 2, false},     // x, length
    {isa::opPolyLine, CallRule::Profile, 1, true},  // points, file
    {isa::opStepLine, CallRule::Profile, 1, true},  // points, file
    {isa::opAverage, CallRule::Window, 2, false},   // x, length
    {isa::opMulMatV, CallRule::Matrix, 4, true},    // out array, in array, rows, columns, file
    {isa::opFft, CallRule::Fft, 2, false},          // array, size
    {isa::opFin, CallRule::FileInput, 0, false},    // column, file
}};

// One row per operation: name, argument count and cells from the instruction
// set, the call rule from above. A sized operation's cells read 0 here,
// "computed per call".
constexpr std::array<BuiltinInfo, kBuiltinCount> makeBuiltins() {
  std::array<BuiltinInfo, kBuiltinCount> table{};
  for (std::size_t n = 0; n < table.size(); ++n) {
    const isa::OperationInfo& op = isa::kOperationSet[n];
    table[n] = {op.name, op.argc, op.cells == isa::kSizedCells ? 0 : op.cells};
  }
  for (const CallRuleRow& row : kCallRules) {
    table[row.op].rule = row.rule;
    table[row.op].sizeArg = row.sizeArg;
    table[row.op].dataFile = row.dataFile;
  }
  return table;
}
inline constexpr std::array<BuiltinInfo, kBuiltinCount> kBuiltins = makeBuiltins();

// Every sized operation has a rule that works out its cells.
constexpr bool sizedOperationsHaveRules() {
  for (std::size_t n = 0; n < kBuiltins.size(); ++n) {
    if (isa::kOperationSet[n].cells == isa::kSizedCells && kBuiltins[n].rule == CallRule::None) return false;
  }
  return true;
}
static_assert(sizedOperationsHaveRules(), "a sized operation needs a call rule");

// "#" and two upper-case hex digits: "#0A" for operation 10.
std::string builtinCode(int op);

// Operation number of a built-in name (operators by their text), or -1.
int builtinNumber(std::string_view name);

// Rebuilds the symbol table as the 78 built-in entries, dropping every
// declared symbol of an earlier compile.
void registerBuiltins(CompileResult& result);

}  // namespace orvex::compiler
