// The execution model of the Orvex-1 as the PC simulator runs it: the three
// data tables, the evaluation stack, the time cell, dt and the step counter,
// the FFT scratch area, the program (CodeWords) and the random generator.
//
// One Machine lives as long as the program that owns it and is passed by
// reference to whoever needs it; several can exist side by side. The random
// generator is seeded once, when the Machine is made, and is never reseeded,
// so successive runs continue one sequence.
//
// Running a program:
//   convertExecCode(text, machine.CodeWords);
//   machine.branchPad = device.branchPad;
//   if (!machine.loadCode()) report(machine.faultMessage());
//   for (machine.stepCount = 0; ...; ++machine.stepCount)
//     if (!machine.runStep()) { report(machine.faultMessage()); break; }
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/code_words.h"
#include "engine/program.h"

namespace orvex::engine {

constexpr int kTableCells = 4096;
constexpr int kStackCells = 256;  // cell 0 is never written: 255 values at most
constexpr int kMaxStackDepth = kStackCells - 1;
constexpr int kFftScratchCells = 512;

// The input data file of `Fin` as the simulation run presents it to the
// program: which column sits in which slot, and the current row's values by
// slot. The run registers the columns before the first step and writes the
// row's values before each step; the engine itself reads no files.
struct FinInput {
  static constexpr int kColumnLimit = 1024;  // a 2048-character line holds no more fields
  static constexpr int kSlots = 8;

  FinInput() { clear(); }
  void clear();
  // Registers a Fin call's column in the next slot and returns the slot; -1
  // when the column is outside 0..kColumnLimit-1 or all slots are taken.
  int addColumn(int column);
  int slotCount() const { return usedSlots; }

  std::array<int8_t, kColumnLimit> slotOfColumn;  // -1 where the column has no slot
  std::array<int16_t, kSlots> columnOfSlot;        // the field each slot is read from
  std::array<float, kSlots> values{};              // the current row, by slot
  int usedSlots = 0;  // not "slots": Qt defines that word as a macro
};

class Machine {
 public:
  Machine();

  // Verifies CodeWords and prepares them for runStep under the current
  // branchPad. On a fault returns false, sets faultCode and faultAddress and
  // leaves no program loaded. Call again after CodeWords or branchPad change.
  bool loadCode();

  // Executes the loaded program once, from the first word to the end mark,
  // as step number stepCount. Returns false when the step ended on a fault
  // (faultCode, faultAddress); the tables then hold what the step wrote
  // before it. The caller advances stepCount.
  bool runStep();

  // The state a run starts from: stepCount 0, SignalTable, InternalTable and
  // the stack cleared, no fault. ConstTable and the random generator keep
  // their contents.
  void clearRunState();

  // The next 15-bit number of the random generator.
  uint32_t nextRandom();

  // Whether the loaded program runs with a depth check on every word: a
  // program whose stack depth is not fixed at every word (a `return` inside
  // an `if`, a loop that keeps values) is checked as it runs; all others were
  // proven within bounds when loaded.
  bool stackChecked() const { return program.checked; }

  // Whether runStep runs the loaded program in register form (fixed-depth
  // programs while registerForm is set and words are not being counted).
  bool runsInRegisterForm() const { return registerForm && !countWords && program.registers.present; }

  // The fault in words for the message box and the command line, naming the
  // word address and the word.
  std::string faultMessage() const;

  std::array<float, kTableCells> SignalTable{};    // V: signals and arrays
  std::array<float, kTableCells> ConstTable{};     // C: parameters, literals, data-file tables
  std::array<float, kTableCells> InternalTable{};  // S: block state, coefficients, table bases
  std::array<float, kStackCells> EvalStack{};
  std::array<float, kFftScratchCells> fftScratch{};  // imaginary parts during fft
  float timeCell = 0.0f;                             // currTime of the step, seconds
  float dt = 0.0f;                                   // seconds per step, single precision
  uint32_t stepCount = 0;                            // completed steps; the step being run
  std::vector<uint16_t> CodeWords{kEndMark};         // the program, ended by the end mark
  bool branchPad = false;  // with branchPad the unit keeps the tested value on the stack
  bool checkEveryWord = false;  // read by loadCode: depth checks on every word, no fusion (slower)
  bool registerForm = true;     // off: fixed-depth programs run in the fused stack form instead
  uint32_t randomState = 1;
  FinInput fin;

  FaultCode faultCode = FaultCode::none;
  int faultAddress = 0;  // word address of the fault in CodeWords
  int evalDepth = 0;     // values left on EvalStack when the last step ended

  // A step that takes more backward jumps than this is taken for an endless
  // loop and stopped: far beyond what the unit executes in its longest period.
  uint32_t maxBackJumpsPerStep = 10'000'000;

  // Profiling: with countWords set, runStep adds the code words it executes
  // (a call's operand word included) to wordsExecuted. Costs nothing when off.
  bool countWords = false;
  uint64_t wordsExecuted = 0;

 private:
  template <bool Checked, bool Counting>
  bool execute();
  bool executeRegisters();  // register_run.cpp

  Program program;
};

// Sets the fault for a handler and returns the null top that reports it.
inline float* raiseFault(Machine& machine, FaultCode code) {
  machine.faultCode = code;
  return nullptr;
}

}  // namespace orvex::engine
