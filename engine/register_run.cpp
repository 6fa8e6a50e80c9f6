// The step loop of the register form. With GCC and Clang every instruction
// carries the address of its handler code and ends by jumping straight to
// the next one's (direct threading); elsewhere the same bodies sit in a
// switch. ORVEX_NO_COMPUTED_GOTO forces the switch.
#include "engine/block_steps.h"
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
  const float* const* const args = form.args.data();
  float* const V = SignalTable.data();
  float* const S = InternalTable.data();
  const float* const C = ConstTable.data();
  const float step = dt;
  float* const stack = EvalStack.data();
  uint32_t backJumpsLeft = maxBackJumpsPerStep;
  const RegInstr* ip = code;

#if ORVEX_THREADED
  // In the order of RegKind.
  static const void* const kLabels[] = {
      &&op_end, &&op_move, &&op_add, &&op_sub, &&op_mul, &&op_div, &&op_gt, &&op_lt, &&op_ge, &&op_le,
      &&op_eq, &&op_ne, &&op_logicalAnd, &&op_logicalOr, &&op_logicalNot, &&op_readIndexed,
      &&op_writeIndexed, &&op_branch, &&op_jump, &&op_jumpBack, &&op_branchGt, &&op_branchLt,
      &&op_branchGe, &&op_branchLe, &&op_branchEq, &&op_branchNe, &&op_call, &&op_wSin, &&op_wSqr,
      &&op_integral, &&op_lag1, &&op_deriv, &&op_pi, &&op_pid, &&op_biquad, &&op_iir, &&op_fir,
      &&op_delay, &&op_average};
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
    // The arguments are read before the block writes its state, as the
    // handler reads them from the stack.
    CASE(wSin) {
      const float* const* a = args + ip->copyFirst;
      const float period = *a[0], phase = *a[1], amplitude = *a[2];
      *ip->pz = steps::waveform<steps::Shape::sine>(S + ip->a, step, 0.0f, period, phase, amplitude);
      NEXT();
    }
    CASE(wSqr) {
      const float* const* a = args + ip->copyFirst;
      const float period = *a[0], phase = *a[1], amplitude = *a[2];
      *ip->pz = steps::waveform<steps::Shape::square>(S + ip->a, step, 0.0f, period, phase, amplitude);
      NEXT();
    }
    CASE(integral) {
      const float* const* a = args + ip->copyFirst;
      *ip->pz = steps::integral(step, *a[0], *a[1], *a[2], *a[3], *a[4]);
      NEXT();
    }
    CASE(lag1) {
      const float x = *ip->px, timeConstant = *ip->py;
      *ip->pz = steps::lag1(S + ip->a, step, x, timeConstant);
      NEXT();
    }
    CASE(deriv) {
      const float x = *ip->px, timeConstant = *ip->py;
      *ip->pz = steps::deriv(S + ip->a, step, x, timeConstant);
      NEXT();
    }
    CASE(pi) {
      const float* const* a = args + ip->copyFirst;
      const float x = *a[0], gain = *a[1], integralTime = *a[2], upper = *a[3], lower = *a[4];
      *ip->pz = steps::pi(S + ip->a, step, x, gain, integralTime, upper, lower);
      NEXT();
    }
    CASE(pid) {
      const float* const* a = args + ip->copyFirst;
      const float x = *a[0], gain = *a[1], filterTime = *a[2], derivativeTime = *a[3], integralTime = *a[4],
                  upper = *a[5], lower = *a[6];
      *ip->pz = steps::pid(S + ip->a, step, x, gain, filterTime, derivativeTime, integralTime, upper, lower);
      NEXT();
    }
    CASE(biquad) {
      const float x = *ip->px;
      *ip->pz = steps::biquad(S + ip->a, x);
      NEXT();
    }
#define ORVEX_SIZED_BLOCK(kind, call)                 \
  CASE(kind) {                                        \
    const float x = *ip->px, size = *ip->py;          \
    float result;                                     \
    if (!(call)) {                                    \
      faultCode = FaultCode::blockIndexOutOfTable;    \
      goto faulted;                                   \
    }                                                 \
    *ip->pz = result;                                 \
    NEXT();                                           \
  }
    ORVEX_SIZED_BLOCK(iir, steps::iir(S, C, ip->a, x, size, result))
    ORVEX_SIZED_BLOCK(fir, steps::fir(S, C, ip->a, x, size, result))
    ORVEX_SIZED_BLOCK(delay, steps::delay(S, ip->a, x, size, result))
    ORVEX_SIZED_BLOCK(average, steps::average(S, ip->a, x, size, result))
#undef ORVEX_SIZED_BLOCK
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
