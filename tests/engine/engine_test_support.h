// Helpers for the engine tests: load a program from its code text, run steps,
// and evaluate one operation on given arguments through a real program.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/code_words.h"
#include "engine/machine.h"

namespace orvex::engine::test {

inline std::string hex3(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%03X", static_cast<unsigned>(value) & 0xFFFu);
  return buffer;
}

inline std::string hex2(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(value) & 0xFFu);
  return buffer;
}

// Converts and loads a program; the text must convert and verify cleanly.
inline ::testing::AssertionResult load(Machine& machine, std::string_view text) {
  const int count = convertExecCode(text, machine.CodeWords);
  if (count < 0) return ::testing::AssertionFailure() << "convertExecCode gave " << count;
  if (!machine.loadCode()) return ::testing::AssertionFailure() << machine.faultMessage();
  return ::testing::AssertionSuccess();
}

// Runs `steps` steps from the current stepCount; stops at the first fault.
inline bool runSteps(Machine& machine, int steps) {
  for (int i = 0; i < steps; ++i) {
    if (!machine.runStep()) return false;
    ++machine.stepCount;
  }
  return true;
}

// Runs steps and collects V[cell] after each.
inline std::vector<float> traceSignal(Machine& machine, int cell, int steps) {
  std::vector<float> values;
  for (int i = 0; i < steps; ++i) {
    EXPECT_TRUE(machine.runStep()) << machine.faultMessage();
    values.push_back(machine.SignalTable[static_cast<std::size_t>(cell)]);
    ++machine.stepCount;
  }
  return values;
}

// Runs a program whose block reads its input from V[2] (set before each step)
// and writes its output to V[1]; returns V[1] after each step.
inline std::vector<float> runFed(Machine& machine, const std::string& text, const std::vector<float>& inputs) {
  EXPECT_TRUE(load(machine, text));
  std::vector<float> out;
  for (float x : inputs) {
    machine.SignalTable[2] = x;
    EXPECT_TRUE(machine.runStep()) << machine.faultMessage();
    out.push_back(machine.SignalTable[1]);
    ++machine.stepCount;
  }
  return out;
}

// The code text of a call of operation n on arguments pushed from ConstTable
// cells 0, 1, ...: "c000c001#NN[operand]s001\".
inline std::string callText(int n, std::size_t argc, int operand = 0x100) {
  std::string text;
  for (std::size_t i = 0; i < argc; ++i) text += "c" + hex3(static_cast<int>(i));
  text += "#" + hex2(n);
  if (n > kLastPlainOperation) text += hex3(operand);
  return text + "s001\\";
}

// One evaluation of operation n through the interpreter: the arguments go
// to ConstTable cells 0.., the result is popped into V[1].
inline float evalOp(Machine& machine, int n, std::vector<float> args, int operand = 0x100) {
  for (std::size_t i = 0; i < args.size(); ++i) machine.ConstTable[i] = args[i];
  EXPECT_TRUE(load(machine, callText(n, args.size(), operand)));
  EXPECT_TRUE(machine.runStep()) << machine.faultMessage();
  return machine.SignalTable[1];
}

}  // namespace orvex::engine::test
