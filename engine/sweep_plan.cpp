/*
 * Plans and scores parameter sweeps. An axis is parsed from NAME=FROM:TO:STEP, gridSize multiplies
 * the axes' value counts, and gridPoint decodes a flat index into one value per axis. sweepIndexes
 * picks the indexes a run takes (all of them, or a seeded random sample) and deals them out to
 * shards; sweepRunCount gives the same count without listing them. parseMetric reads
 * SIGNAL:KIND[:REFERENCE], and metricValue reduces one recorded column to a number, or NaN when it
 * cannot.
 */
#include "engine/sweep_plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <unordered_set>

namespace orvex::engine {

namespace {

// 2^53 is the bound up to which every integer is exact in a double; gridSize reports a larger grid
// as 0.
constexpr uint64_t kMaxGridPoints = uint64_t{1} << 53;
constexpr uint64_t kMaxAxisValues = 100'000'000;

std::optional<double> number(std::string_view text) {
  double value = 0.0;
  // from_chars accepts a leading '-' but not '+', so a '+' is stripped first; empty or partly read
  // text, infinity and NaN all give nothing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

uint64_t SweepAxis::count() const {
  // A little slack so that 0:1:0.1 reaches 1 despite rounding.
  const double steps = std::floor((to - from) / step + 1e-9);
  // Example: 0:1:0.1 divides to 9.999999999999998, the slack lifts the floor to 10, and the axis
  // has 11 values; a negative quotient still counts one value.
  return steps < 0 ? 1 : static_cast<uint64_t>(steps) + 1;
}

float SweepAxis::value(uint64_t k) const {
  return static_cast<float>(from + static_cast<double>(k) * step);
}

std::optional<SweepAxis> parseSweepAxis(std::string_view text, std::string& problem) {
  // The name is everything before the first '='. Exactly two colons must follow it, as in
  // "gain=0:1:0.1", and an empty name is refused.
  const std::size_t eq = text.find('=');
  const std::size_t colon1 = eq == std::string_view::npos ? eq : text.find(':', eq + 1);
  const std::size_t colon2 = colon1 == std::string_view::npos ? colon1 : text.find(':', colon1 + 1);
  if (eq == 0 || colon2 == std::string_view::npos || text.find(':', colon2 + 1) != std::string_view::npos) {
    problem = "--vary needs NAME=FROM:TO:STEP, not '" + std::string(text) + "'";
    return std::nullopt;
  }
  SweepAxis axis;
  axis.name = std::string(text.substr(0, eq));
  const auto from = number(text.substr(eq + 1, colon1 - eq - 1));
  const auto to = number(text.substr(colon1 + 1, colon2 - colon1 - 1));
  const auto step = number(text.substr(colon2 + 1));
  if (!from || !to || !step) {
    problem = "--vary " + axis.name + " needs three numbers FROM:TO:STEP, not '" + std::string(text.substr(eq + 1)) + "'";
    return std::nullopt;
  }
  axis.from = *from;
  axis.to = *to;
  axis.step = *step;
  // A step pointing away from TO, such as 1:0:0.1 with quotient -10, is refused; a zero span
  // passes with any non-zero step and gives one value.
  if (axis.step == 0.0 || (axis.to - axis.from) / axis.step < -1e-9) {
    problem = "--vary " + axis.name + ": STEP must be non-zero and lead from FROM to TO";
    return std::nullopt;
  }
  if ((axis.to - axis.from) / axis.step >= static_cast<double>(kMaxAxisValues)) {
    problem = "--vary " + axis.name + ": more than 100000000 values";
    return std::nullopt;
  }
  return axis;
}

uint64_t gridSize(const std::vector<SweepAxis>& axes) {
  uint64_t size = 1;
  for (const SweepAxis& axis : axes) {
    const uint64_t n = axis.count();
    // Comparing against max/n before multiplying keeps size from overflowing; n is at least 1
    // because count() never returns 0. An empty axis list gives 1.
    if (size > kMaxGridPoints / n) return 0;
    size *= n;
  }
  return size;
}

std::vector<float> gridPoint(const std::vector<SweepAxis>& axes, uint64_t index) {
  std::vector<float> values(axes.size());
  // The last axis varies fastest: with counts 3 and 2, index 4 gives k=0 on the last axis and k=2
  // on the first.
  for (std::size_t a = axes.size(); a-- > 0;) {
    const uint64_t n = axes[a].count();
    values[a] = axes[a].value(index % n);
    index /= n;
  }
  return values;
}

uint64_t sweepRunCount(uint64_t gridPoints, std::optional<uint64_t> random, uint32_t shardIndex, uint32_t shardCount) {
  const uint64_t chosen = random ? std::min(*random, gridPoints) : gridPoints;
  if (shardCount <= 1) return chosen;
  // Shard i takes positions i, i+N, i+2N and so on. With 10 chosen and 3 shards, shard 1 gets 1, 4
  // and 7, which is (10-1+2)/3 = 3. A shard index past the end gets 0.
  return chosen > shardIndex ? (chosen - shardIndex + shardCount - 1) / shardCount : 0;
}

std::vector<uint64_t> sweepIndexes(uint64_t gridPoints, std::optional<uint64_t> random, uint32_t seed,
                                   uint32_t shardIndex, uint32_t shardCount) {
  std::vector<uint64_t> chosen;
  if (random && *random < gridPoints) {
    // Floyd's sampling: `random` distinct points without listing the grid.
    std::mt19937_64 rng(seed);
    std::unordered_set<uint64_t> taken;
    // Each pass draws t from 0..j and takes t, or j itself when t is already taken, so every pass
    // adds one new index and the set ends with exactly `random` of them.
    for (uint64_t j = gridPoints - *random; j < gridPoints; ++j) {
      const uint64_t t = std::uniform_int_distribution<uint64_t>(0, j)(rng);
      taken.insert(taken.count(t) ? j : t);
    }
    chosen.assign(taken.begin(), taken.end());
    // Sorting makes the list independent of the hash set's order, so shards given the same seed
    // slice the same list.
    std::sort(chosen.begin(), chosen.end());
  } else {
    // The whole grid may be far larger than one shard: list the slice only.
    const uint32_t step = std::max<uint32_t>(shardCount, 1);
    for (uint64_t i = shardCount > 1 ? shardIndex : 0; i < gridPoints; i += step) chosen.push_back(i);
    return chosen;
  }
  if (shardCount <= 1) return chosen;
  // Every N-th point rather than a block: cost usually changes along an
  // axis, so the slices take about equally long.
  std::vector<uint64_t> slice;
  for (std::size_t p = shardIndex; p < chosen.size(); p += shardCount) slice.push_back(chosen[p]);
  return slice;
}

std::optional<MetricChoice> parseMetric(std::string_view text, std::string& problem) {
  static constexpr std::pair<std::string_view, MetricKind> kKinds[] = {
      {"final", MetricKind::final}, {"min", MetricKind::min},   {"max", MetricKind::max},
      {"mean", MetricKind::mean},   {"rms", MetricKind::rms},   {"overshoot", MetricKind::overshoot},
      {"settling", MetricKind::settling}, {"iae", MetricKind::iae}};
  MetricChoice metric;
  metric.text = std::string(text);
  const std::size_t colon = text.find(':');
  // The signal is the text before the first colon and must be non-empty; everything after a second
  // colon, colons included, becomes the reference.
  if (colon == 0 || colon == std::string_view::npos) {
    problem = "--metric needs SIGNAL:KIND, not '" + std::string(text) + "'";
    return std::nullopt;
  }
  metric.signal = std::string(text.substr(0, colon));
  std::string_view kind = text.substr(colon + 1);
  const std::size_t colon2 = kind.find(':');
  if (colon2 != std::string_view::npos) {
    metric.reference = std::string(kind.substr(colon2 + 1));
    kind = kind.substr(0, colon2);
  }
  const auto found = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return k.first == kind; });
  if (found == std::end(kKinds)) {
    problem = "--metric " + metric.text + ": KIND is one of final, min, max, mean, rms, overshoot, settling, iae";
    return std::nullopt;
  }
  metric.kind = found->second;
  // iae must come with a non-empty reference, and no other kind may have one.
  if ((metric.kind == MetricKind::iae) != (colon2 != std::string_view::npos) ||
      (metric.kind == MetricKind::iae && metric.reference.empty())) {
    problem = metric.kind == MetricKind::iae ? "--metric " + metric.text + ": iae needs SIGNAL:iae:REFERENCE"
                                           : "--metric " + metric.text + ": only iae takes a reference signal";
    return std::nullopt;
  }
  return metric;
}

double metricValue(const RecordingDescription& recording, const MetricChoice& metric) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  auto column = [&](const std::string& name) {
    const auto at = std::find(recording.names.begin(), recording.names.end(), name);
    return at == recording.names.end() ? -1 : static_cast<int>(at - recording.names.begin());
  };
  const int c = column(metric.signal);
  const int rows = recording.available;
  // An unknown signal, zero rows or a null buffer gives NaN, as do the cases below when no value
  // can be formed.
  if (c < 0 || rows <= 0 || recording.buffer == nullptr) return kNone;
  auto at = [&](int row, int col) {
    return static_cast<double>(recording.buffer[static_cast<std::size_t>(row) * recording.columns + col]);
  };
  const double first = at(0, c);
  const double last = at(rows - 1, c);
  switch (metric.kind) {
    case MetricKind::final: return last;
    case MetricKind::min:
    case MetricKind::max: {
      double m = first;
      for (int r = 1; r < rows; ++r) m = metric.kind == MetricKind::min ? std::min(m, at(r, c)) : std::max(m, at(r, c));
      return m;
    }
    case MetricKind::mean:
    case MetricKind::rms: {
      double sum = 0.0;
      for (int r = 0; r < rows; ++r) sum += metric.kind == MetricKind::mean ? at(r, c) : at(r, c) * at(r, c);
      return metric.kind == MetricKind::mean ? sum / rows : std::sqrt(sum / rows);
    }
    case MetricKind::overshoot: {
      const double change = last - first;
      if (change == 0.0) return kNone;
      double beyond = 0.0;
      // This is the largest distance past the final value in the direction of the change, never
      // below 0, as a percent of the change: going from 0 to 1 with a peak of 1.2 gives 20.
      for (int r = 0; r < rows; ++r) beyond = std::max(beyond, (at(r, c) - last) * (change > 0 ? 1.0 : -1.0));
      return 100.0 * beyond / std::fabs(change);
    }
    case MetricKind::settling: {
      // The result is the end of the last row more than 2% of the total change away from the final
      // value: with timeStep 0.001 and row 49 last outside, it is 0.05. A signal that is never
      // outside gives 0.
      const double band = 0.02 * std::fabs(last - first);
      int lastOutside = -1;
      for (int r = 0; r < rows; ++r) {
        if (std::fabs(at(r, c) - last) > band) lastOutside = r;
      }
      return static_cast<double>(lastOutside + 1) * recording.timeStep;
    }
    case MetricKind::iae: {
      const int ref = column(metric.reference);
      if (ref < 0) return kNone;
      double sum = 0.0;
      for (int r = 0; r < rows; ++r) sum += std::fabs(at(r, c) - at(r, ref));
      // A rectangle sum of the absolute difference from the reference column, times
      // recording.timeStep; an unknown reference gives NaN.
      return sum * recording.timeStep;
    }
  }
  return kNone;
}

}  // namespace orvex::engine
