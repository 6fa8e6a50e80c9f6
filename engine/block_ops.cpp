// The time-domain blocks: waveforms, table waveform and time profiles,
// hysteresis, integrator, lags, controllers, delay, moving average and
// trigger. Each call owns InternalTable cells from its operand n upward
// (S[n], S[n+1], ...); the arguments lie on the stack with the first
// written deepest, and the output replaces the first argument.
#include <cmath>

#include "engine/block_steps.h"
#include "engine/cell.h"
#include "engine/machine.h"
#include "engine/op_handlers.h"

namespace orvex::engine::ops {

namespace {

// The handlers of the inline blocks read their arguments off the stack and
// leave the step's result in place of the first.
template <steps::Shape shape>
float* waveform(Machine& machine, float* top, uint32_t n) {
  constexpr int args = shape == steps::Shape::pwm ? 4 : 3;
  float* const first = top - (args - 1);
  const float duty = shape == steps::Shape::pwm ? first[0] : 0.0f;
  *first = steps::waveform<shape>(machine.InternalTable.data() + n, machine.dt, duty, top[-2], top[-1], top[0]);
  return first;
}

// Integer cells of a block counted with wrap-around, as 32-bit registers do.
int32_t plus(int32_t value, int32_t step) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(step));
}

}  // namespace

float* wSin(Machine& m, float* top, uint32_t n) { return waveform<steps::Shape::sine>(m, top, n); }
float* wSqr(Machine& m, float* top, uint32_t n) { return waveform<steps::Shape::square>(m, top, n); }
float* wTri(Machine& m, float* top, uint32_t n) { return waveform<steps::Shape::triangle>(m, top, n); }
float* wSaw(Machine& m, float* top, uint32_t n) { return waveform<steps::Shape::saw>(m, top, n); }
float* wPwm(Machine& m, float* top, uint32_t n) { return waveform<steps::Shape::pwm>(m, top, n); }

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
  top[-4] = steps::integral(machine.dt, top[-4], top[-3], top[-2], top[-1], top[0]);
  return top - 4;
}

float* lag1(Machine& machine, float* top, uint32_t n) {
  top[-1] = steps::lag1(machine.InternalTable.data() + n, machine.dt, top[-1], top[0]);
  return top - 1;
}

float* deriv(Machine& machine, float* top, uint32_t n) {
  top[-1] = steps::deriv(machine.InternalTable.data() + n, machine.dt, top[-1], top[0]);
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
  top[-4] = steps::pi(machine.InternalTable.data() + n, machine.dt, top[-4], top[-3], top[-2], top[-1], top[0]);
  return top - 4;
}

float* pid(Machine& machine, float* top, uint32_t n) {
  top[-6] = steps::pid(machine.InternalTable.data() + n, machine.dt, top[-6], top[-5], top[-4], top[-3], top[-2],
                       top[-1], top[0]);
  return top - 6;
}

float* delay(Machine& machine, float* top, uint32_t n) {
  if (!steps::delay(machine.InternalTable.data(), n, top[-1], top[0], top[-1])) {
    return raiseFault(machine, FaultCode::blockIndexOutOfTable);
  }
  return top - 1;
}

float* average(Machine& machine, float* top, uint32_t n) {
  if (!steps::average(machine.InternalTable.data(), n, top[-1], top[0], top[-1])) {
    return raiseFault(machine, FaultCode::blockIndexOutOfTable);
  }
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
