// Span statistics on small recordings whose answers are worked out by hand:
// whole columns, a span of one row, NaN gaps, spans cut at the filled rows,
// and the zero-crossing frequency on clean, noisy and offset signals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "analysis/span_stats.h"

namespace orvex::analysis {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Rows of {a, b, spare}, as a run lays them out.
struct Known {
  Known() {
    const float a[] = {1, 3, -2, 4, 0};
    const float b[] = {2, kNaN, 2, kNaN, 5};
    for (int r = 0; r < 5; ++r) {
      cells.push_back(a[r]);
      cells.push_back(b[r]);
      cells.push_back(123.0f);  // the spare cell must never count
    }
    recording.buffer = cells.data();
    recording.columns = 3;
    recording.timeStep = 0.1f;
    recording.recordTime = 0.5f;
    recording.recordLength = 8;  // laid out for more rows than were filled
    recording.available = 5;
    recording.names = {"a", "b"};
  }
  std::vector<float> cells;
  engine::RecordingDescription recording;
};

TEST(SpanStats, HandComputedSpans) {
  const Known known;
  struct Row {
    const char* what;
    int column, first, end;
    int rows;
    double min, max, mean, rms, pp;
  };
  const Row rows[] = {
      {"a whole", 0, 0, 5, 5, -2, 4, 1.2, std::sqrt(6.0), 6},
      {"a rows 1..3", 0, 1, 4, 3, -2, 4, 5.0 / 3, std::sqrt(29.0 / 3), 6},
      {"a one row", 0, 2, 3, 1, -2, -2, -2, 2, 0},
      {"b with two NaN gaps", 1, 0, 5, 3, 2, 5, 3, std::sqrt(11.0), 3},
      {"b one finite row among gaps", 1, 1, 4, 1, 2, 2, 2, 2, 0},
      {"end past the filled rows", 0, 3, 8, 2, 0, 4, 2, std::sqrt(8.0), 4},
      {"first before the recording", 0, -3, 2, 2, 1, 3, 2, std::sqrt(5.0), 2},
  };
  for (const Row& row : rows) {
    const SpanStats s = spanStatistics(recordedSpan(known.recording, row.column, row.first, row.end));
    EXPECT_EQ(s.rows, row.rows) << row.what;
    EXPECT_DOUBLE_EQ(s.min, row.min) << row.what;
    EXPECT_DOUBLE_EQ(s.max, row.max) << row.what;
    EXPECT_NEAR(s.mean, row.mean, 1e-12) << row.what;
    EXPECT_NEAR(s.rms, row.rms, 1e-12) << row.what;
    EXPECT_DOUBLE_EQ(s.peakToPeak, row.pp) << row.what;
    EXPECT_TRUE(std::isnan(s.frequency)) << row.what << ": no full period in a few rows";
  }
}

TEST(SpanStats, NothingToMeasureIsNaNNotZero) {
  Known known;
  struct Row {
    const char* what;
    SignalSpan span;
  };
  const Row rows[] = {
      {"only gaps", recordedSpan(known.recording, 1, 1, 2)},
      {"empty span", recordedSpan(known.recording, 0, 3, 3)},
      {"span beyond the filled rows", recordedSpan(known.recording, 0, 6, 8)},
      {"the spare column is not a signal", recordedSpan(known.recording, 2, 0, 5)},
      {"no buffer", recordedSpan(engine::RecordingDescription{}, 0, 0, 5)},
  };
  for (const Row& row : rows) {
    const SpanStats s = spanStatistics(row.span);
    EXPECT_EQ(s.rows, 0) << row.what;
    for (double v : {s.min, s.max, s.mean, s.rms, s.peakToPeak, s.frequency}) EXPECT_TRUE(std::isnan(v)) << row.what;
  }
}

// One column of n rows, dt apart, from a function of time.
struct Wave {
  template <typename F>
  Wave(int n, double dt, F f) : values(static_cast<std::size_t>(n)) {
    for (int r = 0; r < n; ++r) values[static_cast<std::size_t>(r)] = static_cast<float>(f(r * dt, r));
    span.first = values.data();
    span.count = n;
    span.timeStep = dt;
  }
  std::vector<float> values;
  SignalSpan span;
};

TEST(SpanStats, FrequencyFromZeroCrossings) {
  const double pi = std::numbers::pi;
  struct Row {
    const char* what;
    Wave wave;
    double hz;
    double tolerance;
  };
  const Row rows[] = {
      // crossings interpolated at rows 3.5, 7.5, ...: 4 rows of 0.25 s
      {"square, period 4 rows", Wave(40, 0.25, [](double, int r) { return (r / 2) % 2 == 0 ? 1.0 : -1.0; }), 1.0, 1e-12},
      {"sine 50 Hz", Wave(1000, 1e-3, [&](double t, int) { return std::sin(2 * pi * 50 * t + 0.3); }), 50.0, 0.05},
      // +-0.05 every row crosses zero near each real crossing many times
      {"sine 5 Hz with row-to-row noise",
       Wave(1000, 1e-3, [&](double t, int r) { return std::sin(2 * pi * 5 * t) + (r % 2 ? 0.05 : -0.05); }), 5.0, 0.05},
      {"ripple of 1e-3 on 100", Wave(2000, 1e-3, [&](double t, int) { return 100.0 + 1e-3 * std::sin(2 * pi * 20 * t); }),
       20.0, 0.1},
      {"half a period is too few", Wave(40, 1e-3, [&](double t, int) { return std::sin(2 * pi * 12 * t); }),
       std::numeric_limits<double>::quiet_NaN(), 0},
      {"a constant has none", Wave(100, 1e-3, [](double, int) { return 3.0; }), std::numeric_limits<double>::quiet_NaN(),
       0},
  };
  for (const Row& row : rows) {
    const SpanStats s = spanStatistics(row.wave.span);
    if (std::isnan(row.hz)) {
      EXPECT_TRUE(std::isnan(s.frequency)) << row.what << ": " << s.frequency;
    } else {
      EXPECT_NEAR(s.frequency, row.hz, row.tolerance) << row.what;
    }
  }
}

TEST(SpanStats, GapsInAPeriodicSignalKeepItsFrequency) {
  const double pi = std::numbers::pi;
  Wave wave(1000, 1e-3, [&](double t, int) { return std::sin(2 * pi * 10 * t); });
  for (int r = 120; r < 140; ++r) wave.values[static_cast<std::size_t>(r)] = kNaN;  // inside a half period
  for (int r = 495; r < 505; ++r) wave.values[static_cast<std::size_t>(r)] = kNaN;  // across the crossing at row 500
  const SpanStats s = spanStatistics(wave.span);
  EXPECT_EQ(s.rows, 970);
  EXPECT_NEAR(s.frequency, 10.0, 0.01);
  EXPECT_NEAR(s.max, 1.0, 1e-3);
  EXPECT_NEAR(s.rms, std::sqrt(0.5), 0.01);
}

}  // namespace
}  // namespace orvex::analysis
