// The step loop of the register form. With GCC and Clang every instruction
// carries the address of its handler code and ends by jumping straight to
// the next one's (direct threading); elsewhere the same bodies sit in a
// switch. ORVEX_NO_COMPUTED_GOTO forces the switch.
#include "engine/cell.h"
#include "engine/machine.h"

#if (defined(__GNUC__) || defined(__clang__)) && !defined(ORVEX_NO_COMPUTED_GOTO)
#define ORVEX_THREADED 1
#else
#define ORVEX_THREADED 0
#endif

namespace orvex::engine {

bool Machine::executeRegisters() {
  RegisterProgram& form = program.registers;
  if (form.boundTo != this) bindRegisterForm(form, *this);

  RegInstr* const code = form.code.data();
  const RegCopy* const copies = form.copies.data();
  float* const V = SignalTable.data();
  float* const stack = EvalStack.data();
  uint32_t backJumpsLeft = maxBackJumpsPerStep;
  const RegInstr* ip = code;

#if ORVEX_THREADED
  // In the order of RegKind.
  static const void* const kLabels[] = {
      &&op_end, &&op_move, &&op_add, &&op_sub, &&op_mul, &&op_div, &&op_gt, &&op_lt, &&op_ge, &&op_le,
      &&op_eq, &&op_ne, &&op_logicalAnd, &&op_logicalOr, &&op_logicalNot, &&op_readIndexed,
      &&op_writeIndexed, &&op_branch, &&op_jump, &&op_jumpBack, &&op_branchGt, &&op_branchLt,
      &&op_branchGe, &&op_branchLe, &&op_branchEq, &&op_branchNe, &&op_call};
  static_assert(std::size(kLabels) == static_cast<std::size_t>(RegKind::kindCount));
  if (!form.threaded) {
    for (RegInstr& in : form.code) in.label = kLabels[static_cast<std::size_t>(in.kind)];
    form.threaded = true;
  }
#define CASE(kind) op_##kind:
#define DISPATCH() goto* ip->label
#define NEXT() \
  do {         \
    ++ip;      \
    DISPATCH(); \
  } while (0)
  DISPATCH();
  {
#else
#define CASE(kind) case RegKind::kind:
#define DISPATCH() continue
#define NEXT() \
  do {         \
    ++ip;      \
    continue;  \
  } while (0)
  for (;;) {
    switch (ip->kind) {
      case RegKind::kindCount:
#endif
    CASE(end) {
      evalDepth = form.endDepth;
      return true;
    }
    CASE(move) {
      *ip->pz = *ip->px;
      NEXT();
    }
#define ORVEX_BINARY(kind, expr)         \
  CASE(kind) {                           \
    const float x = *ip->px;             \
    const float y = *ip->py;             \
    *ip->pz = (expr);                    \
    NEXT();                              \
  }
    ORVEX_BINARY(add, x + y)
    ORVEX_BINARY(sub, x - y)
    ORVEX_BINARY(mul, x * y)
    ORVEX_BINARY(div, x / y)
    ORVEX_BINARY(gt, cmpGt(x, y))
    ORVEX_BINARY(lt, cmpLt(x, y))
    ORVEX_BINARY(ge, cmpGe(x, y))
    ORVEX_BINARY(le, cmpLe(x, y))
    ORVEX_BINARY(eq, cmpEq(x, y))
    ORVEX_BINARY(ne, cmpNe(x, y))
    ORVEX_BINARY(logicalAnd, engine::logicalAnd(x, y))
    ORVEX_BINARY(logicalOr, engine::logicalOr(x, y))
#undef ORVEX_BINARY
    CASE(logicalNot) {
      *ip->pz = engine::logicalNot(*ip->px);
      NEXT();
    }
    CASE(readIndexed) {
      *ip->pz = V[wrapIndex(ip->a, truncToInt(*ip->px))];
      NEXT();
    }
    CASE(writeIndexed) {
      V[wrapIndex(ip->a, truncToInt(*ip->px))] = *ip->py;
      NEXT();
    }
    CASE(branch) {
      if (!isTrue(*ip->px)) {
        ip = code + ip->a;
        DISPATCH();
      }
      NEXT();
    }
    CASE(jump) {
      ip = code + ip->a;
      DISPATCH();
    }
    CASE(jumpBack) {
      if (backJumpsLeft == 0) {
        faultCode = FaultCode::endlessLoop;
        goto faulted;
      }
      --backJumpsLeft;
      ip = code + ip->a;
      DISPATCH();
    }
#define ORVEX_COMPARE_AND_BRANCH(kind, compare) \
  CASE(kind) {                                  \
    if (!isTrue(compare(*ip->px, *ip->py))) {   \
      ip = code + ip->a;                        \
      DISPATCH();                               \
    }                                           \
    NEXT();                                     \
  }
    ORVEX_COMPARE_AND_BRANCH(branchGt, cmpGt)
    ORVEX_COMPARE_AND_BRANCH(branchLt, cmpLt)
    ORVEX_COMPARE_AND_BRANCH(branchGe, cmpGe)
    ORVEX_COMPARE_AND_BRANCH(branchLe, cmpLe)
    ORVEX_COMPARE_AND_BRANCH(branchEq, cmpEq)
    ORVEX_COMPARE_AND_BRANCH(branchNe, cmpNe)
#undef ORVEX_COMPARE_AND_BRANCH
    CASE(call) {
      const RegCopy* copy = copies + ip->copyFirst;
      for (const RegCopy* last = copy + ip->copyCount; copy != last; ++copy) *copy->to = *copy->source;
      if (ip->fn(*this, stack + ip->depth, ip->a) == nullptr) goto faulted;
      if (ip->stores) *ip->pz = *ip->px;
      NEXT();
    }
#if !ORVEX_THREADED
    }
#endif
  }
#undef CASE
#undef DISPATCH
#undef NEXT

faulted:
  faultAddress = ip->address;
  evalDepth = ip->depth;
  return false;
}

}  // namespace orvex::engine
