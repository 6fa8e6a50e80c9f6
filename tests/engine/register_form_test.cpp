// The register form against the fused stack form: every example and many
// generated fixed-depth programs, every table cell compared bit for bit after
// every step, faults included.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/project_model.h"
#include "base/project_sources.h"
#include "compiler/compiler.h"
#include "engine/cell.h"
#include "engine/machine.h"
#include "engine/operations.h"
#include "engine/record_buffer.h"
#include "engine/run_reporter.h"
#include "engine/simulation_run.h"
#include "engine/simulator_setup.h"

namespace orvex::engine {
namespace {

// Empty when both machines hold the same cells and ended the step alike.
std::string difference(const Machine& reg, const Machine& stack) {
  if (reg.faultCode != stack.faultCode) return "fault code";
  if (reg.faultCode != FaultCode::none && reg.faultAddress != stack.faultAddress) return "fault address";
  if (reg.faultCode == FaultCode::none && reg.evalDepth != stack.evalDepth) return "depth at the end";
  if (std::memcmp(reg.SignalTable.data(), stack.SignalTable.data(), sizeof reg.SignalTable) != 0) return "SignalTable";
  if (std::memcmp(reg.InternalTable.data(), stack.InternalTable.data(), sizeof reg.InternalTable) != 0) {
    return "InternalTable";
  }
  if (std::memcmp(reg.ConstTable.data(), stack.ConstTable.data(), sizeof reg.ConstTable) != 0) return "ConstTable";
  if (std::memcmp(reg.fftScratch.data(), stack.fftScratch.data(), sizeof reg.fftScratch) != 0) return "fft scratch";
  return {};
}

// --- the examples, prepared as orvexs-cli simulate prepares them ----------

struct ExampleRun {
  explicit ExampleRun(const std::string& path, bool registerForm) {
    Result<base::ProjectSources> sources = base::loadProjectSources(path);
    EXPECT_TRUE(sources.isOk()) << path;
    if (!sources.isOk()) return;
    program = compiler::compile(sources->input);
    EXPECT_TRUE(program.succeeded) << path;
    Result<base::ProjectLines> lines = base::LoadProjectLines(path);
    EXPECT_TRUE(lines.isOk()) << path;
    if (!lines.isOk()) return;
    SimulatorSetup setup = readSimulatorSetup(*lines, program);
    std::vector<std::string> bad;
    machine.registerForm = registerForm;
    installProgram(machine, program, false);
    run = std::make_unique<SimulationRun>(machine, buffer, reporter, program);
    run->inputs.settings = setup.settings;
    run->inputs.parameters = parameterValues(setup.parameters, bad);
    run->inputs.recordNames = setup.recorded;
    run->inputs.projectFolder = sources->input.projectFolder;
  }

  compiler::CompileResult program;
  Machine machine;
  RecordBuffer buffer;
  CollectingReporter reporter;
  std::unique_ptr<SimulationRun> run;
};

TEST(RegisterForm, EveryExampleStepsAlikeInBothForms) {
  const char* kExamples[] = {"fft_spectrum/fft_spectrum.wfp", "filter_chain/filter_chain.wfp",
                             "measured_input/measured_input.wfp", "pid_loop/pid_loop.wfp",
                             "user_functions/user_functions.wfp"};
  for (const char* name : kExamples) {
    SCOPED_TRACE(name);
    const std::string path = std::string(ORVEX_SOURCE_DIR) + "/examples/" + name;
    ExampleRun reg(path, true);
    ExampleRun stack(path, false);
    for (ExampleRun* r : {&reg, &stack}) {
      if (r->run) r->run->inputs.settings.recTime = "5";  // thousands of steps at any period up to 1 ms
    }
    ASSERT_TRUE(reg.run && stack.run);
    ASSERT_TRUE(reg.run->begin());
    ASSERT_TRUE(stack.run->begin());
    EXPECT_TRUE(reg.machine.runsInRegisterForm());
    EXPECT_FALSE(stack.machine.runsInRegisterForm());
    int steps = 0;
    for (; steps < 3000; ++steps) {
      const RunState a = reg.run->runFor(1);
      const RunState b = stack.run->runFor(1);
      ASSERT_EQ(a, b) << "step " << steps;
      const std::string diff = difference(reg.machine, stack.machine);
      ASSERT_EQ(diff, "") << "step " << steps;
      if (a != RunState::running) break;
    }
    EXPECT_GE(steps, 2000);
  }
}

// --- generated programs ------------------------------------------------------

// Writes balanced statements: expressions built from pushes, operators,
// calls of plain operations and of blocks, indexed reads and writes, stores,
// if / else, counted loops, and now and then a value left on the stack.
class ProgramWriter {
 public:
  explicit ProgramWriter(uint32_t seed) : rng(seed) {}

  std::vector<uint16_t> program() {
    std::vector<uint16_t> words;
    const int statements = 3 + pick(10);
    for (int i = 0; i < statements; ++i) statement(words, 0);
    if (pick(4) == 0) expression(words, 0);  // left on the stack
    words.push_back(kEndMark);
    return words;
  }

 private:
  int pick(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }
  uint16_t cell() { return static_cast<uint16_t>(pick(4) == 0 ? 0x20 + pick(8) : pick(24)); }

  void expression(std::vector<uint16_t>& w, int level) {
    const int p = level > 3 ? pick(3) : pick(12);
    switch (p) {
      case 0: w.push_back(cell()); return;                                  // v
      case 1: w.push_back(static_cast<uint16_t>(0x2000 | cell())); return;  // g
      case 2: w.push_back(static_cast<uint16_t>(0x4000 | pick(24))); return;  // c
      case 3:
      case 4:
      case 5: {  // operator
        expression(w, level + 1);
        expression(w, level + 1);
        const int op = pick(16);  // the binary operators: 0..16 without "!"
        w.push_back(static_cast<uint16_t>(0xE000 | (op >= opNot ? op + 1 : op)));
        return;
      }
      case 6: {  // mathematics and the small operations
        static constexpr uint8_t kPlain[] = {opInt, opSqrt, opExp, opPow, opLog, opSin, opAtan2, opTanh,
                                             opCurrTime, opPulse, opRandom, opGauss, opNot};
        const uint8_t op = kPlain[pick(static_cast<int>(std::size(kPlain)))];
        for (int k = 0; k < kOperations[op].pops; ++k) expression(w, level + 1);
        w.push_back(static_cast<uint16_t>(0xE000 | op));
        return;
      }
      case 7:
      case 8: {  // a block with its operand
        static constexpr uint8_t kBlocks[] = {opWSin, opWSqr,  opHysteresis, opIntegral, opLag1,    opDeriv,
                                              opLeadLag, opPi, opPid, opTrigger, opLimit, opAbs, opGetState,
                                              opBqLpf, opIir, opFir, opDelay, opAverage};
        const uint8_t op = kBlocks[pick(static_cast<int>(std::size(kBlocks)))];
        for (int k = 0; k < kOperations[op].pops; ++k) expression(w, level + 1);
        w.push_back(static_cast<uint16_t>(0xE000 | op));
        w.push_back(static_cast<uint16_t>(0x100 + 4 * pick(16)));
        return;
      }
      case 9: {  // indexed read
        expression(w, level + 1);
        w.push_back(static_cast<uint16_t>(0x3000 | pick(24)));
        return;
      }
      default: w.push_back(static_cast<uint16_t>(0x4000 | pick(24))); return;
    }
  }

  // Words of `body` appended after a branch or jump over them.
  static void append(std::vector<uint16_t>& w, const std::vector<uint16_t>& body) {
    w.insert(w.end(), body.begin(), body.end());
  }

  void statement(std::vector<uint16_t>& w, int level) {
    const int p = level > 1 ? pick(4) : pick(9);
    switch (p) {
      case 0:
      case 1:  // store into V
        expression(w, 0);
        w.push_back(static_cast<uint16_t>(0x6000 | cell()));
        return;
      case 2:  // store into S
        expression(w, 0);
        w.push_back(static_cast<uint16_t>(0x8000 | cell()));
        return;
      case 3:  // indexed write
        expression(w, 1);
        expression(w, 1);
        w.push_back(static_cast<uint16_t>(0x9000 | pick(24)));
        return;
      case 4:
      case 5: {  // if
        expression(w, 1);
        std::vector<uint16_t> body;
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) statement(body, level + 1);
        w.push_back(static_cast<uint16_t>(0xA000 | body.size()));
        append(w, body);
        return;
      }
      case 6:
      case 7: {  // if / else
        expression(w, 1);
        std::vector<uint16_t> yes;
        std::vector<uint16_t> no;
        statement(yes, level + 1);
        statement(no, level + 1);
        w.push_back(static_cast<uint16_t>(0xA000 | (yes.size() + 1)));
        append(w, yes);
        w.push_back(static_cast<uint16_t>(0xC000 | no.size()));
        append(w, no);
        return;
      }
      default: {  // for V[0x30 + level] = 0 while < C[0x1F]: body, += 1
        const uint16_t counter = static_cast<uint16_t>(0x30 + level);
        w.push_back(0x4000 | 0x1D);  // 0
        w.push_back(static_cast<uint16_t>(0x6000 | counter));
        const std::size_t top = w.size();
        std::vector<uint16_t> body;
        statement(body, level + 1);
        body.push_back(counter);
        body.push_back(0x4000 | 0x1E);  // 1
        body.push_back(0xE000 | opAdd);
        body.push_back(static_cast<uint16_t>(0x6000 | counter));
        w.push_back(counter);
        w.push_back(0x4000 | 0x1F);  // the count
        w.push_back(0xE000 | opLt);
        w.push_back(static_cast<uint16_t>(0xA000 | (body.size() + 1)));
        append(w, body);
        const int back = static_cast<int>(top) - static_cast<int>(w.size() + 1);
        w.push_back(static_cast<uint16_t>(0xC000 | (back & 0xFFF)));
        return;
      }
    }
  }

  std::mt19937 rng;
};

float oddValue(std::mt19937& rng) {
  static constexpr float kValues[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 3.0f, 7.0f, 100.0f, 1e10f, -1e30f,
                                      std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN()};
  if (rng() % 3 == 0) return kValues[rng() % std::size(kValues)];
  return std::uniform_real_distribution<float>(-4.0f, 4.0f)(rng);
}

void fillTables(Machine& m, uint32_t seed) {
  std::mt19937 rng(seed);
  m.clearRunState();
  m.dt = 0.001f;
  for (int i = 0; i < 0x1D; ++i) m.ConstTable[static_cast<std::size_t>(i)] = oddValue(rng);
  m.ConstTable[0x1D] = 0.0f;
  m.ConstTable[0x1E] = 1.0f;
  m.ConstTable[0x1F] = 3.0f;
  for (int i = 0; i < 0x30; ++i) m.SignalTable[static_cast<std::size_t>(i)] = oddValue(rng);
  for (int i = 0; i < 0x30; ++i) m.InternalTable[static_cast<std::size_t>(i)] = oddValue(rng);
}

TEST(RegisterForm, GeneratedProgramsStepAlikeInBothForms) {
  int registerPrograms = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<uint16_t> words = ProgramWriter(seed).program();
    for (bool branchPad : {false, true}) {
      Machine reg;
      Machine stack;
      stack.registerForm = false;
      for (Machine* m : {&reg, &stack}) {
        m->CodeWords = words;
        m->branchPad = branchPad;
        fillTables(*m, seed);
      }
      ASSERT_EQ(reg.loadCode(), stack.loadCode());
      if (!reg.runsInRegisterForm()) continue;  // a loop kept a value (branchPad)  // a depth the generator did not keep fixed
      ++registerPrograms;
      for (uint32_t step = 0; step < 1500; ++step) {
        reg.stepCount = stack.stepCount = step;
        const bool a = reg.runStep();
        const bool b = stack.runStep();
        ASSERT_EQ(a, b) << "step " << step;
        ASSERT_EQ(difference(reg, stack), "") << "step " << step << (branchPad ? " with branchPad" : "");
      }
    }
  }
  EXPECT_GE(registerPrograms, 60);  // every one without branchPad, and a few with it
}

// Values folded from cells that an inline block or a store then overwrites
// must be the values from before the write.
TEST(RegisterForm, FoldedValuesSurviveWritesToTheirCells) {
  const std::vector<std::vector<uint16_t>> kPrograms = {
      {0x2100, 0x4001, 0xE035, 0x0100, 0x6001, kEndMark},                  // lag1 of its own state
      {0x2100, 0x0002, 0x4001, 0xE035, 0x0100, 0xE000, 0x6003, kEndMark},  // S[100] + lag1 writing S[100]
      {0x2102, 0x0001, 0x4002, 0xE040, 0x0100, 0xE000, 0x6004, kEndMark},  // S[102] + fir writing its ring
      {0x0001, 0x4001, 0xE035, 0x0100, 0x8100, kEndMark},                  // lag1 stored into its own state
      {0x0001, 0x0002, 0x4003, 0x6001, 0xE001, 0x6002, kEndMark},          // V1 - V2 after V1 is overwritten
      {0x0005, 0x0006, 0x4004, 0x9000, 0x0005, 0xE000, 0x6007, kEndMark},  // old V5 + V5 after V[trunc V6] = C4
  };
  for (std::size_t p = 0; p < kPrograms.size(); ++p) {
    SCOPED_TRACE("program " + std::to_string(p));
    Machine reg;
    Machine stack;
    stack.registerForm = false;
    for (Machine* m : {&reg, &stack}) {
      m->CodeWords = kPrograms[p];
      m->dt = 0.01f;
      for (int i = 1; i < 8; ++i) m->SignalTable[static_cast<std::size_t>(i)] = 0.5f * static_cast<float>(i);
      m->ConstTable[1] = 0.05f;
      m->ConstTable[2] = 4.0f;  // taps
      m->ConstTable[3] = -2.0f;
      m->ConstTable[4] = 1.25f;
      for (int i = 0; i < 4; ++i) m->ConstTable[static_cast<std::size_t>(0x20 + i)] = 0.25f * static_cast<float>(i + 1);
      m->InternalTable[0x100] = 0.0f;      // also the fir position 0
      m->InternalTable[0x101] = intCell(0x20);  // the fir coefficients
      m->SignalTable[6] = 5.0f;
      ASSERT_TRUE(m->loadCode());
    }
    ASSERT_TRUE(reg.runsInRegisterForm());
    for (uint32_t step = 0; step < 100; ++step) {
      reg.stepCount = stack.stepCount = step;
      ASSERT_EQ(reg.runStep(), stack.runStep());
      ASSERT_EQ(difference(reg, stack), "") << "step " << step;
    }
  }
}

// A copied machine must not keep running on the cells of the original.
TEST(RegisterForm, ACopiedMachineRunsOnItsOwnCells) {
  Machine original;
  original.CodeWords = {0x4000, 0x0001, 0xE000, 0x6001, kEndMark};  // V1 = C0 + V1
  original.ConstTable[0] = 1.0f;
  ASSERT_TRUE(original.loadCode());
  ASSERT_TRUE(original.runsInRegisterForm());
  ASSERT_TRUE(original.runStep());
  Machine copy = original;
  ASSERT_TRUE(copy.runStep());
  ASSERT_TRUE(copy.runStep());
  EXPECT_EQ(original.SignalTable[1], 1.0f);
  EXPECT_EQ(copy.SignalTable[1], 3.0f);
}

}  // namespace
}  // namespace orvex::engine
