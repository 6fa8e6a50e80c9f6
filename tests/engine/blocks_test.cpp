/*
 * Drives the engine's signal blocks through short code texts, each loaded into a fresh Machine and
 * stepped: waveform generators, a table waveform, hysteresis, integral, lag, derivative, lead-lag,
 * PI, PID, delay, average, time profiles and triggers. Parameters sit in ConstTable cells set
 * before loading, and runFed supplies one input value per step. Outputs are read from the signal
 * the call's store word writes, and block state from InternalTable cells starting at the call's
 * operand. The last test plants a bad integer in a state cell to show that a step halts with
 * blockIndexOutOfTable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/cell.h"
#include "engine/machine.h"
#include "engine/operations.h"
#include "engine_test_support.h"

namespace orvex::engine {
namespace {

using test::load;
using test::runFed;
using test::traceSignal;

using Values = std::vector<float>;

// ASSERT_EQ stops the comparison on a size mismatch, so the loop never indexes past the shorter
// vector; each failure names its step.
void expectNear(const Values& actual, const Values& expected, float tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << "step " << i;
  }
}

// One waveform row: args fill ConstTable from cell 0 upward, the call takes args.size() arguments,
// and expected lists signal 1 over successive steps.
struct WaveCase {
  const char* name;
  int op;
  Values args;  // from ConstTable 0..
  float dt;
  Values expected;
};

// The first sample falls at time dt. For w_saw with period 1 and dt 0.25, t = 0.25, 0.5, 0.75, 1
// gives -0.5, 0, 0.5, -1. A period of 0 or below gives 0 on every step.
TEST(Waveforms, ShapesOverOnePeriod) {
  const WaveCase cases[] = {
      {"w_sqr starts at dt", opWSqr, {0.5f, 0.0f, 2.0f}, 0.125f, {2, -2, -2, 2, 2, -2, -2, 2}},
      {"w_sqr half a period late", opWSqr, {0.5f, 0.5f, 2.0f}, 0.125f, {-2, 2, 2, -2}},
      {"w_sqr negative phase", opWSqr, {0.5f, -0.25f, 1.0f}, 0.125f, {1, 1, -1, -1}},
      {"w_saw", opWSaw, {1.0f, 0.0f, 1.0f}, 0.25f, {-0.5f, 0, 0.5f, -1}},
      {"w_tri", opWTri, {1.0f, 0.0f, 1.0f}, 0.125f, {0.5f, 1, 0.5f, 0, -0.5f, -1, -0.5f, 0}},
      {"w_sin", opWSin, {1.0f, 0.0f, 3.0f}, 0.25f, {3, 0, -3, 0}},
      {"w_sin quarter phase is a cosine", opWSin, {1.0f, 0.25f, 1.0f}, 0.25f, {0, -1, 0, 1}},
      {"w_pwm duty 0.25", opWPwm, {0.25f, 1.0f, 0.0f, 1.0f}, 0.25f, {0, 0, 1, 0}},
      {"w_pwm duty 0.75", opWPwm, {0.75f, 1.0f, 0.0f, 4.0f}, 0.25f, {4, 4, 4, 0}},
      {"w_sin with period 0", opWSin, {0.0f, 0.0f, 3.0f}, 0.25f, {0, 0}},
      {"w_pwm with negative period", opWPwm, {0.5f, -1.0f, 0.0f, 3.0f}, 0.25f, {0, 0}},
  };
  for (const WaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.dt = c.dt;
    for (std::size_t i = 0; i < c.args.size(); ++i) m.ConstTable[i] = c.args[i];
    // The operand 0x010 places the block's phase state at InternalTable[0x10]; the next test reads
    // that cell.
    ASSERT_TRUE(load(m, test::callText(c.op, c.args.size(), 0x010)));
    expectNear(traceSignal(m, 1, static_cast<int>(c.expected.size())), c.expected, 1e-6f);
    // A depth of 0 after the trace shows that each step leaves the evaluation stack balanced.
    EXPECT_EQ(m.evalDepth, 0);
  }
}

// With extreme periods and phases the saw still lies in [-1, 1]. The phase cell lies in [0,
// period), so the phase is wrapped into one period rather than growing without bound.
TEST(Waveforms, TinyPeriodsAndHugePhasesStillFinishTheStep) {
  const Values argsList[] = {{1e-30f, 0.0f, 1.0f}, {1.0f, 1e20f, 1.0f}, {1.0f, -1e20f, 1.0f}, {1e-6f, 3e9f, 1.0f}};
  for (const Values& args : argsList) {
    SCOPED_TRACE(args[0]);
    SCOPED_TRACE(args[1]);
    Machine m;
    m.dt = 0.001f;
    for (std::size_t i = 0; i < args.size(); ++i) m.ConstTable[i] = args[i];
    ASSERT_TRUE(load(m, test::callText(opWSaw, 3, 0x010)));
    for (float v : traceSignal(m, 1, 3)) {
      EXPECT_GE(v, -1.0f);
      EXPECT_LE(v, 1.0f);
    }
    EXPECT_GE(m.InternalTable[0x10], 0.0f);
    EXPECT_LT(m.InternalTable[0x10], args[0]);
  }
}

TEST(TableWaveform, StepsThroughTheTableAndHolds) {
  // w_udef(hold, 4, file): table 10, 11, 12, 13 at C[0x20], base set by the run.
  const struct {
    float hold;
    Values expected;
  } cases[] = {
      {0.0f, {11, 12, 13, 10, 11, 12}},
      {2.0f, {11, 11, 11, 12, 12, 12, 13}},
      {1.9f, {11, 11, 12, 12, 13}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hold);
    Machine m;
    for (int i = 0; i < 4; ++i) m.ConstTable[0x20 + i] = 10.0f + i;
    m.ConstTable[0] = c.hold;
    m.ConstTable[1] = 4.0f;
    // The block takes its table base as an integer cell at S[0x11]; here it points straight at
    // C[0x20].
    m.InternalTable[0x11] = intCell(0x20);
    ASSERT_TRUE(load(m, "c000c001\"wave.txt\"c020#32010s001\\"));
    EXPECT_EQ(traceSignal(m, 1, static_cast<int>(c.expected.size())), c.expected);
  }
}

// The output switches on when the input is at or above high (1.0 counts) and off at or below low
// (0.0 counts). Between the bounds it keeps its last state: 0.5 after 1.0 gives 5, and 0.5 after
// 0.0 gives 0.
TEST(Blocks, HysteresisLatches) {
  Machine m;
  m.ConstTable[0] = 0.0f;  // low
  m.ConstTable[1] = 1.0f;  // high
  m.ConstTable[2] = 5.0f;  // on value
  EXPECT_EQ(runFed(m, "v002c000c001c002#33010s001\\", {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 2.0f, -1.0f}),
            (Values{0, 5, 5, 0, 0, 5, 0}));
}

// Each step adds x·dt/T: 2·0.125/0.5 = 0.5, so 0.5, 1.0, then 1.5 is cut to 1.2. With x = -4 the
// steps are -1 each: 0.2, -0.8, then -1.8 is cut to -1.0.
TEST(Blocks, IntegralAccumulatesThroughItsOutput) {
  // integral(x, y, T, upper, lower) with y the signal that receives the output.
  Machine m;
  m.dt = 0.125f;
  m.ConstTable[0] = 0.5f;   // T
  m.ConstTable[1] = 1.2f;   // upper
  m.ConstTable[2] = -1.0f;  // lower
  const std::string text = "v002v001c000c001c002#34010s001\\";
  expectNear(runFed(m, text, {2, 2, 2, 2, -4, -4, -4}), {0.5f, 1.0f, 1.2f, 1.2f, 0.2f, -0.8f, -1.0f}, 1e-6f);

  // With T = 0, x = 0 gives the lower bound, as negative x does; only positive x gives the upper
  // bound.
  m.ConstTable[0] = 0.0f;  // T = 0: the sign of x picks a bound
  EXPECT_EQ(runFed(m, text, {0.0f, 1.0f, -1.0f}), (Values{-1.0f, 1.2f, -1.0f}));
}

// The derivative of a unit step decays as (1 - dt/T)^k: 1, 0.75, 0.5625. With T = 0 it is (x -
// previous x)/dt, so inputs 0, 1, 3, 6 at dt 0.5 give 0, 2, 4, 6.
TEST(Blocks, FirstOrderLagAndDerivative) {
  const struct {
    const char* name;
    int op;
    float dt;
    float timeConstant;
    Values inputs;
    Values expected;
  } cases[] = {
      // 1 - (1 - dt/T)^k for a unit step.
      {"lag1 step", opLag1, 0.25f, 1.0f, {1, 1, 1}, {0.25f, 0.4375f, 0.578125f}},
      {"lag1 with T = dt follows", opLag1, 0.25f, 0.25f, {1, 3, -2}, {1, 3, -2}},
      {"lag1 with T = 0 follows", opLag1, 0.25f, 0.0f, {1, 3, -2}, {1, 3, -2}},
      {"deriv of a step", opDeriv, 0.25f, 1.0f, {1, 1, 1}, {1.0f, 0.75f, 0.5625f}},
      {"deriv with T = 0 is the difference over dt", opDeriv, 0.5f, 0.0f, {0, 1, 3, 6}, {0, 2, 4, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.dt = c.dt;
    m.ConstTable[0] = c.timeConstant;
    // Each case builds the call text with the operation's two hex digits and operand 0x010.
    EXPECT_EQ(runFed(m, "v002c000#" + test::hex2(c.op) + "010s001\\", c.inputs), c.expected);
  }
}

TEST(Blocks, LeadLag) {
  // (1 + 2s) / (1 + s), dt 0.25: the lag state is 0.25, 0.4375; output 2x - state.
  Machine m;
  m.dt = 0.25f;
  m.ConstTable[0] = 1.0f;  // lag T1
  m.ConstTable[1] = 2.0f;  // lead T2
  EXPECT_EQ(runFed(m, "v002c000c001#37010s001\\", {1, 1}), (Values{1.75f, 1.5625f}));
}

TEST(Blocks, PiLimitsOnlyItsIntegralTerm) {
  Machine m;
  m.dt = 0.25f;
  m.ConstTable[0] = 2.0f;   // K
  m.ConstTable[1] = 0.5f;   // Ti
  m.ConstTable[2] = 0.8f;   // upper
  m.ConstTable[3] = -10.0f; // lower
  expectNear(runFed(m, "v002c000c001c002c003#38010s001\\", {1, 1, 1, 5}), {3.0f, 3.6f, 3.6f, 11.6f}, 1e-5f);
  EXPECT_EQ(m.InternalTable[0x10], 0.8f);
}

TEST(Blocks, PidFiltersTheDerivativeAndLimitsTheIntegral) {
  // x 1, K 2, Tf 0.5, Td 1, Ti 1, dt 0.25: r = 2, filter state 0.5, 0.75,
  // 0.875; d = 2x - state; integral 0.25, 0.5, then held at the upper 0.6.
  Machine m;
  m.dt = 0.25f;
  const Values args{2.0f, 0.5f, 1.0f, 1.0f, 0.6f, -10.0f};
  for (std::size_t i = 0; i < args.size(); ++i) m.ConstTable[i] = args[i];
  expectNear(runFed(m, "v002c000c001c002c003c004c005#39010s001\\", {1, 1, 1}), {3.5f, 3.5f, 3.45f}, 1e-6f);
  // The filter state of the derivative is kept at the operand cell and the limited integral at the
  // cell after it.
  EXPECT_EQ(m.InternalTable[0x10], 0.875f);
  EXPECT_EQ(m.InternalTable[0x11], 0.6f);
}

TEST(Blocks, ZeroTimeConstantsFollowIeeeArithmetic) {
  // Nothing traps and the run goes on; the outputs are what the division gives.
  Machine m;
  m.dt = 0.25f;
  for (int i = 0; i < 8; ++i) m.ConstTable[i] = 0.0f;
  m.ConstTable[5] = 10.0f;   // pid upper
  m.ConstTable[6] = -10.0f;  // pid lower
  // Three calls share input signal 2: lead-lag writes signal 1 with state from 0x10, PID writes
  // signal 3 from 0x11, and PI writes signal 4 from 0x13. Every time constant and gain reads a
  // zero cell.
  ASSERT_TRUE(load(m, "v002c000c000#37010s001v002c000c000c000c000c005c006#39011s003v002c000c000c005c006#38013s004\\"));
  m.SignalTable[2] = 1.0f;
  ASSERT_TRUE(test::runSteps(m, 3));
  EXPECT_TRUE(std::isnan(m.SignalTable[1]));  // leadlag: 0/0 and inf - inf
  EXPECT_TRUE(std::isnan(m.SignalTable[3]));  // pid: Td/Tf = 0/0
  EXPECT_EQ(m.SignalTable[4], 0.0f);          // pi: K = 0 times a limited term
  // InternalTable[0x13] is the PI block's integral term.
  EXPECT_EQ(m.InternalTable[0x13], 10.0f);    // x dt / 0 = inf, limited to the upper bound
}

// Delay of length 3: inputs 1 to 7 give four zeros, then 2, 3 and 4 as inputs 5, 6 and 7 arrive.
TEST(Blocks, DelayAndAverage) {
  Machine m;
  m.ConstTable[0] = 3.0f;
  EXPECT_EQ(runFed(m, "v002c000#42010s001\\", {1, 2, 3, 4, 5, 6, 7}), (Values{0, 0, 0, 0, 2, 3, 4}));

  Machine a;
  a.ConstTable[0] = 2.0f;
  // The first step outputs 0 and its input 2 never enters the window. After that each output is
  // the mean of the last two slots: (0+4)/2 = 2, (4+6)/2 = 5, (6+8)/2 = 7.
  EXPECT_EQ(runFed(a, "v002c000#45010s001\\", {2, 4, 6, 8}), (Values{0, 2, 5, 7}));

  Machine one;
  one.ConstTable[0] = 1.0f;
  EXPECT_EQ(runFed(one, "v002c000#45010s001\\", {2, 4, 6}), (Values{0, 4, 6}));

  // A length of 0 never stores.
  Machine none;
  none.ConstTable[0] = 0.0f;
  EXPECT_EQ(runFed(none, "v002c000#42010s001\\", {1, 2}), (Values{0, 0}));
  EXPECT_EQ(runFed(none, "v002c000#45010s001\\", {1, 2}), (Values{0, 0}));
}

// Profiles sample from t = 0 in steps of dt. polyLine interpolates, giving 2.5 at t = 0.25, and
// stepLine holds each value until the next point's time. Both give 0 before the first point and
// hold the last value after the last point.
TEST(Blocks, TimeProfiles) {
  // Points (0, 0), (1, 10), (2, 0) at C[0x20..0x25]; dt 0.25 s.
  const struct {
    const char* name;
    int op;
    Values points;
    Values expected;
  } cases[] = {
      {"polyLine", opPolyLine, {0, 0, 1, 10, 2, 0}, {0, 2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 0, 0}},
      {"stepLine", opStepLine, {0, 0, 1, 10, 2, 0}, {0, 0, 0, 0, 10, 10, 10, 10, 0, 0, 0}},
      {"starts late", opPolyLine, {0.5f, 3, 1, 4, 2, 4}, {0, 0, 3, 3.5f, 4, 4}},
      // A later point at time 0 restarts the cycle.
      {"restart", opPolyLine, {0, 1, 1, 2, 0, 0, 5, 5}, {1, 1.25f, 1.5f, 1.75f, 1, 1.25f, 1.5f, 1.75f, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.dt = 0.25f;
    for (std::size_t i = 0; i < c.points.size(); ++i) m.ConstTable[0x20 + i] = c.points[i];
    // C[0] holds the number of time-value pairs, not the number of cells.
    m.ConstTable[0] = static_cast<float>(c.points.size() / 2);
    m.InternalTable[0x11] = intCell(0x20);
    ASSERT_TRUE(load(m, "c000\"profile.txt\"c020#" + test::hex2(c.op) + "010s001\\"));
    EXPECT_EQ(traceSignal(m, 1, static_cast<int>(c.expected.size())), c.expected);
  }
}

// Output is 1 for duration/dt = 3 steps after a trigger. Mode 1 fires again at the second increase
// (step 2), so the output lasts through step 4. Modes outside 0..5 never fire.
TEST(Blocks, TriggerModes) {
  // dt 0.125 s, duration 0.375 s = 3 steps, level 0.5.
  const struct {
    const char* name;
    float mode;
    Values inputs;
    Values expected;
  } cases[] = {
      {"4 rising crossing", 4, {0, 1, 1, 1, 1}, {0, 1, 1, 1, 0}},
      {"4 needs to start below", 4, {1, 1, 1}, {0, 0, 0}},
      {"5 falling crossing", 5, {1, 0, 0, 0, 0, 1}, {0, 1, 1, 1, 0, 0}},
      {"0 any change", 0, {0, 0, 2, 2, 2, 2, 2}, {0, 0, 1, 1, 1, 0, 0}},
      {"1 increase retriggers", 1, {0, 1, 2, 2, 2, 2}, {0, 1, 1, 1, 1, 0}},
      {"2 decrease", 2, {3, 2, 2, 2, 2}, {0, 1, 1, 1, 0}},
      {"3 touching the level", 3, {0, 0.5f, 0.7f, 0.7f, 0.7f, 0.2f}, {0, 1, 1, 1, 1, 1}},
      {"mode 6 is never armed", 6, {0, 1, 0, 1}, {0, 0, 0, 0}},
      {"mode -1 is never armed", -1, {0, 1, 0, 1}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.dt = 0.125f;
    m.ConstTable[0] = c.mode;
    m.ConstTable[1] = 0.375f;
    m.ConstTable[2] = 0.5f;
    // The arguments are pushed in the order mode, input, duration, level.
    EXPECT_EQ(runFed(m, "c000v002c001c002#46010s001\\", c.inputs), c.expected);
  }
}

// Each row writes an integer into a block state cell that, with the size in C[1], would index
// outside its table, such as a base of 4095 or -5. runStep returns false and records the fault
// instead of reading there.
TEST(Blocks, StateThatPointsOutsideItsTableStopsTheStep) {
  const struct {
    const char* name;
    std::string text;
    int cell;         // InternalTable cell to corrupt
    int32_t value;
    float size;       // C[1], the size argument
  } cases[] = {
      {"w_udef table base", "c000c001\"w.txt\"c020#32010s001\\", 0x11, 4095, 4.0f},
      {"w_udef negative base", "c000c001\"w.txt\"c020#32010s001\\", 0x11, -5, 4.0f},
      {"polyLine table base", "c001\"p.txt\"c020#43010s001\\", 0x11, 4093, 3.0f},
      {"delay length past the table", "c000c001#42FF0s001\\", 0xFF0, 20, 30.0f},
      {"average length past the table", "c000c001#45FF0s001\\", 0xFF0, 1, 30.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.ConstTable[1] = c.size;
    m.InternalTable[static_cast<std::size_t>(c.cell)] = intCell(c.value);
    ASSERT_TRUE(load(m, c.text));
    EXPECT_FALSE(m.runStep());
    EXPECT_EQ(m.faultCode, FaultCode::blockIndexOutOfTable);
  }
}

}  // namespace
}  // namespace orvex::engine
