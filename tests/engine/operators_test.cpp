/*
 * Checks the simulator's operation table row by row. Plain operators and mathematics run through
 * checkCases, once inside a loaded program and once by calling the handler on a hand-built stack.
 * The other tests load small programs into a Machine, step it and read its tables: pulse timing,
 * the random generator, relative state access, Fin column slots and the unit I/O calls. The last
 * two tests check that each table entry sits at its own number and that the compiler's builtin
 * list matches the table entry by entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "compiler/builtins.h"
#include "engine/cell.h"
#include "engine/machine.h"
#include "engine/operations.h"
#include "engine_test_support.h"

namespace orvex::engine {
namespace {

using test::evalOp;
using test::load;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct OpCase {
  const char* name;
  int op;
  std::vector<float> args;
  float expected;
  bool exact = true;  // false: within a few units in the last place
};

// A NaN never equals itself, so a NaN row only asks for some NaN. Exact rows use ==, and inexact
// rows allow the four units in the last place that EXPECT_FLOAT_EQ allows.
void expectResult(const OpCase& c, float actual) {
  if (std::isnan(c.expected)) {
    EXPECT_TRUE(std::isnan(actual)) << actual;
  } else if (c.exact) {
    EXPECT_EQ(actual, c.expected);
  } else {
    EXPECT_FLOAT_EQ(actual, c.expected);
  }
}

// Every row runs twice: through a program (where the interpreter may inline
// the operator) and through the handler of the operation table, so the two
// paths cannot drift apart.
void checkCases(const std::vector<OpCase>& cases) {
  for (const OpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine viaProgram;
    expectResult(c, evalOp(viaProgram, c.op, c.args));

    Machine direct;
    // Arguments start at index 1, and top points at the last one. Two arguments give top = stack +
    // 2. A binary handler pops two and pushes one, so it must return stack + 1 with the result
    // there.
    float stack[16] = {};
    for (std::size_t i = 0; i < c.args.size(); ++i) stack[1 + i] = c.args[i];
    float* top = stack + c.args.size();
    const Operation& op = kOperations[static_cast<std::size_t>(c.op)];
    float* after = op.handler(direct, top, 0x100);
    ASSERT_NE(after, nullptr);
    // The pointer must move by the entry's pushes minus pops, so a handler and its table entry
    // cannot disagree.
    EXPECT_EQ(after - top, op.pushes - op.pops);
    expectResult(c, *after);
  }
}

TEST(Operators, ArithmeticComparisonAndLogic) {
  // The rows fix the rules. < and <= are computed as the negation of >= and >, so they give 1 for
  // NaN while > and >= give 0. && and || count only values above 0 as true. Bitwise operators and
  // % truncate first (6.9 & 3 is 6 & 3 = 2), % keeps the dividend's sign, and NaN becomes 0. 1e20
  // saturates to the largest int, which as a float rounds to 2^31. -2^31 % -1 must give 0.
  checkCases({
      {"1.5 + 2.25", opAdd, {1.5f, 2.25f}, 3.75f},
      {"1 - 3", opSub, {1.0f, 3.0f}, -2.0f},
      {"1.5 * -2", opMul, {1.5f, -2.0f}, -3.0f},
      {"1 / 4", opDiv, {1.0f, 4.0f}, 0.25f},
      {"1 / 0 is infinity", opDiv, {1.0f, 0.0f}, kInf},
      {"-1 / 0 is minus infinity", opDiv, {-1.0f, 0.0f}, -kInf},
      {"0 / 0 is NaN", opDiv, {0.0f, 0.0f}, kNaN},
      {"2 > 1", opGt, {2.0f, 1.0f}, 1.0f},
      {"1 > 1", opGt, {1.0f, 1.0f}, 0.0f},
      {"NaN > 1", opGt, {kNaN, 1.0f}, 0.0f},
      {"1 < 2", opLt, {1.0f, 2.0f}, 1.0f},
      {"2 < 2", opLt, {2.0f, 2.0f}, 0.0f},
      {"NaN < 1 is not (NaN >= 1)", opLt, {kNaN, 1.0f}, 1.0f},
      {"2 >= 2", opGe, {2.0f, 2.0f}, 1.0f},
      {"NaN >= 1", opGe, {kNaN, 1.0f}, 0.0f},
      {"2 <= 2", opLe, {2.0f, 2.0f}, 1.0f},
      {"3 <= 2", opLe, {3.0f, 2.0f}, 0.0f},
      {"NaN <= 1 is not (NaN > 1)", opLe, {kNaN, 1.0f}, 1.0f},
      {"2 == 2", opEq, {2.0f, 2.0f}, 1.0f},
      {"NaN == NaN", opEq, {kNaN, kNaN}, 0.0f},
      {"1 != 2", opNe, {1.0f, 2.0f}, 1.0f},
      {"NaN != NaN", opNe, {kNaN, kNaN}, 1.0f},
      {"1 && 0.5", opLAnd, {1.0f, 0.5f}, 1.0f},
      {"1 && 0", opLAnd, {1.0f, 0.0f}, 0.0f},
      {"-1 && 1", opLAnd, {-1.0f, 1.0f}, 0.0f},
      {"0 || 0.1", opLOr, {0.0f, 0.1f}, 1.0f},
      {"0 || -1", opLOr, {0.0f, -1.0f}, 0.0f},
      {"NaN || 0", opLOr, {kNaN, 0.0f}, 0.0f},
      {"!0", opNot, {0.0f}, 1.0f},
      {"!2", opNot, {2.0f}, 0.0f},
      {"!NaN", opNot, {kNaN}, 1.0f},
      {"!1e-30", opNot, {1e-30f}, 0.0f},
      {"6.9 & 3", opAnd, {6.9f, 3.0f}, 2.0f},
      {"-1 & 255", opAnd, {-1.0f, 255.0f}, 255.0f},
      {"4 | 1.5", opOr, {4.0f, 1.5f}, 5.0f},
      {"7 ^ 2", opXor, {7.0f, 2.0f}, 5.0f},
      {"1e20 & -1 saturates", opAnd, {1e20f, -1.0f}, 2147483648.0f},
      {"NaN | 3 takes NaN as 0", opOr, {kNaN, 3.0f}, 3.0f},
      {"7 % -2", opMod, {7.0f, -2.0f}, 1.0f},
      {"-7 % 2", opMod, {-7.0f, 2.0f}, -1.0f},
      {"7.9 % 3", opMod, {7.9f, 3.0f}, 1.0f},
      {"-2^31 % -1", opMod, {-2147483648.0f, -1.0f}, 0.0f},
  });
}

// The guards shown here: int rounds down, so -0.5 gives -1. sqrt of a negative or NaN gives 0. exp
// returns exactly 1e10 past a cut lying between 23.026 and 23.03. A negative base with a
// fractional power gives 0. log and log10 of 0 or less give -1e10. tan beyond ±1.57079 is fixed at
// ±158058, and asin and acos clamp their input to [-1, 1]. sinh is unguarded and overflows.
TEST(Operators, MathematicsWithTheUnitsGuards) {
  // limit clamps its third argument between the first two, taken in either order: 10, 0 and 15
  // gives 10. Because == treats 0 and -0 alike, abs -0 checks only the value.
  checkCases({
      {"int -0.5", opInt, {-0.5f}, -1.0f},
      {"int 2.5", opInt, {2.5f}, 2.0f},
      {"int -2", opInt, {-2.0f}, -2.0f},
      {"sqrt 4", opSqrt, {4.0f}, 2.0f},
      {"sqrt 0", opSqrt, {0.0f}, 0.0f},
      {"sqrt -4", opSqrt, {-4.0f}, 0.0f},
      {"sqrt NaN", opSqrt, {kNaN}, 0.0f},
      {"exp 0", opExp, {0.0f}, 1.0f},
      {"exp 23.026 is computed", opExp, {23.026f}, 1.0001482e10f, false},
      {"exp 23.03 is the fixed 1e10", opExp, {23.03f}, 1e10f},
      {"exp of a huge value", opExp, {1e30f}, 1e10f},
      {"pow 2 10", opPow, {2.0f, 10.0f}, 1024.0f},
      {"pow 4 0.5", opPow, {4.0f, 0.5f}, 2.0f},
      {"pow 0 2", opPow, {0.0f, 2.0f}, 0.0f},
      {"pow -8 1/3", opPow, {-8.0f, 1.0f / 3.0f}, 0.0f},
      {"log 1", opLog, {1.0f}, 0.0f},
      {"log e", opLog, {2.7182817f}, 1.0f, false},
      {"log 0", opLog, {0.0f}, -1e10f},
      {"log -1", opLog, {-1.0f}, -1e10f},
      {"log10 1000", opLog10, {1000.0f}, 3.0f, false},
      {"log10 0", opLog10, {0.0f}, -1e10f},
      {"sin 0", opSin, {0.0f}, 0.0f},
      {"sin pi/6", opSin, {0.52359878f}, 0.5f, false},
      {"cos 0", opCos, {0.0f}, 1.0f},
      {"cos pi/3", opCos, {1.0471976f}, 0.5f, false},
      {"tan 0.5", opTan, {0.5f}, 0.54630249f, false},
      {"tan 1.57079 is still computed", opTan, {1.57079f}, 159378.27f, false},
      {"tan above 1.57079", opTan, {1.5708f}, 158058.0f},
      {"tan below -1.57079", opTan, {-1.5708f}, -158058.0f},
      {"asin 1", opAsin, {1.0f}, 1.5707964f},
      {"asin -1", opAsin, {-1.0f}, -1.5707964f},
      {"asin 2", opAsin, {2.0f}, 1.5707964f},
      {"asin 0.5", opAsin, {0.5f}, 0.52359878f, false},
      {"acos 1", opAcos, {1.0f}, 0.0f},
      {"acos -1", opAcos, {-1.0f}, 3.1415927f},
      {"acos -2", opAcos, {-2.0f}, 3.1415927f},
      {"acos 0.5", opAcos, {0.5f}, 1.0471976f, false},
      {"atan 1", opAtan, {1.0f}, 0.78539819f, false},
      {"atan 1e11", opAtan, {1e11f}, 1.5707964f},
      {"atan -1e11", opAtan, {-1e11f}, -1.5707964f},
      {"atan2 1 0 (y, x)", opAtan2, {1.0f, 0.0f}, 1.5707964f, false},
      {"atan2 0 -1", opAtan2, {0.0f, -1.0f}, 3.1415927f, false},
      {"atan2 -1 -1", opAtan2, {-1.0f, -1.0f}, -2.3561945f, false},
      {"sinh 1", opSinh, {1.0f}, 1.1752012f, false},
      {"cosh 1", opCosh, {1.0f}, 1.5430806f, false},
      {"tanh 1", opTanh, {1.0f}, 0.76159418f, false},
      {"sinh 100 overflows to infinity", opSinh, {100.0f}, kInf},
      {"abs -3", opAbs, {-3.0f}, 3.0f},
      {"abs -0", opAbs, {-0.0f}, 0.0f},
      {"limit 0 10 5", opLimit, {0.0f, 10.0f, 5.0f}, 5.0f},
      {"limit 10 0 15", opLimit, {10.0f, 0.0f, 15.0f}, 10.0f},
      {"limit 10 0 -1", opLimit, {10.0f, 0.0f, -1.0f}, 0.0f},
      {"limit 3 3 5", opLimit, {3.0f, 3.0f, 5.0f}, 3.0f},
  });
}

// With dt 0.125 s, a start of 0.25 s is step 2. A width of 0.25 s adds two steps, so the output is
// 1 at steps 2, 3 and 4, end step included. Width 0 still fires once. A negative start never fires
// within the seven traced steps.
TEST(Operators, PulseCountsStepsUnsigned) {
  const struct {
    const char* name;
    float start;
    float width;
    std::vector<float> expected;
  } cases[] = {
      {"start 0.25 s, width 0.25 s", 0.25f, 0.25f, {0, 0, 1, 1, 1, 0, 0}},
      {"width 0 is one step", 0.25f, 0.0f, {0, 0, 1, 0, 0, 0, 0}},
      {"start 0", 0.0f, 0.125f, {1, 1, 0, 0, 0, 0, 0}},
      {"negative start never fires", -0.25f, 100.0f, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.dt = 0.125f;
    m.ConstTable[0] = c.start;
    m.ConstTable[1] = c.width;
    ASSERT_TRUE(load(m, "c000c001#2As001\\"));
    EXPECT_EQ(test::traceSignal(m, 1, 7), c.expected);
  }
}

TEST(Operators, RandomAndGaussFollowTheGenerator) {
  // The generator as the unit defines it, worked out here independently. The
  // scale is the single-precision constant 0.00003051758, one unit in the
  // last place above 2^-15.
  constexpr float k = 0.00003051758f;
  static_assert(k > 1.0f / 32768.0f);
  uint32_t s = 1;
  auto draw = [&s] {
    // Each draw advances a 32-bit linear congruential state modulo 2^32 and keeps 15 bits from bit
    // 16, giving 0 to 32767. From s = 1 the state becomes 22695478, and shifting that right by 16
    // gives 346.
    s = s * 22695477u + 1u;
    return static_cast<int32_t>((s >> 16) & 0x7FFF);
  };
  Machine m;
  m.ConstTable[0] = 2.0f;
  ASSERT_TRUE(load(m, "c000#2Bs001c000#2Cs002\\"));
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(m.runStep());
    // The reference takes one draw for random, then twelve for gauss, each step. It must keep that
    // order to stay in step with the machine.
    const int32_t r = draw();
    if (step == 0) {
      EXPECT_EQ(r, 346);
    }
    EXPECT_EQ(m.SignalTable[1], 2.0f * static_cast<float>(r) * k);
    int32_t sum = 0;
    for (int i = 0; i < 12; ++i) sum += draw();
    // Subtracting 196608, which is twelve times 16384, centres the sum of twelve draws near zero
    // before the same scaling.
    EXPECT_EQ(m.SignalTable[2], 2.0f * static_cast<float>(sum - 196608) * k);
  }
  // A run that starts over does not reseed: the sequence continues.
  m.clearRunState();
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(m.SignalTable[1], 2.0f * static_cast<float>(draw()) * k);
}

TEST(Operators, StateAccessIsRelativeToTheOperand) {
  Machine m;
  m.ConstTable[0] = 2.0f;
  m.ConstTable[1] = 7.5f;
  // putState(i, v) with operand 0x010 writes S[0x012]; getState reads it back.
  ASSERT_TRUE(load(m, "c000c001#49010c000#4A010s001\\"));
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(m.InternalTable[0x12], 7.5f);
  EXPECT_EQ(m.SignalTable[1], 7.5f);
  EXPECT_EQ(m.evalDepth, 0);
  // The index wraps at 12 bits like every table address of the unit.
  ASSERT_TRUE(load(m, "c000c001#49FFF\\"));
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(m.InternalTable[1], 7.5f);
}

TEST(Operators, FinReadsTheCurrentRowThroughTheColumnMap) {
  Machine m;
  // addColumn hands out slots in the order columns are added. It returns -1 for a negative column
  // or one at kColumnLimit or above.
  EXPECT_EQ(m.fin.addColumn(3), 0);
  EXPECT_EQ(m.fin.addColumn(0), 1);
  EXPECT_EQ(m.fin.addColumn(FinInput::kColumnLimit), -1);
  EXPECT_EQ(m.fin.addColumn(-1), -1);
  m.fin.values[0] = 42.0f;
  m.fin.values[1] = -1.5f;
  m.ConstTable[0] = 3.0f;
  m.ConstTable[1] = 0.0f;
  ASSERT_TRUE(load(m, "c000#4D000s001c001#4D000s002\\"));
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(m.SignalTable[1], 42.0f);
  EXPECT_EQ(m.SignalTable[2], -1.5f);

  // A column with no slot stops the step with finColumnMissing, whether it is out of range or was
  // simply never added. The fault is reported at the same address each time.
  for (float column : {4.0f, -1.0f, 5000.0f}) {
    SCOPED_TRACE(column);
    m.ConstTable[1] = column;
    EXPECT_FALSE(m.runStep());
    EXPECT_EQ(m.faultCode, FaultCode::finColumnMissing);
    EXPECT_EQ(m.faultAddress, 5);
  }
  m.ConstTable[1] = kNaN;  // truncates to column 0
  EXPECT_TRUE(m.runStep());
  EXPECT_EQ(m.SignalTable[2], -1.5f);

  // Eight slots at most.
  FinInput input;
  for (int i = 0; i < FinInput::kSlots; ++i) EXPECT_EQ(input.addColumn(i), i);
  EXPECT_EQ(input.addColumn(9), -1);
  EXPECT_EQ(input.columnOfSlot[7], 7);
}

TEST(Operators, CicAndUnitIoLeaveTheStackForTheUnit) {
  Machine m;
  ASSERT_TRUE(load(m, "#41123s001\\"));
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(cellInt(m.SignalTable[1]), 0x123);
  EXPECT_EQ(m.evalDepth, 0);

  // Signal 1 gets the top value 2 and signal 2 the 1 below it. So each operation from opAin to
  // opXout neither popped nor pushed.
  for (int n = opAin; n <= opXout; ++n) {
    SCOPED_TRACE(n);
    m.ConstTable[0] = 1.0f;
    m.ConstTable[1] = 2.0f;
    ASSERT_TRUE(load(m, "c000c001#" + test::hex2(n) + "s001s002\\"));
    ASSERT_TRUE(m.runStep());
    EXPECT_EQ(m.SignalTable[1], 2.0f);
    EXPECT_EQ(m.SignalTable[2], 1.0f);
  }
}

TEST(Operators, TableEntriesMatchTheirNumbersAndNames) {
  EXPECT_EQ(kOperations[opPid].name, "pid");
  EXPECT_EQ(kOperations[opFin].name, "Fin");
  EXPECT_EQ(kOperations[opCurrTime].name, "currTime");
  EXPECT_EQ(kOperations[opLOr].name, "||");
  EXPECT_EQ(kOperations[opFir].cells, kSizedCells);
  EXPECT_EQ(kOperations[opPid].cells, 2);
  EXPECT_EQ(kOperations[opBqLpf].cells, 7);
  // Tests and the compiler look entries up by index, so each entry's number must equal its
  // position.
  for (std::size_t n = 0; n < kOperations.size(); ++n) EXPECT_EQ(kOperations[n].number, n);
}

// The compiler writes calls by the same table the simulator runs them by.
TEST(Operators, CompilerBuiltinsAgreeWithTheOperationTable) {
  ASSERT_EQ(static_cast<std::size_t>(compiler::kBuiltinCount), kOperations.size());
  for (std::size_t n = 0; n < kOperations.size(); ++n) {
    SCOPED_TRACE(kOperations[n].name);
    const compiler::BuiltinInfo& builtin = compiler::kBuiltins[n];
    EXPECT_EQ(builtin.name, kOperations[n].name);
    EXPECT_EQ(builtin.argc, kOperations[n].argc);
    // An operation whose cell count is kSizedCells needs a compiler call rule other than None.
    // Every other operation must give the same fixed count.
    if (kOperations[n].cells == kSizedCells) {
      EXPECT_NE(builtin.rule, compiler::CallRule::None);
    } else {
      EXPECT_EQ(builtin.cls, kOperations[n].cells);
    }
    // The lookup by name must return the entry's own index. A name listed twice would fail this
    // for one of its entries.
    EXPECT_EQ(compiler::builtinNumber(kOperations[n].name), static_cast<int>(n));
  }
  EXPECT_EQ(compiler::kBuiltins[opCic].argc, 3);  // x, a2, a3
}

}  // namespace
}  // namespace orvex::engine
