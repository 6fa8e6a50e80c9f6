// The vertical axis of one graph of the curve window and the value read-out
// under the pointer: bounds from the records on show, rounded to two
// significant digits, and the decimals the read-out uses for that axis.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "engine/record_buffer.h"

namespace orvex::ui {

struct AxisRange {
  double lower = -0.001;
  double upper = 0.001;
  bool forced = false;  // rounding left no span; the bounds were pushed apart

  bool operator==(const AxisRange&) const = default;
};

// The lowest and highest finite value of some columns over records
// first .. end-1 (end limited to the available records); low > high when
// there is none.
struct Extremes {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();

  void add(const Extremes& other);
};
Extremes columnExtremes(const engine::RecordingDescription& recording, const std::vector<int>& columns, int first,
                        int end);

// Bounds around the extremes: 5 % of the span beyond them, a constant v on
// 0..2v (or 2v..0), all zero (or nothing) on -0.001..0.001, then rounded
// outward to two significant digits.
AxisRange rangeAround(Extremes extremes);

// rangeAround(columnExtremes(...)): the automatic range of a graph.
AxisRange verticalRange(const engine::RecordingDescription& recording, const std::vector<int>& columns, int first,
                        int end);

// A range the user sets for a graph: both bounds finite, lower below upper.
bool validFixedRange(double lower, double upper);

// A step of 1, 2 or 5 times a power of ten that cuts `span` into at most
// `wanted` intervals (at least one); 0 for a span that is not positive.
double niceStep(double span, int wanted);

// The multiples of niceStep(upper - lower, wanted) strictly inside the
// range, lowest first: where grid lines and their labels go.
std::vector<double> valueTicks(const AxisRange& range, int wanted);

// Level axis of a spectrum graph from the levels on show (dB): the top
// rounded up to 10 dB, the bottom rounded down to 10 dB but at most 120 dB
// below the top, so the floor of an exact zero does not squash the plot.
AxisRange levelRange(double lowestDb, double highestDb);

// Decimals that bring the smaller magnitude of the bounds to at least 10,
// plus one; none when that magnitude is 0 or already 10 or more.
int readoutDecimals(const AxisRange& range);

// "  name=+1.25": the value with its sign and the given decimals.
std::string readoutText(const std::string& name, double value, int decimals);

}  // namespace orvex::ui
