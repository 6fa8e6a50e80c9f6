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
};

struct Instr {
  Kind kind = Kind::end;
  uint8_t need = 0;     // values the instruction takes off the stack
  uint8_t room = 255;   // deepest stack it may start on without passing 255 values
  uint16_t a = 0;       // cell, target or operand
  uint16_t address = 0; // word address in CodeWords, for faults
  OpHandler fn = nullptr;
};

struct Program {
  std::vector<Instr> code;       // ends with Kind::end
  bool loaded = false;
  bool checked = false;   // depth tested at every instruction
  bool branchPad = false; // the flag the program was decoded under
  std::size_t wordCount = 0;
};

// Verifies and translates a program. On a fault the result says where and no
// program is produced. Programs whose depth at every word is fixed and stays
// within 0..255 run unchecked; all others run checked, word by
// word, so a fault names the exact word.
struct DecodeResult {
  Program program;
  CodeCheck check;
};
DecodeResult decodeProgram(std::span<const uint16_t> words, bool branchPad);

}  // namespace orvex::engine
