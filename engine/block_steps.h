// One step of the blocks the register form runs inline, shared with their
// handlers so both compute bit-identical results. Each takes its arguments
// as values (read before any state is written, as from the stack) and its
// InternalTable cells from S, its operand's first cell.
#pragma once

#include <cmath>
#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/cell.h"
#include "engine/op_handlers.h"

namespace orvex::engine::steps {

// A period far below the step, or a phase of many periods, would keep the
// unit's subtraction loops running for a very long time (for ever once the
// period is below the rounding step of the time). After this many rounds the
// remainder is taken directly; every ordinary waveform needs one or two.
constexpr int kMaxWrapRounds = 64;

inline float wrapBelow(float x, float period) {  // while x >= period: x -= period
  if (!(x >= period)) return x;  // most steps: nothing to take away
  for (int i = 0; i < kMaxWrapRounds && x >= period; ++i) x -= period;
  if (x >= period) x = std::fmod(x, period);
  return x;
}

inline float wrapAboveZero(float x, float period) {  // while x < 0: x += period
  if (!(x < 0.0f)) return x;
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
inline float waveform(float* S, float dt, float duty, float period, float phase, float amplitude) {
  if (!(period > 0.0f)) return 0.0f;
  float& time = S[0];
  time = wrapBelow(time + dt, period);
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
  return amplitude * b;
}

inline float integral(float dt, float x, float previous, float timeConstant, float upper, float lower) {
  if (timeConstant == 0.0f) return x > 0.0f ? upper : lower;
  const float r = previous + x * dt / timeConstant;
  return r > upper ? upper : (r < lower ? lower : r);
}

inline float lag1(float* S, float dt, float x, float timeConstant) {
  float& state = S[0];
  if (timeConstant > dt) {
    const float v = (x - state) / timeConstant;
    state = state + v * dt;
  } else {
    state = x;
  }
  return state;
}

inline float deriv(float* S, float dt, float x, float timeConstant) {
  float& state = S[0];
  float result;
  if (timeConstant > dt) {
    result = (x - state) / timeConstant;
    state = state + result * dt;
  } else {
    result = (x - state) / dt;
    state = x;
  }
  return result;
}

inline float pi(float* S, float dt, float x, float gain, float integralTime, float upper, float lower) {
  float& integralTerm = S[0];
  float i = x * dt / integralTime + integralTerm;
  if (i > upper) i = upper;
  else if (i < lower) i = lower;
  integralTerm = i;
  return (x + i) * gain;
}

inline float pid(float* S, float dt, float x, float gain, float filterTime, float derivativeTime,
                 float integralTime, float upper, float lower) {
  float& filterState = S[0];
  float& integralTerm = S[1];
  const float r = derivativeTime / filterTime;
  filterState = filterState + (x - filterState) * dt / filterTime;
  const float d = (1.0f - r) * filterState + r * x;
  float i = x * dt / integralTime + integralTerm;
  if (i > upper) i = upper;
  else if (i < lower) i = lower;
  integralTerm = i;
  return (d + i) * gain;
}

// Direct form II: a1 a2 b0 b1 b2 w1 w2 in S[0..6].
inline float biquad(float* S, float x) {
  const float w1 = S[5];
  const float w2 = S[6];
  const float w = x + S[0] * w1 + S[1] * w2;
  const float y = S[2] * w + S[3] * w1 + S[4] * w2;
  S[6] = w1;
  S[5] = w;
  return y;
}

// The sized blocks take the whole InternalTable (S) and ConstTable (C) and
// their operand n; they return false, leaving `out` alone, when a size,
// position or table base read from the cells points outside its table.
//
// Their tests run on every step, so they are written as a few unsigned
// comparisons: a size argument that truncates to 1..4096 is read directly,
// and only other sizes (none, negative, NaN, or longer than any table) take
// the general conversion.
constexpr uint32_t kCells = 4096;

inline bool sizeInTable(float arg, uint32_t& size) {
#if defined(__SSE__)
  // The processor's truncation gives 0x80000000 for NaN and for values
  // beyond 32 bits, which the range test refuses with the rest.
  size = static_cast<uint32_t>(_mm_cvtt_ss2si(_mm_set_ss(arg)));
  return size - 1 < kCells;
#else
  if (!(arg >= 1.0f && arg < 4097.0f)) return false;
  size = static_cast<uint32_t>(arg);
  return true;
#endif
}

// Whether cells first .. first+count-1 lie inside a table, for a first cell
// read from a cell (negative ones wrap far beyond the table).
inline bool fits(uint32_t first, uint32_t count) {
  return static_cast<uint64_t>(first) + count <= kCells;
}

// Direct form II sections in cascade: coefficients a1 a2 b0 b1 b2 from c,
// states w1 w2 in state, five and two cells a section.
inline float iirSections(const float* c, float* state, float x, int32_t sections) {
  for (int32_t k = 0; k < sections; ++k, c += 5, state += 2) {
    const float w1 = state[0];
    const float w2 = state[1];
    const float w = c[0] * w1 + x + c[1] * w2;
    x = c[2] * w + c[3] * w1 + c[4] * w2;
    state[1] = w1;
    state[0] = w;
  }
  return x;
}

template <int32_t sections>
inline float iirSections(const float* c, float* state, float x) {
  return iirSections(c, state, x, sections);
}

inline bool iir(float* S, const float* C, uint32_t n, float x, float sectionsArg, float& out) {
  uint32_t sections;
  if (!sizeInTable(sectionsArg, sections)) {
    if (truncToInt(sectionsArg) > 0) return false;  // more sections than the table holds
    out = x;  // no sections: the input passes
    return true;
  }
  const uint32_t base = static_cast<uint32_t>(cellInt(S[n]));
  if (!fits(n + 1, 2 * sections) || !fits(base, 5 * sections)) return false;
  const float* const c = C + base;
  float* const state = S + n + 1;
  switch (sections) {  // the usual cascades run unrolled
    case 1: out = iirSections<1>(c, state, x); break;
    case 2: out = iirSections<2>(c, state, x); break;
    case 3: out = iirSections<3>(c, state, x); break;
    case 4: out = iirSections<4>(c, state, x); break;
    default: out = iirSections(c, state, x, static_cast<int32_t>(sections)); break;
  }
  return true;
}

// The ring buffer holds the last `taps` inputs; after the write the oldest
// sits at the next write position p, so cells p.. take coefficients 0.. and
// cells 0..p-1 the rest. The first file coefficient weights the oldest input.
//
// The new input's term is the last one of its sum (of the newer part, or of
// the older one when the ring has just wrapped), so it is added from x
// itself: the sums over the stored inputs need not wait for x or for its
// store into the ring. The additions keep the plain loops' order.
inline bool fir(float* S, const float* C, uint32_t n, float x, float tapsArg, float& out) {
  uint32_t size;
  if (!sizeInTable(tapsArg, size)) return false;  // no taps, or more than a table holds
  const uint32_t position = static_cast<uint32_t>(cellInt(S[n]));
  const uint32_t first = static_cast<uint32_t>(cellInt(S[n + 1]));
  if (position >= size || !fits(n + 2, size) || !fits(first, size)) return false;
  const int32_t taps = static_cast<int32_t>(size);
  const int32_t p = static_cast<int32_t>(position);
  float* const ring = S + n + 2;
  const float* const coef = C + first;
  const int32_t next = p + 1 >= taps ? 0 : p + 1;
  float newer = 0.0f;
  float older = 0.0f;
  if (next == 0) {
    for (int32_t i = 0; i < p; ++i) older += coef[i] * ring[i];
    older += coef[p] * x;
  } else {
    for (int32_t i = 0; i < p; ++i) newer += coef[taps - next + i] * ring[i];
    newer += coef[taps - 1] * x;
    for (int32_t i = next; i < taps; ++i) older += coef[i - next] * ring[i];
  }
  ring[p] = x;
  S[n] = intCell(next);
  out = newer + older;
  return true;
}

// Positions run 1..length; any other position starts the ring again. Only
// the cell at the position is used, so a length beyond the table is refused
// only once the position leaves it.
inline bool delay(float* S, uint32_t n, float x, float lengthArg, float& out) {
  const uint32_t position = static_cast<uint32_t>(cellInt(S[n]));
  uint32_t length;
  if (!sizeInTable(lengthArg, length)) {
    const int32_t anyLength = truncToInt(lengthArg);
    length = anyLength > 0 ? static_cast<uint32_t>(anyLength) : 0;
  }
  float result = 0.0f;
  if (position - 1 < length) {
    if (!fits(n + position, 1)) return false;
    result = S[n + position];
    S[n + position] = x;
    S[n] = intCell(position >= length ? 1 : static_cast<int32_t>(position + 1));
  } else {
    S[n] = intCell(1);
  }
  out = result;
  return true;
}

inline bool average(float* S, uint32_t n, float x, float lengthArg, float& out) {
  const uint32_t position = static_cast<uint32_t>(cellInt(S[n]));
  uint32_t length;
  if (!sizeInTable(lengthArg, length)) {
    // A position within a length longer than the table: the cells to sum
    // cannot all be inside it. Any other position starts again.
    const int32_t anyLength = truncToInt(lengthArg);
    if (anyLength > 0 && position - 1 < static_cast<uint32_t>(anyLength)) return false;
    length = 0;
  }
  float result = 0.0f;
  if (position - 1 < length) {
    if (!fits(n + 1, length)) return false;
    // The sum runs over the cells in order with x in its place, taken from
    // the register rather than reloaded from its cell.
    const float* const cells = S + n;
    const int32_t p = static_cast<int32_t>(position);
    const int32_t last = static_cast<int32_t>(length);
    float sum = 0.0f;
    for (int32_t i = 1; i < p; ++i) sum += cells[i];
    sum += x;
    for (int32_t i = p + 1; i <= last; ++i) sum += cells[i];
    S[n + position] = x;
    S[n] = intCell(position >= length ? 1 : static_cast<int32_t>(position + 1));
    // Dividing by a power of two is multiplying by its exact reciprocal: the
    // same correctly rounded value, with a much shorter latency.
    result = (length & (length - 1)) == 0 ? sum * (1.0f / static_cast<float>(length))
                                          : sum / static_cast<float>(length);
  } else {
    S[n] = intCell(1);
  }
  out = result;
  return true;
}

}  // namespace orvex::engine::steps
