/*
 * Derives vertical axis ranges, tick positions and cursor read-out text for curve plots.
 * columnExtremes scans chosen buffer columns over a record span for finite extremes, and
 * rangeAround turns those into a padded, outward-rounded range; verticalRange chains the two.
 * niceStep picks the 1-2-5 step that valueTicks walks. levelRange sizes dB ranges in 10 dB steps,
 * and readoutDecimals sets the decimals readoutText prints.
 */
#include "ui/curve_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/text_helpers.h"
#include "engine/number_text.h"

namespace orvex::ui {

namespace {

constexpr double kMargin = 0.05;        // of the span, above and below the extremes
constexpr double kZeroHalfRange = 0.001;
constexpr int kMaxReadoutDecimals = 12; // beyond this a float has nothing left to show

}  // namespace

void Extremes::add(const Extremes& other) {
  low = std::min(low, other.low);
  high = std::max(high, other.high);
}

Extremes columnExtremes(const engine::RecordingDescription& recording, const std::vector<int>& columns, int first,
                        int end) {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  end = std::min(end, recording.available);
  first = std::max(first, 0);
  if (recording.buffer != nullptr && recording.columns > 0) {
    const auto stride = static_cast<std::size_t>(recording.columns);
    for (const int column : columns) {
      if (column < 0 || column >= recording.columns) continue;
      float lo = std::numeric_limits<float>::infinity();
      float hi = -std::numeric_limits<float>::infinity();
      const float* cell = recording.buffer + static_cast<std::size_t>(first) * stride + static_cast<std::size_t>(column);
      for (int r = first; r < end; ++r, cell += stride) {
        const float v = *cell;
        // NaN fails both tests; infinities are caught below.
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
      // This is reached by an infinite value, or when no finite value was seen (an empty or
      // all-NaN span). If lo is still above hi after the second pass, the column adds nothing.
      if (!std::isfinite(lo) || !std::isfinite(hi)) {
        // Rare: redo this column leaving out the values that are not finite.
        lo = std::numeric_limits<float>::infinity();
        hi = -std::numeric_limits<float>::infinity();
        cell = recording.buffer + static_cast<std::size_t>(first) * stride + static_cast<std::size_t>(column);
        for (int r = first; r < end; ++r, cell += stride) {
          const float v = *cell;
          if (!std::isfinite(v)) continue;
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
      if (lo <= hi) {
        low = std::min(low, static_cast<double>(lo));
        high = std::max(high, static_cast<double>(hi));
      }
    }
  }
  // With no finite value in any column, low stays +infinity and high -infinity, which rangeAround
  // treats as nothing on show.
  return {low, high};
}

AxisRange verticalRange(const engine::RecordingDescription& recording, const std::vector<int>& columns, int first,
                        int end) {
  return rangeAround(columnExtremes(recording, columns, first, end));
}

AxisRange rangeAround(Extremes extremes) {
  double low = extremes.low;
  double high = extremes.high;
  if (low > high) low = high = 0.0;  // nothing on show

  AxisRange range;
  // Example: extremes 0 and 10 are padded by 0.5 to -0.5 and 10.5 before rounding. A constant 3
  // gives 0 to 6, a constant -3 gives -6 to 0, and all zeros give ±0.001.
  if (low != high) {
    const double margin = (high - low) * kMargin;
    range.upper = high + margin;
    range.lower = low - margin;
  } else if (high == 0.0) {
    range.upper = kZeroHalfRange;
    range.lower = -kZeroHalfRange;
  } else if (high > 0.0) {
    range.upper = 2.0 * high;
    range.lower = 0.0;
  } else {
    range.upper = 0.0;
    range.lower = 2.0 * high;
  }
  base::RoundRangeOutward(range.upper, range.lower, 2);
  // An empty, inverted or NaN range is rebuilt around upper, or 0 if upper is not finite, with
  // ±0.001 at zero and ±0.01 otherwise, and is marked forced.
  if (!(range.lower < range.upper)) {
    const double apart = range.upper == 0.0 ? 0.001 : 0.01;
    const double middle = std::isfinite(range.upper) ? range.upper : 0.0;
    range.lower = middle - apart;
    range.upper = middle + apart;
    range.forced = true;
  }
  return range;
}

bool validFixedRange(double lower, double upper) {
  return std::isfinite(lower) && std::isfinite(upper) && lower < upper;
}

double niceStep(double span, int wanted) {
  if (!(span > 0.0) || !std::isfinite(span)) return 0.0;
  wanted = std::max(wanted, 1);
  const double raw = span / wanted;
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    // The tolerance keeps rounding error in raw from skipping a factor. Example: span 7 with 5
    // wanted gives raw 1.4, decade 1 and step 2.
    if (factor * decade >= raw * (1.0 - 1e-9)) return factor * decade;
  }
  return 10.0 * decade;
}

std::vector<double> valueTicks(const AxisRange& range, int wanted) {
  std::vector<double> ticks;
  const double step = niceStep(range.upper - range.lower, wanted);
  if (step <= 0.0) return ticks;
  // Tolerance: a tick within a millionth of a step of a bound is the bound.
  const double slack = step * 1e-6;
  // Ticks lie strictly inside the bounds. Example: -0.5 to 10.5 with 5 wanted gives step 5 and
  // ticks 0, 5 and 10.
  for (double k = std::ceil((range.lower + slack) / step); k * step < range.upper - slack; k += 1.0) {
    const double value = k * step;
    ticks.push_back(std::fabs(value) < slack ? 0.0 : value);
    if (ticks.size() > 1000) break;  // guards a step lost below the bounds' precision
  }
  return ticks;
}

AxisRange levelRange(double lowestDb, double highestDb) {
  constexpr double kStepDb = 10.0;
  constexpr double kDepthDb = 120.0;
  AxisRange range;
  if (!std::isfinite(lowestDb) || !std::isfinite(highestDb) || lowestDb > highestDb) {
    range.lower = -100.0;
    range.upper = 0.0;
    return range;
  }
  // Example: levels from -150 to -3 dB give upper 0 and lower -120, the depth limit. A peak of
  // exactly 20 dB gives upper 30.
  range.upper = std::ceil(highestDb / kStepDb) * kStepDb;
  if (range.upper <= highestDb) range.upper += kStepDb;  // the peak stays off the frame
  range.lower = std::max(std::floor(lowestDb / kStepDb) * kStepDb, range.upper - kDepthDb);
  if (range.lower >= range.upper) range.lower = range.upper - kStepDb;
  return range;
}

int readoutDecimals(const AxisRange& range) {
  double smaller = std::min(std::fabs(range.lower), std::fabs(range.upper));
  if (smaller == 0.0 || smaller >= 10.0 || !std::isfinite(smaller)) return 0;
  int decimals = 0;
  // Counts the decades below 10, then adds one more digit, capped at 12. Example: a range of 0.05
  // to 2 reaches 50 after three steps, which gives 4 decimals.
  while (smaller < 10.0 && decimals < kMaxReadoutDecimals) {
    smaller *= 10.0;
    ++decimals;
  }
  return std::min(decimals + 1, kMaxReadoutDecimals);
}

std::string readoutText(const std::string& name, double value, int decimals) {
  // Zero and negative zero both get "+", since the sign comes from value < 0.
  return "  " + name + "=" + (value < 0.0 ? "-" : "+") + engine::fixedNumber(std::fabs(value), decimals);
}

}  // namespace orvex::ui
