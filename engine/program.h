// CodeWords translated once per load into the form the interpreter runs:
// one instruction per word (a call with its operand is one), kinds that need
// no further decoding, branch targets as instruction indexes and the handler
// of every call resolved. Nothing here changes what a program computes; it
// only moves decoding out of the step.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/code_words.h"
#include "engine/operations.h"
#include "engine/register_form.h"

namespace orvex::engine {

enum class Kind : uint8_t {
  end,
  pushSignal,     // a = cell
  pushInternal,
  pushConst,
  readIndexed,    // a = base cell
  popSignal,
  popInternal,
  writeIndexed,
  branch,         // a = target; pops the tested value
  branchKeep,     // a = target; the value stays (branchPad)
  jump,           // a = target, forward or onto itself
  jumpBack,       // a = target, backward: counted against the loop budget
  add,
  sub,
  mul,
  div,
  gt,
  lt,
  ge,
  le,
  eq,
  ne,
  logicalAnd,
  logicalOr,
  logicalNot,
  call,           // fn(machine, top, a)

  // Runs of words fused into one instruction (fusion.cpp). Only programs
  // that run unchecked are fused, and never across a branch target. A
  // "source" is a cell of any table: table number in bits 12..13 (see
  // sourceOf), cell in bits 0..11.
  callArgs,       // push sources[b .. b+count), fn(machine, top, a), then the store
  addSource,      // push source b, then the operator
  subSource,
  mulSource,
  divSource,
  gtSource,
  ltSource,
  geSource,
  leSource,
  eqSource,
  neSource,
  gtSourceBranch, // push source b, compare, branch to a unless true
  ltSourceBranch,
  geSourceBranch,
  leSourceBranch,
  eqSourceBranch,
  neSourceBranch,
  moveSource,     // push source b, pop into the store
  readSource,     // push V[a + trunc(source b)] (push then indexed read)
};

// Where a fused instruction's pop goes.
enum class Store : uint8_t { none, signal, internal };

struct Instr {
  Kind kind = Kind::end;
  uint8_t need = 0;     // values the instruction takes off the stack
  uint8_t room = 255;   // deepest stack it may start on without passing 255 values
  uint8_t words = 1;    // code words it stands for (a call with its operand is 2)
  uint16_t a = 0;       // cell, target or operand
  uint16_t address = 0; // word address in CodeWords, for faults
  uint16_t b = 0;       // fused: source, or first entry of Program::sources
  uint16_t c = 0;       // fused: store cell
  uint8_t count = 0;    // callArgs: sources pushed
  uint8_t operation = 0;  // call: the operation number
  Store store = Store::none;
  OpHandler fn = nullptr;
};

// Table numbers of a source (bit 12 marks InternalTable, bit 13 ConstTable).
enum SourceTable : uint16_t { sourceSignal = 0, sourceInternal = 1, sourceConst = 2 };
constexpr uint16_t sourceOf(SourceTable table, uint16_t cell) {
  return static_cast<uint16_t>((table << 12) | (cell & 0xFFF));
}

struct Program {
  std::vector<Instr> code;        // ends with Kind::end
  std::vector<uint16_t> sources;  // pushes of the callArgs instructions
  RegisterProgram registers;     // the same program in register form, when unchecked
  bool loaded = false;
  bool checked = false;   // depth tested at every instruction
  bool branchPad = false; // the flag the program was decoded under
  std::size_t wordCount = 0;
};

// Verifies and translates a program. On a fault the result says where and no
// program is produced. Programs whose depth at every word is fixed and stays
// within 0..255 run unchecked: in register form (register_form.h), or fused
// in stack form when Machine::registerForm is off or words are counted; all
// others (and every program when checkEveryWord is set) run checked, word by
// word, so a fault names the exact word.
struct DecodeResult {
  Program program;
  CodeCheck check;
};
DecodeResult decodeProgram(std::span<const uint16_t> words, bool branchPad, bool checkEveryWord = false);

// Whether an instruction's `a` is a branch target.
bool hasTarget(Kind kind);

// Fuses runs of instructions of an unchecked program (fusion.cpp).
void fuseInstructions(Program& program);

}  // namespace orvex::engine
