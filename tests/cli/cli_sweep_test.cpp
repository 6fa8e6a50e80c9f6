// orvexs-cli sweep end to end: the best point of a PID sweep against single
// simulate runs, shards and samples that merge back into the whole grid,
// usage problems, and Ctrl+C.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace {

using orvex::cli::test::CliRun;
using orvex::cli::test::quoted;
using orvex::cli::test::runCli;
using orvex::cli::test::tempPath;

// The PID example project is found through the source directory that the build passes in, and
// every test here sweeps or simulates it.
const std::string kPid = std::string(ORVEX_SOURCE_DIR) + "/examples/pid_loop/pid_loop.wfp";

// Splits with getline at each separator. So "a,,b" gives three fields with an empty middle one, a
// trailing separator adds no empty field, and an empty line gives no fields at all.
std::vector<std::string> splitLine(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, separator)) fields.push_back(field);
  return fields;
}

// The rows after the header, split at commas, carriage returns dropped.
std::vector<std::vector<std::string>> rowsOf(const std::string& text, std::string* header = nullptr) {
  std::vector<std::vector<std::string>> rows;
  std::stringstream in(text);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    // Shard CSVs are read in binary mode and keep their carriage returns; stripping them here lets
    // those rows compare equal to rows printed on stdout.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first line is taken as the header even when it is empty, and it is stored only if the
    // caller passes a place for it.
    if (first) {
      if (header) *header = line;
      first = false;
      continue;
    }
    // Blank lines, such as one left after a final newline, are skipped rather than kept as empty
    // rows.
    if (!line.empty()) rows.push_back(splitLine(line, ','));
  }
  return rows;
}

// The integral of |pv - sp| dt of one simulate run, from its CSV.
double simulatedIae(const std::string& kp, const std::string& ti) {
  // Recording sp and pv gives the columns time, sp, pv, so row[1] is the setpoint and row[2] the
  // process value.
  const CliRun run = runCli("simulate " + quoted(kPid) + " --time 4 --set Kp=" + kp + " --set Ti=" + ti +
                            " --record sp,pv --csv -");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto rows = rowsOf(run.out);
  // With fewer than two rows no step can be found; the NAN makes the caller's EXPECT_NEAR fail.
  if (rows.size() < 2) return NAN;
  // The step is taken from the first two time cells and used for every row, by the rectangle rule:
  // times 0 and 0.001 give a step of 0.001, and a summed |pv - sp| of 250 then gives 0.25.
  const double step = std::stod(rows[1][0]) - std::stod(rows[0][0]);
  double sum = 0.0;
  for (const auto& row : rows) sum += std::fabs(std::stod(row[2]) - std::stod(row[1]));
  return sum * step;
}

TEST(CliSweep, ThePidSweepFindsTheBestPointOfSingleRuns) {
  // Kp 1:3:0.5 has five values and Ti 0.2:0.6:0.2 has three, which gives the 15 rows and the
  // "15/15 runs" line; columns follow the --vary options and then the --metric options, in order.
  const CliRun sweep = runCli("sweep " + quoted(kPid) +
                              " --vary Kp=1:3:0.5 --vary Ti=0.2:0.6:0.2 --metric pv:iae:sp --metric pv:max"
                              " --time 4 --jobs 2");
  ASSERT_EQ(sweep.exitCode, 0) << sweep.err;
  std::string header;
  const auto rows = rowsOf(sweep.out, &header);
  EXPECT_EQ(header, "index,Kp,Ti,pv:iae:sp,pv:max,status");
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_NE(sweep.err.find("15/15 runs"), std::string::npos) << sweep.err;

  std::size_t bestSweep = 0;
  std::size_t bestSingle = 0;
  double bestSingleIae = INFINITY;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("Kp=" + rows[i][1] + " Ti=" + rows[i][2]);
    // Rows must come out in grid index order even with two jobs.
    EXPECT_EQ(rows[i][0], std::to_string(i));
    EXPECT_EQ(rows[i][5], "ok");
    const double sweepIae = std::stod(rows[i][3]);
    const double singleIae = simulatedIae(rows[i][1], rows[i][2]);
    // The simulate CSV keeps six digits, the sweep computes on the cells.
    EXPECT_NEAR(sweepIae, singleIae, 1e-4 * singleIae);
    // Both searches use a strict less-than, so each keeps the first point on a tie and equal
    // minima cannot make them disagree.
    if (sweepIae < std::stod(rows[bestSweep][3])) bestSweep = i;
    if (singleIae < bestSingleIae) {
      bestSingleIae = singleIae;
      bestSingle = i;
    }
  }
  EXPECT_EQ(bestSweep, bestSingle);
  EXPECT_EQ(rows[bestSweep][1] + " " + rows[bestSweep][2], "3 0.4");
}

TEST(CliSweep, ShardsAndSamplesMergeIntoTheGrid) {
  // Kp 0.5:2:0.5 has four values and Td 0:0.1:0.05 has three, a grid of 12 points.
  const std::string common = "sweep " + quoted(kPid) + " --vary Kp=0.5:2:0.5 --vary Td=0:0.1:0.05 --metric pv:rms --time 1";
  const CliRun whole = runCli(common);
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const auto all = rowsOf(whole.out);
  ASSERT_EQ(all.size(), 12u);

  std::map<std::string, std::vector<std::string>> merged;
  for (int shard = 1; shard <= 3; ++shard) {
    const std::string csv = tempPath("shard" + std::to_string(shard) + ".csv");
    // Three shards of the 12 points hold four each; every shard is written to its own CSV with a
    // single job.
    const CliRun part = runCli(common + " --shard " + std::to_string(shard) + "/3 --jobs 1 --csv " + quoted(csv));
    ASSERT_EQ(part.exitCode, 0) << part.err;
    std::ifstream in(csv, std::ios::binary);
    const auto rows = rowsOf(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(rows.size(), 4u);
    // Rows are keyed by their index cell, and emplace returns false on an index already present,
    // so overlapping shards fail here; the size check after the loop shows that none are missing.
    for (const auto& row : rows) EXPECT_TRUE(merged.emplace(row[0], row).second) << "point " << row[0] << " twice";
    std::filesystem::remove(csv);
  }
  ASSERT_EQ(merged.size(), all.size());
  // Each merged row must equal the whole run's row cell for cell, so splitting into shards changes
  // no result.
  for (const auto& row : all) EXPECT_EQ(merged[row[0]], row);

  const CliRun sample = runCli(common + " --random 5 --seed 7");
  const CliRun again = runCli(common + " --random 5 --seed 7 --jobs 1");
  ASSERT_EQ(sample.exitCode, 0) << sample.err;
  // The same seed must print the same rows with the default number of jobs and with one job.
  EXPECT_EQ(sample.out, again.out);
  const auto sampled = rowsOf(sample.out);
  ASSERT_EQ(sampled.size(), 5u);
  // Each sampled row equals the grid row at its index, so sampling draws points of the grid and
  // computes them just as the full sweep does.
  for (const auto& row : sampled) EXPECT_EQ(row, all[std::stoul(row[0])]);
}

TEST(CliSweep, UsageProblemsAreNamed) {
  struct Case {
    const char* args;
    const char* says;
  };
  // In the last two cases, 10000001 Kp values times 11 Ti values exceed the limit, and so does a
  // sample of 20000000.
  const Case kCases[] = {
      {" --metric pv:max", "at least one --vary"},
      {" --vary Kp=1:2:0.5", "at least one --metric"},
      {" --vary Kp=1:2 --metric pv:max", "NAME=FROM:TO:STEP"},
      {" --vary Kp=2:1:0.5 --metric pv:max", "STEP must be non-zero"},
      {" --vary Kp=1:2:0 --metric pv:max", "STEP must be non-zero"},
      {" --vary Kx=1:2:1 --metric pv:max", "no parameter 'Kx' (parameters: Kp, Tf, Td, Ti, T1, T2)"},
      {" --vary Kp=1:2:1 --vary Kp=1:2:1 --metric pv:max", "given twice"},
      {" --vary Kp=1:2:1 --metric pv:peak", "KIND is one of"},
      {" --vary Kp=1:2:1 --metric pv:iae", "iae needs SIGNAL:iae:REFERENCE"},
      {" --vary Kp=1:2:1 --metric qq:max", "no signal 'qq'"},
      {" --vary Kp=1:2:1 --metric pv:max --shard 3/2", "--shard needs I/N"},
      {" --vary Kp=1:2:1 --metric pv:max --jobs 0", "--jobs needs"},
      {" --vary Kp=1:2:1 --metric pv:max --time -1", "--time needs"},
      {" --vary Kp=0:1e7:1 --vary Ti=0:10:1 --metric pv:max", "more than 10000000 runs"},
      {" --vary Kp=0:1e7:1 --vary Ti=0:10:1 --metric pv:max --random 20000000", "more than 10000000 runs"},
  };
  // Every usage problem exits with 2, names itself on stderr and prints nothing on stdout.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const CliRun run = runCli("sweep " + quoted(kPid) + c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(CliSweep, InterruptWritesTheFinishedRows) {
  const std::string csv = tempPath("interrupted.csv");
  // Long runs, stopped after a second by SIGINT as Ctrl+C sends it.
  const CliRun run = runCli("--version >/dev/null 2>&1; timeout --preserve-status -s INT 1 " + quoted(ORVEX_CLI_PATH) +
                            " sweep " + quoted(kPid) + " --vary Kp=1:4:0.1 --metric pv:iae:sp --time 3000 --jobs 2 --csv " +
                            quoted(csv));
  // 130 is 128 plus 2, the number of SIGINT; --preserve-status makes timeout return the CLI's own
  // status rather than its own.
  EXPECT_EQ(run.exitCode, 130) << run.err;
  EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
  std::ifstream in(csv, std::ios::binary);
  std::string header;
  const auto rows = rowsOf(std::string(std::istreambuf_iterator<char>(in), {}), &header);
  EXPECT_EQ(header, "index,Kp,pv:iae:sp,status");
  // Kp 1:4:0.1 is 31 points of 3000 s each, so fewer than 31 rows shows the sweep stopped early;
  // every row written must have finished with status ok.
  EXPECT_LT(rows.size(), 31u);
  for (const auto& row : rows) EXPECT_EQ(row.back(), "ok");
  std::filesystem::remove(csv);
}

}  // namespace
