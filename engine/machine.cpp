/*
 * Runs the machine. loadCode decodes CodeWords into a Program. runStep confirms that this program
 * still matches CodeWords and branchPad, then hands over to the register form or to one of four
 * instantiations of the stack loop. Handlers report a fault by setting faultCode and returning a
 * null top; the loop then records the current instruction's address, and faultMessage turns both
 * into text. FinInput keeps the slot bookkeeping for the columns of Fin calls.
 */
#include "engine/machine.h"

#include <cstddef>
#include <cstdio>

#include "base/i18n.h"
#include "engine/cell.h"

namespace orvex::engine {

void FinInput::clear() {
  // Every column and slot starts unassigned at -1.
  slotOfColumn.fill(-1);
  columnOfSlot.fill(-1);
  values.fill(0.0f);
  usedSlots = 0;
}

int FinInput::addColumn(int column) {
  // Slots fill in order and are freed only by clear; with all eight taken, the next registration
  // returns -1.
  if (column < 0 || column >= kColumnLimit || usedSlots >= kSlots) return -1;
  // Each call gets its own slot, as the run counts Fin calls, not columns;
  // the column then reads from the latest slot, which holds the same field.
  slotOfColumn[static_cast<std::size_t>(column)] = static_cast<int8_t>(usedSlots);
  columnOfSlot[static_cast<std::size_t>(usedSlots)] = static_cast<int16_t>(column);
  return usedSlots++;
}

Machine::Machine() = default;

bool Machine::loadCode() {
  // The program is decoded under the current branchPad, and runStep compares against that value
  // later. A branchPad change therefore makes runStep refuse to run until loadCode is called
  // again.
  DecodeResult decoded = decodeProgram(CodeWords, branchPad, checkEveryWord);
  if (decoded.check.fault != FaultCode::none) {
    // A failed load drops any previously loaded program as well as reporting the fault.
    program = Program{};
    faultCode = decoded.check.fault;
    faultAddress = decoded.check.address;
    return false;
  }
  program = std::move(decoded.program);
  faultCode = FaultCode::none;
  faultAddress = 0;
  return true;
}

void Machine::clearRunState() {
  // ConstTable, randomState, fin, dt, branchPad and the loaded program are left as they are, so
  // parameters and data-file tables written before the run survive.
  stepCount = 0;
  timeCell = 0.0f;
  SignalTable.fill(0.0f);
  InternalTable.fill(0.0f);
  EvalStack.fill(0.0f);
  fftScratch.fill(0.0f);
  faultCode = FaultCode::none;
  faultAddress = 0;
  evalDepth = 0;
}

uint32_t Machine::nextRandom() {
  // A linear congruential step with unsigned wraparound modulo 2^32. Bits 16..30 form the result,
  // so it lies in 0..32767. From the initial state 1, the state becomes 22695478 and the result is
  // 346.
  randomState = randomState * 22695477u + 1u;
  return (randomState >> 16) & 0x7FFFu;
}

namespace {

// Returns the untranslated key marked with N_; faultMessage translates it with Tr when it builds
// the message.
const char* faultText(FaultCode code) {
  switch (code) {
    case FaultCode::none: return "";
    case FaultCode::noCode: return base::N_("実行コードが準備されていません");
    case FaultCode::noEndMark: return base::N_("実行コードに終端がありません");
    case FaultCode::tooManyWords: return base::N_("実行コードが8192語を超えています");
    case FaultCode::unknownOperation: return base::N_("未定義の命令があります");
    case FaultCode::missingOperand: return base::N_("命令の内部変数番号がありません");
    case FaultCode::operandOutOfTable: return base::N_("関数の内部変数が範囲を超えています");
    case FaultCode::branchOutsideCode: return base::N_("分岐先が実行コードの外にあります");
    case FaultCode::branchIntoOperand: return base::N_("分岐先が命令の途中を指しています");
    case FaultCode::stackOverflow: return base::N_("演算スタックがあふれました（255個を超えました）");
    case FaultCode::stackUnderflow: return base::N_("演算スタックが空のまま値を取り出そうとしました");
    case FaultCode::modByZero: return base::N_("剰余演算 % で0による除算が発生しました");
    case FaultCode::blockIndexOutOfTable: return base::N_("関数の内部変数またはテーブルの番号が範囲を超えています");
    case FaultCode::finColumnMissing: return base::N_("関数 Fin の列にデータがありません");
    case FaultCode::fftSize: return base::N_("関数 fft のサイズは64, 128, 256, 512のいずれかです");
    case FaultCode::endlessLoop: return base::N_("1ステップ内の繰り返しが多すぎます（無限ループのおそれがあります）");
  }
  return "";
}

}  // namespace

std::string Machine::faultMessage() const {
  if (faultCode == FaultCode::none) return {};
  char where[48];
  // The address is printed as four upper-case hex digits, so 26 becomes "001A".
  std::snprintf(where, sizeof where, "%04X", static_cast<unsigned>(faultAddress));
  std::string place = where;
  // The word's text is added only when the address indexes CodeWords. With noCode the address is 0
  // and names no word of the program.
  if (faultAddress >= 0 && static_cast<std::size_t>(faultAddress) < CodeWords.size() &&
      faultCode != FaultCode::noCode) {
    place += " " + codeWordText(CodeWords[static_cast<std::size_t>(faultAddress)]);
  }
  return base::TrF("実行時エラー ＠{0}：{1}", place, base::Tr(faultText(faultCode)));
}

// The step loop keeps the instruction pointer, the stack top and the table
// bases in locals so the compiler holds them in registers; the machine's
// fields are written back only at the end.
template <bool Checked, bool Counting>
bool Machine::execute() {
  const Instr* const code = program.code.data();
  const Instr* ip = code;
  float* const stackBase = EvalStack.data();
  float* top = stackBase;
  float* const V = SignalTable.data();
  float* const S = InternalTable.data();
  const float* const C = ConstTable.data();
  const uint16_t* const sources = program.sources.data();
  // Picking the table with selects keeps the three bases in registers.
  auto source = [V, S, C](uint16_t s) {
    // Bit 0x2000 selects ConstTable, and bit 0x1000 overrides that with InternalTable; with
    // neither bit set the table is SignalTable. The low 12 bits give the cell, so 0x200A reads
    // C[10] and 0x100A reads S[10].
    const float* base = (s & 0x2000) ? C : V;
    base = (s & 0x1000) ? S : base;
    return base[s & 0xFFF];
  };
  // The back-jump budget is reset on every call, so it limits loops within one step, not across
  // steps.
  uint32_t backJumpsLeft = maxBackJumpsPerStep;
  FaultCode fault = FaultCode::none;

  for (;;) {
    const Instr& in = *ip;
    // A fused instruction's words field holds the number of code words it stands for, so profiling
    // counts each original word.
    if constexpr (Counting) wordsExecuted += in.words;
    if constexpr (Checked) {
      // Cell 0 of the stack is never written and the first push goes to cell 1, so top minus
      // stackBase is the number of values on the stack.
      const std::ptrdiff_t depth = top - stackBase;
      // need and room are this instruction's depth bounds. Failing them stops the step before the
      // instruction touches the stack, with faultAddress naming the instruction.
      if (depth < in.need) {
        fault = FaultCode::stackUnderflow;
        goto faulted;
      }
      if (depth > in.room) {
        fault = FaultCode::stackOverflow;
        goto faulted;
      }
    }
    switch (in.kind) {
      case Kind::end:
        evalDepth = static_cast<int>(top - stackBase);
        return true;
      case Kind::pushSignal: *++top = V[in.a]; break;
      case Kind::pushInternal: *++top = S[in.a]; break;
      case Kind::pushConst: *++top = C[in.a]; break;
      // The truncated value on top is passed, with the array's first signal in.a, to wrapIndex,
      // and the element it selects replaces the index on the stack.
      case Kind::readIndexed: *top = V[wrapIndex(in.a, truncToInt(*top))]; break;
      case Kind::popSignal: V[in.a] = *top--; break;
      case Kind::popInternal: S[in.a] = *top--; break;
      case Kind::writeIndexed:
        // top[-1] holds the index and top[0] the value; both are popped.
        V[wrapIndex(in.a, truncToInt(top[-1]))] = top[0];
        top -= 2;
        break;
      case Kind::branch: {
        // The condition is popped whether or not the branch is taken. continue skips the ++ip at
        // the loop's end, so the target instruction runs next.
        const bool taken = !isTrue(*top--);
        if (taken) {
          ip = code + in.a;
          continue;
        }
        break;
      }
      case Kind::branchKeep:
        // branchKeep tests the same way as branch, but leaves the tested value on the stack.
        if (!isTrue(*top)) {
          ip = code + in.a;
          continue;
        }
        break;
      case Kind::jump: ip = code + in.a; continue;
      case Kind::jumpBack:
        // Each backward jump spends one unit of the budget; when it reaches zero, the step stops
        // with endlessLoop at this jump.
        if (backJumpsLeft == 0) {
          fault = FaultCode::endlessLoop;
          goto faulted;
        }
        --backJumpsLeft;
        ip = code + in.a;
        continue;
      case Kind::add: top[-1] = top[-1] + top[0]; --top; break;
      case Kind::sub: top[-1] = top[-1] - top[0]; --top; break;
      case Kind::mul: top[-1] = top[-1] * top[0]; --top; break;
      case Kind::div: top[-1] = top[-1] / top[0]; --top; break;
      case Kind::gt: top[-1] = cmpGt(top[-1], top[0]); --top; break;
      case Kind::lt: top[-1] = cmpLt(top[-1], top[0]); --top; break;
      case Kind::ge: top[-1] = cmpGe(top[-1], top[0]); --top; break;
      case Kind::le: top[-1] = cmpLe(top[-1], top[0]); --top; break;
      case Kind::eq: top[-1] = cmpEq(top[-1], top[0]); --top; break;
      case Kind::ne: top[-1] = cmpNe(top[-1], top[0]); --top; break;
      case Kind::logicalAnd: top[-1] = logicalAnd(top[-1], top[0]); --top; break;
      case Kind::logicalOr: top[-1] = logicalOr(top[-1], top[0]); --top; break;
      case Kind::logicalNot: *top = logicalNot(*top); break;
      case Kind::call: {
        // A handler receives the current top and its operand and returns the new top. A null
        // result means the handler has already set faultCode, and that value is carried to the
        // common exit.
        float* const result = in.fn(*this, top, in.a);
        if (result == nullptr) {
          fault = faultCode;
          goto faulted;
        }
        top = result;
        break;
      }
      case Kind::callArgs: {
        const uint16_t* const from = sources + in.b;
        // The values of the fused pushes are written above top from program.sources in push order.
        // The handler is then called with top moved past them, leaving the stack as the separate
        // pushes would have.
        for (unsigned k = 0; k < in.count; ++k) top[k + 1] = source(from[k]);
        float* const result = in.fn(*this, top + in.count, in.a);
        if (result == nullptr) {
          fault = faultCode;
          goto faulted;
        }
        top = result;
        // The result is stored and popped only when a pop was fused in; with no store, it stays on
        // the stack.
        if (in.store == Store::signal) V[in.c] = *top--;
        else if (in.store == Store::internal) S[in.c] = *top--;
        break;
      }
      // The right operand comes from its source instead of being pushed, so the left operand on
      // top is overwritten in place and the depth does not change.
      case Kind::addSource: *top = *top + source(in.b); break;
      case Kind::subSource: *top = *top - source(in.b); break;
      case Kind::mulSource: *top = *top * source(in.b); break;
      case Kind::divSource: *top = *top / source(in.b); break;
      case Kind::gtSource: *top = cmpGt(*top, source(in.b)); break;
      case Kind::ltSource: *top = cmpLt(*top, source(in.b)); break;
      case Kind::geSource: *top = cmpGe(*top, source(in.b)); break;
      case Kind::leSource: *top = cmpLe(*top, source(in.b)); break;
      case Kind::eqSource: *top = cmpEq(*top, source(in.b)); break;
      case Kind::neSource: *top = cmpNe(*top, source(in.b)); break;
// Pops the left operand and compares it with the source value, branching when the result is not
// true. This is a push, a comparison and a branch in one instruction.
#define ORVEX_COMPARE_AND_BRANCH(kind, compare)          \
  case kind:                                             \
    if (!isTrue(compare(*top--, source(in.b)))) {        \
      ip = code + in.a;                                  \
      continue;                                          \
    }                                                    \
    break;
        ORVEX_COMPARE_AND_BRANCH(Kind::gtSourceBranch, cmpGt)
        ORVEX_COMPARE_AND_BRANCH(Kind::ltSourceBranch, cmpLt)
        ORVEX_COMPARE_AND_BRANCH(Kind::geSourceBranch, cmpGe)
        ORVEX_COMPARE_AND_BRANCH(Kind::leSourceBranch, cmpLe)
        ORVEX_COMPARE_AND_BRANCH(Kind::eqSourceBranch, cmpEq)
        ORVEX_COMPARE_AND_BRANCH(Kind::neSourceBranch, cmpNe)
#undef ORVEX_COMPARE_AND_BRANCH
      case Kind::moveSource:
        // Copies a source cell straight into the store without touching the stack.
        if (in.store == Store::signal) V[in.c] = source(in.b);
        else S[in.c] = source(in.b);
        break;
      // Pushes the array element indexed by the source value, as a push followed by readIndexed
      // would.
      case Kind::readSource: *++top = V[wrapIndex(in.a, truncToInt(source(in.b)))]; break;
    }
    ++ip;
  }
faulted:
  // Every fault exit arrives here with ip still on the faulting instruction, and its address field
  // maps that instruction back to a word in CodeWords.
  faultCode = fault;
  faultAddress = ip->address;
  evalDepth = static_cast<int>(top - stackBase);
  return false;
}

bool Machine::runStep() {
  // Refuses to run when no program is loaded, when branchPad differs from the value used at load,
  // or when CodeWords holds no more words than program.wordCount.
  if (!program.loaded || program.branchPad != branchPad || CodeWords.size() <= program.wordCount) {
    faultCode = FaultCode::noCode;
    faultAddress = 0;
    return false;
  }
  faultCode = FaultCode::none;
  // The time is computed in double from the step number and rounded to float once, instead of
  // adding dt step by step; step 3 with dt 0.001 gives 0.003.
  timeCell = static_cast<float>(static_cast<double>(stepCount) * static_cast<double>(dt));
  if (runsInRegisterForm()) return executeRegisters();
  // The two template flags pick one of four loop versions, so the unchecked, uncounted version
  // carries neither test.
  if (countWords) return program.checked ? execute<true, true>() : execute<false, true>();
  return program.checked ? execute<true, false>() : execute<false, false>();
}

}  // namespace orvex::engine
