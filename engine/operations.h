// The 78 operations of the instruction set in one table: the name a program
// calls them by, the number in their call word, what a call occupies and
// what it does to EvalStack, and the handler that runs it in the simulator.
// Entry n is operation n.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/code_words.h"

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

constexpr int8_t kSizedCells = -1;  // cells depend on the call's size arguments

struct Operation {
  std::string_view name;  // as written in a program; the operators by their symbol
  uint8_t number;         // n in the call word #NN
  int8_t argc;            // arguments a source call must have (0 for the operators)
  int8_t cells;           // InternalTable cells of one call, or kSizedCells
  int8_t pops;            // values taken from EvalStack (the operand not counted)
  int8_t pushes;          // values left on EvalStack
  OpHandler handler;
};

// The whole table; kOperations[n].number == n.
extern const std::array<Operation, kOperationCount> kOperations;

// Operation numbers the engine refers to by name.
enum OperationNumber : uint8_t {
  opAdd = 0, opSub = 1, opMul = 2, opDiv = 3, opGt = 4, opLt = 5, opGe = 6, opLe = 7,
  opEq = 8, opNe = 9, opLAnd = 10, opLOr = 11, opNot = 12, opAnd = 13, opOr = 14,
  opXor = 15, opMod = 16, opInt = 17, opSqrt = 18, opExp = 19, opPow = 20, opLog = 21,
  opLog10 = 22, opSin = 23, opCos = 24, opTan = 25, opAsin = 26, opAcos = 27, opAtan = 28,
  opAtan2 = 29, opSinh = 30, opCosh = 31, opTanh = 32, opAin = 33, opXout = 40,
  opCurrTime = 41, opPulse = 42, opRandom = 43, opGauss = 44,
  opWSin = 45, opWSqr = 46, opWTri = 47, opWSaw = 48, opWPwm = 49, opWUdef = 50,
  opHysteresis = 51, opIntegral = 52, opLag1 = 53, opDeriv = 54, opLeadLag = 55,
  opPi = 56, opPid = 57, opBqLpf = 58, opBqHpf = 59, opBqBpf = 60, opBqBef = 61,
  opBqApf = 62, opIir = 63, opFir = 64, opCic = 65, opDelay = 66, opPolyLine = 67,
  opStepLine = 68, opAverage = 69, opTrigger = 70, opLimit = 71, opMulMatV = 72,
  opPutState = 73, opGetState = 74, opAbs = 75, opFft = 76, opFin = 77,
};

}  // namespace orvex::engine
