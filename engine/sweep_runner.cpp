/*
 * Runs the points of a SweepRequest on worker threads and collects their rows. run() starts
 * between one and min(jobs, points) workers. Each worker's work() claims positions from the atomic
 * nextPoint and calls runOne(), which sets the swept parameters, runs the simulation in chunks and
 * fills rows[position]. A position is marked finished only when its run ended without a cancel.
 * After the last worker signals and is joined, run() returns those rows in position order,
 * reporting progress from the atomic done counter about every 100 ms meanwhile.
 */
#include "engine/sweep_runner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orvex::engine {

namespace {

// 16384 steps; a cancel takes effect only between chunks, so this bounds how long a running
// simulation keeps going after cancel().
constexpr uint64_t kStepsPerChunk = 1 << 14;  // steps between looks at the cancel flag

// Keeps the first message a run gives: it says why the run failed.
class SweepReporter : public RunReporter {
 public:
  void message(const std::string& text) override {
    if (first.empty()) first = text;
  }
  // Only the first problem line is kept; runOne appends it to the failure text in parentheses.
  void logProblem(const std::string& line) override {
    if (problem.empty()) problem = line;
  }
  std::string first;
  std::string problem;
};

// The signals the metrics read, each once, in the order first named.
std::vector<std::string> signalsOf(const std::vector<MetricChoice>& metrics) {
  std::vector<std::string> names;
  auto add = [&](const std::string& name) {
    // Empty names are skipped, so a metric without a reference adds only its signal; "y:max" and
    // "y:iae:r" give {y, r}.
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (const MetricChoice& m : metrics) {
    add(m.signal);
    add(m.reference);
  }
  return names;
}

}  // namespace

// Returns false only when the sweep is cancelled during the run, and the row is then not used;
// otherwise true, with the row holding either metrics or ok = false and a reason.
bool SweepRunner::runOne(const SweepRequest& request, Machine& machine, RecordBuffer& buffer, uint64_t point,
                         SweepRow& row) {
  row.index = point;
  row.values = gridPoint(request.axes, point);
  SweepReporter reporter;
  SimulationRun run(machine, buffer, reporter, program);
  run.inputs = request.inputs;
  run.inputs.recordNames = signalsOf(request.metrics);
  for (std::size_t a = 0; a < request.axes.size(); ++a) {
    for (ParameterValue& p : run.inputs.parameters) {
      // Every parameter whose name matches axis a takes the point's a-th value; an axis that names
      // no parameter changes nothing.
      if (p.name == request.axes[a].name) p.value = row.values[a];
    }
  }
  // Every run starts from the generator's first number, as a fresh program does.
  machine.randomState = Machine().randomState;

  RunState state = run.begin() ? RunState::ready : RunState::failed;
  while (state == RunState::ready || state == RunState::running) {
    // Returning false drops this run: work() neither marks its row finished nor counts it in done.
    if (cancelled) return false;
    state = run.runFor(kStepsPerChunk);
  }
  if (state != RunState::finished) {
    row.ok = false;
    // A run that failed without a message, or that stopped in any state but finished, still gets a
    // reason.
    row.failure = reporter.first.empty() ? "the run did not finish" : reporter.first;
    if (!reporter.problem.empty()) row.failure += " (" + reporter.problem + ")";
    return true;
  }
  const RecordingDescription recording = run.recording();
  row.metrics.clear();
  for (const MetricChoice& m : request.metrics) row.metrics.push_back(metricValue(recording, m));
  row.ok = true;
  return true;
}

void SweepRunner::work(const SweepRequest& request, std::vector<SweepRow>& rows, std::vector<uint8_t>& finished) {
  Machine machine;
  // The program is installed once per worker; its Machine and RecordBuffer are reused for every
  // point that worker takes.
  installProgram(machine, program, request.branchPad);
  RecordBuffer buffer;
  for (;;) {
    if (cancelled) return;
    // fetch_add hands each position to exactly one worker; once the counter passes the end, every
    // worker stops.
    const uint64_t position = nextPoint.fetch_add(1);
    if (position >= request.points.size()) return;
    // Each worker writes only the rows of the positions it took.
    if (runOne(request, machine, buffer, request.points[position], rows[position])) {
      finished[position] = 1;
      // Failed runs count here too, since they return true with a row.
      done.fetch_add(1);
    }
  }
}

std::vector<SweepRow> SweepRunner::run(const SweepRequest& request,
                                       const std::function<void(const SweepProgress&)>& onProgress) {
  nextPoint = 0;
  done = 0;
  const uint64_t total = request.points.size();
  std::vector<SweepRow> rows(total);
  std::vector<uint8_t> finished(total, 0);
  // Threads are jobs clamped to [1, points]: jobs 8 with 3 points starts 3, jobs 0 starts 1, and
  // an empty request still starts 1, which returns at once.
  const int jobs = static_cast<int>(std::clamp<uint64_t>(static_cast<uint64_t>(std::max(request.jobs, 1)), 1,
                                                         std::max<uint64_t>(total, 1)));

  std::mutex lock;  // guards workersLeft
  std::condition_variable allDone;
  int workersLeft = jobs;
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(jobs));
  for (int j = 0; j < jobs; ++j) {
    workers.emplace_back([&] {
      work(request, rows, finished);
      std::lock_guard<std::mutex> guard(lock);
      // The last worker to finish wakes the waiting run().
      if (--workersLeft == 0) allDone.notify_all();
    });
  }

  const auto start = std::chrono::steady_clock::now();
  auto report = [&] {
    if (!onProgress) return;
    SweepProgress p;
    p.done = done;
    p.total = total;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    p.runsPerSecond = seconds > 0 ? static_cast<double>(p.done) / seconds : 0.0;
    // For example, 50 of 1000 runs done after 10 s gives 5 runs/s and 190 s left.
    p.secondsLeft = p.runsPerSecond > 0 ? static_cast<double>(total - p.done) / p.runsPerSecond : 0.0;
    onProgress(p);
  };
  {
    std::unique_lock<std::mutex> guard(lock);
    // wait_for returns false on each 100 ms timeout; the lock is released around report() so
    // workers can decrement workersLeft while the callback runs.
    while (!allDone.wait_for(guard, std::chrono::milliseconds(100), [&] { return workersLeft == 0; })) {
      guard.unlock();
      report();
      guard.lock();
    }
  }
  for (std::thread& t : workers) t.join();
  // A last report after the join shows the final done count.
  report();

  std::vector<SweepRow> result;
  // Rows of positions that were cancelled or never claimed stay unfinished and are left out.
  for (uint64_t i = 0; i < total; ++i) {
    if (finished[i]) result.push_back(std::move(rows[i]));
  }
  return result;
}

}  // namespace orvex::engine
