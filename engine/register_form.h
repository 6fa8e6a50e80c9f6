// The register form of a program whose stack depth is proven fixed at every
// word: stack slot k is simply EvalStack[k], so every operand is a fixed
// cell. Pushes of table cells are not executed but folded into the
// instruction that uses the value, and a pop after an operation becomes that
// operation's destination; what stays is mostly one instruction per
// operation ("V[4] = V[1] - V[3]"). Comparisons followed by a branch are one
// instruction, a call copies its arguments to their stack cells itself, and
// the most used blocks run inline on their argument cells.
//
// The translation keeps the words' order of reads and writes, so results are
// bit for bit those of the word-by-word interpreter; a value folded from a
// cell is copied to its stack cell before anything could overwrite the cell.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/operations.h"

namespace orvex::engine {

class Machine;
struct Program;

enum class RegKind : uint8_t {
  end,
  move,          // z = x
  add,           // z = x + y
  sub,
  mul,
  div,
  gt,
  lt,
  ge,
  le,
  eq,
  ne,
  logicalAnd,
  logicalOr,
  logicalNot,    // z = not x
  readIndexed,   // z = V[a + trunc(x)]
  writeIndexed,  // V[a + trunc(x)] = y
  branch,        // to target unless x > 0
  jump,          // to target
  jumpBack,      // to target, counted against the loop budget
  branchGt,      // to target unless x > y
  branchLt,
  branchGe,
  branchLe,
  branchEq,
  branchNe,
  call,          // copies, then fn(machine, &EvalStack[depth], a); then z = result if stored
  // Blocks run inline (block_steps.h): arguments from args[copyFirst..]
  // (and as x and y for blocks of one or two), state from S[a], result to z.
  wSin,
  wSqr,
  integral,
  lag1,
  deriv,
  pi,
  pid,
  biquad,
  iir,           // the sized blocks can fault: a bad size or base in their cells
  fir,
  delay,
  average,
  kindCount,
};

// A cell of the machine: table in bits 12..14, cell in bits 0..11.
enum RegTable : uint16_t { regSignal = 0, regInternal = 1, regConst = 2, regStack = 3 };
constexpr uint16_t regCell(RegTable table, uint16_t cell) {
  return static_cast<uint16_t>((table << 12) | (cell & 0xFFF));
}
constexpr uint16_t kNoCell = 0xFFFF;

struct RegInstr {
  RegKind kind = RegKind::end;
  uint8_t copyCount = 0;  // call: argument copies from RegisterProgram::copies[copyFirst];
                          // inline block: arguments from RegisterProgram::args[copyFirst]
  uint16_t address = 0;   // word address in CodeWords, for faults
  uint16_t a = 0;         // base cell, call operand, or target instruction
  uint16_t depth = 0;     // stack depth at the word: a call's top, evalDepth on a fault
  uint16_t copyFirst = 0;
  uint16_t x = kNoCell, y = kNoCell, z = kNoCell;  // cells, resolved into px, py, pz
  const void* label = nullptr;  // dispatch address where the compiler has computed goto
  const float* px = nullptr;
  const float* py = nullptr;
  float* pz = nullptr;
  OpHandler fn = nullptr;
  bool stores = false;    // call: its result goes to z
};

struct RegCopy {
  uint16_t slot;  // stack cell written
  uint16_t from;  // cell read
  float* to = nullptr;
  const float* source = nullptr;
};

struct RegisterProgram {
  std::vector<RegInstr> code;   // ends with RegKind::end
  std::vector<RegCopy> copies;
  std::vector<uint16_t> argCells;   // arguments of the inline blocks
  std::vector<const float*> args;   // the same, resolved
  uint16_t endDepth = 0;        // values left on the stack at the end mark
  bool present = false;
  const Machine* boundTo = nullptr;  // the machine whose cells px, py, pz point into
  bool threaded = false;             // labels filled in
};

// Translates the decoded instructions of an unchecked program (before
// fusion) with the depth at which each starts (-1 where unreachable).
RegisterProgram buildRegisterForm(const Program& program, const std::vector<int>& depthAt);

// Points every operand at the machine's cells.
void bindRegisterForm(RegisterProgram& form, Machine& machine);

}  // namespace orvex::engine
