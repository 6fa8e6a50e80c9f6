// Speed of the interpreter against hand-written C++ doing the same work.
//
// Three programs as the compiler writes them (source in the comments), each
// run for 10^6 steps by Machine::runStep and by a native step function that
// keeps the same single-precision cells and computes the same block
// algorithms in the same order. Before timing, both run side by side and
// must agree bit for bit; the summary gives ns per step, ns per executed
// code word and the interpreter/native ratio of each program, for the
// register form (what runStep uses) and the fused stack form before it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "bench/control_loop_program.h"
#include "engine/biquad.h"
#include "engine/cell.h"
#include "engine/code_words.h"
#include "engine/machine.h"
#include "engine/operations.h"

namespace {

using orvex::engine::Machine;
namespace engine = orvex::engine;

constexpr int kStepsPerRun = 1'000'000;
constexpr float kDt = 0.001f;

// ---------------------------------------------------------------------------
// Native side: the same tables, the same formulas.

struct Native {
  std::array<float, 4096> V{};
  std::array<float, 4096> S{};
  std::array<float, 4096> C{};
  float dt = kDt;
  uint32_t stepCount = 0;
};

inline float wrapBelow(float x, float period) {
  while (x >= period) x -= period;
  return x;
}

inline float wrapAboveZero(float x, float period) {
  while (x < 0.0f) x += period;
  return x;
}

// Fraction of the period after advancing the phase cell by dt.
inline float wavePhase(float& time, float dt, float period, float phase) {
  time = wrapBelow(time + dt, period);
  const float c = wrapBelow(wrapAboveZero(time + phase * period, period), period);
  return c / period;
}

inline float squareWave(float& time, float dt, float period, float phase, float amplitude) {
  if (!(period > 0.0f)) return 0.0f;
  return amplitude * (wavePhase(time, dt, period, phase) < 0.5f ? 1.0f : -1.0f);
}

inline float sineWave(float& time, float dt, float period, float phase, float amplitude) {
  if (!(period > 0.0f)) return 0.0f;
  return amplitude * std::sin(6.2831855f * wavePhase(time, dt, period, phase));
}

inline float biquad(float* s, float x) {
  const float w1 = s[5];
  const float w2 = s[6];
  const float w = x + s[0] * w1 + s[1] * w2;
  const float y = s[2] * w + s[3] * w1 + s[4] * w2;
  s[6] = w1;
  s[5] = w;
  return y;
}

inline float pid(float* s, float dt, float x, float k, float tf, float td, float ti, float upper, float lower) {
  const float r = td / tf;
  s[0] = s[0] + (x - s[0]) * dt / tf;
  const float d = (1.0f - r) * s[0] + r * x;
  float i = x * dt / ti + s[1];
  if (i > upper) i = upper;
  else if (i < lower) i = lower;
  s[1] = i;
  return (d + i) * k;
}

inline float lag1(float& s, float dt, float x, float t) {
  if (t > dt) {
    const float v = (x - s) / t;
    s = s + v * dt;
  } else {
    s = x;
  }
  return s;
}

inline float integral(float dt, float x, float y, float t, float upper, float lower) {
  if (t == 0.0f) return x > 0.0f ? upper : lower;
  const float r = y + x * dt / t;
  return r > upper ? upper : (r < lower ? lower : r);
}

// ---------------------------------------------------------------------------
// 1. Control loop.
//
// The program and its parameters: bench/control_loop_program.h.
using orvex::bench::kControlLoop;

void prepareControlLoop(Machine& m) {
  const auto& parameters = orvex::bench::kControlLoopParameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) m.ConstTable[i] = parameters[i];
  m.ConstTable[0xFFF] = 0.0f;
  engine::designBiquad(m, engine::opBqLpf, 2, 3, 0x002);
}

void nativeControlLoop(Native& n) {
  float* const V = n.V.data();
  float* const S = n.S.data();
  const float* const C = n.C.data();
  V[1] = squareWave(S[1], n.dt, C[0], C[0xFFF], C[1]);
  V[3] = biquad(S + 2, V[2]);
  V[4] = V[1] - V[3];
  V[5] = pid(S + 9, n.dt, V[4], C[4], C[5], C[6], C[7], C[8], C[9]);
  V[6] = lag1(S[0xB], n.dt, V[5], C[0xA]);
  V[2] = lag1(S[0xC], n.dt, V[6], C[0xB]);
  V[7] = integral(n.dt, V[4], V[7], C[0xC], C[0xD], C[0xE]);
}

// ---------------------------------------------------------------------------
// 2. Filter chain.
//
//   firFile = "fir64.txt"; iirFile = "iir4.txt";
//   var x; var y1; var y2; var y3; var y4;
//   proc {
//     x = w_sin(Tw, 0, 1) + w_sqr(Tq, 0.25, 0.2);
//     y1 = fir(x, 64, firFile);
//     y2 = iir(y1, 4, iirFile);
//     y3 = average(y2, 16);
//     y4 = delay(y3, 32);
//   }
constexpr const char* kFilterChain =
    "c000cFFFcFFE#2D001c001cFFDcFFC#2E002#00s001"
    "v001cFFB\"fir64.txt\"c002#40003s002"
    "v002cFFA\"iir4.txt\"c042#3F045s003"
    "v003cFF9#4504Es004"
    "v004cFF8#4205Fs005\\";

void prepareFilterChain(Machine& m) {
  m.ConstTable[0] = 0.05f;  // Tw
  m.ConstTable[1] = 0.013f; // Tq
  const float literals[] = {0.0f, 1.0f, 0.25f, 0.2f, 64.0f, 4.0f, 16.0f, 32.0f};
  for (std::size_t i = 0; i < std::size(literals); ++i) m.ConstTable[0xFFF - i] = literals[i];
  // 64 taps of a Hamming-windowed low-pass at a tenth of the sampling rate.
  for (int i = 0; i < 64; ++i) {
    const double t = i - 31.5;
    const double sinc = std::sin(2.0 * std::numbers::pi * 0.1 * t) / (std::numbers::pi * t);
    const double window = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * i / 63.0);
    m.ConstTable[2 + i] = static_cast<float>(sinc * window);
  }
  m.InternalTable[0x004] = engine::intCell(2);
  // Four low-pass sections at rising frequencies, as a data file would give them.
  for (int k = 0; k < 4; ++k) {
    const auto c = engine::designBiquadCoefficients(engine::opBqLpf, kDt, 300.0 + 150.0 * k, 0.6);
    const float section[] = {c.a1, c.a2, c.b0, c.b1, c.b2};
    for (int j = 0; j < 5; ++j) m.ConstTable[0x42 + 5 * k + j] = section[j];
  }
  m.InternalTable[0x045] = engine::intCell(0x42);
}

void nativeFilterChain(Native& n) {
  float* const V = n.V.data();
  float* const S = n.S.data();
  const float* const C = n.C.data();
  V[1] = sineWave(S[1], n.dt, C[0], C[0xFFF], C[0xFFE]) + squareWave(S[2], n.dt, C[1], C[0xFFD], C[0xFFC]);

  {  // fir, 64 taps: ring at S[5..68], position in S[3], coefficients from C[S[4]]
    constexpr int taps = 64;
    int p = engine::cellInt(S[3]);
    const float* coef = C + engine::cellInt(S[4]);
    float* ring = S + 5;
    ring[p] = V[1];
    p = p + 1 >= taps ? 0 : p + 1;
    S[3] = engine::intCell(p);
    float newer = 0.0f;
    for (int i = 0; i < p; ++i) newer += coef[taps - p + i] * ring[i];
    float older = 0.0f;
    for (int i = p; i < taps; ++i) older += coef[i - p] * ring[i];
    V[2] = newer + older;
  }
  {  // iir, 4 sections: coefficients from C[S[0x45]], state from S[0x46]
    float x = V[2];
    const float* c = C + engine::cellInt(S[0x45]);
    float* state = S + 0x46;
    for (int k = 0; k < 4; ++k, c += 5, state += 2) {
      const float w1 = state[0];
      const float w2 = state[1];
      const float w = c[0] * w1 + x + c[1] * w2;
      x = c[2] * w + c[3] * w1 + c[4] * w2;
      state[1] = w1;
      state[0] = w;
    }
    V[3] = x;
  }
  {  // average of 16: position in S[0x4E], ring S[0x4F..]
    constexpr int length = 16;
    float* const s = S + 0x4E;
    const int p = engine::cellInt(s[0]);
    float result = 0.0f;
    if (p >= 1 && p <= length) {
      s[p] = V[3];
      s[0] = engine::intCell(p >= length ? 1 : p + 1);
      float sum = 0.0f;
      for (int i = 1; i <= length; ++i) sum += s[i];
      result = sum / static_cast<float>(length);
    } else {
      s[0] = engine::intCell(1);
    }
    V[4] = result;
  }
  {  // delay of 32: position in S[0x5F], ring S[0x60..]
    constexpr int length = 32;
    float* const s = S + 0x5F;
    const int p = engine::cellInt(s[0]);
    float result = 0.0f;
    if (p >= 1 && p <= length) {
      result = s[p];
      s[p] = V[4];
      s[0] = engine::intCell(p >= length ? 1 : p + 1);
    } else {
      s[0] = engine::intCell(1);
    }
    V[5] = result;
  }
}

// ---------------------------------------------------------------------------
// 3. Arrays and branches.
//
//   array buf[16];
//   var i; var acc; var mx; var y; var cnt; var z; var lim;
//   scale(x, k) { v = x * k; return v; }
//   proc {
//     i = 0; acc = 0; mx = lowStart;
//     while i < 16 {
//       buf[i] = sin(currTime() * 10 + i) * amp;
//       acc = acc + buf[i];
//       if buf[i] > mx { mx = buf[i]; }
//       i = i + 1;
//     }
//     if acc > th1 { y = 1; } elsif acc < th2 { y = 0 - 1; } elsif acc == 0 { y = 0; }
//     else { y = sqrt(abs(acc)); }
//     z = scale(acc, 0.5) + exp(-(mx * mx)) + atan2(acc, mx);
//     cnt = cnt + 1;
//     if cnt % 7 == 0 { lim = limit(lo, hi, z); } else { lim = pow(abs(z), 0.3); }
//   }
//
// buf is V[1..16], i V[0x11], acc V[0x12], mx V[0x13], y V[0x14], cnt V[0x15],
// z V[0x16], lim V[0x17], the hoisted call's value ~userF2 V[0x18]; the
// procedure's local v is the internal variable g001.
constexpr const char* kArraysAndBranches =
    "cFFFs011cFFFs012c000s013"
    "v011cFFE#05@01C"
    "v011#29cFFD#02v011#00#17c001#02w001"
    "v012v011p001#00s012"
    "v011p001v013#04@003v011p001s013"
    "v011cFFC#00s011%FE0"
    "v012c002#04@003cFFCs014"
    "%015v012c003#05@005cFFFcFFC#01s014"
    "%00Cv012cFFF#08@003cFFFs014"
    "%005v012#4B001#12s014"
    "v012cFFB#02t001g001s018"
    "v018cFFFv013v013#02#01#13#00v012v013#1D#00s016"
    "v015cFFC#00s015"
    "v015cFFA#10cFFF#08@007c004c005v016#47002s017%006v016#4B002cFF9#14s017\\";

void prepareArraysAndBranches(Machine& m) {
  const float parameters[] = {-100.0f, 1.0f, 3.0f, -3.0f, -0.5f, 0.5f};  // lowStart amp th1 th2 lo hi
  for (std::size_t i = 0; i < std::size(parameters); ++i) m.ConstTable[i] = parameters[i];
  const float literals[] = {0.0f, 16.0f, 10.0f, 1.0f, 0.5f, 7.0f, 0.3f};
  for (std::size_t i = 0; i < std::size(literals); ++i) m.ConstTable[0xFFF - i] = literals[i];
}

inline float guardedSqrt(float a) { return a > 0.0f ? std::sqrt(a) : 0.0f; }
inline float guardedExp(float a) { return a > 23.026f ? 1e10f : std::exp(a); }
inline float guardedPow(float a, float b) { return a > 0.0f ? std::pow(a, b) : 0.0f; }

void nativeArraysAndBranches(Native& n) {
  float* const V = n.V.data();
  float* const S = n.S.data();
  const float* const C = n.C.data();
  const float time = static_cast<float>(static_cast<double>(n.stepCount) * static_cast<double>(n.dt));
  float* const buf = V + 1;
  float acc = 0.0f;
  float mx = C[0];
  int i = 0;
  for (; i < 16; ++i) {
    const float x = std::sin(time * C[0xFFD] + static_cast<float>(i)) * C[1];
    buf[i] = x;
    acc = acc + x;
    if (x > mx) mx = x;
  }
  V[0x11] = static_cast<float>(i);
  V[0x12] = acc;
  V[0x13] = mx;
  if (acc > C[2]) V[0x14] = 1.0f;
  else if (!(acc >= C[3])) V[0x14] = 0.0f - 1.0f;
  else if (acc == 0.0f) V[0x14] = 0.0f;
  else V[0x14] = guardedSqrt(std::fabs(acc));
  S[1] = acc * C[0xFFB];
  V[0x18] = S[1];
  V[0x16] = V[0x18] + guardedExp(0.0f - mx * mx) + std::atan2(acc, mx);
  V[0x15] = V[0x15] + 1.0f;
  const int32_t cnt = engine::truncToInt(V[0x15]);
  const float z = V[0x16];
  if (static_cast<float>(cnt % 7) == 0.0f) {
    const float lo = C[4];
    const float hi = C[5];
    const float larger = lo > hi ? lo : hi;
    const float smaller = lo > hi ? hi : lo;
    V[0x17] = z > larger ? larger : (z < smaller ? smaller : z);
  } else {
    V[0x17] = guardedPow(std::fabs(z), 0.3f);
  }
}

// ---------------------------------------------------------------------------

struct Workload {
  const char* name;
  const char* text;
  void (*prepare)(Machine&);
  void (*native)(Native&);
  double target;  // interpreter time over native time
};

const Workload kWorkloads[] = {
    {"control loop", kControlLoop, prepareControlLoop, nativeControlLoop, 1.5},
    {"filter chain", kFilterChain, prepareFilterChain, nativeFilterChain, 1.3},
    {"arrays and branches", kArraysAndBranches, prepareArraysAndBranches, nativeArraysAndBranches, 5.0},
};

bool loadWorkload(const Workload& w, Machine& m) {
  m.clearRunState();
  m.dt = kDt;
  if (engine::convertExecCode(w.text, m.CodeWords) <= 0) return false;
  w.prepare(m);
  return m.loadCode();
}

Native nativeFrom(const Machine& m) {
  Native n;
  n.C = m.ConstTable;
  n.S = m.InternalTable;
  n.V = m.SignalTable;
  n.dt = m.dt;
  return n;
}

// Runs both sides for a while and compares every cell; also counts the code
// words one step executes on average.
bool crossCheck(const Workload& w, double& wordsPerStep) {
  Machine m;  // counts words, so runs the stack form
  Machine r;  // the register form
  if (!loadWorkload(w, m) || !loadWorkload(w, r)) return false;
  Native n = nativeFrom(m);
  m.countWords = true;
  constexpr int kSteps = 20000;
  for (int step = 0; step < kSteps; ++step) {
    if (!m.runStep() || !r.runStep()) {
      std::fprintf(stderr, "%s: %s%s\n", w.name, m.faultMessage().c_str(), r.faultMessage().c_str());
      return false;
    }
    w.native(n);
    ++m.stepCount;
    ++r.stepCount;
    ++n.stepCount;
    if (std::memcmp(m.SignalTable.data(), n.V.data(), sizeof n.V) != 0 ||
        std::memcmp(m.InternalTable.data(), n.S.data(), sizeof n.S) != 0 ||
        std::memcmp(r.SignalTable.data(), n.V.data(), sizeof n.V) != 0 ||
        std::memcmp(r.InternalTable.data(), n.S.data(), sizeof n.S) != 0) {
      std::fprintf(stderr, "%s: native and interpreter differ at step %d\n", w.name, step);
      return false;
    }
  }
  wordsPerStep = static_cast<double>(m.wordsExecuted) / kSteps;
  return true;
}

std::map<std::string, double> gWordsPerStep;

// Per-step and per-word times as counters; shown in seconds with an SI
// prefix ("45.1n" is 45.1 ns).
void setCounters(benchmark::State& state, double wordsPerStep) {
  const auto kPerItem = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
  state.counters["step"] = benchmark::Counter(kStepsPerRun, kPerItem);
  if (wordsPerStep > 0) state.counters["word"] = benchmark::Counter(kStepsPerRun * wordsPerStep, kPerItem);
}

void timeInterpreter(benchmark::State& state, const Workload* w, bool registerForm) {
  Machine m;
  m.registerForm = registerForm;
  if (!loadWorkload(*w, m) || m.runsInRegisterForm() != registerForm) {
    state.SkipWithError("program does not load");
    return;
  }
  for (auto _ : state) {
    for (int step = 0; step < kStepsPerRun; ++step) {
      if (!m.runStep()) {
        state.SkipWithError(m.faultMessage().c_str());
        return;
      }
      ++m.stepCount;
    }
    benchmark::DoNotOptimize(m.SignalTable.data());
  }
  setCounters(state, gWordsPerStep[w->name]);
}

void interpreterRun(benchmark::State& state, const Workload* w) { timeInterpreter(state, w, true); }
void stackFormRun(benchmark::State& state, const Workload* w) { timeInterpreter(state, w, false); }

void nativeRun(benchmark::State& state, const Workload* w) {
  Machine m;
  if (!loadWorkload(*w, m)) {
    state.SkipWithError("program does not load");
    return;
  }
  Native n = nativeFrom(m);
  for (auto _ : state) {
    for (int step = 0; step < kStepsPerRun; ++step) {
      w->native(n);
      ++n.stepCount;
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(n.V.data());
  }
  setCounters(state, 0.0);
}

// Keeps each run's processor time per iteration for the ratios printed at the
// end; processor time is steadier than wall time on a machine shared with
// builds, and the median of the repetitions steadier still.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      samples[run.run_name.str()].push_back(run.cpu_accumulated_time / static_cast<double>(run.iterations));
    }
  }
  // Median seconds per iteration, 0 when the benchmark did not run.
  double seconds(const std::string& name) {
    std::vector<double>& v = samples[name];
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
  std::map<std::string, std::vector<double>> samples;
};

}  // namespace

int main(int argc, char** argv) {
  for (const Workload& w : kWorkloads) {
    double wordsPerStep = 0;
    if (!crossCheck(w, wordsPerStep)) return 1;
    gWordsPerStep[w.name] = wordsPerStep;
    benchmark::RegisterBenchmark((std::string("interpreter/") + w.name).c_str(), interpreterRun, &w)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("native/") + w.name).c_str(), nativeRun, &w)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("stack form/") + w.name).c_str(), stackFormRun, &w)
        ->Unit(benchmark::kMillisecond);
  }
  // Five repetitions unless told otherwise: the ratios use their medians.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  bool told = false;
  for (int i = 1; i < argc; ++i) told = told || std::string_view(argv[i]).starts_with("--benchmark_repetitions");
  if (!told) args.push_back(repetitions.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-20s %10s %10s %8s %8s %10s %8s %12s\n", "program", "interp", "native", "ratio", "target",
              "words/step", "ns/word", "stack form");
  for (const Workload& w : kWorkloads) {
    const double interp = reporter.seconds(std::string("interpreter/") + w.name);
    const double native = reporter.seconds(std::string("native/") + w.name);
    const double stackForm = reporter.seconds(std::string("stack form/") + w.name);
    if (interp == 0.0 || native == 0.0) continue;
    const double interpNs = interp / kStepsPerRun * 1e9;
    const double nativeNs = native / kStepsPerRun * 1e9;
    const double words = gWordsPerStep[w.name];
    std::printf("%-20s %8.1fns %8.1fns %7.2fx %7.1fx %10.1f %7.2fns %11.2fx\n", w.name, interpNs, nativeNs,
                interpNs / nativeNs, w.target, words, interpNs / words, stackForm / kStepsPerRun * 1e9 / nativeNs);
  }
  benchmark::Shutdown();
  return 0;
}
