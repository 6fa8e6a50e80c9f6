// One 32-bit cell of the execution model and the arithmetic every part of the
// engine shares, so the interpreter's inlined operators and the operation
// handlers compute bit-identical results.
//
// A cell holds a single-precision number, or, where a block keeps an index,
// a counter or a base address, a two's-complement integer in the same bits.
// Operations compute in single precision; only the time cell and the biquad
// design are worked out in double before rounding.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace orvex::engine {

// Integer cells: the bits reinterpreted, never converted.
inline int32_t cellInt(float cell) { return std::bit_cast<int32_t>(cell); }
inline float intCell(int32_t value) { return std::bit_cast<float>(value); }

// "trunc": toward zero into 32 bits. Values beyond the 32-bit range saturate
// and NaN gives 0, as the unit's converter does; in C++ the plain cast of such
// values would be undefined.
inline int32_t truncToInt(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Truth is "greater than 0.0": NaN, -0.0 and 0.0 are false.
inline bool isTrue(float value) { return value > 0.0f; }
inline float truthCell(bool value) { return value ? 1.0f : 0.0f; }

// The comparisons as the unit evaluates them: "<" is not(a >= b) and "<=" is
// not(a > b), so either one is true when an operand is NaN.
inline float cmpGt(float a, float b) { return truthCell(a > b); }
inline float cmpLt(float a, float b) { return truthCell(!(a >= b)); }
inline float cmpGe(float a, float b) { return truthCell(a >= b); }
inline float cmpLe(float a, float b) { return truthCell(!(a > b)); }
inline float cmpEq(float a, float b) { return truthCell(a == b); }
inline float cmpNe(float a, float b) { return truthCell(a != b); }
inline float logicalAnd(float a, float b) { return truthCell(isTrue(a) && isTrue(b)); }
inline float logicalOr(float a, float b) { return truthCell(isTrue(a) || isTrue(b)); }
inline float logicalNot(float a) { return truthCell(!isTrue(a)); }

// Bitwise operators work on the truncated values and convert back.
inline float bitAnd(float a, float b) { return static_cast<float>(truncToInt(a) & truncToInt(b)); }
inline float bitOr(float a, float b) { return static_cast<float>(truncToInt(a) | truncToInt(b)); }
inline float bitXor(float a, float b) { return static_cast<float>(truncToInt(a) ^ truncToInt(b)); }

// "int" rounds toward minus infinity.
inline float floorCell(float a) { return std::floor(a); }

// An index into a 4096-cell table formed from a base field and an element
// number: the unit's addresses are 12 bits wide, so the sum wraps.
inline uint32_t wrapIndex(uint32_t base, int32_t element) {
  return (base + static_cast<uint32_t>(element)) & 0xFFFu;
}

}  // namespace orvex::engine
