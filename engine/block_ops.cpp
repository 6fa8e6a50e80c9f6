// The time-domain blocks: waveforms, table waveform and time profiles,
// hysteresis, integrator, lags, controllers, delay, moving average and
// trigger. Each call owns InternalTable cells from its operand n upward
// (S[n], S[n+1], ...); the arguments lie on the stack with the first
// written deepest, and the output replaces the first argument.
#include <cmath>

#include "engine/cell.h"
#include "engine/machine.h"
#include "engine/op_handlers.h"

namespace orvex::engine::ops {

namespace {

// A period far below the step, or a phase of many periods, would keep the
// unit's subtraction loops running for a very long time (for ever once the
// period is below the rounding step of the time). After this many rounds the
// remainder is taken directly; every ordinary waveform needs one or two.
constexpr int kMaxWrapRounds = 64;

float wrapBelow(float x, float period) {  // while x >= period: x -= period
  for (int i = 0; i < kMaxWrapRounds && x >= period; ++i) x -= period;
  if (x >= period) x = std::fmod(x, period);
  return x;
}

float wrapAboveZero(float x, float period) {  // while x < 0: x += period
  for (int i = 0; i < kMaxWrapRounds && x < 0.0f; ++i) x += period;
  if (x < 0.0f) {
    x = std::fmod(x, period);
    if (x < 0.0f) x += period;
  }
  return x;
}

enum class Shape { sine, square, triangle, saw, pwm };

// Advances the time within the period and gives the waveform's value. The
// time advances before the shape is evaluated, so a run starts at dt.
template <Shape shape>
float* waveform(Machine& machine, float* top, uint32_t n) {
  constexpr int args = shape == Shape::pwm ? 4 : 3;
  float* const first = top - (args - 1);
  const float duty = shape == Shape::pwm ? first[0] : 0.0f;
  const float period = top[-2];
  const float phase = top[-1];
  const float amplitude = top[0];
  if (!(period > 0.0f)) {
    *first = 0.0f;
    return first;
  }
  float& time = machine.InternalTable[n];
  time = wrapBelow(time + machine.dt, period);
  float c = time + phase * period;
  c = wrapBelow(wrapAboveZero(c, period), period);
  const float f = c / period;
  float b = 0.0f;
  if constexpr (shape == Shape::square) {
    b = f < 0.5f ? 1.0f : -1.0f;
  } else if constexpr (shape == Shape::saw) {
    b = 2.0f * f - 1.0f;
  } else if constexpr (shape == Shape::triangle) {
    const float u = 2.0f * f;
    if (u < 0.5f) b = 2.0f * u;
    else if (u < 1.5f) b = 2.0f * (1.0f - u);
    else b = 2.0f * (u - 2.0f);
  } else if constexpr (shape == Shape::sine) {
    b = std::sin(6.2831855f * f);
  } else {
    b = f < 1.0f - duty ? 0.0f : 1.0f;
  }
  *first = amplitude * b;
  return first;
}

// Integer cells of a block counted with wrap-around, as 32-bit registers do.
int32_t plus(int32_t value, int32_t step) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(step));
}

}  // namespace

float* wSin(Machine& m, float* top, uint32_t n) { return waveform<Shape::sine>(m, top, n); }
float* wSqr(Machine& m, float* top, uint32_t n) { return waveform<Shape::square>(m, top, n); }
float* wTri(Machine& m, float* top, uint32_t n) { return waveform<Shape::triangle>(m, top, n); }
float* wSaw(Machine& m, float* top, uint32_t n) { return waveform<Shape::saw>(m, top, n); }
float* wPwm(Machine& m, float* top, uint32_t n) { return waveform<Shape::pwm>(m, top, n); }

float* wUdef(Machine& machine, float* top, uint32_t n) {
  float* const S = machine.InternalTable.data();
  const int32_t count = truncToInt(top[0]);
  int32_t position = cellInt(S[n]);
  int32_t countdown = plus(cellInt(S[n + 2]), -1);
  if (countdown < 0) {
    position = plus(position, 1);
    if (position >= count) position = 0;
    countdown = truncToInt(top[-1]);
  }
  S[n] = intCell(position);
  S[n + 2] = intCell(countdown);
  const int64_t cell = static_cast<int64_t>(cellInt(S[n + 1])) + position;
  if (!cellsInTable(cell, 1)) return raiseFault(machine, FaultCode::blockIndexOutOfTable);
  top[-1] = machine.ConstTable[static_cast<std::size_t>(cell)];
  return top - 1;
}

float* hysteresis(Machine& machine, float* top, uint32_t n) {
  float& latched = machine.InternalTable[n];
  const float x = top[-3];
  if (x >= top[-1]) latched = top[0];
  else if (x <= top[-2]) latched = 0.0f;
  top[-3] = latched;
  return top - 3;
}

float* integral(Machine& machine, float* top, uint32_t) {
  const float x = top[-4];
  const float previous = top[-3];
  const float timeConstant = top[-2];
  const float upper = top[-1];
  const float lower = top[0];
  float result;
  if (timeConstant == 0.0f) {
    result = x > 0.0f ? upper : lower;
  } else {
    const float r = previous + x * machine.dt / timeConstant;
    result = r > upper ? upper : (r < lower ? lower : r);
  }
  top[-4] = result;
  return top - 4;
}

float* lag1(Machine& machine, float* top, uint32_t n) {
  float& state = machine.InternalTable[n];
  const float x = top[-1];
  const float timeConstant = top[0];
  if (timeConstant > machine.dt) {
    const float v = (x - state) / timeConstant;
    state = state + v * machine.dt;
  } else {
    state = x;
  }
  top[-1] = state;
  return top - 1;
}

float* deriv(Machine& machine, float* top, uint32_t n) {
  float& state = machine.InternalTable[n];
  const float x = top[-1];
  const float timeConstant = top[0];
  float result;
  if (timeConstant > machine.dt) {
    result = (x - state) / timeConstant;
    state = state + result * machine.dt;
  } else {
    result = (x - state) / machine.dt;
    state = x;
  }
  top[-1] = result;
  return top - 1;
}

// A zero lag time constant divides by zero: the output follows IEEE
// arithmetic (infinity or NaN) and the run goes on, as on the unit.
float* leadLag(Machine& machine, float* top, uint32_t n) {
  float& state = machine.InternalTable[n];
  const float x = top[-2];
  const float lag = top[-1];
  const float lead = top[0];
  const float r = lead / lag;
  state = state + (x - state) * machine.dt / lag;
  top[-2] = r * x + (1.0f - r) * state;
  return top - 2;
}

float* pi(Machine& machine, float* top, uint32_t n) {
  float& integralTerm = machine.InternalTable[n];
  const float x = top[-4];
  const float gain = top[-3];
  const float integralTime = top[-2];
  const float upper = top[-1];
  const float lower = top[0];
  float i = x * machine.dt / integralTime + integralTerm;
  if (i > upper) i = upper;
  else if (i < lower) i = lower;
  integralTerm = i;
  top[-4] = (x + i) * gain;
  return top - 4;
}

float* pid(Machine& machine, float* top, uint32_t n) {
  float& filterState = machine.InternalTable[n];
  float& integralTerm = machine.InternalTable[n + 1];
  const float x = top[-6];
  const float gain = top[-5];
  const float filterTime = top[-4];
  const float derivativeTime = top[-3];
  const float integralTime = top[-2];
  const float upper = top[-1];
  const float lower = top[0];
  const float r = derivativeTime / filterTime;
  filterState = filterState + (x - filterState) * machine.dt / filterTime;
  const float d = (1.0f - r) * filterState + r * x;
  float i = x * machine.dt / integralTime + integralTerm;
  if (i > upper) i = upper;
  else if (i < lower) i = lower;
  integralTerm = i;
  top[-6] = (d + i) * gain;
  return top - 6;
}

float* delay(Machine& machine, float* top, uint32_t n) {
  float* const S = machine.InternalTable.data();
  const float x = top[-1];
  const int32_t length = truncToInt(top[0]);
  const int32_t position = cellInt(S[n]);
  float result = 0.0f;
  if (position >= 1 && position <= length) {
    if (!cellsInTable(static_cast<int64_t>(n) + position, 1)) {
      return raiseFault(machine, FaultCode::blockIndexOutOfTable);
    }
    result = S[n + position];
    S[n + position] = x;
    S[n] = intCell(position >= length ? 1 : position + 1);
  } else {
    S[n] = intCell(1);
  }
  top[-1] = result;
  return top - 1;
}

float* average(Machine& machine, float* top, uint32_t n) {
  float* const S = machine.InternalTable.data();
  const float x = top[-1];
  const int32_t length = truncToInt(top[0]);
  const int32_t position = cellInt(S[n]);
  float result = 0.0f;
  if (position >= 1 && position <= length) {
    if (!cellsInTable(static_cast<int64_t>(n) + 1, length)) {
      return raiseFault(machine, FaultCode::blockIndexOutOfTable);
    }
    S[n + position] = x;
    S[n] = intCell(position >= length ? 1 : position + 1);
    float sum = 0.0f;
    for (int32_t i = 1; i <= length; ++i) sum += S[n + i];
    result = sum / static_cast<float>(length);
  } else {
    S[n] = intCell(1);
  }
  top[-1] = result;
  return top - 1;
}

namespace {

// A time profile: points (time, value) from ConstTable, walked one point
// per step at most, restarting where a later point's time is 0 or below.
template <bool linear>
float* timeProfile(Machine& machine, float* top, uint32_t n) {
  float* const S = machine.InternalTable.data();
  const int64_t points2 = 2 * static_cast<int64_t>(truncToInt(top[0]));
  const int64_t base = cellInt(S[n + 1]);
  int64_t e = cellInt(S[n]);
  int32_t steps = cellInt(S[n + 2]);
  const float* const C = machine.ConstTable.data();
  // point(e) and point(e + 2) are read as a run of four cells.
  auto pointsAt = [&](int64_t offset) -> const float* {
    return cellsInTable(base + offset, 4) ? C + base + offset : nullptr;
  };
  const float* p = pointsAt(e);
  if (p == nullptr) return raiseFault(machine, FaultCode::blockIndexOutOfTable);
  float t = static_cast<float>(steps) * machine.dt;
  if (t >= p[2]) {
    if (e + 4 >= points2) {
      *top = p[3];  // past the last point the output holds its value
      return top;
    }
    if (!cellsInTable(base + e + 4, 1)) return raiseFault(machine, FaultCode::blockIndexOutOfTable);
    if (C[base + e + 4] > 0.0f) {
      e += 2;
    } else {
      e = 0;
      steps = 0;
      t = 0.0f;
    }
    S[n] = intCell(static_cast<int32_t>(e));
    p = pointsAt(e);
    if (p == nullptr) return raiseFault(machine, FaultCode::blockIndexOutOfTable);
  }
  float result;
  if (t < p[0]) result = 0.0f;
  else if constexpr (linear) result = p[1] + (p[3] - p[1]) / (p[2] - p[0]) * (t - p[0]);
  else result = p[1];
  S[n + 2] = intCell(plus(steps, 1));
  *top = result;
  return top;
}

}  // namespace

float* polyLine(Machine& m, float* top, uint32_t n) { return timeProfile<true>(m, top, n); }
float* stepLine(Machine& m, float* top, uint32_t n) { return timeProfile<false>(m, top, n); }

float* trigger(Machine& machine, float* top, uint32_t n) {
  float* const S = machine.InternalTable.data();
  const int32_t mode = truncToInt(top[-3]);
  const float x = top[-2];
  const int32_t duration = truncToInt(top[-1] / machine.dt);
  const float level = top[0];
  float result = 0.0f;
  if (mode < 0 || mode > 5 || S[n + 2] == 0.0f) {
    S[n + 2] = 1.0f;  // the first call only records its input
  } else {
    const float previous = S[n];
    bool event = false;
    switch (mode) {
      case 0: event = x != previous; break;
      case 1: event = x > previous; break;
      case 2: event = x < previous; break;
      case 3: event = (x - level) * (previous - level) <= 0.0f; break;
      case 4: event = x >= level && previous < level; break;
      default: event = x <= level && previous > level; break;
    }
    if (event) S[n + 1] = intCell(duration);
    const int32_t remaining = cellInt(S[n + 1]);
    if (remaining > 0) {
      result = 1.0f;
      S[n + 1] = intCell(remaining - 1);
    }
  }
  S[n] = x;
  top[-3] = result;
  return top - 3;
}

}  // namespace orvex::engine::ops
