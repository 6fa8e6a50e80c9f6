// The operation table. Argument counts and cells are those a source call is
// compiled with; pops and pushes are what the simulator's handler does to
// EvalStack (the biquads see only their input, data-file names never reach
// the stack, and the unit input/output operations leave it untouched).
#include "engine/operations.h"

#include "engine/op_handlers.h"

namespace orvex::engine {

namespace {

constexpr std::array<Operation, kOperationCount> kTable = {{
    // name          n  argc cells pops pushes handler
    {"+",            0,  0,  0,  2, 1, ops::add},                   // a b -> a + b
    {"-",            1,  0,  0,  2, 1, ops::sub},                   // a b -> a - b
    {"*",            2,  0,  0,  2, 1, ops::mul},                   // a b -> a * b
    {"/",            3,  0,  0,  2, 1, ops::div},                   // a b -> a / b
    {">",            4,  0,  0,  2, 1, ops::gt},                    // a b -> a > b
    {"<",            5,  0,  0,  2, 1, ops::lt},                    // a b -> not (a >= b)
    {">=",           6,  0,  0,  2, 1, ops::ge},                    // a b -> a >= b
    {"<=",           7,  0,  0,  2, 1, ops::le},                    // a b -> not (a > b)
    {"==",           8,  0,  0,  2, 1, ops::eq},                    // a b -> a == b
    {"!=",           9,  0,  0,  2, 1, ops::ne},                    // a b -> a != b
    {"&&",          10,  0,  0,  2, 1, ops::logicalAnd},            // a b -> a > 0 and b > 0
    {"||",          11,  0,  0,  2, 1, ops::logicalOr},             // a b -> a > 0 or b > 0
    {"!",           12,  0,  0,  1, 1, ops::logicalNot},            // a -> not (a > 0)
    {"&",           13,  0,  0,  2, 1, ops::bitAnd},                // a b -> trunc a AND trunc b
    {"|",           14,  0,  0,  2, 1, ops::bitOr},                 // a b -> trunc a OR trunc b
    {"^",           15,  0,  0,  2, 1, ops::bitXor},                // a b -> trunc a XOR trunc b
    {"%",           16,  0,  0,  2, 1, ops::mod},                   // a b -> trunc a rem trunc b
    {"int",         17,  1,  0,  1, 1, ops::floorOp},               // x -> floor x
    {"sqrt",        18,  1,  0,  1, 1, ops::sqrtOp},                // x -> sqrt x, 0 unless x > 0
    {"exp",         19,  1,  0,  1, 1, ops::expOp},                 // x -> e^x, 1e10 above 23.026
    {"pow",         20,  2,  0,  2, 1, ops::powOp},                 // a b -> a^b, 0 unless a > 0
    {"log",         21,  1,  0,  1, 1, ops::logOp},                 // x -> ln x, -1e10 unless x > 0
    {"log10",       22,  1,  0,  1, 1, ops::log10Op},               // x -> log10 x, -1e10 unless x > 0
    {"sin",         23,  1,  0,  1, 1, ops::sinOp},                 // x -> sin x
    {"cos",         24,  1,  0,  1, 1, ops::cosOp},                 // x -> cos x
    {"tan",         25,  1,  0,  1, 1, ops::tanOp},                 // x -> tan x, +-158058 beyond +-1.57079
    {"asin",        26,  1,  0,  1, 1, ops::asinOp},                // x -> asin x, clamped at +-1
    {"acos",        27,  1,  0,  1, 1, ops::acosOp},                // x -> acos x, clamped at +-1
    {"atan",        28,  1,  0,  1, 1, ops::atanOp},                // x -> atan x, +-pi/2 beyond +-1e10
    {"atan2",       29,  2,  0,  2, 1, ops::atan2Op},               // y x -> atan2(y, x)
    {"sinh",        30,  1,  0,  1, 1, ops::sinhOp},                // x -> sinh x
    {"cosh",        31,  1,  0,  1, 1, ops::coshOp},                // x -> cosh x
    {"tanh",        32,  1,  0,  1, 1, ops::tanhOp},                // x -> tanh x
    {"Ain",         33,  3,  0,  0, 0, ops::unitIo},                // unit I/O: nothing in simulation
    {"Aout",        34,  4,  0,  0, 0, ops::unitIo},
    {"Din",         35,  3,  0,  0, 0, ops::unitIo},
    {"Dout",        36,  3,  0,  0, 0, ops::unitIo},
    {"Bin",         37,  0,  0,  0, 0, ops::unitIo},
    {"Bout",        38,  1,  0,  0, 0, ops::unitIo},
    {"Xin",         39,  2,  0,  0, 0, ops::unitIo},
    {"Xout",        40,  3,  0,  0, 0, ops::unitIo},
    {"currTime",    41,  0,  0,  0, 1, ops::currTime},              // -> time of the step
    {"pulse",       42,  2,  0,  2, 1, ops::pulse},                 // start width -> 1 inside the pulse
    {"random",      43,  1,  0,  1, 1, ops::random},                // a -> a * r * 2^-15
    {"gauss",       44,  1,  0,  1, 1, ops::gauss},                 // a -> a * (sum of 12 r - 196608) * 2^-15
    {"w_sin",       45,  3,  1,  3, 1, ops::wSin},                  // T P A -> sine wave
    {"w_sqr",       46,  3,  1,  3, 1, ops::wSqr},                  // T P A -> square wave
    {"w_tri",       47,  3,  1,  3, 1, ops::wTri},                  // T P A -> triangle wave
    {"w_saw",       48,  3,  1,  3, 1, ops::wSaw},                  // T P A -> sawtooth
    {"w_pwm",       49,  4,  1,  4, 1, ops::wPwm},                  // D T P A -> pulse train
    {"w_udef",      50,  3,  3,  2, 1, ops::wUdef},                 // hold count -> table waveform
    {"hysteresis",  51,  4,  1,  4, 1, ops::hysteresis},            // x low high on -> latched output
    {"integral",    52,  5,  1,  5, 1, ops::integral},              // x y T upper lower -> limited y + x dt / T
    {"lag1",        53,  2,  1,  2, 1, ops::lag1},                  // x T -> first-order lag
    {"deriv",       54,  2,  1,  2, 1, ops::deriv},                 // x T -> filtered derivative
    {"leadlag",     55,  3,  1,  3, 1, ops::leadLag},               // x T1 T2 -> (1 + T2 s) / (1 + T1 s)
    {"pi",          56,  5,  1,  5, 1, ops::pi},                    // x K Ti upper lower -> PI output
    {"pid",         57,  7,  2,  7, 1, ops::pid},                   // x K Tf Td Ti upper lower -> PID output
    {"bqLpf",       58,  3,  7,  1, 1, ops::biquad},                // x -> second-order low-pass
    {"bqHpf",       59,  3,  7,  1, 1, ops::biquad},                // x -> high-pass
    {"bqBpf",       60,  3,  7,  1, 1, ops::biquad},                // x -> band-pass
    {"bqBef",       61,  3,  7,  1, 1, ops::biquad},                // x -> band-elimination
    {"bqApf",       62,  3,  7,  1, 1, ops::biquad},                // x -> all-pass
    {"iir",         63,  3, kSizedCells, 2, 1, ops::iir},           // x sections -> cascade of sections
    {"fir",         64,  3, kSizedCells, 2, 1, ops::fir},           // x taps -> FIR filter
    {"cic",         65,  0, kSizedCells, 0, 1, ops::cic},           // nothing in simulation; the operand stays
    {"delay",       66,  2, kSizedCells, 2, 1, ops::delay},         // x N -> x of N steps ago
    {"polyLine",    67,  2,  3,  1, 1, ops::polyLine},              // N -> profile, linear between points
    {"stepLine",    68,  2,  3,  1, 1, ops::stepLine},              // N -> profile, held between points
    {"average",     69,  2, kSizedCells, 2, 1, ops::average},       // x N -> mean of the last N inputs
    {"trigger",     70,  4,  3,  4, 1, ops::trigger},               // m x D L -> 1 for D after an event
    {"limit",       71,  3,  0,  3, 1, ops::limit},                 // a b x -> x limited to [min, max] of a, b
    {"mulMatV",     72,  5,  3,  4, 0, ops::mulMatV},               // out in R Q -> ; V[out] = C * V[in]
    {"putState",    73,  3,  0,  2, 0, ops::putState},              // i v -> ; S[n + i] = v
    {"getState",    74,  2,  0,  1, 1, ops::getState},              // i -> S[n + i]
    {"abs",         75,  1,  0,  1, 1, ops::absOp},                 // x -> |x|
    {"fft",         76,  2,  1,  2, 1, ops::fft},                   // a N -> 9.26; spectrum in V[a..]
    {"Fin",         77,  2,  0,  1, 1, ops::fin},                   // column -> value in the current row
}};

constexpr bool numbersMatchPositions() {
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    if (kTable[i].number != i) return false;
  }
  return true;
}
static_assert(numbersMatchPositions(), "entry n of the operation table must be operation n");

}  // namespace

const std::array<Operation, kOperationCount> kOperations = kTable;

}  // namespace orvex::engine
