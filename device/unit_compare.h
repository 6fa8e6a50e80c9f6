// A recording from the unit set against the simulation of the same program:
// rows lined up by the records' cycle stamps (the recording starts wherever
// the unit's cycle count stood when it armed), and per signal the largest
// absolute and relative difference and the first time they part by more
// than a tolerance. orvexs-cli unit compare and the simulator window share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/record_buffer.h"

namespace orvex::device {

struct UnitRows {
  const float* cells = nullptr;  // the unit's rows: the signals, then the duty and stamp word
  int columns = 0;               // signals + 1
  int stored = 0;                // rows taken
  std::uint32_t firstStamp = 0;  // cycle of the first row
  int thin = 1;                  // cycles between rows
};

struct SignalComparison {
  std::string name;
  double maxAbs = 0;                          // infinity when one side is NaN and the other is not
  double maxRel = 0;
  std::optional<double> partedAtSeconds;      // first unit time beyond the tolerance
};

// The cycle the simulation must reach to cover every row of the unit.
std::uint32_t lastCycle(const UnitRows& unit);

// `simulated` runs from cycle 0 with the same thinning; rows past its end
// are not compared.
std::vector<SignalComparison> compareWithSimulation(const UnitRows& unit, const engine::RecordingDescription& simulated,
                                                    const std::vector<std::string>& names, double periodMs,
                                                    double tolerance);

}  // namespace orvex::device
