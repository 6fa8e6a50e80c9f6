// The control-loop program both the interpreter and the simulation-run
// benchmarks time, so their ns-per-step figures compare like with like.
//
//   var sp; var y; var ym; var e; var u; var x1; var ie;
//   proc {
//     sp = w_sqr(Tsq, 0, Amp);
//     ym = bqLpf(y, Wf, Zf);
//     e = sp - ym;
//     u = pid(e, Kp, Tf, Td, Ti, Umax, Umin);
//     x1 = lag1(u, T1);
//     y = lag1(x1, T2);
//     ie = integral(e, ie, Tie, Imax, Imin);
//   }
#pragma once

#include <array>
#include <numbers>

namespace orvex::bench {

constexpr const char* kControlLoop =
    "c000cFFFc001#2E001s001"
    "v002c002c003#3A002s003"
    "v001v003#01s004"
    "v004c004c005c006c007c008c009#39009s005"
    "v005c00A#3500Bs006"
    "v006c00B#3500Cs002"
    "v004v007c00Cc00Dc00E#3400Ds007\\";

// ConstTable cells 0.. of the program's parameters.
constexpr std::array<float, 15> kControlLoopParameters = {
    2.0f, 1.0f,                                              // Tsq, Amp
    2.0f * std::numbers::pi_v<float> * 20.0f, 0.7f,          // Wf, Zf
    2.0f, 0.01f, 0.02f, 0.5f, 10.0f, -10.0f,                 // Kp, Tf, Td, Ti, Umax, Umin
    0.2f, 0.5f,                                              // T1, T2
    1.0f, 100.0f, -100.0f};                                  // Tie, Imax, Imin

}  // namespace orvex::bench
