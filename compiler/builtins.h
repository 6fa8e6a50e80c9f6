// The 78 built-in operations of the language. Entry n of the table is
// operation n of the instruction set and entry n of every compile's symbol
// table; the code generator reads the call rules from here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvex::compiler {

struct CompileResult;

constexpr int kBuiltinCount = 78;
constexpr int kFirstOperandOp = 45;  // calls of this number and above carry an operand word
constexpr int kFirstBiquadOp = 58;   // 58..62: the converter drops the two pushes before the call
constexpr int kLastBiquadOp = 62;

// What a call needs besides its arguments; the sized kinds read a literal
// size argument when the call's name is reached.
enum class CallRule : uint8_t {
  None,
  Fir,        // fir: cls = taps + 2, taps constant cells
  Iir,        // iir: cls = 2 x sections + 1, 5 x sections constant cells
  Window,     // delay, average: cls = length + 1
  Table,      // w_udef: count constant cells
  Profile,    // polyLine, stepLine: 2 x points constant cells
  Matrix,     // mulMatV: rows x columns constant cells
  Fft,        // fft: a declared array and a size of 64, 128, 256 or 512
  Cic,        // cic: cls = a3 x (a2 + 1), both literals
  FileInput,  // Fin: reads a column of the input data file
};

struct BuiltinInfo {
  std::string_view name;  // operators carry their operator text
  int32_t argc;           // arguments a call must have; 0 for operators
  int32_t cls;            // internal cells one call occupies (sized rules recompute it)
  CallRule rule = CallRule::None;
  int32_t sizeArg = 0;    // 1-based position of the literal size argument, 0 when none
  bool dataFile = false;  // the last argument names a data file
};

// One row per operation; a cell count of 0 on a sized rule means "computed per call".
inline constexpr std::array<BuiltinInfo, kBuiltinCount> kBuiltins = {{
    {"+", 0, 0},          {"-", 0, 0},          {"*", 0, 0},          {"/", 0, 0},
    {">", 0, 0},          {"<", 0, 0},          {">=", 0, 0},         {"<=", 0, 0},
    {"==", 0, 0},         {"!=", 0, 0},         {"&&", 0, 0},         {"||", 0, 0},
    {"!", 0, 0},          {"&", 0, 0},          {"|", 0, 0},          {"^", 0, 0},
    {"%", 0, 0},
    {"int", 1, 0},        // 17 floor
    {"sqrt", 1, 0},       // 18
    {"exp", 1, 0},        // 19
    {"pow", 2, 0},        // 20 base, exponent
    {"log", 1, 0},        // 21
    {"log10", 1, 0},      // 22
    {"sin", 1, 0},        // 23
    {"cos", 1, 0},        // 24
    {"tan", 1, 0},        // 25
    {"asin", 1, 0},       // 26
    {"acos", 1, 0},       // 27
    {"atan", 1, 0},       // 28
    {"atan2", 2, 0},      // 29 y, x
    {"sinh", 1, 0},       // 30
    {"cosh", 1, 0},       // 31
    {"tanh", 1, 0},       // 32
    {"Ain", 3, 0},        // 33 unit input/output: passes through the simulator
    {"Aout", 4, 0},       // 34
    {"Din", 3, 0},        // 35
    {"Dout", 3, 0},       // 36
    {"Bin", 0, 0},        // 37
    {"Bout", 1, 0},       // 38
    {"Xin", 2, 0},        // 39
    {"Xout", 3, 0},       // 40
    {"currTime", 0, 0},   // 41
    {"pulse", 2, 0},      // 42 start, width
    {"random", 1, 0},     // 43 amplitude
    {"gauss", 1, 0},      // 44 amplitude
    {"w_sin", 3, 1},      // 45 period, phase, amplitude
    {"w_sqr", 3, 1},      // 46
    {"w_tri", 3, 1},      // 47
    {"w_saw", 3, 1},      // 48
    {"w_pwm", 4, 1},      // 49 duty, period, phase, amplitude
    {"w_udef", 3, 3, CallRule::Table, 2, true},     // 50 hold, count, file
    {"hysteresis", 4, 1},  // 51 x, low, high, on value
    {"integral", 5, 1},   // 52 x, previous output, time constant, upper, lower
    {"lag1", 2, 1},       // 53 x, time constant
    {"deriv", 2, 1},      // 54 x, time constant
    {"leadlag", 3, 1},    // 55 x, lag, lead
    {"pi", 5, 1},         // 56 x, gain, integral time, upper, lower
    {"pid", 7, 2},        // 57 x, gain, filter time, derivative time, integral time, upper, lower
    {"bqLpf", 3, 7},      // 58 x, natural frequency, damping
    {"bqHpf", 3, 7},      // 59
    {"bqBpf", 3, 7},      // 60
    {"bqBef", 3, 7},      // 61
    {"bqApf", 3, 7},      // 62
    {"iir", 3, 0, CallRule::Iir, 2, true},          // 63 x, sections, file
    {"fir", 3, 0, CallRule::Fir, 2, true},          // 64 x, taps, file
    {"cic", 3, 0, CallRule::Cic, 0, false},         // 65 x, a2, a3
    {"delay", 2, 0, CallRule::Window, 2, false},    // 66 x, length
    {"polyLine", 2, 3, CallRule::Profile, 1, true},  // 67 points, file
    {"stepLine", 2, 3, CallRule::Profile, 1, true},  // 68 points, file
    {"average", 2, 0, CallRule::Window, 2, false},  // 69 x, length
    {"trigger", 4, 3},    // 70 mode, x, duration, level
    {"limit", 3, 0},      // 71 bound, bound, x
    {"mulMatV", 5, 3, CallRule::Matrix, 4, true},   // 72 out array, in array, rows, columns, file
    {"putState", 3, 0},   // 73 (unused), index, value
    {"getState", 2, 0},   // 74 (unused), index
    {"abs", 1, 0},        // 75
    {"fft", 2, 1, CallRule::Fft, 2, false},         // 76 array, size
    {"Fin", 2, 0, CallRule::FileInput, 0, false},   // 77 column, file
}};

constexpr int kOpLimit = 71;
constexpr int kOpMulMatV = 72;
constexpr int kOpPutState = 73;
constexpr int kOpGetState = 74;
constexpr int kOpAbs = 75;
constexpr int kOpFft = 76;
constexpr int kOpFin = 77;

// "#" and two upper-case hex digits: "#0A" for operation 10.
std::string builtinCode(int op);

// Operation number of a built-in name (operators by their text), or -1.
int builtinNumber(std::string_view name);

// Rebuilds the symbol table as the 78 built-in entries, dropping every
// declared symbol of an earlier compile.
void registerBuiltins(CompileResult& result);

}  // namespace orvex::compiler
