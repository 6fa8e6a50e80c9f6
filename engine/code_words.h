// The instruction set of the Orvex-1 and its two encodings: the code text the
// compiler writes (ExecCodeText) and the 16-bit CodeWords the simulator and
// the unit execute. Converting, checking and listing code live here; running
// it is Machine's job.
//
//   word          text   effect
//   0000..1FFF    vXXX   push V[x]                        (V = SignalTable)
//   2000..2FFF    gXXX   push S[x]                        (S = InternalTable)
//   3000..3FFF    pXXX   e -> V[x + trunc(e)]             (indexed read)
//   4000..5FFF    cXXX   push C[x]                        (C = ConstTable)
//   6000..7FFF    sXXX   pop into V[x]
//   8000..8FFF    tXXX   pop into S[x], 32 bits unchanged
//   9000..9FFF    wXXX   e v -> ; V[x + trunc(e)] = v     (indexed write)
//   A000..BFFF    @XXX   continue if top > 0, else skip x words; pops the top
//   C000..DFFF    %XXX   jump by x words, x signed 12-bit
//   E000..FFFE    #NN    call operation n = w & 0xFF; above 44 the next
//                        word is the operand (#NNXXX in text)
//   FFFF          \      end mark
//
// Only the low 12 bits carry the field, so a word in the upper half of a
// letter's range (0x1xxx, 0x5xxx, ...) acts like the letter below it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::engine {

constexpr std::size_t kMaxCodeWords = 8192;  // words of a program, the end mark not counted
constexpr uint16_t kEndMark = 0xFFFF;
constexpr int kLastPlainOperation = 44;      // calls above this carry an operand word
constexpr int kOperationCount = 78;

// Word classes by the top bits, in the order the interpreter tests them.
constexpr uint16_t kCallBase = 0xE000;
constexpr uint16_t kJumpBase = 0xC000;
constexpr uint16_t kBranchBase = 0xA000;
constexpr uint16_t kIndexedWriteBase = 0x9000;
constexpr uint16_t kPopInternalBase = 0x8000;
constexpr uint16_t kPopSignalBase = 0x6000;
constexpr uint16_t kPushConstBase = 0x4000;
constexpr uint16_t kIndexedReadBase = 0x3000;
constexpr uint16_t kPushInternalBase = 0x2000;

// The five second-order filters: the converter drops the two constant pushes
// before their call, since the run preparation has already turned those
// constants into coefficients.
constexpr int kFirstBiquad = 0x3A;
constexpr int kLastBiquad = 0x3E;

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

// Converts ExecCodeText into CodeWords (the vector is replaced). Returns the
// number of words written, the end mark not counted. On a fault it returns
// zero or below: the negated word count for a character that cannot start a
// word, for a text without its closing backslash or quote, for more than
// kMaxCodeWords words and for a filter call with fewer than two words before
// it; -1 for a character inside a word that is not a hexadecimal digit.
// CodeWords always ends with the end mark, after the words converted so far.
int convertExecCode(std::string_view ExecCodeText, std::vector<uint16_t>& CodeWords);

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
