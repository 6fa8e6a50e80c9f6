// Measurements over a stretch of one recorded signal: what the curve
// window's cursor table and orvexs-cli simulate --stats report. Values that
// are not finite (a division by zero in the program) are gaps: they are left
// out, and nothing is interpolated across them.
#pragma once

#include <cstddef>

#include "engine/record_buffer.h"

namespace orvex::analysis {

// Rows of one signal inside the record buffer: `count` values, `stride`
// cells apart, `timeStep` seconds apart.
struct SignalSpan {
  const float* first = nullptr;
  std::size_t stride = 1;  // cells from one row to the next
  int count = 0;
  double timeStep = 0.0;  // s

  float at(int row) const { return first[static_cast<std::size_t>(row) * stride]; }
};

// Column `column` of records first .. end-1 of a recording, cut to the rows
// filled so far (an empty span when there are none, or when the column is
// not a recorded signal: the spare cell of each row is not one).
SignalSpan recordedSpan(const engine::RecordingDescription& recording, int column, int first, int end);

struct SpanStats {
  int rows = 0;        // finite values measured; 0 leaves everything below NaN
  double min = 0.0;
  double max = 0.0;
  double mean = 0.0;
  double rms = 0.0;         // root of the mean square, the mean included
  double peakToPeak = 0.0;  // max - min
  double frequency = 0.0;   // Hz from zero crossings, NaN when there is no full period
};

SpanStats spanStatistics(const SignalSpan& span);

// Frequency of the signal from the rising zero crossings of the signal with
// its mean removed: whole periods between the first and the last crossing
// over the time between them. A crossing counts only after the signal has
// been below -h, and the next only after it has been above +h (h a tenth of
// the RMS about the mean), so noise near zero adds no crossings. The
// crossing time is interpolated between the two rows around it. NaN with
// fewer than two rising crossings.
double zeroCrossingFrequency(const SignalSpan& span, double mean, double acRms);

}  // namespace orvex::analysis
