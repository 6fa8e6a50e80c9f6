// Handlers of the 78 operations (signature and contract in operations.h).
// Operators, mathematics and the small operations are in basic_ops.cpp, the
// time-domain blocks in block_ops.cpp, the filters, mulMatV and fft in
// dsp_ops.cpp.
#pragma once

#include <cstdint>

namespace orvex::engine {
class Machine;

// Whether cells first .. first+count-1 lie inside a 4096-cell table. Blocks
// take sizes, positions and table bases from cells a program can overwrite,
// so every such index is tested before it is used.
inline bool cellsInTable(int64_t first, int64_t count) {
  return first >= 0 && count >= 0 && first + count <= 4096;
}
}

namespace orvex::engine::ops {

#define ORVEX_HANDLER(name) float* name(Machine& machine, float* top, uint32_t operand)

// Operators and mathematics (0..32).
ORVEX_HANDLER(add);
ORVEX_HANDLER(sub);
ORVEX_HANDLER(mul);
ORVEX_HANDLER(div);
ORVEX_HANDLER(gt);
ORVEX_HANDLER(lt);
ORVEX_HANDLER(ge);
ORVEX_HANDLER(le);
ORVEX_HANDLER(eq);
ORVEX_HANDLER(ne);
ORVEX_HANDLER(logicalAnd);
ORVEX_HANDLER(logicalOr);
ORVEX_HANDLER(logicalNot);
ORVEX_HANDLER(bitAnd);
ORVEX_HANDLER(bitOr);
ORVEX_HANDLER(bitXor);
ORVEX_HANDLER(mod);
ORVEX_HANDLER(floorOp);
ORVEX_HANDLER(sqrtOp);
ORVEX_HANDLER(expOp);
ORVEX_HANDLER(powOp);
ORVEX_HANDLER(logOp);
ORVEX_HANDLER(log10Op);
ORVEX_HANDLER(sinOp);
ORVEX_HANDLER(cosOp);
ORVEX_HANDLER(tanOp);
ORVEX_HANDLER(asinOp);
ORVEX_HANDLER(acosOp);
ORVEX_HANDLER(atanOp);
ORVEX_HANDLER(atan2Op);
ORVEX_HANDLER(sinhOp);
ORVEX_HANDLER(coshOp);
ORVEX_HANDLER(tanhOp);

// Unit input/output (33..40), time and random numbers (41..44).
ORVEX_HANDLER(unitIo);
ORVEX_HANDLER(currTime);
ORVEX_HANDLER(pulse);
ORVEX_HANDLER(random);
ORVEX_HANDLER(gauss);

// Waveforms and time-domain blocks (45..57, 66..70).
ORVEX_HANDLER(wSin);
ORVEX_HANDLER(wSqr);
ORVEX_HANDLER(wTri);
ORVEX_HANDLER(wSaw);
ORVEX_HANDLER(wPwm);
ORVEX_HANDLER(wUdef);
ORVEX_HANDLER(hysteresis);
ORVEX_HANDLER(integral);
ORVEX_HANDLER(lag1);
ORVEX_HANDLER(deriv);
ORVEX_HANDLER(leadLag);
ORVEX_HANDLER(pi);
ORVEX_HANDLER(pid);
ORVEX_HANDLER(delay);
ORVEX_HANDLER(polyLine);
ORVEX_HANDLER(stepLine);
ORVEX_HANDLER(average);
ORVEX_HANDLER(trigger);

// Filters (58..65).
ORVEX_HANDLER(biquad);
ORVEX_HANDLER(iir);
ORVEX_HANDLER(fir);
ORVEX_HANDLER(cic);

// The rest (71..77).
ORVEX_HANDLER(limit);
ORVEX_HANDLER(mulMatV);
ORVEX_HANDLER(putState);
ORVEX_HANDLER(getState);
ORVEX_HANDLER(absOp);
ORVEX_HANDLER(fft);
ORVEX_HANDLER(fin);

#undef ORVEX_HANDLER

}  // namespace orvex::engine::ops
