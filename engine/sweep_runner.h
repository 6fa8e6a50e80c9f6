// Runs a parameter sweep on several threads: each worker owns a Machine and
// a RecordBuffer and takes the next point from a shared counter; every run
// is prepared as the simulation button prepares one (data files, filter
// coefficients, initial values), with the point's values in place of the
// varied parameters, and starts from the Machine's initial random state, so
// a row equals a single simulation run of the same values.
//
// For a window: call run() on a thread of its own, show onProgress (it is
// called on that thread, about every 100 ms, so post it to the window's
// thread) and wire a stop button to cancel(), which may be called from any
// thread. Rows of the runs that finished are returned, in point order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compiler/compile_result.h"
#include "engine/simulation_run.h"
#include "engine/sweep_plan.h"

namespace orvex::engine {

struct SweepRow {
  uint64_t index = 0;             // the grid point
  std::vector<float> values;      // of the varied parameters, in axis order
  std::vector<double> metrics;    // in the order asked for; NaN where a metric has no value
  bool ok = false;                // false: the run failed; `failure` says why
  std::string failure;
};

struct SweepProgress {
  uint64_t done = 0;        // runs finished, failed ones included
  uint64_t total = 0;
  double runsPerSecond = 0.0;
  double secondsLeft = 0.0;
};

struct SweepRequest {
  std::vector<SweepAxis> axes;       // each names a parameter of inputs
  std::vector<uint64_t> points;      // grid points to run (sweepIndexes)
  std::vector<MetricChoice> metrics;
  RunInputs inputs;                  // settings, all parameter values, folder; recordNames are set by the runner
  bool branchPad = false;
  int jobs = 1;                      // worker threads, at least 1
};

class SweepRunner {
 public:
  explicit SweepRunner(const compiler::CompileResult& program) : program(program) {}

  // Runs the request; returns when every point ran or the sweep was
  // cancelled. The rows of finished runs come back in point order.
  std::vector<SweepRow> run(const SweepRequest& request,
                            const std::function<void(const SweepProgress&)>& onProgress = {});

  // Stops the sweep: runs in progress end at their next chunk of steps and
  // give no row, no new run starts. Safe from any thread.
  void cancel() { cancelled = true; }
  bool wasCancelled() const { return cancelled; }

 private:
  void work(const SweepRequest& request, std::vector<SweepRow>& rows, std::vector<uint8_t>& finished);
  bool runOne(const SweepRequest& request, Machine& machine, RecordBuffer& buffer, uint64_t point, SweepRow& row);

  const compiler::CompileResult& program;
  std::atomic<bool> cancelled{false};
  std::atomic<uint64_t> nextPoint{0};  // position in request.points handed out next
  std::atomic<uint64_t> done{0};       // runs ended, with or without a row
};

}  // namespace orvex::engine
