// The simulator's side of the 78 operations: each row of the instruction
// set's operation table (name, number, arguments, cells, stack effect) with
// the handler that runs it. Entry n is operation n.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/code_words.h"
#include "isa/instruction_set.h"

namespace orvex::engine {

class Machine;

// A handler works on the machine's tables. `top` points at the top cell of
// EvalStack; the handler takes its `pops` arguments from there, leaves its
// results and returns the new top. For operations above 44 `operand` is the
// call's operand word (a 12-bit InternalTable index), which in the unit's
// terms was pushed above the arguments and popped again. A handler that hits
// a fault sets machine.faultCode and returns nullptr; the interpreter then
// records the word address and ends the step.
//
// The interpreter guarantees the depth (at least `pops` values, room for
// `pushes`), so handlers do not test it.
using OpHandler = float* (*)(Machine& machine, float* top, uint32_t operand);

// The operation numbers (opAdd .. opFin), kSizedCells and the word layout.
using namespace isa;

struct Operation : isa::OperationInfo {
  OpHandler handler;
};

// The whole table; kOperations[n].number == n.
extern const std::array<Operation, kOperationCount> kOperations;

}  // namespace orvex::engine
