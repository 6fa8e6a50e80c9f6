// What a parameter sweep runs and what it measures: the varied parameters
// and their grids, the points (all of them, a random sample, or one shard's
// slice), and the metrics taken from each run's recorded signals. Pure
// functions without threads or files; the runner (sweep_runner.h) and
// orvexs-cli sweep build on them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/record_buffer.h"

namespace orvex::engine {

// One varied parameter: FROM, FROM + STEP, ... up to TO (included when the
// steps land on it within rounding).
struct SweepAxis {
  std::string name;
  double from = 0.0;
  double to = 0.0;
  double step = 1.0;
  uint64_t count() const;  // values on the axis, at least 1
  float value(uint64_t k) const;
};

// "NAME=FROM:TO:STEP"; the problem in words when the text is not one.
std::optional<SweepAxis> parseSweepAxis(std::string_view text, std::string& problem);

// Points of the whole grid; 0 when it exceeds 2^53 (no run could finish it).
uint64_t gridSize(const std::vector<SweepAxis>& axes);

// The values of grid point `index`; the last axis varies fastest.
std::vector<float> gridPoint(const std::vector<SweepAxis>& axes, uint64_t index);

// Runs one sweep may hold (their rows are kept until the end); more go
// through --random or --shard.
constexpr uint64_t kMaxSweepRuns = 10'000'000;

// How many points sweepIndexes gives for these arguments.
uint64_t sweepRunCount(uint64_t gridPoints, std::optional<uint64_t> random, uint32_t shardIndex, uint32_t shardCount);

// Which grid points a sweep runs, in increasing order: all, or `random`
// distinct ones drawn with `seed` (the same on every machine), then the
// shard's slice: every shardCount-th point from position shardIndex (0-based).
// REQUIRES: random (when given) and the result's size at most kMaxSweepRuns.
std::vector<uint64_t> sweepIndexes(uint64_t gridPoints, std::optional<uint64_t> random, uint32_t seed,
                                   uint32_t shardIndex, uint32_t shardCount);

enum class MetricKind { final, min, max, mean, rms, overshoot, settling, iae };

struct MetricChoice {
  std::string signal;
  MetricKind kind = MetricKind::final;
  std::string reference;  // iae: the signal the error is taken against
  std::string text;       // as written, the CSV column's name
};

// "SIGNAL:KIND" or "SIGNAL:iae:REFERENCE"; KIND is final, min, max, mean,
// rms, overshoot, settling or iae.
std::optional<MetricChoice> parseMetric(std::string_view text, std::string& problem);

// The value of a metric over the rows of a recording; NaN when it has no
// value (no rows, no step to measure an overshoot against). The signal and
// reference must be among the recording's names.
//   final, min, max, mean, rms   of the recorded samples
//   overshoot   % beyond the final value, of the change from the first sample
//               to the final one, in the direction of that change
//   settling    s from the start until the signal stays within 2% of that
//               change around the final value
//   iae         integral of |signal - reference| dt over the recording
double metricValue(const RecordingDescription& recording, const MetricChoice& metric);

}  // namespace orvex::engine
