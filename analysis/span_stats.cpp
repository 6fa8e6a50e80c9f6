/*
 * Cuts one column of a record buffer into a strided span and measures it. recordedSpan clamps the
 * requested rows to those filled so far and returns an empty span for a bad column. spanStatistics
 * runs two passes over the finite values: the first gives min, max, mean and RMS, the second the
 * spread about that mean. That spread, as the AC RMS, then sets the hysteresis band for
 * zeroCrossingFrequency.
 */
#include "analysis/span_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvex::analysis {

namespace {

constexpr double kHysteresis = 0.1;  // of the RMS about the mean: noise band around zero

}  // namespace

SignalSpan recordedSpan(const engine::RecordingDescription& recording, int column, int first, int end) {
  SignalSpan span;
  span.timeStep = recording.timeStep;
  // The max with 1 keeps the stride nonzero even when the description gives no columns.
  span.stride = static_cast<std::size_t>(std::max(recording.columns, 1));
  first = std::max(first, 0);
  end = std::min(end, recording.available);
  // The last column of each row is excluded, so a valid column runs from 0 to columns - 2.
  if (recording.buffer == nullptr || column < 0 || column >= recording.columns - 1 || end <= first) return span;
  // Row-major cells: with 4 columns, first 2 and column 1, the span starts 2 * 4 + 1 = 9 cells in.
  span.first = recording.buffer + static_cast<std::size_t>(first) * span.stride + static_cast<std::size_t>(column);
  span.count = end - first;
  return span;
}

SpanStats spanStatistics(const SignalSpan& span) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  SpanStats stats;
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  double sum = 0.0;
  double squares = 0.0;
  for (int r = 0; r < span.count; ++r) {
    const double v = span.at(r);
    if (!std::isfinite(v)) continue;
    ++stats.rows;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum += v;
    squares += v * v;
  }
  if (stats.rows == 0) {
    // Every measure, frequency included, becomes NaN; rows stays 0, which callers can test.
    stats.min = stats.max = stats.mean = stats.rms = stats.peakToPeak = stats.frequency = kNaN;
    return stats;
  }
  stats.min = lo;
  stats.max = hi;
  stats.peakToPeak = hi - lo;
  stats.mean = sum / stats.rows;
  stats.rms = std::sqrt(squares / stats.rows);
  // The spread about the mean, summed again from the mean: the shortcut
  // rms^2 - mean^2 loses every digit on a small ripple over a large offset.
  double spread = 0.0;
  for (int r = 0; r < span.count; ++r) {
    const double v = span.at(r);
    if (std::isfinite(v)) spread += (v - stats.mean) * (v - stats.mean);
  }
  // Passes the spread about the mean, not stats.rms, so a DC offset does not widen the noise band.
  stats.frequency = zeroCrossingFrequency(span, stats.mean, std::sqrt(spread / stats.rows));
  return stats;
}

double zeroCrossingFrequency(const SignalSpan& span, double mean, double acRms) {
  // With a constant signal the AC RMS and the band are 0; x never goes below -0, so there are no
  // crossings and the result is NaN.
  const double band = kHysteresis * acRms;
  enum class Side { unknown, low, high } side = Side::unknown;
  int crossings = 0;
  double firstTime = 0.0;
  double lastTime = 0.0;
  double candidate = 0.0;  // the latest upward zero crossing while low
  int previousRow = -1;    // last finite row
  double previous = 0.0;
  for (int r = 0; r < span.count; ++r) {
    const double raw = span.at(r);
    if (!std::isfinite(raw)) continue;
    const double x = raw - mean;
    // While low, each step from negative to non-negative replaces the candidate, so the crossing
    // counted is the last one before the signal clears +band. Example: previous -0.3 at row 10 and
    // x 0.1 at row 11 give fraction 0.75, a time of 10.75 steps.
    if (side == Side::low && previousRow >= 0 && previous < 0.0 && x >= 0.0) {
      const double fraction = previous / (previous - x);  // 0..1 between the two rows
      candidate = (previousRow + fraction * (r - previousRow)) * span.timeStep;
    }
    if (x < -band) {
      side = Side::low;
    } else if (x > band && side != Side::high) {
      if (side == Side::low) {
        if (crossings == 0) firstTime = candidate;
        lastTime = candidate;
        ++crossings;
      }
      side = Side::high;
    }
    previousRow = r;
    previous = x;
  }
  // Also NaN when the crossing times do not increase, which keeps the division below positive.
  if (crossings < 2 || !(lastTime > firstTime)) return std::numeric_limits<double>::quiet_NaN();
  // N crossings span N - 1 periods: crossings at 0.1, 0.3 and 0.5 s give 2 / 0.4 = 5 Hz.
  return (crossings - 1) / (lastTime - firstTime);
}

}  // namespace orvex::analysis
