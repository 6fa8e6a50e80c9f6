/*
 * Translates a stack-form Program into a RegisterProgram, using the fixed starting depth
 * decodeProgram found for each instruction. Each register instruction names the cells it reads (x,
 * y) and writes (z) instead of passing values through EvalStack. Translator folds pushes into
 * operands and a following pop into the result cell. It also fuses a comparison with the branch
 * after it and gives common blocks their own kinds. bindRegisterForm then turns every encoded cell
 * into a pointer into one machine's tables; those pointers are what px, py, pz, args and the
 * copies hold.
 */
#include "engine/register_form.h"

#include <cassert>

#include "engine/machine.h"
#include "engine/program.h"

namespace orvex::engine {

namespace {

// Stack value k lives in EvalStack cell k. isSlot uses the same tag bits, above bit 11, that
// cellPointer decodes to tell a slot from a table cell.
uint16_t slotCell(int slot) { return regCell(regStack, static_cast<uint16_t>(slot)); }
bool isSlot(uint16_t cell) { return (cell >> 12) == regStack; }

// Only two-operand operators map here. logicalNot has its own case in translate, and end stands
// for "no operator", which translate asserts never happens.
RegKind operatorKind(Kind kind) {
  switch (kind) {
    case Kind::add: return RegKind::add;
    case Kind::sub: return RegKind::sub;
    case Kind::mul: return RegKind::mul;
    case Kind::div: return RegKind::div;
    case Kind::gt: return RegKind::gt;
    case Kind::lt: return RegKind::lt;
    case Kind::ge: return RegKind::ge;
    case Kind::le: return RegKind::le;
    case Kind::eq: return RegKind::eq;
    case Kind::ne: return RegKind::ne;
    case Kind::logicalAnd: return RegKind::logicalAnd;
    case Kind::logicalOr: return RegKind::logicalOr;
    default: return RegKind::end;
  }
}

// A result of end means the operator cannot fuse with a following branch; this covers the
// arithmetic and logical operators.
RegKind branchingKind(RegKind compare) {
  switch (compare) {
    case RegKind::gt: return RegKind::branchGt;
    case RegKind::lt: return RegKind::branchLt;
    case RegKind::ge: return RegKind::branchGe;
    case RegKind::le: return RegKind::branchLe;
    case RegKind::eq: return RegKind::branchEq;
    case RegKind::ne: return RegKind::branchNe;
    default: return RegKind::end;
  }
}

// The translation walks the instructions with a symbolic stack: entry k is
// the cell that holds stack value k, either slot k itself or a table cell
// whose push was folded. Before a cell is written, every folded value still
// reading it is first copied to its slot ("materialized"), and at every
// block boundary all of them are, so each path into a target finds the
// values in their slots.
class Translator {
 public:
  // Every branch and jump target is marked once. run uses the marks to reset the symbolic stack to
  // plain slots, and joinable uses them never to merge across a block boundary.
  Translator(const Program& program, const std::vector<int>& depthAt) : old(program.code), depthAt(depthAt) {
    isTarget.assign(old.size(), 0);
    for (const Instr& in : old) {
      if (hasTarget(in.kind)) isTarget[in.a] = 1;
    }
    newIndex.assign(old.size(), -1);
  }

  RegisterProgram run() {
    bool fallsThrough = false;
    for (std::size_t i = 0; i < old.size();) {
      // Unreachable instructions produce no register code and keep newIndex -1; no jump names
      // them, because every target is reached.
      if (depthAt[i] < 0) {  // unreachable
        ++i;
        continue;
      }
      // A block starts at each target and after any jump or end. When falling into a target, the
      // moves are emitted before newIndex[i] is set. They therefore belong to the path from above,
      // and a jump to i lands after them with its values already in slots.
      if (isTarget[i] || !fallsThrough) {
        if (fallsThrough) materializeAll(old[i].address);
        stack.clear();
        for (int k = 1; k <= depthAt[i]; ++k) stack.push_back(slotCell(k));
      }
      // The symbolic stack must match the depth found by decodeProgram; otherwise every slot
      // number from here on would be wrong.
      assert(static_cast<int>(stack.size()) == depthAt[i]);
      newIndex[i] = static_cast<int>(out.code.size());
      const std::size_t consumed = translate(i);
      // When a pop or branch was joined, the last consumed instruction decides whether control
      // falls through.
      const Kind last = old[i + consumed - 1].kind;
      fallsThrough = last != Kind::jump && last != Kind::jumpBack && last != Kind::end;
      i += consumed;
    }
    // Targets are rewritten only once all code is emitted, because forward targets have no index
    // before that. Joined instructions are never targets, so every target has an index.
    for (RegInstr& in : out.code) {
      if (isJump(in.kind)) in.a = static_cast<uint16_t>(newIndex[in.a]);
    }
    out.present = true;
    return std::move(out);
  }

  static bool isJump(RegKind kind) {
    return kind == RegKind::branch || kind == RegKind::jump || kind == RegKind::jumpBack ||
           (kind >= RegKind::branchGt && kind <= RegKind::branchNe);
  }

 private:
  // Slot numbers run 1..depth: EvalStack cell 0 is never written.
  int depth() const { return static_cast<int>(stack.size()); }

  RegInstr& emit(RegKind kind, uint16_t address) {
    RegInstr in;
    in.kind = kind;
    in.address = address;
    in.depth = static_cast<uint16_t>(depth());
    out.code.push_back(in);
    return out.code.back();
  }

  // Example: if entry 2 holds signal cell 7, this emits a move from signal 7 to slot 2 and the
  // entry becomes slot 2. A later write to signal 7 then no longer changes the value.
  void materialize(int k, uint16_t address) {
    const uint16_t cell = stack[static_cast<std::size_t>(k - 1)];
    if (isSlot(cell)) return;
    RegInstr& move = emit(RegKind::move, address);
    move.x = cell;
    move.z = slotCell(k);
    stack[static_cast<std::size_t>(k - 1)] = slotCell(k);
  }

  void materializeAll(uint16_t address) {
    for (int k = 1; k <= depth(); ++k) materialize(k, address);
  }

  // Before `cell` is written: folded values reading it go to their slots.
  // writesAnySignal covers the indexed write, which may hit any V cell, and
  // writesAnyInternal the sized blocks.
  void protect(uint16_t cell, bool writesAnySignal, uint16_t address, bool writesAnyInternal = false) {
    // Example: push s7, push s1, pop s7 leaves entry 1 reading s7. The pop protects s7, so entry 1
    // is first moved to slot 1, and then s1 is moved into s7. The stack still holds the old s7.
    for (int k = 1; k <= depth(); ++k) {
      const uint16_t held = stack[static_cast<std::size_t>(k - 1)];
      if (isSlot(held)) continue;
      if (held == cell || (writesAnySignal && (held >> 12) == regSignal) ||
          (writesAnyInternal && (held >> 12) == regInternal)) {
        materialize(k, address);
      }
    }
  }

  uint16_t pop() {
    const uint16_t cell = stack.back();
    stack.pop_back();
    return cell;
  }

  // A following instruction may join only if it is reachable and no jump lands on it; a jump there
  // would skip the fused instruction's work.
  bool joinable(std::size_t j) const { return j < old.size() && !isTarget[j] && depthAt[j] >= 0; }

  static uint16_t popTarget(const Instr& in) {
    return in.kind == Kind::popInternal ? regCell(regInternal, in.a) : regCell(regSignal, in.a);
  }

  // Where the result of instruction i goes: the table cell of a pop right
  // after it (which is then consumed too), else the next slot.
  uint16_t resultCell(std::size_t i, std::size_t& consumed, uint16_t address) {
    // Example: push s3, push c1, add, pop s7 becomes one add with x = s3, y = c1 and z = s7, and
    // no moves. The pop is consumed, and nothing is pushed.
    if (joinable(i + 1) && (old[i + 1].kind == Kind::popSignal || old[i + 1].kind == Kind::popInternal)) {
      const uint16_t cell = popTarget(old[i + 1]);
      protect(cell, false, address);
      ++consumed;
      return cell;
    }
    return slotCell(depth() + 1);
  }

  // A result written straight into a table cell has already been popped, so only slot results go
  // on the symbolic stack.
  void pushResult(uint16_t cell) {
    if (isSlot(cell)) stack.push_back(cell);
  }

  // Returns how many instructions were translated.
  std::size_t translate(std::size_t i) {
    const Instr& in = old[i];
    std::size_t consumed = 1;
    switch (in.kind) {
      // Pushes emit nothing: the entry names the table cell, which is read in place until
      // something writes it.
      case Kind::pushSignal: stack.push_back(regCell(regSignal, in.a)); break;
      case Kind::pushInternal: stack.push_back(regCell(regInternal, in.a)); break;
      case Kind::pushConst: stack.push_back(regCell(regConst, in.a)); break;
      case Kind::popSignal:
      case Kind::popInternal: {
        const uint16_t value = pop();
        const uint16_t cell = popTarget(in);
        protect(cell, false, in.address);
        RegInstr& move = emit(RegKind::move, in.address);
        move.x = value;
        move.z = cell;
        break;
      }
      case Kind::readIndexed: {
        const uint16_t element = pop();
        const uint16_t z = resultCell(i, consumed, in.address);
        RegInstr& read = emit(RegKind::readIndexed, in.address);
        read.a = in.a;
        read.x = element;
        read.z = z;
        pushResult(z);
        break;
      }
      case Kind::writeIndexed: {
        const uint16_t value = pop();
        const uint16_t element = pop();
        // The written element is known only at run time, so every folded SignalTable value is
        // materialized.
        protect(0, true, in.address);
        RegInstr& write = emit(RegKind::writeIndexed, in.address);
        write.a = in.a;
        write.x = element;
        write.y = value;
        break;
      }
      case Kind::branch: {
        // The tested value is popped before materializing, so the branch can still read it from
        // its table cell. The rest must be in slots, because the target block starts from slots.
        const uint16_t tested = pop();
        materializeAll(in.address);
        RegInstr& branch = emit(RegKind::branch, in.address);
        branch.x = tested;
        branch.a = in.a;
        break;
      }
      case Kind::branchKeep: {
        materializeAll(in.address);
        RegInstr& branch = emit(RegKind::branch, in.address);
        // The value stays on the stack, and after materializeAll it is tested from its slot.
        branch.x = stack.back();
        branch.a = in.a;
        break;
      }
      case Kind::jump:
      case Kind::jumpBack: {
        materializeAll(in.address);
        RegInstr& jump = emit(in.kind == Kind::jump ? RegKind::jump : RegKind::jumpBack, in.address);
        jump.a = in.a;
        break;
      }
      case Kind::end: {
        materializeAll(in.address);
        emit(RegKind::end, in.address);
        // The depth left at the end, after every value has been moved to its slot.
        out.endDepth = static_cast<uint16_t>(depth());
        break;
      }
      case Kind::logicalNot: {
        const uint16_t x = pop();
        const uint16_t z = resultCell(i, consumed, in.address);
        RegInstr& op = emit(RegKind::logicalNot, in.address);
        op.x = x;
        op.z = z;
        pushResult(z);
        break;
      }
      case Kind::call: translateCall(i, consumed); break;
      default: {
        const RegKind kind = operatorKind(in.kind);
        assert(kind != RegKind::end);
        const uint16_t y = pop();
        const uint16_t x = pop();
        const RegKind branching = branchingKind(kind);
        // A comparison followed by a joinable branch becomes one compare-and-branch. The compare
        // result never reaches the stack, so the branch's pop has nothing to take.
        if (branching != RegKind::end && joinable(i + 1) && old[i + 1].kind == Kind::branch) {
          materializeAll(in.address);
          RegInstr& op = emit(branching, in.address);
          op.x = x;
          op.y = y;
          op.a = old[i + 1].a;
          consumed = 2;
          break;
        }
        const uint16_t z = resultCell(i, consumed, in.address);
        RegInstr& op = emit(kind, in.address);
        op.x = x;
        op.y = y;
        op.z = z;
        pushResult(z);
        break;
      }
    }
    return consumed;
  }

  static RegKind inlineBlock(int operation) {
    switch (operation) {
      case opWSin: return RegKind::wSin;
      case opWSqr: return RegKind::wSqr;
      case opIntegral: return RegKind::integral;
      case opLag1: return RegKind::lag1;
      case opDeriv: return RegKind::deriv;
      case opPi: return RegKind::pi;
      case opPid: return RegKind::pid;
      case opBqLpf:
      case opBqHpf:
      case opBqBpf:
      case opBqBef:
      case opBqApf: return RegKind::biquad;
      case opIir: return RegKind::iir;
      case opFir: return RegKind::fir;
      case opDelay: return RegKind::delay;
      case opAverage: return RegKind::average;
      default: return RegKind::end;
    }
  }

  // An inline block reads its arguments as values first and writes only its
  // own InternalTable cells and the result.
  void translateInlineBlock(std::size_t i, std::size_t& consumed, RegKind kind) {
    const Instr& in = old[i];
    const Operation& op = kOperations[in.operation];
    const uint16_t depthAtCall = static_cast<uint16_t>(depth());
    std::vector<uint16_t> arguments(static_cast<std::size_t>(op.pops));
    // Values are popped from the top, so arguments[0] is the deepest: over entries [a, b, c], a
    // three-argument block gets {a, b, c}.
    for (std::size_t k = arguments.size(); k-- > 0;) arguments[k] = pop();
    // A block with kSizedCells may write any InternalTable cell, so every folded internal value is
    // materialized. Otherwise only its op.cells cells starting at operand a are protected.
    if (op.cells == kSizedCells) protect(kNoCell, false, in.address, true);
    for (int c = 0; c < op.cells; ++c) protect(regCell(regInternal, static_cast<uint16_t>(in.a + c)), false, in.address);
    const uint16_t z = resultCell(i, consumed, in.address);
    RegInstr& block = emit(kind, in.address);
    block.depth = depthAtCall;  // a fault reports the arguments still on the stack
    block.a = in.a;
    // For blocks, copyFirst and copyCount index argCells, which holds the argument cells; for
    // calls they index copies instead.
    block.copyFirst = static_cast<uint16_t>(out.argCells.size());
    block.copyCount = static_cast<uint8_t>(arguments.size());
    block.z = z;
    // Blocks of one or two arguments read them as operands, one load fewer each.
    if (!arguments.empty() && arguments.size() <= 2) {
      block.x = arguments[0];
      if (arguments.size() == 2) block.y = arguments[1];
    }
    out.argCells.insert(out.argCells.end(), arguments.begin(), arguments.end());
    pushResult(z);
  }

  void translateCall(std::size_t i, std::size_t& consumed) {
    const Instr& in = old[i];
    const Operation& op = kOperations[in.operation];
    if (const RegKind kind = inlineBlock(in.operation); kind != RegKind::end) {
      translateInlineBlock(i, consumed, kind);
      return;
    }
    // A handler may write any table cell, so every folded value is copied
    // first; the copies travel with the call.
    const std::size_t firstCopy = out.copies.size();
    // Example: over [s4, slot 2], only entry 1 is copied, as the pair {slot 1, s4}, and it becomes
    // slot 1.
    for (int k = 1; k <= depth(); ++k) {
      const uint16_t cell = stack[static_cast<std::size_t>(k - 1)];
      if (isSlot(cell)) continue;
      out.copies.push_back({slotCell(k), cell});
      stack[static_cast<std::size_t>(k - 1)] = slotCell(k);
    }
    RegInstr call;
    call.kind = RegKind::call;
    call.address = in.address;
    call.a = in.a;
    call.depth = static_cast<uint16_t>(depth());
    call.fn = in.fn;
    call.copyFirst = static_cast<uint16_t>(firstCopy);
    call.copyCount = static_cast<uint8_t>(out.copies.size() - firstCopy);
    // After the call, every entry is a slot, since the handler works on EvalStack itself.
    const int after = depth() - op.pops + op.pushes;
    stack.resize(static_cast<std::size_t>(after));
    for (int k = 1; k <= after; ++k) stack[static_cast<std::size_t>(k - 1)] = slotCell(k);
    // The stored cell needs no protect, because the loop above left every entry as a slot.
    if (op.pushes == 1 && joinable(i + 1) &&
        (old[i + 1].kind == Kind::popSignal || old[i + 1].kind == Kind::popInternal)) {
      call.stores = true;
      // The single result is in slot after. The call moves it to the pop's table cell itself, and
      // that slot leaves the symbolic stack.
      call.x = slotCell(after);
      call.z = popTarget(old[i + 1]);
      stack.pop_back();
      consumed = 2;
    }
    out.code.push_back(call);
  }

  // old and depthAt are references, so the Program and the depth vector must outlive the
  // Translator.
  const std::vector<Instr>& old;
  const std::vector<int>& depthAt;
  std::vector<uint8_t> isTarget;
  std::vector<int> newIndex;
  // The symbolic stack: entry k-1 names the cell that holds stack value k.
  std::vector<uint16_t> stack;
  RegisterProgram out;
};

}  // namespace

RegisterProgram buildRegisterForm(const Program& program, const std::vector<int>& depthAt) {
  return Translator(program, depthAt).run();
}

namespace {

float* cellPointer(Machine& m, uint16_t cell) {
  // kNoCell binds to nullptr.
  if (cell == kNoCell) return nullptr;
  const std::size_t index = cell & 0xFFF;
  switch (cell >> 12) {
    case regSignal: return m.SignalTable.data() + index;
    case regInternal: return m.InternalTable.data() + index;
    case regConst: return m.ConstTable.data() + index;
    // Any other tag, regStack included, points into EvalStack.
    default: return m.EvalStack.data() + index;
  }
}

}  // namespace

void bindRegisterForm(RegisterProgram& form, Machine& machine) {
  // The pointers go into the tables' current storage. If a table is resized or the machine
  // changes, the form must be bound again; boundTo records which machine it is bound to.
  for (RegInstr& in : form.code) {
    in.px = cellPointer(machine, in.x);
    in.py = cellPointer(machine, in.y);
    in.pz = cellPointer(machine, in.z);
  }
  // Cleared first, so binding again replaces the argument pointers instead of appending to them.
  form.args.clear();
  for (uint16_t cell : form.argCells) form.args.push_back(cellPointer(machine, cell));
  for (RegCopy& copy : form.copies) {
    copy.to = cellPointer(machine, copy.slot);
    copy.source = cellPointer(machine, copy.from);
  }
  form.boundTo = &machine;
}

}  // namespace orvex::engine
