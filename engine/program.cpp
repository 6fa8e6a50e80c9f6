#include "engine/program.h"

#include <algorithm>

namespace orvex::engine {

namespace {

constexpr int kMaxDepth = 255;

// Operators the interpreter runs inline instead of calling their handler; the
// inline forms use the same arithmetic (cell.h) as the handlers.
Kind inlineKind(int n) {
  switch (n) {
    case opAdd: return Kind::add;
    case opSub: return Kind::sub;
    case opMul: return Kind::mul;
    case opDiv: return Kind::div;
    case opGt: return Kind::gt;
    case opLt: return Kind::lt;
    case opGe: return Kind::ge;
    case opLe: return Kind::le;
    case opEq: return Kind::eq;
    case opNe: return Kind::ne;
    case opLAnd: return Kind::logicalAnd;
    case opLOr: return Kind::logicalOr;
    case opNot: return Kind::logicalNot;
    default: return Kind::call;
  }
}

struct StackEffect {
  int need = 0;   // values taken
  int delta = 0;  // depth after minus depth before
  int peak = 0;   // highest rise above the starting depth while it runs
};

StackEffect effectOf(const Instr& in, int operation) {
  switch (in.kind) {
    case Kind::pushSignal:
    case Kind::pushInternal:
    case Kind::pushConst: return {0, 1, 1};
    case Kind::readIndexed: return {1, 0, 0};
    case Kind::popSignal:
    case Kind::popInternal:
    case Kind::branch: return {1, -1, 0};
    case Kind::branchKeep: return {1, 0, 0};
    case Kind::writeIndexed: return {2, -2, 0};
    case Kind::jump:
    case Kind::jumpBack:
    case Kind::end: return {0, 0, 0};
    default: break;
  }
  const Operation& op = kOperations[operation];
  const int delta = op.pushes - op.pops;
  // Above 44 the unit pushes the operand before the handler runs.
  const int operandRise = operation > kLastPlainOperation ? 1 : 0;
  return {op.pops, delta, std::max({0, delta, operandRise})};
}

// Follows every path from the first instruction and reports whether each
// reachable instruction starts at one fixed depth that keeps it within
// 0..255. When it does, no step of the program can leave those bounds and
// the interpreter need not look.
// depthAt receives the depth each instruction starts at (-1 where none reaches).
bool depthIsFixedAndBounded(const std::vector<Instr>& code, const std::vector<StackEffect>& effects,
                            std::vector<int>& depthAt) {
  depthAt.assign(code.size(), -1);
  std::vector<std::size_t> pending{0};
  depthAt[0] = 0;
  auto reach = [&](std::size_t target, int depth) {
    if (depthAt[target] == -1) {
      depthAt[target] = depth;
      pending.push_back(target);
      return true;
    }
    return depthAt[target] == depth;
  };
  while (!pending.empty()) {
    const std::size_t i = pending.back();
    pending.pop_back();
    const Instr& in = code[i];
    const StackEffect& e = effects[i];
    const int depth = depthAt[i];
    if (depth < e.need || depth + e.peak > kMaxDepth) return false;
    if (in.kind == Kind::end) continue;
    const int after = depth + e.delta;
    if (in.kind != Kind::jump && in.kind != Kind::jumpBack && !reach(i + 1, after)) return false;
    if (hasTarget(in.kind) && !reach(in.a, after)) return false;
  }
  return true;
}

}  // namespace

DecodeResult decodeProgram(std::span<const uint16_t> words, bool branchPad, bool checkEveryWord) {
  DecodeResult result;
  result.check = verifyCodeWords(words);
  if (result.check.fault != FaultCode::none) return result;

  const int endIndex = result.check.endIndex;
  Program& program = result.program;
  std::vector<StackEffect> effects;
  std::vector<int> instructionAt(static_cast<std::size_t>(endIndex) + 1, -1);

  for (int at = 0; at < endIndex;) {
    instructionAt[at] = static_cast<int>(program.code.size());
    const uint16_t word = words[at];
    const uint16_t field = word & 0xFFF;
    Instr in;
    in.address = static_cast<uint16_t>(at);
    int operation = -1;
    int next = at + 1;
    if (word >= kCallBase) {
      operation = word & 0xFF;
      in.kind = inlineKind(operation);
      in.fn = kOperations[operation].handler;
      in.operation = static_cast<uint8_t>(operation);
      if (operation > kLastPlainOperation) {
        in.a = words[at + 1];
        in.words = 2;
        next = at + 2;
      }
    } else if (word >= kJumpBase) {
      const int offset = (field & 0x800) ? field - 4096 : field;
      const int target = at + 1 + offset;
      in.kind = target <= at ? Kind::jumpBack : Kind::jump;
      in.a = static_cast<uint16_t>(target);  // a word address until resolved below
    } else if (word >= kBranchBase) {
      in.kind = branchPad ? Kind::branchKeep : Kind::branch;
      in.a = static_cast<uint16_t>(at + 1 + field);
    } else {
      in.a = field;
      if (word >= kIndexedWriteBase) in.kind = Kind::writeIndexed;
      else if (word >= kPopInternalBase) in.kind = Kind::popInternal;
      else if (word >= kPopSignalBase) in.kind = Kind::popSignal;
      else if (word >= kPushConstBase) in.kind = Kind::pushConst;
      else if (word >= kIndexedReadBase) in.kind = Kind::readIndexed;
      else if (word >= kPushInternalBase) in.kind = Kind::pushInternal;
      else in.kind = Kind::pushSignal;
    }
    const StackEffect effect = effectOf(in, operation);
    in.need = static_cast<uint8_t>(effect.need);
    in.room = static_cast<uint8_t>(kMaxDepth - effect.peak);
    effects.push_back(effect);
    program.code.push_back(in);
    at = next;
  }
  instructionAt[endIndex] = static_cast<int>(program.code.size());
  Instr end;
  end.address = static_cast<uint16_t>(endIndex);
  end.words = 0;
  program.code.push_back(end);
  effects.push_back({});

  // verifyCodeWords has proven that every target is an instruction.
  for (Instr& in : program.code) {
    if (hasTarget(in.kind)) in.a = static_cast<uint16_t>(instructionAt[in.a]);
  }

  std::vector<int> depthAt;
  program.checked = checkEveryWord || !depthIsFixedAndBounded(program.code, effects, depthAt);
  if (!program.checked) {
    program.registers = buildRegisterForm(program, depthAt);
    fuseInstructions(program);
  }
  program.branchPad = branchPad;
  program.wordCount = static_cast<std::size_t>(endIndex);
  program.loaded = true;
  return result;
}

}  // namespace orvex::engine
