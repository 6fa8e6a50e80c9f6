// Placeholder handlers until the interpreter lands; nothing runs code yet.
#include "engine/op_handlers.h"

namespace orvex::engine::ops {

// Each definition has the OpHandler signature from operations.h, which lets kHandlers in
// operations.cpp take its address. None of them names or reads its parameters. Each one returns
// nullptr and leaves the machine untouched.
float* add(Machine&, float*, uint32_t) { return nullptr; }
float* sub(Machine&, float*, uint32_t) { return nullptr; }
float* mul(Machine&, float*, uint32_t) { return nullptr; }
float* div(Machine&, float*, uint32_t) { return nullptr; }
float* gt(Machine&, float*, uint32_t) { return nullptr; }
float* lt(Machine&, float*, uint32_t) { return nullptr; }
float* ge(Machine&, float*, uint32_t) { return nullptr; }
float* le(Machine&, float*, uint32_t) { return nullptr; }
float* eq(Machine&, float*, uint32_t) { return nullptr; }
float* ne(Machine&, float*, uint32_t) { return nullptr; }
float* logicalAnd(Machine&, float*, uint32_t) { return nullptr; }
float* logicalOr(Machine&, float*, uint32_t) { return nullptr; }
// opAdd through opNot, the thirteen handlers above, get their own Kind in decodeProgram. The
// interpreter therefore runs those operations inline with the cell.h arithmetic, and register form
// turns them into RegKind operators.
float* logicalNot(Machine&, float*, uint32_t) { return nullptr; }
float* bitAnd(Machine&, float*, uint32_t) { return nullptr; }
float* bitOr(Machine&, float*, uint32_t) { return nullptr; }
float* bitXor(Machine&, float*, uint32_t) { return nullptr; }
float* mod(Machine&, float*, uint32_t) { return nullptr; }
float* floorOp(Machine&, float*, uint32_t) { return nullptr; }
float* sqrtOp(Machine&, float*, uint32_t) { return nullptr; }
float* expOp(Machine&, float*, uint32_t) { return nullptr; }
float* powOp(Machine&, float*, uint32_t) { return nullptr; }
float* logOp(Machine&, float*, uint32_t) { return nullptr; }
float* log10Op(Machine&, float*, uint32_t) { return nullptr; }
float* sinOp(Machine&, float*, uint32_t) { return nullptr; }
float* cosOp(Machine&, float*, uint32_t) { return nullptr; }
float* tanOp(Machine&, float*, uint32_t) { return nullptr; }
float* asinOp(Machine&, float*, uint32_t) { return nullptr; }
float* acosOp(Machine&, float*, uint32_t) { return nullptr; }
float* atanOp(Machine&, float*, uint32_t) { return nullptr; }
float* atan2Op(Machine&, float*, uint32_t) { return nullptr; }
float* sinhOp(Machine&, float*, uint32_t) { return nullptr; }
float* coshOp(Machine&, float*, uint32_t) { return nullptr; }
float* tanhOp(Machine&, float*, uint32_t) { return nullptr; }
// One handler serves the eight rows opAin through opXout. These numbers are at most 44, so
// decodeProgram reads no operand word for them. Under the call Kind's fn(machine, top, a) rule,
// they receive the Instr default a of 0.
float* unitIo(Machine&, float*, uint32_t) { return nullptr; }
float* currTime(Machine&, float*, uint32_t) { return nullptr; }
float* pulse(Machine&, float*, uint32_t) { return nullptr; }
float* random(Machine&, float*, uint32_t) { return nullptr; }
float* gauss(Machine&, float*, uint32_t) { return nullptr; }
// wSin is operation 45, the first above 44. From here on, decodeProgram takes the word after the
// call as the operand, and the instruction stands for two code words.
float* wSin(Machine&, float*, uint32_t) { return nullptr; }
float* wSqr(Machine&, float*, uint32_t) { return nullptr; }
float* wTri(Machine&, float*, uint32_t) { return nullptr; }
float* wSaw(Machine&, float*, uint32_t) { return nullptr; }
float* wPwm(Machine&, float*, uint32_t) { return nullptr; }
float* wUdef(Machine&, float*, uint32_t) { return nullptr; }
float* hysteresis(Machine&, float*, uint32_t) { return nullptr; }
// register_form.cpp replaces calls of wSin, wSqr, integral, lag1, deriv, pi, pid, the five
// biquads, iir, fir, delay and average with their own RegKind, which reads its arguments from
// cells, so register form does not invoke those handlers. Every other call keeps fn.
float* integral(Machine&, float*, uint32_t) { return nullptr; }
float* lag1(Machine&, float*, uint32_t) { return nullptr; }
float* deriv(Machine&, float*, uint32_t) { return nullptr; }
float* leadLag(Machine&, float*, uint32_t) { return nullptr; }
float* pi(Machine&, float*, uint32_t) { return nullptr; }
float* pid(Machine&, float*, uint32_t) { return nullptr; }
float* delay(Machine&, float*, uint32_t) { return nullptr; }
float* polyLine(Machine&, float*, uint32_t) { return nullptr; }
float* stepLine(Machine&, float*, uint32_t) { return nullptr; }
float* average(Machine&, float*, uint32_t) { return nullptr; }
float* trigger(Machine&, float*, uint32_t) { return nullptr; }
// Shared by the five rows opBqLpf through opBqApf; register form also maps all five to the one
// RegKind::biquad.
float* biquad(Machine&, float*, uint32_t) { return nullptr; }
float* iir(Machine&, float*, uint32_t) { return nullptr; }
float* fir(Machine&, float*, uint32_t) { return nullptr; }
float* cic(Machine&, float*, uint32_t) { return nullptr; }
float* limit(Machine&, float*, uint32_t) { return nullptr; }
float* mulMatV(Machine&, float*, uint32_t) { return nullptr; }
float* putState(Machine&, float*, uint32_t) { return nullptr; }
float* getState(Machine&, float*, uint32_t) { return nullptr; }
float* absOp(Machine&, float*, uint32_t) { return nullptr; }
float* fft(Machine&, float*, uint32_t) { return nullptr; }
// Operation 77, the last row of kHandlers.
float* fin(Machine&, float*, uint32_t) { return nullptr; }

}  // namespace orvex::engine::ops
