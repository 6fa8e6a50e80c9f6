// Coefficients of the second-order filters bqLpf, bqHpf, bqBpf, bqBef and
// bqApf: the bilinear transform, prewarped so the natural frequency maps
// exactly, of the analogue prototypes over s^2 + 2 zeta omega s + omega^2.
// The run preparation designs every filter call before the first step, and
// the parameter adjuster again when a frequency or damping changes.
#pragma once

namespace orvex::engine {

class Machine;

struct BiquadCoefficients {
  float a1 = 0.0f;  // w = x + a1 w1 + a2 w2
  float a2 = 0.0f;
  float b0 = 0.0f;  // y = b0 w + b1 w1 + b2 w2
  float b1 = 0.0f;
  float b2 = 0.0f;
};

// kind: the filter's operation number, 58 (bqLpf) to 62 (bqApf); dt in
// seconds, omega in radians per second. Worked out in double precision and
// rounded to single. An unknown kind gives all zeros.
BiquadCoefficients designBiquadCoefficients(int kind, double dt, double omega, double zeta);

// Designs from ConstTable[freqCell], ConstTable[dampCell] and machine.dt into
// InternalTable[base .. base+4] (A1, A2, B0, B1, B2). Returns false, writing
// nothing, when kind is not a filter or a cell lies outside its table.
bool designBiquad(Machine& machine, int kind, int freqCell, int dampCell, int base);

}  // namespace orvex::engine
