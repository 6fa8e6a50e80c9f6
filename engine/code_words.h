// Checking and listing CodeWords, and why a program stops. The word layout
// and the operations are in isa/instruction_set.h, reading the code text in
// isa/exec_code.h; running a program is Machine's job.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "isa/exec_code.h"
#include "isa/instruction_set.h"

namespace orvex::engine {

using isa::kBranchBase;
using isa::kCallBase;
using isa::kEndMark;
using isa::kFirstBiquad;
using isa::kIndexedReadBase;
using isa::kIndexedWriteBase;
using isa::kJumpBase;
using isa::kLastBiquad;
using isa::kLastPlainOperation;
using isa::kMaxCodeWords;
using isa::kOperationCount;
using isa::kPopInternalBase;
using isa::kPopSignalBase;
using isa::kPushConstBase;
using isa::kPushInternalBase;
using isa::convertExecCode;
using isa::letterBase;

// Why a program stopped, or why it was refused before it started.
enum class FaultCode : uint8_t {
  none,
  noCode,               // no verified program: loadCode() was not called or failed
  noEndMark,            // the words run out before an end mark
  tooManyWords,         // more than kMaxCodeWords words before the end mark
  unknownOperation,     // a call of an operation number above 77
  missingOperand,       // a call above 44 whose operand word is missing
  operandOutOfTable,    // an operand whose block cells reach past InternalTable
  branchOutsideCode,    // a branch or jump target before the start or past the end mark
  branchIntoOperand,    // a branch or jump that lands on an operand word
  stackOverflow,        // more than 255 values on EvalStack
  stackUnderflow,       // a pop from an empty EvalStack
  modByZero,            // integer % by zero
  blockIndexOutOfTable, // a block's state, size or table base points outside its table
  finColumnMissing,     // Fin of a column that has no data in the current row
  fftSize,              // fft of a size other than 64, 128, 256 or 512
  endlessLoop,          // a step ran too many backward jumps
};

// The text form of one word ("v01A", "#39", "%FFE", "\" for the end mark).
// The operand word of a call has no form of its own: write it with
// operandText().
std::string codeWordText(uint16_t word);
std::string operandText(uint16_t word);

// One word disassembled for the monitor and listings, e.g.
// "v01A  push V[01A]" or "#35  lag1". Words outside the canonical range of
// their letter show the raw value as well.
std::string describeWord(uint16_t word);

// A listing of a whole program, one line per instruction: the word address in
// hex, the words (a call with its operand) and what they do.
std::vector<std::string> listCodeWords(std::span<const uint16_t> words);

// Where a program fails the checks made before it may run.
struct CodeCheck {
  FaultCode fault = FaultCode::none;
  int address = 0;    // word address the fault refers to
  int endIndex = -1;  // address of the end mark when the check passed
};

// Proves what the interpreter then no longer tests: the program ends with an
// end mark within kMaxCodeWords words, every call names a known operation and
// has its operand word, every block's fixed cells lie inside InternalTable,
// and every branch and jump lands on an instruction word or the end mark.
CodeCheck verifyCodeWords(std::span<const uint16_t> words);

}  // namespace orvex::engine
