#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/cell.h"
#include "engine/machine.h"
#include "engine_test_support.h"

namespace orvex::engine {
namespace {

using test::load;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Signals V[i] = 10 i, constants C[i] = 100 + i, internal S[i] = 1000 + i,
// and a few constants for element numbers and truth tests.
void fillTables(Machine& m) {
  for (int i = 0; i < 16; ++i) {
    m.SignalTable[i] = 10.0f * i;
    m.ConstTable[i] = 100.0f + i;
    m.InternalTable[i] = 1000.0f + i;
  }
  m.SignalTable[0xFFF] = 7.0f;
  m.ConstTable[0x10] = 3.0f;
  m.ConstTable[0x11] = -0.5f;
  m.ConstTable[0x12] = 2.9f;
  m.ConstTable[0x13] = -3.0f;
  m.ConstTable[0x14] = 5000.0f;
  m.ConstTable[0x20] = 0.0f;
  m.ConstTable[0x21] = -1.0f;
  m.ConstTable[0x22] = kNaN;
  m.ConstTable[0x23] = 1e-30f;
  m.ConstTable[0x24] = 1.0f;
}

struct DecodeCase {
  const char* name;
  std::string text;
  int cell;         // signal to look at afterwards
  float expected;
};

TEST(RunStep, DecodesEachWordClass) {
  const DecodeCase cases[] = {
      {"push signal, pop signal", "v002s001\\", 1, 20.0f},
      {"push internal", "g003s001\\", 1, 1003.0f},
      {"push constant", "c004s001\\", 1, 104.0f},
      {"pop internal, then push it", "c005t006g006s001\\", 1, 105.0f},
      {"indexed read", "c010p002s001\\", 1, 50.0f},
      {"indexed read truncates -0.5 to element 0", "c011p004s001\\", 1, 40.0f},
      {"indexed read truncates 2.9 to 2", "c012p002s001\\", 1, 40.0f},
      {"indexed read wraps at 12 bits", "c013p002s001\\", 1, 7.0f},
      {"indexed read far past the table wraps", "c014p000s001\\", 1, 0.0f},  // 5000 & 0xFFF = 904
      {"indexed write", "c010c004w002\\", 5, 104.0f},
      {"indexed write, element -0.5", "c011c004w003\\", 3, 104.0f},
      {"branch taken on 0.0", "c020@002c024s001\\", 1, 10.0f},
      {"branch taken on -1.0", "c021@002c024s001\\", 1, 10.0f},
      {"branch taken on NaN", "c022@002c024s001\\", 1, 10.0f},
      {"branch falls through on 1e-30", "c023@002c024s001\\", 1, 1.0f},
      {"branch pops the tested value", "c005c020@000s001\\", 1, 105.0f},
      {"%000 continues with the next word", "%000c024s001\\", 1, 1.0f},
      {"%002 skips two words", "%002c024s001c024s002\\", 1, 10.0f},
      {"%002 lands after them", "%002c024s001c024s002\\", 2, 1.0f},
      // %FFE at word 4 goes to word 3, a branch that leaves over word 5.
      {"%FFE continues with the word before it", "c020%002c024@002%FFEs002c024s001\\", 1, 1.0f},
      {"%FFE skipped the word after it", "c020%002c024@002%FFEs002c024s001\\", 2, 20.0f},
      {"unit input leaves the stack as it is", "c024c005#21s001\\", 1, 105.0f},
      {"call above 44 takes its operand word", "c024c020#35100s001\\", 1, 1.0f},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    fillTables(m);
    m.dt = 0.5f;
    ASSERT_TRUE(load(m, c.text));
    ASSERT_TRUE(m.runStep()) << m.faultMessage();
    EXPECT_EQ(m.SignalTable[c.cell], c.expected);
  }
}

TEST(RunStep, WordsAboveTheirLettersRangeDecodeLikeTheLetter) {
  Machine m;
  fillTables(m);
  // 0x1002 acts as v002, 0x5004 as c004, 0x7001 as s001, 0xB001 as @001,
  // 0xD000 as %000, 0xF100 as #00 (bits 8..12 of a call are ignored).
  m.CodeWords = {0x1002, 0x5004, 0xF100, 0x7001, 0x4024, 0x4024, 0xB001, 0x7002, 0xD000, 0xFFFF};
  ASSERT_TRUE(m.loadCode());
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(m.SignalTable[1], 20.0f + 104.0f);
  EXPECT_EQ(m.SignalTable[2], 1.0f);
}

TEST(RunStep, IntegerCellsPassThroughUnchanged) {
  Machine m;
  // A signalling-NaN pattern and an integer survive a pop into InternalTable.
  m.InternalTable[1] = intCell(0x7FA00001);
  m.InternalTable[2] = intCell(12345);
  ASSERT_TRUE(load(m, "g001t003g002t004\\"));
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(cellInt(m.InternalTable[3]), 0x7FA00001);
  EXPECT_EQ(cellInt(m.InternalTable[4]), 12345);
}

TEST(RunStep, SetsTheTimeCellFromStepCountAndDt) {
  Machine m;
  ASSERT_TRUE(load(m, "#29s001\\"));
  m.dt = 0.001f;
  m.stepCount = 0;
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(m.SignalTable[1], 0.0f);
  m.stepCount = 3;
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(m.SignalTable[1], static_cast<float>(3 * static_cast<double>(0.001f)));
  // The product is formed in double: beyond 2^24 the count is not rounded first.
  m.dt = 0.1f;
  m.stepCount = 16777217u;
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(m.SignalTable[1], static_cast<float>(16777217.0 * static_cast<double>(0.1f)));
  EXPECT_EQ(m.timeCell, m.SignalTable[1]);
}

TEST(RunStep, WhileLoopRunsItsCount) {
  // while i < 3 { i = i + 1; } as the compiler writes it; i is V[1].
  Machine m;
  m.ConstTable[0xFFF] = 3.0f;
  m.ConstTable[0xFFE] = 1.0f;
  ASSERT_TRUE(load(m, "v001cFFF#05@005v001cFFE#00s001%FF7\\"));
  EXPECT_FALSE(m.stackChecked());
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(m.SignalTable[1], 3.0f);
  EXPECT_EQ(m.evalDepth, 0);
}

TEST(RunStep, BranchPadKeepsTheTestedValue) {
  // if x { y = 2; } else { y = 3; } with branchPad: every branch word is
  // followed by sFFF, and the else-jump's sFFF is where the taken branch lands.
  const std::string text = "v001@004sFFFcFFEs002%003sFFFcFFDs002\\";
  for (float x : {1.0f, 0.0f}) {
    SCOPED_TRACE(x);
    Machine m;
    m.branchPad = true;
    m.SignalTable[1] = x;
    m.ConstTable[0xFFE] = 2.0f;
    m.ConstTable[0xFFD] = 3.0f;
    ASSERT_TRUE(load(m, text));
    EXPECT_FALSE(m.stackChecked());
    ASSERT_TRUE(m.runStep()) << m.faultMessage();
    EXPECT_EQ(m.SignalTable[2], x > 0 ? 2.0f : 3.0f);
    EXPECT_EQ(m.SignalTable[0xFFF], x);  // the padding word took the tested value
    EXPECT_EQ(m.evalDepth, 0);
  }
}

TEST(RunStep, RefusesToRunCodeItDidNotLoad) {
  Machine m;
  EXPECT_FALSE(m.runStep());
  EXPECT_EQ(m.faultCode, FaultCode::noCode);

  ASSERT_TRUE(load(m, "c000s001\\"));
  EXPECT_TRUE(m.runStep());
  m.branchPad = true;  // decoded for the other flag
  EXPECT_FALSE(m.runStep());
  EXPECT_EQ(m.faultCode, FaultCode::noCode);
  ASSERT_TRUE(m.loadCode());
  EXPECT_TRUE(m.runStep());

  m.CodeWords = {0xFFFF};  // replaced without loading
  EXPECT_FALSE(m.runStep());
  EXPECT_EQ(m.faultCode, FaultCode::noCode);

  m.CodeWords = {0x4000, 0xA005, 0xFFFF};  // a branch past the end
  EXPECT_FALSE(m.loadCode());
  EXPECT_EQ(m.faultCode, FaultCode::branchOutsideCode);
  EXPECT_EQ(m.faultAddress, 1);
  EXPECT_FALSE(m.runStep());
  EXPECT_EQ(m.faultCode, FaultCode::noCode);
}

struct FaultCase {
  const char* name;
  std::string text;
  FaultCode fault;
  int address;
};

TEST(RunStep, StopsOnRunErrorsAtTheWord) {
  std::string deep;  // 256 pushes in a row
  for (int i = 0; i < 256; ++i) deep += "c000";
  std::string full;  // 255 pushes, then a call whose operand push overflows
  for (int i = 0; i < 253; ++i) full += "c000";
  const FaultCase cases[] = {
      {"pop from an empty stack", "c000s001s002\\", FaultCode::stackUnderflow, 2},
      {"operator on one value", "c000#00s001\\", FaultCode::stackUnderflow, 1},
      {"block short of arguments", "c000c000#39010s001\\", FaultCode::stackUnderflow, 2},
      {"256 values", deep + "\\", FaultCode::stackOverflow, 255},
      {"operand push beyond 255", full + "c000c000#35010\\", FaultCode::stackOverflow, 255},
      {"a loop that keeps pushing", "c000%FFE\\", FaultCode::stackOverflow, 0},
      {"branch without branchPad sFFF", "c024@000s001s002\\", FaultCode::stackUnderflow, 2},
      {"integer % by zero", "c024c000#10s001\\", FaultCode::modByZero, 2},
      {"integer % by 0.5 (trunc 0)", "c024c025#10s001\\", FaultCode::modByZero, 2},
      {"Fin of a column without data", "c024#4D000s001\\", FaultCode::finColumnMissing, 1},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.ConstTable[0x24] = 7.0f;
    m.ConstTable[0x25] = 0.5f;
    ASSERT_TRUE(load(m, c.text));
    EXPECT_TRUE(m.stackChecked() || c.fault != FaultCode::stackOverflow);
    EXPECT_FALSE(m.runStep());
    EXPECT_EQ(m.faultCode, c.fault);
    EXPECT_EQ(m.faultAddress, c.address);
  }
}

TEST(RunStep, StopsAStepThatNeverEnds) {
  Machine m;
  m.maxBackJumpsPerStep = 1000;
  ASSERT_TRUE(load(m, "c000s001%FFD\\"));
  EXPECT_FALSE(m.runStep());
  EXPECT_EQ(m.faultCode, FaultCode::endlessLoop);
  EXPECT_EQ(m.faultAddress, 2);

  // A jump onto itself is a loop too.
  ASSERT_TRUE(load(m, "%FFF\\"));
  EXPECT_FALSE(m.runStep());
  EXPECT_EQ(m.faultCode, FaultCode::endlessLoop);

  // Exactly the budget of backward jumps is still a finished step.
  m.ConstTable[0xFFF] = 1000.0f;
  m.ConstTable[0xFFE] = 1.0f;
  m.SignalTable[1] = 0.0f;
  ASSERT_TRUE(load(m, "v001cFFF#05@005v001cFFE#00s001%FF7\\"));
  EXPECT_TRUE(m.runStep()) << m.faultMessage();
  EXPECT_EQ(m.SignalTable[1], 1000.0f);
}

TEST(RunStep, FaultMessageNamesTheWord) {
  Machine m;
  ASSERT_TRUE(load(m, "c024c000#10s001\\"));
  EXPECT_FALSE(m.runStep());
  EXPECT_EQ(m.faultMessage(), "実行時エラー ＠0002 #10：剰余演算 % で0による除算が発生しました");
  ASSERT_TRUE(load(m, "c000\\"));
  EXPECT_TRUE(m.runStep());
  EXPECT_EQ(m.faultMessage(), "");
}

TEST(RunStep, FaultLeavesWhatTheStepWroteBefore) {
  Machine m;
  m.ConstTable[1] = 5.0f;
  ASSERT_TRUE(load(m, "c001s001c001c000#10s002\\"));
  EXPECT_FALSE(m.runStep());
  EXPECT_EQ(m.SignalTable[1], 5.0f);
  EXPECT_EQ(m.SignalTable[2], 0.0f);
}

TEST(Machine, MachinesAreIndependent) {
  Machine a;
  Machine b;
  a.ConstTable[0] = 1.0f;
  b.ConstTable[0] = 1.0f;
  ASSERT_TRUE(load(a, "c000#2Bs001\\"));
  ASSERT_TRUE(load(b, "c000#2Bs001\\"));
  ASSERT_TRUE(a.runStep());
  ASSERT_TRUE(a.runStep());
  ASSERT_TRUE(b.runStep());
  // b's first draw is a's first draw, not its third.
  Machine c;
  EXPECT_EQ(b.randomState, 22695478u);
  EXPECT_EQ(c.randomState, 1u);
  EXPECT_NE(a.randomState, b.randomState);

  // A copy carries its loaded program and runs on its own tables.
  Machine d = a;
  d.ConstTable[0] = 0.0f;
  ASSERT_TRUE(d.runStep());
  EXPECT_EQ(d.SignalTable[1], 0.0f);
  EXPECT_NE(a.SignalTable[1], 0.0f);
}

TEST(Machine, ClearRunStateKeepsConstantsAndTheGenerator) {
  Machine m;
  m.ConstTable[3] = 4.0f;
  m.SignalTable[3] = 1.0f;
  m.InternalTable[3] = 2.0f;
  m.stepCount = 9;
  m.nextRandom();
  const uint32_t state = m.randomState;
  m.clearRunState();
  EXPECT_EQ(m.ConstTable[3], 4.0f);
  EXPECT_EQ(m.SignalTable[3], 0.0f);
  EXPECT_EQ(m.InternalTable[3], 0.0f);
  EXPECT_EQ(m.stepCount, 0u);
  EXPECT_EQ(m.randomState, state);
}

}  // namespace
}  // namespace orvex::engine
