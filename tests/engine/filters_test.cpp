#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "engine/biquad.h"
#include "engine/cell.h"
#include "engine/machine.h"
#include "engine/operations.h"
#include "engine_test_support.h"

namespace orvex::engine {
namespace {

using test::load;
using test::runFed;
using Values = std::vector<float>;

// |H| of a designed section at the digital angle theta (radians per step).
double gainAt(const BiquadCoefficients& c, double theta) {
  const std::complex<double> z1 = std::polar(1.0, -theta);
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> num = double(c.b0) + double(c.b1) * z1 + double(c.b2) * z2;
  const std::complex<double> den = 1.0 - double(c.a1) * z1 - double(c.a2) * z2;
  return std::abs(num / den);
}

TEST(Biquad, DesignMeetsTheAnaloguePrototypes) {
  const double dt = 0.001;
  const double omega = 2.0 * std::numbers::pi * 50.0;  // 50 Hz
  const double zeta = 0.3;
  const double atOmega = omega * dt;  // prewarped: the digital filter matches here exactly
  const auto lpf = designBiquadCoefficients(opBqLpf, dt, omega, zeta);
  const auto hpf = designBiquadCoefficients(opBqHpf, dt, omega, zeta);
  const auto bpf = designBiquadCoefficients(opBqBpf, dt, omega, zeta);
  const auto bef = designBiquadCoefficients(opBqBef, dt, omega, zeta);
  const auto apf = designBiquadCoefficients(opBqApf, dt, omega, zeta);

  // Low-pass: DC gain 1, gain 1 / (2 zeta) at the natural frequency.
  EXPECT_NEAR((lpf.b0 + lpf.b1 + lpf.b2) / (1.0 - lpf.a1 - lpf.a2), 1.0, 1e-5);
  EXPECT_NEAR(gainAt(lpf, atOmega), 1.0 / (2.0 * zeta), 1e-4);
  // High-pass and band-pass block DC; the band-pass passes 1 at the centre.
  EXPECT_NEAR(hpf.b0 + hpf.b1 + hpf.b2, 0.0, 1e-6);
  EXPECT_NEAR(bpf.b0 + bpf.b1 + bpf.b2, 0.0, 1e-7);
  EXPECT_NEAR(gainAt(hpf, std::numbers::pi), 1.0, 1e-4);
  EXPECT_NEAR(gainAt(bpf, atOmega), 1.0, 1e-4);
  // Band-elimination: 1 at DC, a notch at the natural frequency.
  EXPECT_NEAR(gainAt(bef, 0.0), 1.0, 1e-5);
  EXPECT_NEAR(gainAt(bef, atOmega), 0.0, 1e-3);
  // All-pass: unit gain everywhere.
  for (double theta : {0.0, 0.1, atOmega, 1.0, 3.0}) EXPECT_NEAR(gainAt(apf, theta), 1.0, 1e-4) << theta;

  // Kinds outside the five filters design nothing.
  const auto none = designBiquadCoefficients(opPid, dt, omega, zeta);
  EXPECT_EQ(none.b0, 0.0f);
  EXPECT_EQ(none.a1, 0.0f);
}

TEST(Biquad, DesignWritesTheCallsCells) {
  Machine m;
  m.dt = 0.001f;
  m.ConstTable[5] = 100.0f;
  m.ConstTable[6] = 0.7f;
  ASSERT_TRUE(designBiquad(m, opBqLpf, 5, 6, 0x20));
  const auto c = designBiquadCoefficients(opBqLpf, 0.001f, 100.0f, 0.7f);
  EXPECT_EQ(m.InternalTable[0x20], c.a1);
  EXPECT_EQ(m.InternalTable[0x21], c.a2);
  EXPECT_EQ(m.InternalTable[0x22], c.b0);
  EXPECT_EQ(m.InternalTable[0x23], c.b1);
  EXPECT_EQ(m.InternalTable[0x24], c.b2);
  EXPECT_EQ(m.InternalTable[0x25], 0.0f);  // the filter state is left alone

  EXPECT_FALSE(designBiquad(m, opBqLpf, 5, 6, 4092));
  EXPECT_FALSE(designBiquad(m, opBqLpf, 4096, 6, 0));
  EXPECT_FALSE(designBiquad(m, opPid, 5, 6, 0));
  EXPECT_EQ(m.InternalTable[4092], 0.0f);
}

TEST(Biquad, StepsInDirectFormTwo) {
  // bqLpf(x, w, z): the converter drops the two constant pushes, so only
  // the input reaches the stack.
  for (int kind = opBqLpf; kind <= opBqApf; ++kind) {
    SCOPED_TRACE(kind);
    Machine m;
    m.dt = 0.001f;
    m.ConstTable[0] = 200.0f;
    m.ConstTable[1] = 0.5f;
    ASSERT_TRUE(load(m, "v002c000c001#" + test::hex2(kind) + "010s001\\"));
    ASSERT_TRUE(designBiquad(m, kind, 0, 1, 0x10));
    const auto c = designBiquadCoefficients(kind, 0.001f, 200.0f, 0.5f);
    m.SignalTable[2] = 1.0f;
    ASSERT_TRUE(m.runStep());
    EXPECT_EQ(m.SignalTable[1], c.b0);  // w = 1, w1 = w2 = 0
    ASSERT_TRUE(m.runStep());
    const float w = 1.0f + c.a1 * 1.0f;
    EXPECT_EQ(m.SignalTable[1], c.b0 * w + c.b1 * 1.0f);
    ASSERT_TRUE(test::runSteps(m, 3000));
    // A unit step settles at the DC gain: 1 for low-pass, band-elimination
    // and all-pass, 0 for high-pass and band-pass.
    const bool passesDc = kind == opBqLpf || kind == opBqBef || kind == opBqApf;
    EXPECT_NEAR(m.SignalTable[1], passesDc ? 1.0f : 0.0f, 1e-4f);
    EXPECT_EQ(m.evalDepth, 0);
  }
}

TEST(Iir, CascadesItsSectionsInOrder) {
  // Section 1: y = w, w = x + 0.5 w1 (a first-order recursion);
  // section 2: y = 2w + w1 with no feedback. Impulse response 2, 2, 1, 0.5, ...
  Machine m;
  const Values coefficients{0.5f, 0, 1, 0, 0, /* */ 0, 0, 2, 1, 0};
  for (std::size_t i = 0; i < coefficients.size(); ++i) m.ConstTable[0x40 + i] = coefficients[i];
  m.ConstTable[0] = 2.0f;
  m.InternalTable[0x10] = intCell(0x40);
  EXPECT_EQ(runFed(m, "v002c000\"iir.txt\"c040#3F010s001\\", {1, 0, 0, 0, 0}), (Values{2, 2, 1, 0.5f, 0.25f}));

  // No sections: the input passes.
  Machine pass;
  pass.ConstTable[0] = 0.0f;
  EXPECT_EQ(runFed(pass, "v002c000\"iir.txt\"c040#3F010s001\\", {3, -1}), (Values{3, -1}));
}

TEST(Fir, FirstCoefficientWeightsTheOldestInput) {
  Machine m;
  m.ConstTable[0x40] = 1.0f;
  m.ConstTable[0x41] = 2.0f;
  m.ConstTable[0x42] = 3.0f;
  m.ConstTable[0] = 3.0f;
  m.InternalTable[0x11] = intCell(0x40);
  const std::string text = "v002c000\"fir.txt\"c040#40010s001\\";
  EXPECT_EQ(runFed(m, text, {1, 0, 0, 0, 0}), (Values{3, 2, 1, 0, 0}));
  // A ramp: y(k) = 3 x(k) + 2 x(k-1) + x(k-2), across several wraps of the ring.
  EXPECT_EQ(runFed(m, text, {1, 2, 3, 4, 5, 6, 7}), (Values{3, 8, 14, 20, 26, 32, 38}));
}

TEST(Fir, RefusesAStateThatLeftItsBuffer) {
  const struct {
    const char* name;
    int cell;
    int32_t value;
    float taps;
  } cases[] = {
      {"position past the taps", 0x10, 3, 3.0f},
      {"negative position", 0x10, -1, 3.0f},
      {"coefficients past the table", 0x11, 4094, 3.0f},
      {"zero taps", 0x11, 0x40, 0.0f},
      {"ring past the table", 0x11, 0x40, 5000.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.ConstTable[0] = c.taps;
    m.InternalTable[0x11] = intCell(0x40);
    m.InternalTable[static_cast<std::size_t>(c.cell)] = intCell(c.value);
    ASSERT_TRUE(load(m, "v002c000\"fir.txt\"c040#40010s001\\"));
    EXPECT_FALSE(m.runStep());
    EXPECT_EQ(m.faultCode, FaultCode::blockIndexOutOfTable);
    EXPECT_EQ(m.faultAddress, 2);
  }
}

TEST(MulMatV, MultipliesIntoTheOutputArray) {
  // [[1 2 3] [4 5 6]] x [1 1 2] = [9 21]; input at V[0x20], output at V[0x30].
  Machine m;
  const Values matrix{1, 2, 3, 4, 5, 6};
  for (std::size_t i = 0; i < matrix.size(); ++i) m.ConstTable[0x40 + i] = matrix[i];
  m.SignalTable[0x20] = 1.0f;
  m.SignalTable[0x21] = 1.0f;
  m.SignalTable[0x22] = 2.0f;
  m.ConstTable[0] = 2.0f;  // rows
  m.ConstTable[1] = 3.0f;  // columns
  m.InternalTable[0x10] = intCell(0x40);
  m.InternalTable[0x11] = intCell(0x20);
  m.InternalTable[0x12] = intCell(0x30);
  ASSERT_TRUE(load(m, "v030v020c000c001\"m.txt\"c040#48010\\"));
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(m.SignalTable[0x30], 9.0f);
  EXPECT_EQ(m.SignalTable[0x31], 21.0f);
  EXPECT_EQ(m.evalDepth, 0);  // four arguments taken, nothing left

  // Output over the input: every output cell starts at 0 and accumulates in
  // place, so later terms read what is already written.
  m.InternalTable[0x12] = intCell(0x20);
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(m.SignalTable[0x20], 1.0f * 0.0f + 2.0f * 1.0f + 3.0f * 2.0f);
  EXPECT_EQ(m.SignalTable[0x21], (4.0f * 8.0f) * 6.0f + 6.0f * 2.0f);  // 32, then + 5 x 32, then + 12

  m.InternalTable[0x10] = intCell(4092);  // six cells do not fit
  EXPECT_FALSE(m.runStep());
  EXPECT_EQ(m.faultCode, FaultCode::blockIndexOutOfTable);
}

// The spectrum by the textbook sum, in double.
std::complex<double> dft(const Values& x, int bin) {
  std::complex<double> sum = 0.0;
  const int n = static_cast<int>(x.size());
  for (int i = 0; i < n; ++i) sum += double(x[i]) * std::polar(1.0, -2.0 * std::numbers::pi * bin * i / n);
  return sum;
}

TEST(Fft, CosineOfFourPeriodsLandsInBinFour) {
  Machine m;
  for (int i = 0; i < 64; ++i) m.SignalTable[0x100 + i] = std::cos(2.0f * std::numbers::pi_v<float> * 4 * i / 64);
  m.ConstTable[0] = 256.0f;  // the array's first signal, as the compiler passes it
  m.ConstTable[1] = 64.0f;
  ASSERT_TRUE(load(m, "c000c001#4C010s001\\"));
  ASSERT_TRUE(m.runStep());
  EXPECT_EQ(m.SignalTable[1], 9.26f);
  EXPECT_NEAR(m.SignalTable[0x100 + 4], 32.0f, 1e-4f);
  for (int bin = 0; bin < 32; ++bin) {
    if (bin != 4) {
      EXPECT_NEAR(m.SignalTable[0x100 + bin], 0.0f, 1e-4f) << bin;
    }
    EXPECT_NEAR(m.SignalTable[0x100 + 32 + bin], 0.0f, 1e-4f) << bin;
  }
}

TEST(Fft, MatchesTheDefinitionAtEverySize) {
  for (int size : {64, 128, 256, 512}) {
    SCOPED_TRACE(size);
    Values x(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) x[i] = std::sin(0.37f * i) + 0.5f * std::cos(1.9f * i) + (i % 7) * 0.1f;
    Machine m;
    for (int i = 0; i < size; ++i) m.SignalTable[0x200 + i] = x[i];
    m.ConstTable[0] = 512.0f;
    m.ConstTable[1] = static_cast<float>(size);
    ASSERT_TRUE(load(m, "c000c001#4C010s001\\"));
    ASSERT_TRUE(m.runStep());
    double worst = 0.0;
    for (int bin = 0; bin < size / 2; ++bin) {
      const std::complex<double> expected = dft(x, bin);
      const std::complex<double> actual(m.SignalTable[0x200 + bin], m.SignalTable[0x200 + size / 2 + bin]);
      worst = std::max(worst, std::abs(actual - expected));
    }
    EXPECT_LT(worst, 2e-3 * size / 64);
  }
}

TEST(Fft, RefusesOtherSizesAndArraysPastTheTable) {
  const struct {
    float position;
    float size;
    FaultCode fault;
  } cases[] = {
      {0x100, 100, FaultCode::fftSize},
      {0x100, 32, FaultCode::fftSize},
      {0x100, 1024, FaultCode::fftSize},
      {4050, 64, FaultCode::blockIndexOutOfTable},
      {-1, 64, FaultCode::blockIndexOutOfTable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Machine m;
    m.ConstTable[0] = c.position;
    m.ConstTable[1] = c.size;
    ASSERT_TRUE(load(m, "c000c001#4C010s001\\"));
    EXPECT_FALSE(m.runStep());
    EXPECT_EQ(m.faultCode, c.fault);
  }
}

}  // namespace
}  // namespace orvex::engine
