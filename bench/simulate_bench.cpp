// What a whole simulation run costs on top of the interpreter: the same
// control-loop program as engine_bench, 10^6 steps, once as a bare loop of
// Machine::runStep (the engine's own figure) and once through
// SimulationRun::runSimulation, which prepares the run, records two signals
// every step (or every tenth), checks the clock between chunks and reports
// progress. The summary prints ns per step of each (the fastest of the
// repetitions, e.g. --benchmark_repetitions=5) and the overhead of the run
// over the bare loop; the aim is to stay within 5 %.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>

#include "bench/control_loop_program.h"
#include "compiler/compile_result.h"
#include "engine/code_words.h"
#include "engine/machine.h"
#include "engine/record_buffer.h"
#include "engine/run_reporter.h"
#include "engine/simulation_run.h"

namespace {

namespace engine = orvex::engine;
namespace compiler = orvex::compiler;

constexpr int kSteps = 1'000'000;

// The program as a compile would hand it over: code, constants, the two
// signals the run records.
compiler::CompileResult controlLoop() {
  compiler::CompileResult program;
  program.ExecCodeText = orvex::bench::kControlLoop;
  engine::convertExecCode(program.ExecCodeText, program.CodeWords);
  const auto& parameters = orvex::bench::kControlLoopParameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) program.ConstTable[i] = parameters[i];
  program.symbols.push({compiler::SymbolKind::Var, "sp", "v001", 0, 0, 0});
  program.symbols.push({compiler::SymbolKind::Var, "y", "v002", 0, 0, 0});
  program.succeeded = true;
  return program;
}

class QuietReporter : public engine::RunReporter {
 public:
  void message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool progress(double) override {
    ++reports;
    return true;
  }
  int reports = 0;
};

void bareLoop(benchmark::State& state) {
  const compiler::CompileResult program = controlLoop();
  engine::Machine machine;
  engine::installProgram(machine, program, false);
  engine::RecordBuffer buffer;
  QuietReporter reporter;
  engine::SimulationRun run(machine, buffer, reporter, program);
  run.inputs.settings = {"1", "1", "1000"};
  for (auto _ : state) {
    // The same start as a run: cleared tables, designed filter.
    if (!run.prepareRun().isOk()) {
      state.SkipWithError("program does not prepare");
      return;
    }
    for (int step = 0; step < kSteps; ++step) {
      if (!machine.runStep()) {
        state.SkipWithError(machine.faultMessage().c_str());
        return;
      }
      ++machine.stepCount;
    }
    benchmark::DoNotOptimize(machine.SignalTable.data());
  }
}

void wholeRun(benchmark::State& state, const char* thin) {
  const compiler::CompileResult program = controlLoop();
  engine::Machine machine;
  engine::installProgram(machine, program, false);
  engine::RecordBuffer buffer;
  QuietReporter reporter;
  for (auto _ : state) {
    engine::SimulationRun run(machine, buffer, reporter, program);
    run.inputs.settings = {"1", thin, "1000"};  // 10^6 steps of 1 ms
    run.inputs.recordNames = {"sp", "y"};
    if (run.runSimulation() != engine::RunState::finished || machine.stepCount != kSteps) {
      state.SkipWithError("the run did not finish");
      return;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["reports"] = reporter.reports / static_cast<double>(state.iterations());
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The fastest repetition of each: the machine is shared with builds, and
    // interference only ever adds time.
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double perIteration = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      const std::string name = run.run_name.str();
      const auto it = seconds.find(name);
      if (it == seconds.end() || perIteration < it->second) seconds[name] = perIteration;
    }
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("control loop/runStep loop", bareLoop)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("control loop/simulate thin 1", wholeRun, "1")->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("control loop/simulate thin 10", wholeRun, "10")->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const auto bare = reporter.seconds.find("control loop/runStep loop");
  if (bare != reporter.seconds.end()) {
    const double bareNs = bare->second / kSteps * 1e9;
    std::printf("\n%-32s %9s %9s\n", "run", "ns/step", "overhead");
    std::printf("%-32s %7.1fns %9s\n", bare->first.c_str(), bareNs, "-");
    for (const char* name : {"control loop/simulate thin 1", "control loop/simulate thin 10"}) {
      const auto it = reporter.seconds.find(name);
      if (it == reporter.seconds.end()) continue;
      const double ns = it->second / kSteps * 1e9;
      std::printf("%-32s %7.1fns %8.1f%%\n", name, ns, (ns / bareNs - 1.0) * 100.0);
    }
  }
  benchmark::Shutdown();
  return 0;
}
