#include "analysis/spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

namespace orvex::analysis {

namespace {

// FFTW's planner keeps process-wide state and is not thread-safe; the
// transforms themselves are. Guards plan creation and destruction.
std::mutex plannerLock;

struct FftwFree {
  void operator()(void* p) const { fftw_free(p); }
};

}  // namespace

int Spectrum::binAt(double frequency) const {
  if (levels.empty() || !(binWidth > 0.0)) return 0;
  const double bin = std::round(frequency / binWidth);
  return static_cast<int>(std::clamp(bin, 0.0, static_cast<double>(bins() - 1)));
}

int Spectrum::peakBin() const {
  if (levels.empty()) return 0;
  const auto from = levels.begin() + std::min<std::ptrdiff_t>(2, bins() - 1);
  return static_cast<int>(std::max_element(from, levels.end()) - levels.begin());
}

Spectrum magnitudeSpectrum(const SignalSpan& span) {
  Spectrum spectrum;
  const int n = span.count;
  if (n < 2 || !(span.timeStep > 0.0)) return spectrum;
  const SpanStats stats = spanStatistics(span);
  if (stats.rows == 0) return spectrum;

  const int bins = n / 2 + 1;
  std::unique_ptr<double, FftwFree> in(fftw_alloc_real(static_cast<std::size_t>(n)));
  std::unique_ptr<fftw_complex, FftwFree> out(fftw_alloc_complex(static_cast<std::size_t>(bins)));
  if (!in || !out) return spectrum;

  // Periodic Hann window; its sum is the coherent gain that scales a bin
  // back to the amplitude of the sine on it.
  double windowSum = 0.0;
  for (int r = 0; r < n; ++r) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * r / n);
    const double v = span.at(r);
    in.get()[r] = (std::isfinite(v) ? v : stats.mean) * w;
    windowSum += w;
  }

  fftw_plan plan = nullptr;
  {
    const std::lock_guard<std::mutex> hold(plannerLock);
    plan = fftw_plan_dft_r2c_1d(n, in.get(), out.get(), FFTW_ESTIMATE);
  }
  if (plan == nullptr) return spectrum;
  fftw_execute(plan);
  {
    const std::lock_guard<std::mutex> hold(plannerLock);
    fftw_destroy_plan(plan);
  }

  spectrum.binWidth = 1.0 / (n * span.timeStep);
  spectrum.levels.resize(static_cast<std::size_t>(bins));
  for (int k = 0; k < bins; ++k) {
    const double magnitude = std::hypot(out.get()[k][0], out.get()[k][1]);
    // One-sided: every bin but DC (and Nyquist for an even count) carries
    // the energy of its negative twin as well.
    const bool single = k == 0 || (n % 2 == 0 && k == n / 2);
    const double amplitude = magnitude * (single ? 1.0 : 2.0) / windowSum;
    spectrum.levels[static_cast<std::size_t>(k)] =
        amplitude > 0.0 ? std::max(20.0 * std::log10(amplitude), Spectrum::kFloorDb) : Spectrum::kFloorDb;
  }
  return spectrum;
}

}  // namespace orvex::analysis
