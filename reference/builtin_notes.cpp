/*
 * Holds the reference text for the built-ins: a title row for each group and a note for each
 * built-in, giving its name, group, argument list as comma-separated text, a description, an
 * optional setup line and an example statement. All of it sits in constexpr tables with static
 * storage. The accessors hand out spans and pointers into those tables, so the results stay valid
 * for the whole program. The helpers below look a note up by name, split its argument text into
 * names, and wrap its example into a small complete program.
 */
#include "reference/builtin_notes.h"

#include <array>

namespace orvex::reference {

namespace {

using G = BuiltinGroup;

// Each entry pairs a group with a short key such as "operators" or "unit-io" and two titles, one
// in Japanese and one in English. There is one entry for each of the eight groups the notes use.
constexpr std::array<GroupTitle, 8> kGroupTitles = {{
    {G::Operators, "operators", "演算子", "Operators"},
    {G::Math, "math", "数学関数", "Mathematical functions"},
    {G::TimeAndRandom, "time", "時刻・乱数", "Time and random numbers"},
    {G::Waveforms, "waveforms", "波形・時間プロファイル", "Waveforms and time profiles"},
    {G::Control, "control", "制御ブロック", "Control blocks"},
    {G::Filters, "filters", "フィルタ・遅延", "Filters and delays"},
    {G::ArraysAndData, "data", "配列・状態・データファイル", "Arrays, state and data files"},
    {G::UnitIo, "unit-io", "実機の入出力", "Unit input and output"},
}};

// One row per built-in; the page orders them by operation number.
constexpr std::array<BuiltinNote, 78> kNotes = {{
    // Operators: a and b are the left and right operand.
    {"+", G::Operators, "a, b", "Sum a + b.", "", "y = x + 1;"},
    {"-", G::Operators, "a, b", "Difference a − b. Before a factor, -x means 0 − x.", "", "y = x - 0.5;"},
    {"*", G::Operators, "a, b", "Product a × b. * and / bind tighter than every other binary operator.", "",
     "y = 2 * x;"},
    {"/", G::Operators, "a, b", "Quotient a / b; a division by 0 gives what floating point gives (inf, NaN).",
     "", "y = x / 4;"},
    {">", G::Operators, "a, b", "1 when a > b, else 0.", "", "y = x > 0.5;"},
    {"<", G::Operators, "a, b", "1 when a < b, else 0 (computed as not a ≥ b).", "", "y = x < 0.5;"},
    {">=", G::Operators, "a, b", "1 when a ≥ b, else 0.", "", "y = x >= 0.5;"},
    {"<=", G::Operators, "a, b", "1 when a ≤ b, else 0 (computed as not a > b).", "", "y = x <= 0.5;"},
    {"==", G::Operators, "a, b", "1 when a equals b exactly, else 0.", "", "y = x == 1;"},
    {"!=", G::Operators, "a, b", "1 when a differs from b, else 0.", "", "y = x != 1;"},
    {"&&", G::Operators, "a, b", "1 when a > 0 and b > 0, else 0. Put comparisons around it in parentheses.", "",
     "y = (x > 0) && (x < 1);"},
    {"||", G::Operators, "a, b", "1 when a > 0 or b > 0, else 0. Put comparisons around it in parentheses.", "",
     "y = (x < 0) || (x > 1);"},
    {"!", G::Operators, "a", "Prefix operator: 1 when a is not greater than 0, else 0.", "", "y = !(x > 0);"},
    {"&", G::Operators, "a, b", "Bitwise AND of the whole parts (truncated toward 0) of a and b.", "",
     "y = x & 3;"},
    {"|", G::Operators, "a, b", "Bitwise OR of the whole parts of a and b.", "", "y = x | 4;"},
    {"^", G::Operators, "a, b", "Bitwise exclusive OR of the whole parts of a and b.", "", "y = x ^ 1;"},
    {"%", G::Operators, "a, b",
     "Remainder of the whole parts, with the sign of a (7 % -2 is 1); a divisor of 0 stops the run.", "",
     "y = x % 4;"},

    // Mathematical functions.
    {"int", G::Math, "x", "Largest whole number not above x (int(-0.5) is -1).", "", "y = int(x * 10);"},
    {"sqrt", G::Math, "x", "Square root of x; 0 when x is not above 0.", "", "y = sqrt(x);"},
    {"exp", G::Math, "x", "e to the power x; 1e10 when x is above 23.026.", "", "y = exp(-x);"},
    {"pow", G::Math, "base, exponent", "base to the power exponent; 0 when base is not above 0.", "",
     "y = pow(x, 1.5);"},
    {"log", G::Math, "x", "Natural logarithm; -1e10 when x is not above 0.", "", "y = log(x);"},
    {"log10", G::Math, "x", "Decimal logarithm; -1e10 when x is not above 0.", "", "y = log10(x);"},
    {"sin", G::Math, "x", "Sine of x in radians.", "", "y = sin(6.2831853 * currTime());"},
    {"cos", G::Math, "x", "Cosine of x in radians.", "", "y = cos(x);"},
    {"tan", G::Math, "x", "Tangent of x in radians; ±158058 beyond ±1.57079.", "", "y = tan(x);"},
    {"asin", G::Math, "x", "Arc sine in radians; ±π/2 at and beyond ±1.", "", "y = asin(x);"},
    {"acos", G::Math, "x", "Arc cosine in radians; 0 at and above 1, π at and below -1.", "", "y = acos(x);"},
    {"atan", G::Math, "x", "Arc tangent in radians, between -π/2 and π/2.", "", "y = atan(x);"},
    {"atan2", G::Math, "y, x", "Angle of the point (x, y) in radians, from -π to π.", "", "y = atan2(x, 1);"},
    {"sinh", G::Math, "x", "Hyperbolic sine.", "", "y = sinh(x);"},
    {"cosh", G::Math, "x", "Hyperbolic cosine.", "", "y = cosh(x);"},
    {"tanh", G::Math, "x", "Hyperbolic tangent.", "", "y = tanh(x);"},
    {"abs", G::Math, "x", "Absolute value |x|.", "", "y = abs(x);"},

    // Unit input and output: the arguments are the firmware's business.
    {"Ain", G::UnitIo, "p1, p2, p3", "Unit input; nothing happens in simulation.", "", "Ain(0, 1, 0);"},
    {"Aout", G::UnitIo, "p1, p2, p3, p4", "Unit output; nothing happens in simulation.", "", "Aout(0, 1, x, 0);"},
    {"Din", G::UnitIo, "p1, p2, p3", "Unit input; nothing happens in simulation.", "", "Din(0, 1, 0);"},
    {"Dout", G::UnitIo, "p1, p2, p3", "Unit output; nothing happens in simulation.", "", "Dout(0, 1, x);"},
    {"Bin", G::UnitIo, "", "Unit input without arguments; nothing happens in simulation.", "", "Bin();"},
    {"Bout", G::UnitIo, "p1", "Unit output; nothing happens in simulation.", "", "Bout(x);"},
    {"Xin", G::UnitIo, "p1, p2", "Unit input; nothing happens in simulation.", "", "Xin(0, 1);"},
    {"Xout", G::UnitIo, "p1, p2, p3", "Unit output; nothing happens in simulation.", "", "Xout(0, 1, x);"},

    // Time and random numbers.
    {"currTime", G::TimeAndRandom, "", "Time of the current step in seconds (step number × period; 0 first).", "",
     "y = currTime();"},
    {"pulse", G::TimeAndRandom, "start, width",
     "One pulse: 1 from the step at start seconds to the step width seconds later, both included; else 0.", "",
     "y = pulse(1, 0.5);"},
    {"random", G::TimeAndRandom, "amplitude",
     "Uniform random number from 0 up to amplitude (one generator for the program, seeded once).", "",
     "y = random(0.1);"},
    {"gauss", G::TimeAndRandom, "amplitude",
     "Nearly normal random number, mean 0, standard deviation amplitude (sum of 12 uniform draws).", "",
     "y = gauss(0.05);"},

    // Waveforms and time profiles.
    {"w_sin", G::Waveforms, "period, phase, amplitude",
     "Sine wave; period in seconds, phase a fraction of the period; 0 while period is not above 0.", "",
     "y = w_sin(0.5, 0, 1);"},
    {"w_sqr", G::Waveforms, "period, phase, amplitude",
     "Square wave: +amplitude in the first half of each period, -amplitude in the second.", "",
     "y = w_sqr(2, 0, 1);"},
    {"w_tri", G::Waveforms, "period, phase, amplitude",
     "Triangle wave rising from 0: +amplitude at a quarter period, -amplitude at three quarters.", "",
     "y = w_tri(1, 0, 2);"},
    {"w_saw", G::Waveforms, "period, phase, amplitude",
     "Sawtooth rising from -amplitude to +amplitude over each period.", "", "y = w_saw(1, 0.5, 1);"},
    {"w_pwm", G::Waveforms, "duty, period, phase, amplitude",
     "Pulse train: amplitude in the last duty fraction of each period, else 0.", "", "y = w_pwm(0.25, 0.01, 0, 1);"},
    {"w_udef", G::Waveforms, "hold, count, file",
     "Repeats the count numbers of a data file, each for trunc(hold) + 1 steps.", "tbl = \"wave.txt\";",
     "y = w_udef(9, 4, tbl);"},
    {"polyLine", G::Waveforms, "points, file",
     "Time profile through the file's points (time,value a line), straight between them; the last value stays.",
     "prof = \"profile.txt\";", "y = polyLine(4, prof);"},
    {"stepLine", G::Waveforms, "points, file",
     "Time profile like polyLine, but each point's value is held until the next point's time.",
     "prof = \"steps.txt\";", "y = stepLine(4, prof);"},

    // Control blocks.
    {"hysteresis", G::Control, "x, low, high, on",
     "Latch: on once x reaches high, 0 once x falls to low, unchanged in between.", "",
     "y = hysteresis(x, 0.2, 0.8, 1);"},
    {"integral", G::Control, "x, previous, T, upper, lower",
     "previous + x × period / T, limited to [lower, upper]; no state, so pass the receiving signal as previous.",
     "", "y = integral(x, y, 0.5, 10, -10);"},
    {"lag1", G::Control, "x, T", "First-order lag 1 / (1 + T s); passes x through when T is not above the period.",
     "", "y = lag1(x, 0.1);"},
    {"deriv", G::Control, "x, T",
     "Filtered derivative s / (1 + T s); with T not above the period, the change since the last step / period.", "",
     "y = deriv(x, 0.01);"},
    {"leadlag", G::Control, "x, T1, T2", "Lead-lag (1 + T2 s) / (1 + T1 s): T1 lag, T2 lead time constant.", "",
     "y = leadlag(x, 0.1, 0.05);"},
    {"pi", G::Control, "x, K, Ti, upper, lower",
     "PI controller K × (x + ∫x dt / Ti); upper and lower bound the integral term only.", "",
     "y = pi(x, 2, 0.5, 1, -1);"},
    {"pid", G::Control, "x, K, Tf, Td, Ti, upper, lower",
     "PID controller K × (x through (1 + Td s) / (1 + Tf s) + ∫x dt / Ti); the bounds limit the integral term.", "",
     "y = pid(x, Kp, 0.01, 0.05, 0.3, 5, -5);"},
    {"trigger", G::Control, "mode, x, duration, level",
     "1 for duration seconds after an event of x: mode 0 change, 1 rise, 2 fall, 3 touch level, 4/5 cross it up/down.",
     "", "y = trigger(4, x, 0.5, 1);"},
    {"limit", G::Control, "a, b, x", "x kept between the smaller and the larger of a and b.", "",
     "y = limit(-1, 1, x);"},

    // Filters and delays. The biquads' omega and zeta are numbers or parameters:
    // their coefficients are worked out before the run.
    {"bqLpf", G::Filters, "x, omega, zeta",
     "Second-order low-pass ω² / (s² + 2ζωs + ω²), ω in rad/s; write ω and ζ as numbers or parameters.", "",
     "y = bqLpf(x, 62.8, 0.7);"},
    {"bqHpf", G::Filters, "x, omega, zeta", "Second-order high-pass s² / (s² + 2ζωs + ω²).", "",
     "y = bqHpf(x, 62.8, 0.7);"},
    {"bqBpf", G::Filters, "x, omega, zeta", "Second-order band-pass 2ζωs / (s² + 2ζωs + ω²), gain 1 at ω.", "",
     "y = bqBpf(x, wn, zeta);"},
    {"bqBef", G::Filters, "x, omega, zeta", "Second-order band-elimination (notch) (s² + ω²) / (s² + 2ζωs + ω²).",
     "", "y = bqBef(x, 314.16, 0.1);"},
    {"bqApf", G::Filters, "x, omega, zeta", "Second-order all-pass (s² − 2ζωs + ω²) / (s² + 2ζωs + ω²).", "",
     "y = bqApf(x, 62.8, 0.7);"},
    {"iir", G::Filters, "x, sections, file",
     "Cascade of second-order sections; the file holds A1,A2,B0,B1,B2 a line (w = x + A1 w1 + A2 w2).",
     "sec = \"iir2.txt\";", "y = iir(x, 2, sec);"},
    {"fir", G::Filters, "x, taps, file",
     "FIR filter over the last taps inputs; one coefficient a line, the first multiplies the oldest input.",
     "coef = \"fir16.txt\";", "y = fir(x, 16, coef);"},
    {"cic", G::Filters, "x, a2, a3",
     "CIC stage run by the unit only (a2, a3 numbers; a3 × (a2 + 1) cells); nothing happens in simulation.", "",
     "cic(x, 2, 3);"},
    {"delay", G::Filters, "x, N", "x as it was N steps earlier (0 in the first N + 1 steps of a run).", "",
     "y = delay(x, 20);"},
    {"average", G::Filters, "x, N", "Mean of the last N inputs (missing inputs count as 0 at the start).", "",
     "y = average(x, 16);"},

    // Arrays, state and data files.
    {"mulMatV", G::ArraysAndData, "out, in, rows, columns, file",
     "Array out = matrix × array in, the rows × columns matrix read row by row from the file; gives no value.",
     "array v[3]; array w[2]; m = \"matrix.txt\";", "mulMatV(w, v, 2, 3, m);"},
    {"putState", G::ArraysAndData, "label, i, v",
     "Writes v into internal cell i counted from the call's own base; label only names it. Gives no value.", "",
     "putState(s, 0, x);"},
    {"getState", G::ArraysAndData, "label, i", "Reads internal cell i counted from the call's own base.", "",
     "y = getState(s, 0);"},
    {"fft", G::ArraysAndData, "array, N",
     "In-place FFT of array[0..N−1] (N 64, 128, 256, 512): real parts, then imaginary parts; gives 9.26.",
     "array buf[64];", "y = fft(buf, 64);"},
    {"Fin", G::ArraysAndData, "column, file",
     "Column (0 = first) of the data file's row for this step, after one heading line; simulation only.",
     "meas = \"measured.csv\";", "y = Fin(1, meas);"},
}};

}  // namespace

// Returns the eight title entries in table order, from operators to unit input and output.
std::span<const GroupTitle> groupTitles() { return kGroupTitles; }

// Returns all 78 notes in table order. That order follows the groups (operators, math, unit I/O,
// time, waveforms, control, filters, data), not the operation numbers; abs, operation 75, sits
// with the math rows. So ordering by operation number is left to the caller.
std::span<const BuiltinNote> builtinNotes() { return kNotes; }

// Walks the table and compares names exactly and case-sensitively, so "Ain" finds its note and
// "ain" does not. Every note has a non-empty name, so an empty name finds nothing.
const BuiltinNote* findBuiltinNote(std::string_view name) {
  for (const BuiltinNote& note : kNotes) {
    if (note.name == name) return &note;
  }
  // nullptr when no built-in has that name; callers must check before using the result.
  return nullptr;
}

// Splits the comma-separated argument text into names with surrounding spaces trimmed. For
// example, "x, omega, zeta" gives {"x", "omega", "zeta"}. The views point into the same characters
// as note.arguments, so for the table's notes they live as long as the program.
std::vector<std::string_view> argumentNames(const BuiltinNote& note) {
  std::vector<std::string_view> names;
  std::string_view rest = note.arguments;
  // An empty argument list, as for Bin or currTime, never enters the loop and gives an empty
  // vector. A trailing comma ends the loop with nothing added, while a leading comma or two commas
  // in a row give an empty name.
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    // With no comma left, find returns npos and substr takes the whole remaining text as the last
    // name.
    std::string_view name = rest.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    names.push_back(name);
    // The last name has been stored, so the loop stops here rather than calling remove_prefix with
    // npos + 1.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

// Builds a small program that declares x and y, adds the note's setup line if there is one, and
// puts the example in a proc block after x = 0.5. For w_udef this gives the two declarations, tbl
// = "wave.txt";, then proc{ x = 0.5; y = w_udef(9, 4, tbl); }. Only x and y, and whatever the
// setup line defines, are declared here. Other names an example uses, such as Kp in the pid
// example, are not declared.
std::string exampleProgram(const BuiltinNote& note) {
  std::string program = "var x;\nvar y;\n";
  // The setup line goes between the declarations and the proc block, one line with its own
  // newline; notes with an empty setup add nothing.
  if (!note.setup.empty()) program += std::string(note.setup) + "\n";
  // Setting x first gives every example that reads x the input 0.5.
  program += "proc{\n  x = 0.5;\n  " + std::string(note.example) + "\n}\n";
  return program;
}

}  // namespace orvex::reference
