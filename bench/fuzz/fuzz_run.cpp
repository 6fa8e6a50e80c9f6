// Compile a source, then run the program for a few hundred steps with
// ConstTable values taken from the input. Layout: byte 0 unit, byte 1 steps,
// then 64 bytes of constant values (16 floats for the first parameter and
// literal slots), then the source.
#include <cstdint>
#include <cstring>
#include <string>

#include "bench/fuzz/fuzz_common.h"
#include "compiler/compiler.h"
#include "engine/machine.h"
#include "engine/simulation_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::size_t kHead = 2 + 64;
  if (size < kHead) return 0;
  using namespace orvex;
  compiler::CompileInput input;
  input.device = fuzz::deviceFor(data[0]);
  input.mainSheet = {"main.txt", std::string(reinterpret_cast<const char*>(data) + kHead, size - kHead)};
  input.projectFolder = "/nonexistent-fuzz-folder/";
  const compiler::CompileResult program = compiler::compile(input);
  if (!program.succeeded) return 0;

  engine::Machine machine;
  machine.maxBackJumpsPerStep = 20000;  // keep each input quick
  engine::installProgram(machine, program, input.device.branchPad);
  float values[16];
  std::memcpy(values, data + 2, sizeof values);
  for (int i = 0; i < 8; ++i) machine.ConstTable[static_cast<std::size_t>(i)] = values[i];
  for (int i = 0; i < 8; ++i) machine.ConstTable[static_cast<std::size_t>(4095 - i)] = values[8 + i];
  machine.dt = 0.001f;
  machine.checkEveryWord = (data[1] & 0x80) != 0;
  if (!machine.loadCode()) return 0;
  const int steps = 1 + (data[1] & 0x7F) * 3;
  machine.clearRunState();
  for (int i = 0; i < steps; ++i) {
    machine.stepCount = static_cast<uint32_t>(i);
    if (!machine.runStep()) {
      (void)machine.faultMessage();
      break;
    }
  }
  return 0;
}
