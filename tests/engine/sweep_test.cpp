// The sweep's plan (grids, samples, shards, metrics) and its runner.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/sweep_plan.h"
#include "engine/sweep_runner.h"
#include "run_test_support.h"

namespace orvex::engine {
namespace {

// Axis texts take the form name=start:stop:step. 0 to 1 by 0.1 gives 11 values, and 2 down to 1 by
// -0.5 gives 3 (2, 1.5, 1), so a negative step walks downward.
TEST(SweepPlan, AxesAndGridPoints) {
  std::string problem;
  const auto a = parseSweepAxis("Kp=0:1:0.1", problem);
  ASSERT_TRUE(a) << problem;
  EXPECT_EQ(a->count(), 11u);  // 1 is reached despite rounding
  EXPECT_EQ(a->value(10), 1.0f);
  const auto b = parseSweepAxis("Ti=2:1:-0.5", problem);
  ASSERT_TRUE(b) << problem;
  EXPECT_EQ(b->count(), 3u);
  EXPECT_EQ(parseSweepAxis("Kp=1:1:1", problem)->count(), 1u);
  // Each of these is rejected: no '=', no name, two or four fields, a non-number, a zero step, a
  // step pointing away from the stop, an axis of about a billion values, and NaN.
  for (const char* bad : {"Kp", "=1:2:1", "Kp=1:2", "Kp=1:2:1:4", "Kp=a:2:1", "Kp=1:2:0", "Kp=2:1:1", "Kp=0:1e9:1",
                          "Kp=nan:1:1"}) {
    EXPECT_FALSE(parseSweepAxis(bad, problem)) << bad;
  }

  const std::vector<SweepAxis> axes = {*a, *b};
  // 11 × 3 = 33 points, one per combination of the two axes.
  EXPECT_EQ(gridSize(axes), 33u);
  EXPECT_EQ(gridPoint(axes, 0), (std::vector<float>{0.0f, 2.0f}));
  // Index 4 splits as 4 / 3 = 1 on the first axis (0.1) and 4 % 3 = 1 on the second (1.5). Index
  // 32 splits as 10 and 2, the last value of each axis.
  EXPECT_EQ(gridPoint(axes, 4), (std::vector<float>{0.1f, 1.5f}));  // the last axis varies fastest
  EXPECT_EQ(gridPoint(axes, 32), (std::vector<float>{1.0f, 1.0f}));
  // This axis has 10,000,001 values, so three of them multiply to about 1e21, and gridSize reports
  // 0.
  const SweepAxis huge{"x", 0, 1e7, 1};
  EXPECT_EQ(gridSize({huge, huge, huge}), 0u);  // beyond 2^53
}

TEST(SweepPlan, SamplesAreDistinctAndShardsPartitionThem) {
  // The arguments read as grid size, optional sample count, seed, shard and shard count; with no
  // sample count every index is listed.
  EXPECT_EQ(sweepIndexes(5, std::nullopt, 1, 0, 1), (std::vector<uint64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(sweepIndexes(5, 9, 1, 0, 1).size(), 5u);  // more than the grid: the grid
  // A sample of 1000 from 1e12 points comes back sorted and without repeats, and the seed decides
  // it: 42 twice gives the same list, 43 another.
  const auto sample = sweepIndexes(1'000'000'000'000ull, 1000, 42, 0, 1);
  ASSERT_EQ(sample.size(), 1000u);
  EXPECT_TRUE(std::is_sorted(sample.begin(), sample.end()));
  EXPECT_EQ(std::set<uint64_t>(sample.begin(), sample.end()).size(), 1000u);
  EXPECT_EQ(sweepIndexes(1'000'000'000'000ull, 1000, 42, 0, 1), sample);
  EXPECT_NE(sweepIndexes(1'000'000'000'000ull, 1000, 43, 0, 1), sample);

  // A multiset keeps any index that two shards both claim, so equality with the unsharded sample
  // shows each sampled index lands in exactly one of the 7 shards.
  std::multiset<uint64_t> merged;
  for (uint32_t shard = 0; shard < 7; ++shard) {
    for (uint64_t i : sweepIndexes(1'000'000'000'000ull, 1000, 42, shard, 7)) merged.insert(i);
  }
  EXPECT_EQ(std::vector<uint64_t>(merged.begin(), merged.end()), sample);

  // A shard of a grid far larger than memory lists its own slice only.
  const uint64_t huge = 1'000'000'000'000ull;
  EXPECT_EQ(sweepRunCount(huge, std::nullopt, 2, 500'000), 2'000'000u);
  // The last of 500,000 shards starts at index 499,999 and ends on the grid's last index,
  // 999,999,999,999.
  const auto slice = sweepIndexes(huge, std::nullopt, 1, 499'999, 500'000);
  ASSERT_EQ(slice.size(), 2'000'000u);
  EXPECT_EQ(slice.front(), 499'999u);
  EXPECT_EQ(slice.back(), huge - 1);
  for (uint32_t shard : {0u, 1u, 2u}) {
    // 10 points over 3 shards do not divide evenly, so each shard's predicted count is checked
    // against its list, for a full grid and for a sample of 10 from 100.
    EXPECT_EQ(sweepIndexes(10, std::nullopt, 1, shard, 3).size(), sweepRunCount(10, std::nullopt, shard, 3));
    EXPECT_EQ(sweepIndexes(100, 10, 1, shard, 3).size(), sweepRunCount(100, 10, shard, 3));
  }
}

TEST(SweepPlan, MetricsOfARecording) {
  // A step response: 0, then 1.2 (20% over), then settles on 1 after 0.4 s.
  const std::vector<float> y = {0.0f, 1.2f, 1.1f, 0.95f, 1.0f, 1.0f, 1.01f, 1.0f};
  const std::vector<float> r = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  std::vector<float> cells;
  // Each sample becomes a row of three floats: y, r and a third column that rec.names leaves
  // unnamed, 0.1 s apart.
  for (std::size_t i = 0; i < y.size(); ++i) cells.insert(cells.end(), {y[i], r[i], 0.0f});
  RecordingDescription rec;
  rec.buffer = cells.data();
  rec.columns = 3;
  rec.timeStep = 0.1f;
  rec.available = static_cast<int>(y.size());
  rec.names = {"y", "r"};

  struct Case {
    const char* metric;
    double expected;
  };
  const double mean = (0.0 + 1.2 + 1.1 + 0.95 + 1.0 + 1.0 + 1.01 + 1.0) / 8;
  double squares = 0;
  for (float v : y) squares += static_cast<double>(v) * v;
  // With a rise from 0 to 1, the peak of 1.2 gives 20 percent overshoot. IAE sums |y − r| over the
  // rows times the 0.1 s step: 0.1 × 1.36 = 0.136.
  const Case kCases[] = {
      {"y:final", 1.0},
      {"y:min", 0.0},
      {"y:max", 1.2f},
      {"y:mean", mean},
      {"y:rms", std::sqrt(squares / 8)},
      {"y:overshoot", 100.0 * (1.2f - 1.0)},
      {"y:settling", 0.4f},  // the sample at 0.3 s is 5% off, all later ones within 2%
      {"y:iae:r", 0.1f * (1.0 + 0.2f + 0.1f + 0.05f + 0.0 + 0.0 + 0.01f + 0.0)},
  };
  std::string problem;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.metric);
    const auto metric = parseMetric(c.metric, problem);
    ASSERT_TRUE(metric) << problem;
    EXPECT_NEAR(metricValue(rec, *metric), c.expected, 1e-6);
  }
  // No change, no overshoot to speak of; no rows, no value.
  EXPECT_TRUE(std::isnan(metricValue(rec, *parseMetric("r:overshoot", problem))));
  EXPECT_EQ(metricValue(rec, *parseMetric("r:settling", problem)), 0.0);
  rec.available = 0;
  EXPECT_TRUE(std::isnan(metricValue(rec, *parseMetric("y:final", problem))));
  // Rejected: a bare name, no name, an unknown metric, iae without a reference, a reference on
  // max, and an empty reference.
  for (const char* bad : {"y", ":max", "y:peak", "y:iae", "y:max:r", "y:iae:"}) {
    EXPECT_FALSE(parseMetric(bad, problem)) << bad;
  }
}

// The runner gives each point the row a single run of the same values gives,
// whatever the number of workers, and stops when cancelled.
TEST(SweepRunner, RowsMatchSingleRunsOnAnyNumberOfWorkers) {
  // A noisy first-order system: the random numbers must start afresh per run.
  test::RunBench bench("var y; var n; proc { n = random(a); y = lag1(n + k, T); }");
  // k takes 0, 0.5, …, 2 (5 values) and T takes 0.01, 0.03, 0.05 (3), so all 15 points run.
  SweepRequest request;
  request.axes = {{"k", 0.0, 2.0, 0.5}, {"T", 0.01, 0.05, 0.02}};
  request.points = sweepIndexes(gridSize(request.axes), std::nullopt, 1, 0, 1);
  std::string problem;
  request.metrics = {*parseMetric("y:final", problem), *parseMetric("n:rms", problem)};
  request.inputs.settings = {"1", "1", "0.2"};
  request.inputs.parameters = {{"a", 1.0f}, {"k", 0.0f}, {"T", 1.0f}};

  // The expected rows come from running each point alone on a new Machine, with the grid values in
  // place of k and T and a kept at 1.
  std::vector<std::vector<double>> single;
  for (uint64_t point : request.points) {
    const std::vector<float> values = gridPoint(request.axes, point);
    Machine machine;  // fresh, as orvexs-cli simulate runs
    installProgram(machine, bench.program, false);
    RecordBuffer buffer;
    CollectingReporter reporter;
    SimulationRun run(machine, buffer, reporter, bench.program);
    run.inputs = request.inputs;
    run.inputs.parameters = {{"a", 1.0f}, {"k", values[0]}, {"T", values[1]}};
    run.inputs.recordNames = {"y", "n"};
    ASSERT_EQ(run.runSimulation(), RunState::finished);
    single.push_back({metricValue(run.recording(), request.metrics[0]), metricValue(run.recording(), request.metrics[1])});
  }
  // Rows are compared exactly with single, so both one worker and three must give every point the
  // same random sequence and return rows in point order.
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    request.jobs = jobs;
    SweepRunner runner(bench.program);
    uint64_t lastDone = 0;
    const auto rows = runner.run(request, [&](const SweepProgress& p) { lastDone = p.done; });
    ASSERT_EQ(rows.size(), request.points.size());
    // The last progress report counts every row as done.
    EXPECT_EQ(lastDone, rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].index, i);
      EXPECT_TRUE(rows[i].ok) << rows[i].failure;
      EXPECT_EQ(rows[i].metrics, single[i]) << "point " << i;
    }
  }

  request.inputs.settings.recTime = "1000";  // long runs, cancelled at the first progress report
  SweepRunner cancelled(bench.program);
  // Cancelling from the first progress callback stops the sweep early; fewer rows come back than
  // there are points.
  const auto rows = cancelled.run(request, [&](const SweepProgress&) { cancelled.cancel(); });
  EXPECT_TRUE(cancelled.wasCancelled());
  EXPECT_LT(rows.size(), request.points.size());
}

TEST(SweepRunner, AFailedRunGivesARowThatSaysWhy) {
  // 7 % d fails at the first point, where d is 0, and gives 0 at the second, where d is 1.
  test::RunBench bench("var y; proc { y = 7 % d; }");
  SweepRequest request;
  request.axes = {{"d", 0.0, 1.0, 1.0}};
  request.points = {0, 1};
  std::string problem;
  request.metrics = {*parseMetric("y:final", problem)};
  request.inputs.settings = {"1", "1", "0.01"};
  request.inputs.parameters = {{"d", 1.0f}};
  SweepRunner runner(bench.program);
  const auto rows = runner.run(request);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].ok);
  EXPECT_NE(rows[0].failure.find("%"), std::string::npos) << rows[0].failure;
  EXPECT_TRUE(rows[1].ok);
  EXPECT_EQ(rows[1].metrics[0], 0.0);
}

}  // namespace
}  // namespace orvex::engine
