// The magnitude spectrum: a sine on a bin peaks there at its amplitude in
// dB, one between bins still peaks at the nearest, DC and gaps, and spans
// too short to have a spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "analysis/spectrum.h"

namespace orvex::analysis {
namespace {

struct Samples {
  Samples(int n, double dt, double hz, double amplitude, double offset = 0.0) : values(static_cast<std::size_t>(n)) {
    for (int r = 0; r < n; ++r) {
      values[static_cast<std::size_t>(r)] =
          static_cast<float>(offset + amplitude * std::sin(2 * std::numbers::pi * hz * r * dt));
    }
    span.first = values.data();
    span.count = n;
    span.timeStep = dt;
  }
  std::vector<float> values;
  SignalSpan span;
};

TEST(Spectrum, SineOfKnownFrequencyPeaksInItsBin) {
  struct Row {
    const char* what;
    int n;
    double dt, hz, amplitude;
    int peak;            // expected bin
    double binWidth;     // Hz
    double level;        // dB at the peak
    double tolerance;    // dB
  };
  const Row rows[] = {
      {"50 Hz, 1000 rows of 1 ms", 1000, 1e-3, 50.0, 2.0, 50, 1.0, 20 * std::log10(2.0), 0.01},
      {"125 Hz, 1024 rows of 1 ms", 1024, 1e-3, 125.0, 1.0, 128, 1000.0 / 1024, 0.0, 0.01},
      {"odd row count", 999, 1e-3, 111000.0 / 999, 0.5, 111, 1000.0 / 999, 20 * std::log10(0.5), 0.05},
      // halfway between bins 20 and 21: Hann loses 1.42 dB there
      {"between bins", 1000, 1e-3, 20.5, 1.0, 20, 1.0, -1.42, 0.05},
  };
  for (const Row& row : rows) {
    const Samples s(row.n, row.dt, row.hz, row.amplitude);
    const Spectrum spectrum = magnitudeSpectrum(s.span);
    ASSERT_EQ(spectrum.bins(), row.n / 2 + 1) << row.what;
    EXPECT_NEAR(spectrum.binWidth, row.binWidth, 1e-9) << row.what;
    const int peak = spectrum.peakBin();
    EXPECT_TRUE(peak == row.peak || (std::string(row.what) == "between bins" && peak == row.peak + 1))
        << row.what << ": peak in bin " << peak;
    EXPECT_NEAR(spectrum.levels[static_cast<std::size_t>(peak)], row.level, row.tolerance) << row.what;
    EXPECT_EQ(spectrum.binAt(row.hz), static_cast<int>(std::round(row.hz / row.binWidth))) << row.what;
    // Far from the sine, Hann's side lobes have died away.
    EXPECT_LT(spectrum.levels[static_cast<std::size_t>(std::min(peak * 3, spectrum.bins() - 1))], row.level - 60) << row.what;
  }
}

TEST(Spectrum, DcLevelAndGapsCountingAsTheMean) {
  Samples s(1000, 1e-3, 50.0, 1.0, 3.0);
  EXPECT_NEAR(magnitudeSpectrum(s.span).levels[0], 20 * std::log10(3.0), 0.01);
  // A gap of ten rows: the peak and the DC stay where they were.
  for (int r = 300; r < 310; ++r) s.values[static_cast<std::size_t>(r)] = std::numeric_limits<float>::quiet_NaN();
  const Spectrum gapped = magnitudeSpectrum(s.span);
  EXPECT_EQ(gapped.peakBin(), 50);
  EXPECT_NEAR(gapped.levels[50], 0.0, 0.2);  // ten rows of the sine missing cost about 1 %
  EXPECT_NEAR(gapped.levels[0], 20 * std::log10(3.0), 0.05);
  for (double level : gapped.levels) EXPECT_TRUE(std::isfinite(level));
}

TEST(Spectrum, TooShortOrEmptySpansHaveNone) {
  Samples s(10, 1e-3, 50.0, 1.0);
  SignalSpan one = s.span;
  one.count = 1;
  SignalSpan noStep = s.span;
  noStep.timeStep = 0.0;
  std::vector<float> gaps(16, std::numeric_limits<float>::quiet_NaN());
  SignalSpan allGaps{gaps.data(), 1, 16, 1e-3};
  for (const SignalSpan& span : {one, noStep, allGaps, SignalSpan{}}) EXPECT_TRUE(magnitudeSpectrum(span).levels.empty());
  // Two rows are enough for DC and Nyquist.
  SignalSpan two = s.span;
  two.count = 2;
  EXPECT_EQ(magnitudeSpectrum(two).bins(), 2);
  // An all-zero signal sits on the floor instead of minus infinity.
  std::vector<float> zeros(64, 0.0f);
  const Spectrum flat = magnitudeSpectrum(SignalSpan{zeros.data(), 1, 64, 1e-3});
  for (double level : flat.levels) EXPECT_EQ(level, Spectrum::kFloorDb);
}

}  // namespace
}  // namespace orvex::analysis
