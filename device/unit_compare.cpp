/*
 * Compares a unit recording with a simulated recording of the same program. The unit's rows carry
 * consecutive stamps starting at firstStamp, and the simulation's rows start at cycle 0 with the
 * same thinning, so a stamp divided by the thinning gives the simulated row. lastCycle tells the
 * caller how far the simulation must run before compareWithSimulation is called. For each signal
 * the comparison walks the unit rows once, keeping the largest absolute and relative differences
 * and the first time the two sides part.
 */
#include "device/unit_compare.h"

#include <algorithm>
#include <cmath>

namespace orvex::device {

// The last stored row lies (stored - 1) thinning steps after the first. With firstStamp 100,
// stored 5 and thin 4 this gives 116; with nothing stored the clamp at 0 gives firstStamp itself.
std::uint32_t lastCycle(const UnitRows& unit) {
  return unit.firstStamp + static_cast<std::uint32_t>(std::max(unit.stored - 1, 0) * unit.thin);
}

std::vector<SignalComparison> compareWithSimulation(const UnitRows& unit, const engine::RecordingDescription& simulated,
                                                    const std::vector<std::string>& names, double periodMs,
                                                    double tolerance) {
  std::vector<SignalComparison> result;
  // The last column holds the duty and stamp word, not a signal, so it is not compared.
  const int signals = unit.columns - 1;
  for (int c = 0; c < signals; ++c) {
    SignalComparison compared;
    compared.name = c < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(c)] : std::string();
    for (int r = 0; r < unit.stored; ++r) {
      const std::uint32_t stamp = unit.firstStamp + static_cast<std::uint32_t>(r * unit.thin);
      // Simulated row k holds cycle k * thin, so with thin 4, unit row 2 of a recording starting
      // at stamp 100 has stamp 108 and meets simulated row 27.
      const int row = static_cast<int>(stamp / static_cast<std::uint32_t>(unit.thin));
      // Stamps only grow with r, so once one row is past the simulated end, every later row is
      // too.
      if (row >= simulated.available) break;
      const double unitValue = unit.cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(unit.columns) +
                                          static_cast<std::size_t>(c)];
      const double simValue = simulated.buffer[static_cast<std::size_t>(row) * static_cast<std::size_t>(simulated.columns) +
                                               static_cast<std::size_t>(c)];
      const double diff = std::fabs(unitValue - simValue);
      // The floor of 1e-30 keeps a zero simulated value from dividing by zero.
      const double rel = diff / std::max(std::fabs(simValue), 1e-30);
      // A difference is NaN when either side is NaN. Exactly one NaN counts as an unbounded
      // difference, while two NaNs count as agreement and leave maxAbs alone.
      if (std::isnan(diff) && std::isnan(unitValue) != std::isnan(simValue)) {
        compared.maxAbs = INFINITY;
      } else if (diff > compared.maxAbs) {
        compared.maxAbs = diff;
      }
      if (diff > 0 && rel > compared.maxRel) compared.maxRel = rel;
      // The negated comparison also catches a NaN difference. For example, stamp 108 at periodMs
      // 0.5 parts at 0.054 s.
      if (!compared.partedAtSeconds && !(diff <= tolerance) && !(std::isnan(unitValue) && std::isnan(simValue))) {
        compared.partedAtSeconds = stamp * periodMs / 1000.0;
      }
    }
    result.push_back(std::move(compared));
  }
  return result;
}

}  // namespace orvex::device
