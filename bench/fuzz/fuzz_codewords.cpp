// Arbitrary code text: convertExecCode, verifyCodeWords, listing, loadCode
// and a few steps with random table contents. Byte 0: flags (branchPad,
// checked), byte 1 steps; the next 128 bytes fill table cells; the rest is
// the code text.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/code_words.h"
#include "engine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::size_t kHead = 2 + 128;
  if (size < kHead) return 0;
  using namespace orvex::engine;
  const std::string_view text(reinterpret_cast<const char*>(data) + kHead, size - kHead);
  Machine machine;
  machine.maxBackJumpsPerStep = 20000;
  const int count = convertExecCode(text, machine.CodeWords);
  (void)count;
  const CodeCheck check = verifyCodeWords(machine.CodeWords);
  (void)check;
  (void)listCodeWords(machine.CodeWords);
  for (uint16_t w : machine.CodeWords) (void)describeWord(w);
  // Cells 0..7 and 4088..4095 of each table from the input (32 floats).
  float cells[32];
  std::memcpy(cells, data + 2, sizeof cells);
  for (int i = 0; i < 4; ++i) {
    machine.SignalTable[static_cast<std::size_t>(i)] = cells[i];
    machine.ConstTable[static_cast<std::size_t>(i)] = cells[4 + i];
    machine.InternalTable[static_cast<std::size_t>(i)] = cells[8 + i];
    machine.SignalTable[static_cast<std::size_t>(4095 - i)] = cells[12 + i];
    machine.ConstTable[static_cast<std::size_t>(4095 - i)] = cells[16 + i];
    machine.InternalTable[static_cast<std::size_t>(4095 - i)] = cells[20 + i];
  }
  for (int i = 0; i < 8; ++i) machine.InternalTable[static_cast<std::size_t>(4 + i)] = cells[24 + i];
  machine.branchPad = (data[0] & 1) != 0;
  machine.checkEveryWord = (data[0] & 2) != 0;
  machine.dt = (data[0] & 4) ? cells[0] : 0.001f;
  if (!machine.loadCode()) return 0;
  const int steps = 1 + data[1];
  for (int i = 0; i < steps; ++i) {
    machine.stepCount = (data[0] & 8) ? 0xFFFFFFF0u + static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
    if (!machine.runStep()) {
      (void)machine.faultMessage();
      break;
    }
  }
  return 0;
}
