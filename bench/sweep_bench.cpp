// Sweep throughput: the PID example (examples/pid_loop) over an 8 x 6 grid
// of Kp and Ti, 100 s of simulated time (10^5 steps) per run, on 1 worker, 2 workers and
// one per core. Prints the median runs per second of five repetitions and
// the speed-up over one worker; on an idle machine it should come close to
// the number of workers. "cores got" is the process's processor time over
// the wall time: on a machine shared with other work it shows how much of
// the machine the sweep had, and so why the speed-up falls short.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/project_model.h"
#include "base/project_sources.h"
#include "compiler/compiler.h"
#include "engine/simulator_setup.h"
#include "engine/sweep_runner.h"

#ifndef ORVEX_SOURCE_DIR
#define ORVEX_SOURCE_DIR "."
#endif

namespace engine = orvex::engine;

int main(int argc, char** argv) {
  const std::string project =
      argc > 1 ? argv[1] : std::string(ORVEX_SOURCE_DIR) + "/examples/pid_loop/pid_loop.wfp";
  auto sources = orvex::base::loadProjectSources(project);
  auto lines = orvex::base::LoadProjectLines(project);
  if (!sources || !lines) {
    std::fprintf(stderr, "cannot read %s\n", project.c_str());
    return 1;
  }
  const orvex::compiler::CompileResult program = orvex::compiler::compile(sources->input);
  if (!program.succeeded) {
    std::fprintf(stderr, "%s does not compile\n", project.c_str());
    return 1;
  }
  engine::SimulatorSetup setup = engine::readSimulatorSetup(*lines, program);
  std::vector<std::string> bad;

  engine::SweepRequest request;
  request.inputs.parameters = engine::parameterValues(setup.parameters, bad);
  request.inputs.settings = setup.settings;
  request.inputs.settings.recTime = "100";
  request.inputs.projectFolder = sources->input.projectFolder;
  request.axes = {{"Kp", 0.5, 4.0, 0.5}, {"Ti", 0.2, 1.2, 0.2}};
  std::string problem;
  request.metrics = {*engine::parseMetric("pv:iae:sp", problem), *engine::parseMetric("pv:overshoot", problem)};
  request.points = engine::sweepIndexes(engine::gridSize(request.axes), std::nullopt, 1, 0, 1);

  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::set<int> jobCounts = {1, 2, cores};
  constexpr int kRepetitions = 5;
  std::printf("%zu runs of %s s each (%s ms period) per sweep, %d repetitions, %d cores\n", request.points.size(),
              request.inputs.settings.recTime.c_str(), request.inputs.settings.period.c_str(), kRepetitions, cores);
  std::printf("%6s %12s %12s %12s %9s %10s\n", "jobs", "runs/s", "min", "max", "speed-up", "cores got");
  double single = 0.0;
  for (int jobs : jobCounts) {
    request.jobs = jobs;
    std::vector<double> rates;
    std::vector<double> coresGot;
    for (int r = 0; r < kRepetitions; ++r) {
      engine::SweepRunner runner(program);
      const auto start = std::chrono::steady_clock::now();
      const std::clock_t cpuStart = std::clock();
      const auto rows = runner.run(request);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      coresGot.push_back(static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / seconds);
      if (rows.size() != request.points.size()) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
      }
      rates.push_back(static_cast<double>(rows.size()) / seconds);
    }
    std::sort(rates.begin(), rates.end());
    std::sort(coresGot.begin(), coresGot.end());
    const double median = rates[rates.size() / 2];
    if (jobs == 1) single = median;
    std::printf("%6d %12.1f %12.1f %12.1f %8.2fx %10.2f\n", jobs, median, rates.front(), rates.back(),
                single > 0 ? median / single : 0.0, coresGot[coresGot.size() / 2]);
  }
  return 0;
}
