// The sized blocks' step functions against the textbook loops they replace:
// every result and every state cell bit for bit, over every ring position.
#include "engine/block_steps.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/cell.h"

namespace orvex::engine {
namespace {

using Table = std::array<float, 4096>;

// The plain form: write, advance, then the two sums over the stored ring.
bool referenceFir(float* S, const float* C, uint32_t n, float x, float tapsArg, float& out) {
  // In the reference FIR, S[n] is the ring position, S[n+1] the base of the coefficient block in
  // C, and the ring starts at S[n+2]. A size, position or block outside the table refuses without
  // writing.
  const int32_t taps = truncToInt(tapsArg);
  int32_t p = cellInt(S[n]);
  const int64_t base = cellInt(S[n + 1]);
  if (taps < 1 || p < 0 || p >= taps || !cellsInTable(static_cast<int64_t>(n) + 2, taps) ||
      !cellsInTable(base, taps)) {
    return false;
  }
  float* const ring = S + n + 2;
  const float* const coef = C + base;
  ring[p] = x;
  p = p + 1 >= taps ? 0 : p + 1;
  S[n] = intCell(p);
  // After the write and advance, ring[p] is the oldest sample and pairs with coef[0], and
  // ring[p-1] is the newest and pairs with coef[taps-1]. For taps 3 and p 1: older = c0*ring[1] +
  // c1*ring[2], newer = c2*ring[0]. The bitwise check depends on this order of addition.
  float newer = 0.0f;
  for (int32_t i = 0; i < p; ++i) newer += coef[taps - p + i] * ring[i];
  float older = 0.0f;
  for (int32_t i = p; i < taps; ++i) older += coef[i - p] * ring[i];
  out = newer + older;
  return true;
}

bool referenceAverage(float* S, uint32_t n, float x, float lengthArg, float& out) {
  // In the reference average, S[n] holds a 1-based position and the samples sit in
  // S[n+1..n+length]. A position outside 1..length, as in a zeroed table or with a nonpositive
  // length, only resets it to 1 and outputs 0.
  const int32_t length = truncToInt(lengthArg);
  const int32_t position = cellInt(S[n]);
  float result = 0.0f;
  if (position >= 1 && position <= length) {
    if (!cellsInTable(static_cast<int64_t>(n) + 1, length)) return false;
    S[n + position] = x;
    S[n] = intCell(position >= length ? 1 : position + 1);
    float sum = 0.0f;
    for (int32_t i = 1; i <= length; ++i) sum += S[n + i];
    result = sum / static_cast<float>(length);
  } else {
    S[n] = intCell(1);
  }
  out = result;
  return true;
}

bool referenceIir(float* S, const float* C, uint32_t n, float x, float sectionsArg, float& out) {
  // In the reference IIR, S[n] is the base of five coefficients per section, and each section
  // keeps two state cells from S[n+1] on. Each section's output feeds the next, and a section
  // count of 0 or less passes x through.
  const int32_t sections = truncToInt(sectionsArg);
  if (sections > 0) {
    const int64_t base = cellInt(S[n]);
    if (!cellsInTable(static_cast<int64_t>(n) + 1, 2 * static_cast<int64_t>(sections)) ||
        !cellsInTable(base, 5 * static_cast<int64_t>(sections))) {
      return false;
    }
    const float* c = C + base;
    float* state = S + n + 1;
    for (int32_t k = 0; k < sections; ++k, c += 5, state += 2) {
      const float w1 = state[0];
      const float w2 = state[1];
      const float w = c[0] * w1 + x + c[1] * w2;
      x = c[2] * w + c[3] * w1 + c[4] * w2;
      state[1] = w1;
      state[0] = w;
    }
  }
  out = x;
  return true;
}

bool referenceDelay(float* S, uint32_t n, float x, float lengthArg, float& out) {
  // The reference delay outputs the sample stored at the position, stores x there and advances, so
  // a length L delays by L steps. An out-of-range position resets to 1 and outputs 0.
  const int32_t length = truncToInt(lengthArg);
  const int32_t position = cellInt(S[n]);
  float result = 0.0f;
  if (position >= 1 && position <= length) {
    if (!cellsInTable(static_cast<int64_t>(n) + position, 1)) return false;
    result = S[n + position];
    S[n + position] = x;
    S[n] = intCell(position >= length ? 1 : position + 1);
  } else {
    S[n] = intCell(1);
  }
  out = result;
  return true;
}

// Compares bit patterns, so a NaN matches a NaN with the same bits and -0 differs from +0, unlike
// ==.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Inputs of mixed sign and size: sums that round differently when their
// order changes, a negative zero, and now and then a value that overflows.
std::vector<float> inputs(uint32_t seed, int count, bool withSpecials) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-20, 20);
  std::vector<float> v;
  // ldexp scales values from [-1, 1) by 2^-20 to 2^20, so that changing the summation order
  // changes the rounding.
  for (int i = 0; i < count; ++i) v.push_back(std::ldexp(value(rng), exponent(rng)));
  // Specials go in only with more than 8 values, so the one-tap FIR run, with 3 + 5 = 8 inputs,
  // gets none.
  if (withSpecials && count > 8) {
    v[1] = -0.0f;
    v[3] = 3.0e38f;
    v[5] = std::numeric_limits<float>::infinity();
    v[7] = std::numeric_limits<float>::quiet_NaN();
  }
  return v;
}

TEST(BlockSteps, FirMatchesThePlainLoopsAtEveryRingPosition) {
  // One tap, the wrap at every position of small rings, a ring a little
  // larger than the coefficient blocks, and one across a whole table.
  const int kTaps[] = {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 63, 64, 65, 100, 257};
  for (const bool specials : {false, true}) {
    for (const int taps : kTaps) {
      SCOPED_TRACE(testing::Message() << taps << " taps" << (specials ? ", with inf and NaN" : ""));
      Table C{};
      Table fast{};
      Table plain{};
      const std::vector<float> coefficients = inputs(static_cast<uint32_t>(taps), taps, false);
      for (int i = 0; i < taps; ++i) C[static_cast<std::size_t>(0x200 + i)] = coefficients[static_cast<std::size_t>(i)];
      const uint32_t n = 0x10;
      // Both tables start at ring position 0 with the coefficient base at 0x200, where the
      // coefficients were placed; the ring itself starts at 0x12.
      fast[n + 1] = plain[n + 1] = intCell(0x200);
      // 3 * taps + 5 steps wrap the ring at least three times.
      const std::vector<float> x = inputs(1000u + static_cast<uint32_t>(taps), 3 * taps + 5, specials);
      for (std::size_t step = 0; step < x.size(); ++step) {
        // a and b start different, so a step that leaves its output unwritten fails the
        // comparison.
        float a = 1.0f, b = 2.0f;
        ASSERT_TRUE(steps::fir(fast.data(), C.data(), n, x[step], static_cast<float>(taps), a));
        ASSERT_TRUE(referenceFir(plain.data(), C.data(), n, x[step], static_cast<float>(taps), b));
        ASSERT_TRUE(sameBits(a, b)) << "step " << step << ": " << a << " against " << b;
        // Comparing whole tables checks the ring, position and base cells, and that nothing else
        // was written.
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), sizeof fast), 0) << "step " << step;
      }
    }
  }
}

TEST(BlockSteps, FirStartedAtTheLastPositionWrapsAtOnce) {
  for (const int taps : {1, 2, 9}) {
    SCOPED_TRACE(taps);
    Table C{};
    Table fast{};
    Table plain{};
    for (int i = 0; i < taps; ++i) C[static_cast<std::size_t>(i)] = 0.5f + static_cast<float>(i);
    for (int i = 0; i < taps; ++i) fast[static_cast<std::size_t>(2 + i)] = plain[static_cast<std::size_t>(2 + i)] = -1.5f * static_cast<float>(i);
    // Starting at position taps - 1 makes the first advance wrap to 0, so the newer sum is empty
    // and the whole result comes from the older loop.
    fast[0] = plain[0] = intCell(taps - 1);
    fast[1] = plain[1] = intCell(0);
    float a = 0.0f, b = 0.0f;
    ASSERT_TRUE(steps::fir(fast.data(), C.data(), 0, 7.0f, static_cast<float>(taps), a));
    ASSERT_TRUE(referenceFir(plain.data(), C.data(), 0, 7.0f, static_cast<float>(taps), b));
    EXPECT_TRUE(sameBits(a, b));
    EXPECT_EQ(cellInt(fast[0]), 0);
    EXPECT_EQ(std::memcmp(fast.data(), plain.data(), sizeof fast), 0);
  }
}

TEST(BlockSteps, AverageMatchesThePlainSumAtEveryPosition) {
  // Powers of two, which divide by multiplying, and other lengths; a length
  // of 0 or below only resets the position.
  const int kLengths[] = {-3, 0, 1, 2, 3, 4, 5, 7, 8, 12, 16, 17, 32, 100, 128, 1000, 4094};
  for (const bool specials : {false, true}) {
    for (const int length : kLengths) {
      SCOPED_TRACE(testing::Message() << "length " << length << (specials ? ", with inf and NaN" : ""));
      Table fast{};
      Table plain{};
      const uint32_t n = 1;
      // 2 * length + 3 steps fill the window twice and wrap; nonpositive lengths get 7 steps.
      const int steps = (length > 0 ? 2 * length : 4) + 3;
      const std::vector<float> x = inputs(2000u + static_cast<uint32_t>(length + 10), steps, specials);
      for (std::size_t step = 0; step < x.size(); ++step) {
        float a = 1.0f, b = 2.0f;
        ASSERT_TRUE(steps::average(fast.data(), n, x[step], static_cast<float>(length), a));
        ASSERT_TRUE(referenceAverage(plain.data(), n, x[step], static_cast<float>(length), b));
        ASSERT_TRUE(sameBits(a, b)) << "step " << step << ": " << a << " against " << b;
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), sizeof fast), 0) << "step " << step;
      }
    }
  }
}

// Sizes, positions and bases at and beyond every limit: each block accepts
// and refuses exactly what the plain tests did, and writes the same cells.
TEST(BlockSteps, SizedBlocksAcceptAndRefuseAsThePlainTestsDid) {
  const float inf = std::numeric_limits<float>::infinity();
  const float kSizes[] = {std::numeric_limits<float>::quiet_NaN(), -inf, -5.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.5f,
                          3.0f, 819.0f, 820.0f, 2047.0f, 2048.0f, 4094.0f, 4095.9f, 4096.0f, 4096.5f,
                          4097.0f, 5000.0f, 1e10f, inf};
  const int32_t kCells[] = {INT32_MIN, -1, 0, 1, 2, 3, 4, 818, 819, 2047, 4090, 4094, 4095, 4096, 4097, INT32_MAX};
  const uint32_t kOperands[] = {0, 10, 4000, 4094, 4095};
  Table C{};
  for (std::size_t i = 0; i < C.size(); ++i) C[i] = 0.001f * static_cast<float>(i % 97) - 0.04f;
  int compared = 0;
  for (const uint32_t n : kOperands) {
    for (const float size : kSizes) {
      for (const int32_t position : kCells) {
        // The bases include a negative one and two near the table's end.
        for (const int32_t base : {0, 7, 4093, 4095, -3}) {
          SCOPED_TRACE(testing::Message() << "n " << n << " size " << size << " position " << position
                                          << " base " << base);
          Table fast{};
          for (std::size_t i = 0; i < fast.size(); ++i) fast[i] = 0.5f - 0.002f * static_cast<float>(i % 41);
          fast[n] = intCell(position);
          // For n 4095 there is no cell n + 1, so the base is not set and the FIR, which needs it,
          // is skipped.
          if (n + 1 < fast.size()) fast[n + 1] = intCell(base);
          Table plain = fast;
          float a = 11.0f, b = 11.0f;
          // The IIR takes its base from cell n, the others their position.
          Table iirFast = fast;
          Table iirPlain = fast;
          // For base 7 the IIR's base cell gets the position value instead, so the IIR bases also
          // run through the position list.
          iirFast[n] = iirPlain[n] = intCell(base == 7 ? position : base);
          ASSERT_EQ(steps::iir(iirFast.data(), C.data(), n, 0.25f, size, a),
                    referenceIir(iirPlain.data(), C.data(), n, 0.25f, size, b));
          ASSERT_TRUE(sameBits(a, b));
          ASSERT_EQ(std::memcmp(iirFast.data(), iirPlain.data(), sizeof iirFast), 0);
          if (n + 1 < fast.size()) {
            ASSERT_EQ(steps::fir(fast.data(), C.data(), n, 0.25f, size, a),
                      referenceFir(plain.data(), C.data(), n, 0.25f, size, b));
            ASSERT_TRUE(sameBits(a, b));
            ASSERT_EQ(std::memcmp(fast.data(), plain.data(), sizeof fast), 0);
          }
          ASSERT_EQ(steps::delay(fast.data(), n, 0.75f, size, a), referenceDelay(plain.data(), n, 0.75f, size, b));
          ASSERT_TRUE(sameBits(a, b));
          ASSERT_EQ(std::memcmp(fast.data(), plain.data(), sizeof fast), 0);
          // The delay has advanced cell n, so it is set back to position so that the average
          // starts from the intended state.
          fast[n] = plain[n] = intCell(position);
          ASSERT_EQ(steps::average(fast.data(), n, 0.75f, size, a),
                    referenceAverage(plain.data(), n, 0.75f, size, b));
          ASSERT_TRUE(sameBits(a, b));
          ASSERT_EQ(std::memcmp(fast.data(), plain.data(), sizeof fast), 0);
          ++compared;
        }
      }
    }
  }
  // 5 operands × 21 sizes × 16 positions × 5 bases = 8400 cases.
  EXPECT_EQ(compared, 5 * 21 * 16 * 5);
}

}  // namespace
}  // namespace orvex::engine
