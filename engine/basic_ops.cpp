// Operators, mathematics, time, random numbers and the small operations that
// keep no state. Each works in single precision; the guards replace what the
// mathematics library could not deliver by the unit's fixed values.
#include <cmath>

#include "engine/cell.h"
#include "engine/machine.h"
#include "engine/op_handlers.h"

namespace orvex::engine::ops {

namespace {

// The unit's random scale as written, 0.00003051758 in single precision: one
// unit in the last place above 2^-15, so the product is rounded.
constexpr float kRandomScale = 0.00003051758f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kHuge = 1e10f;

template <typename F>
float* unary(float* top, F f) {
  *top = f(*top);
  return top;
}

template <typename F>
float* binary(float* top, F f) {
  top[-1] = f(top[-1], top[0]);
  return top - 1;
}

}  // namespace

float* add(Machine&, float* top, uint32_t) { return binary(top, [](float a, float b) { return a + b; }); }
float* sub(Machine&, float* top, uint32_t) { return binary(top, [](float a, float b) { return a - b; }); }
float* mul(Machine&, float* top, uint32_t) { return binary(top, [](float a, float b) { return a * b; }); }
float* div(Machine&, float* top, uint32_t) { return binary(top, [](float a, float b) { return a / b; }); }
float* gt(Machine&, float* top, uint32_t) { return binary(top, cmpGt); }
float* lt(Machine&, float* top, uint32_t) { return binary(top, cmpLt); }
float* ge(Machine&, float* top, uint32_t) { return binary(top, cmpGe); }
float* le(Machine&, float* top, uint32_t) { return binary(top, cmpLe); }
float* eq(Machine&, float* top, uint32_t) { return binary(top, cmpEq); }
float* ne(Machine&, float* top, uint32_t) { return binary(top, cmpNe); }
float* logicalAnd(Machine&, float* top, uint32_t) { return binary(top, engine::logicalAnd); }
float* logicalOr(Machine&, float* top, uint32_t) { return binary(top, engine::logicalOr); }
float* logicalNot(Machine&, float* top, uint32_t) { return unary(top, engine::logicalNot); }
float* bitAnd(Machine&, float* top, uint32_t) { return binary(top, engine::bitAnd); }
float* bitOr(Machine&, float* top, uint32_t) { return binary(top, engine::bitOr); }
float* bitXor(Machine&, float* top, uint32_t) { return binary(top, engine::bitXor); }

float* mod(Machine& machine, float* top, uint32_t) {
  const int32_t a = truncToInt(top[-1]);
  const int32_t b = truncToInt(top[0]);
  if (b == 0) return raiseFault(machine, FaultCode::modByZero);
  // INT32_MIN % -1 overflows in C++; its remainder is 0.
  const int32_t r = (b == -1) ? 0 : a % b;
  top[-1] = static_cast<float>(r);
  return top - 1;
}

float* floorOp(Machine&, float* top, uint32_t) { return unary(top, floorCell); }

float* sqrtOp(Machine&, float* top, uint32_t) {
  return unary(top, [](float a) { return a > 0.0f ? std::sqrt(a) : 0.0f; });
}

float* expOp(Machine&, float* top, uint32_t) {
  return unary(top, [](float a) { return a > 23.026f ? kHuge : std::exp(a); });
}

float* powOp(Machine&, float* top, uint32_t) {
  return binary(top, [](float a, float b) { return a > 0.0f ? std::pow(a, b) : 0.0f; });
}

float* logOp(Machine&, float* top, uint32_t) {
  return unary(top, [](float a) { return a > 0.0f ? std::log(a) : -kHuge; });
}

float* log10Op(Machine&, float* top, uint32_t) {
  return unary(top, [](float a) { return a > 0.0f ? std::log10(a) : -kHuge; });
}

float* sinOp(Machine&, float* top, uint32_t) { return unary(top, [](float a) { return std::sin(a); }); }
float* cosOp(Machine&, float* top, uint32_t) { return unary(top, [](float a) { return std::cos(a); }); }

float* tanOp(Machine&, float* top, uint32_t) {
  return unary(top, [](float a) {
    if (a > 1.57079f) return 158058.0f;
    if (a < -1.57079f) return -158058.0f;
    return std::tan(a);
  });
}

float* asinOp(Machine&, float* top, uint32_t) {
  return unary(top, [](float a) {
    if (a >= 1.0f) return kHalfPi;
    if (a <= -1.0f) return -kHalfPi;
    return std::asin(a);
  });
}

float* acosOp(Machine&, float* top, uint32_t) {
  return unary(top, [](float a) {
    if (a >= 1.0f) return 0.0f;
    if (a <= -1.0f) return kPi;
    return std::acos(a);
  });
}

float* atanOp(Machine&, float* top, uint32_t) {
  return unary(top, [](float a) {
    if (a > kHuge) return kHalfPi;
    if (a < -kHuge) return -kHalfPi;
    return std::atan(a);
  });
}

float* atan2Op(Machine&, float* top, uint32_t) {
  return binary(top, [](float y, float x) { return std::atan2(y, x); });
}

float* sinhOp(Machine&, float* top, uint32_t) { return unary(top, [](float a) { return std::sinh(a); }); }
float* coshOp(Machine&, float* top, uint32_t) { return unary(top, [](float a) { return std::cosh(a); }); }
float* tanhOp(Machine&, float* top, uint32_t) { return unary(top, [](float a) { return std::tanh(a); }); }

// The unit's inputs and outputs have no meaning on the PC: their arguments
// stay on the stack exactly as the unit would leave them.
float* unitIo(Machine&, float* top, uint32_t) { return top; }

float* currTime(Machine& machine, float* top, uint32_t) {
  *++top = machine.timeCell;
  return top;
}

float* pulse(Machine& machine, float* top, uint32_t) {
  // Start and width become step numbers; the comparison is unsigned, so a
  // negative start lies far beyond any step and never fires.
  const uint32_t start = static_cast<uint32_t>(truncToInt(top[-1] / machine.dt));
  const uint32_t width = static_cast<uint32_t>(truncToInt(top[0] / machine.dt));
  const uint32_t step = machine.stepCount;
  top[-1] = truthCell(start <= step && step <= start + width);
  return top - 1;
}

float* random(Machine& machine, float* top, uint32_t) {
  const float r = static_cast<float>(machine.nextRandom());
  *top = *top * r * kRandomScale;
  return top;
}

float* gauss(Machine& machine, float* top, uint32_t) {
  // Twelve uniform draws less their mean: near-normal, unit variance times 2^15.
  int32_t sum = 0;
  for (int i = 0; i < 12; ++i) sum += static_cast<int32_t>(machine.nextRandom());
  const float centred = static_cast<float>(sum - 196608);
  *top = *top * centred * kRandomScale;
  return top;
}

float* limit(Machine&, float* top, uint32_t) {
  const float a = top[-2];
  const float b = top[-1];
  const float x = top[0];
  const float larger = a > b ? a : b;
  const float smaller = a > b ? b : a;
  float result = x;
  if (x > larger) result = larger;
  else if (x < smaller) result = smaller;
  top[-2] = result;
  return top - 2;
}

// putState and getState address InternalTable relative to their operand,
// with the unit's 12-bit wrap.
float* putState(Machine& machine, float* top, uint32_t operand) {
  machine.InternalTable[wrapIndex(operand, truncToInt(top[-1]))] = top[0];
  return top - 2;
}

float* getState(Machine& machine, float* top, uint32_t operand) {
  *top = machine.InternalTable[wrapIndex(operand, truncToInt(*top))];
  return top;
}

float* absOp(Machine&, float* top, uint32_t) { return unary(top, [](float a) { return std::fabs(a); }); }

float* fin(Machine& machine, float* top, uint32_t) {
  const int32_t column = truncToInt(*top);
  if (column < 0 || column >= FinInput::kColumnLimit) return raiseFault(machine, FaultCode::finColumnMissing);
  const int slot = machine.fin.slotOfColumn[static_cast<std::size_t>(column)];
  if (slot < 0) return raiseFault(machine, FaultCode::finColumnMissing);
  *top = machine.fin.values[static_cast<std::size_t>(slot)];
  return top;
}

// cic runs only on the unit: in simulation its operand stays on the stack
// above the untouched arguments.
float* cic(Machine&, float* top, uint32_t operand) {
  *++top = intCell(static_cast<int32_t>(operand));
  return top;
}

}  // namespace orvex::engine::ops
