// The magnitude spectrum of a stretch of one recorded signal, for the curve
// window's spectrum view and orvexs-cli --spectrum pictures: Hann window,
// one-sided, levels in dB of the signal's own unit (a sine of amplitude 1
// on a bin reads 0 dB), bins spaced 1 / (rows x time step) Hz apart.
#pragma once

#include <vector>

#include "analysis/span_stats.h"

namespace orvex::analysis {

struct Spectrum {
  static constexpr double kFloorDb = -300.0;  // level of an exact zero

  double binWidth = 0.0;       // Hz between bins
  std::vector<double> levels;  // dB, bins 0 .. rows/2

  int bins() const { return static_cast<int>(levels.size()); }
  double frequencyOf(int bin) const { return bin * binWidth; }
  // The bin nearest a frequency, within the spectrum.
  int binAt(double frequency) const;
  // The loudest bin clear of DC: under the Hann window a mean value fills
  // bins 0 and 1, so the search starts at bin 2 (or the last bin of a
  // shorter spectrum).
  int peakBin() const;
};

// Empty when the span has fewer than two rows, no finite value or no time
// step. Values that are not finite are gaps: they count as the mean of the
// others, so a gap neither adds a step to the spectrum nor moves its DC level.
Spectrum magnitudeSpectrum(const SignalSpan& span);

}  // namespace orvex::analysis
