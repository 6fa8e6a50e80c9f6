// The instruction set of the Orvex-1: the 16-bit word layout and the 78
// operations. The compiler writes programs in it, the engine runs them; both
// read the facts here and nowhere else.
//
//   word          text   effect
//   0000..1FFF    vXXX   push V[x]                        (V = SignalTable)
//   2000..2FFF    gXXX   push S[x]                        (S = InternalTable)
//   3000..3FFF    pXXX   e -> V[x + trunc(e)]             (indexed read)
//   4000..5FFF    cXXX   push C[x]                        (C = ConstTable)
//   6000..7FFF    sXXX   pop into V[x]
//   8000..8FFF    tXXX   pop into S[x], 32 bits unchanged
//   9000..9FFF    wXXX   e v -> ; V[x + trunc(e)] = v     (indexed write)
//   A000..BFFF    @XXX   continue if top > 0, else skip x words; pops the top
//   C000..DFFF    %XXX   jump by x words, x signed 12-bit
//   E000..FFFE    #NN    call operation n = w & 0xFF; above 44 the next
//                        word is the operand (#NNXXX in text)
//   FFFF          \      end mark
//
// Only the low 12 bits carry the field, so a word in the upper half of a
// letter's range (0x1xxx, 0x5xxx, ...) acts like the letter below it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvex::isa {

constexpr std::size_t kMaxCodeWords = 8192;  // words of a program, the end mark not counted
constexpr uint16_t kEndMark = 0xFFFF;
constexpr int kLastPlainOperation = 44;      // calls above this carry an operand word
constexpr int kOperationCount = 78;

// Word classes by the top bits, in the order the interpreter tests them.
constexpr uint16_t kCallBase = 0xE000;
constexpr uint16_t kJumpBase = 0xC000;
constexpr uint16_t kBranchBase = 0xA000;
constexpr uint16_t kIndexedWriteBase = 0x9000;
constexpr uint16_t kPopInternalBase = 0x8000;
constexpr uint16_t kPopSignalBase = 0x6000;
constexpr uint16_t kPushConstBase = 0x4000;
constexpr uint16_t kIndexedReadBase = 0x3000;
constexpr uint16_t kPushInternalBase = 0x2000;

// Operation numbers, for the places that treat an operation apart.
enum OperationNumber : uint8_t {
  opAdd = 0, opSub = 1, opMul = 2, opDiv = 3, opGt = 4, opLt = 5, opGe = 6, opLe = 7,
  opEq = 8, opNe = 9, opLAnd = 10, opLOr = 11, opNot = 12, opAnd = 13, opOr = 14,
  opXor = 15, opMod = 16, opInt = 17, opSqrt = 18, opExp = 19, opPow = 20, opLog = 21,
  opLog10 = 22, opSin = 23, opCos = 24, opTan = 25, opAsin = 26, opAcos = 27, opAtan = 28,
  opAtan2 = 29, opSinh = 30, opCosh = 31, opTanh = 32, opAin = 33, opAout = 34, opDin = 35,
  opDout = 36, opBin = 37, opBout = 38, opXin = 39, opXout = 40,
  opCurrTime = 41, opPulse = 42, opRandom = 43, opGauss = 44,
  opWSin = 45, opWSqr = 46, opWTri = 47, opWSaw = 48, opWPwm = 49, opWUdef = 50,
  opHysteresis = 51, opIntegral = 52, opLag1 = 53, opDeriv = 54, opLeadLag = 55,
  opPi = 56, opPid = 57, opBqLpf = 58, opBqHpf = 59, opBqBpf = 60, opBqBef = 61,
  opBqApf = 62, opIir = 63, opFir = 64, opCic = 65, opDelay = 66, opPolyLine = 67,
  opStepLine = 68, opAverage = 69, opTrigger = 70, opLimit = 71, opMulMatV = 72,
  opPutState = 73, opGetState = 74, opAbs = 75, opFft = 76, opFin = 77,
};

// The five second-order filters: the converter drops the two constant pushes
// before their call, since the run preparation has already turned those
// constants into coefficients.
constexpr int kFirstBiquad = opBqLpf;
constexpr int kLastBiquad = opBqApf;

constexpr int8_t kSizedCells = -1;  // cells depend on the call's size arguments

struct OperationInfo {
  std::string_view name;  // as written in a program; the operators by their symbol
  uint8_t number;         // n in the call word #NN
  int8_t argc;            // arguments a source call must have (0 for the operators)
  int8_t cells;           // InternalTable cells of one call, or kSizedCells
  int8_t pops;            // values the simulator takes from EvalStack (the operand not counted)
  int8_t pushes;          // values it leaves on EvalStack
};

// Pops and pushes are what the simulator does to EvalStack: the biquads see
// only their input, data-file names never reach the stack, and the unit
// input/output operations leave it untouched. Entry n is operation n.
inline constexpr std::array<OperationInfo, kOperationCount> kOperationSet = {{
    // name          n  argc cells pops pushes
    {"+",            0,  0,  0,  2, 1},     // a b -> a + b
    {"-",            1,  0,  0,  2, 1},     // a b -> a - b
    {"*",            2,  0,  0,  2, 1},     // a b -> a * b
    {"/",            3,  0,  0,  2, 1},     // a b -> a / b
    {">",            4,  0,  0,  2, 1},     // a b -> a > b
    {"<",            5,  0,  0,  2, 1},     // a b -> not (a >= b)
    {">=",           6,  0,  0,  2, 1},     // a b -> a >= b
    {"<=",           7,  0,  0,  2, 1},     // a b -> not (a > b)
    {"==",           8,  0,  0,  2, 1},     // a b -> a == b
    {"!=",           9,  0,  0,  2, 1},     // a b -> a != b
    {"&&",          10,  0,  0,  2, 1},     // a b -> a > 0 and b > 0
    {"||",          11,  0,  0,  2, 1},     // a b -> a > 0 or b > 0
    {"!",           12,  0,  0,  1, 1},     // a -> not (a > 0)
    {"&",           13,  0,  0,  2, 1},     // a b -> trunc a AND trunc b
    {"|",           14,  0,  0,  2, 1},     // a b -> trunc a OR trunc b
    {"^",           15,  0,  0,  2, 1},     // a b -> trunc a XOR trunc b
    {"%",           16,  0,  0,  2, 1},     // a b -> trunc a rem trunc b
    {"int",         17,  1,  0,  1, 1},     // x -> floor x
    {"sqrt",        18,  1,  0,  1, 1},     // x -> sqrt x, 0 unless x > 0
    {"exp",         19,  1,  0,  1, 1},     // x -> e^x, 1e10 above 23.026
    {"pow",         20,  2,  0,  2, 1},     // a b -> a^b, 0 unless a > 0
    {"log",         21,  1,  0,  1, 1},     // x -> ln x, -1e10 unless x > 0
    {"log10",       22,  1,  0,  1, 1},     // x -> log10 x, -1e10 unless x > 0
    {"sin",         23,  1,  0,  1, 1},     // x -> sin x
    {"cos",         24,  1,  0,  1, 1},     // x -> cos x
    {"tan",         25,  1,  0,  1, 1},     // x -> tan x, +-158058 beyond +-1.57079
    {"asin",        26,  1,  0,  1, 1},     // x -> asin x, clamped at +-1
    {"acos",        27,  1,  0,  1, 1},     // x -> acos x, clamped at +-1
    {"atan",        28,  1,  0,  1, 1},     // x -> atan x, +-pi/2 beyond +-1e10
    {"atan2",       29,  2,  0,  2, 1},     // y x -> atan2(y, x)
    {"sinh",        30,  1,  0,  1, 1},     // x -> sinh x
    {"cosh",        31,  1,  0,  1, 1},     // x -> cosh x
    {"tanh",        32,  1,  0,  1, 1},     // x -> tanh x
    {"Ain",         33,  3,  0,  0, 0},     // unit I/O: nothing in simulation
    {"Aout",        34,  4,  0,  0, 0},
    {"Din",         35,  3,  0,  0, 0},
    {"Dout",        36,  3,  0,  0, 0},
    {"Bin",         37,  0,  0,  0, 0},
    {"Bout",        38,  1,  0,  0, 0},
    {"Xin",         39,  2,  0,  0, 0},
    {"Xout",        40,  3,  0,  0, 0},
    {"currTime",    41,  0,  0,  0, 1},     // -> time of the step
    {"pulse",       42,  2,  0,  2, 1},     // start width -> 1 inside the pulse
    {"random",      43,  1,  0,  1, 1},     // a -> a * r * 2^-15
    {"gauss",       44,  1,  0,  1, 1},     // a -> a * (sum of 12 r - 196608) * 2^-15
    {"w_sin",       45,  3,  1,  3, 1},     // T P A -> sine wave
    {"w_sqr",       46,  3,  1,  3, 1},     // T P A -> square wave
    {"w_tri",       47,  3,  1,  3, 1},     // T P A -> triangle wave
    {"w_saw",       48,  3,  1,  3, 1},     // T P A -> sawtooth
    {"w_pwm",       49,  4,  1,  4, 1},     // D T P A -> pulse train
    {"w_udef",      50,  3,  3,  2, 1},     // hold count -> table waveform
    {"hysteresis",  51,  4,  1,  4, 1},     // x low high on -> latched output
    {"integral",    52,  5,  1,  5, 1},     // x y T upper lower -> limited y + x dt / T
    {"lag1",        53,  2,  1,  2, 1},     // x T -> first-order lag
    {"deriv",       54,  2,  1,  2, 1},     // x T -> filtered derivative
    {"leadlag",     55,  3,  1,  3, 1},     // x T1 T2 -> (1 + T2 s) / (1 + T1 s)
    {"pi",          56,  5,  1,  5, 1},     // x K Ti upper lower -> PI output
    {"pid",         57,  7,  2,  7, 1},     // x K Tf Td Ti upper lower -> PID output
    {"bqLpf",       58,  3,  7,  1, 1},     // x -> second-order low-pass
    {"bqHpf",       59,  3,  7,  1, 1},     // x -> high-pass
    {"bqBpf",       60,  3,  7,  1, 1},     // x -> band-pass
    {"bqBef",       61,  3,  7,  1, 1},     // x -> band-elimination
    {"bqApf",       62,  3,  7,  1, 1},     // x -> all-pass
    {"iir",         63,  3, kSizedCells, 2, 1},  // x sections -> cascade of sections
    {"fir",         64,  3, kSizedCells, 2, 1},  // x taps -> FIR filter
    // cic takes x, a2, a3 in a program; the simulator leaves the operand on
    // the stack and does nothing else.
    {"cic",         65,  3, kSizedCells, 0, 1},
    {"delay",       66,  2, kSizedCells, 2, 1},  // x N -> x of N steps ago
    {"polyLine",    67,  2,  3,  1, 1},     // N -> profile, linear between points
    {"stepLine",    68,  2,  3,  1, 1},     // N -> profile, held between points
    {"average",     69,  2, kSizedCells, 2, 1},  // x N -> mean of the last N inputs
    {"trigger",     70,  4,  3,  4, 1},     // m x D L -> 1 for D after an event
    {"limit",       71,  3,  0,  3, 1},     // a b x -> x limited to [min, max] of a, b
    {"mulMatV",     72,  5,  3,  4, 0},     // out in R Q -> ; V[out] = C * V[in]
    {"putState",    73,  3,  0,  2, 0},     // i v -> ; S[n + i] = v
    {"getState",    74,  2,  0,  1, 1},     // i -> S[n + i]
    {"abs",         75,  1,  0,  1, 1},     // x -> |x|
    {"fft",         76,  2,  1,  2, 1},     // a N -> 9.26; spectrum in V[a..]
    {"Fin",         77,  2,  0,  1, 1},     // column -> value in the current row
}};

constexpr bool operationNumbersMatchPositions() {
  for (std::size_t i = 0; i < kOperationSet.size(); ++i) {
    if (kOperationSet[i].number != i) return false;
  }
  return true;
}
static_assert(operationNumbersMatchPositions(), "entry n of the operation table must be operation n");
static_assert(kOperationSet[opPid].name == "pid" && kOperationSet[opFin].name == "Fin" &&
                  kOperationSet[opBqLpf].name == "bqLpf" && kOperationSet[opWUdef].name == "w_udef",
              "the operation numbers must name the table's rows");

}  // namespace orvex::isa
