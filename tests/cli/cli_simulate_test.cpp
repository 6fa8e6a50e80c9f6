// orvexs-cli simulate end to end, as a user runs it: the example projects,
// the CSV it writes, the project's settings and their overrides, and the
// exit status of every kind of failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace {

using orvex::cli::test::CliRun;
using orvex::cli::test::quoted;
using orvex::cli::test::readFile;
using orvex::cli::test::runCli;
using orvex::cli::test::tempPath;

// Hand-made inputs for simulate, fixed at build time through ORVEX_TEST_DATA.
const std::string kData = std::string(ORVEX_TEST_DATA) + "/cli/simulate/";
const std::string kExamples = std::string(ORVEX_SOURCE_DIR) + "/examples/";

// A CSV text as its header names and rows of numbers; checks the line ends
// on the way: CR LF between rows, none at the end.
struct Csv {
  // Field names from the first line, in file order.
  std::vector<std::string> header;
  // One vector per later line; a field that is no number reads as 0, since strtod gives 0 there.
  std::vector<std::vector<double>> rows;
};

// Splits on CR LF, then on commas: the text a,b CR LF 0,1 gives the header {a, b} and one row {0,
// 1}. Failures are EXPECTs, so parsing goes on and the test still sees the rows.
Csv parseCsv(const std::string& text) {
  Csv csv;
  EXPECT_TRUE(text.empty() || text.back() != '\n') << "a final line break";
  std::size_t start = 0;
  bool first = true;
  // The <= lets the piece after the last CR LF be read even when it is empty. An empty text gives
  // an empty header and no rows, and a text ending in CR LF adds one empty row.
  while (start <= text.size()) {
    std::size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A lone LF inside a row means a line break without CR, which fails here.
    EXPECT_EQ(line.find('\n'), std::string::npos) << "a line break without CR";
    std::vector<std::string> fields;
    std::stringstream fieldStream(line);
    for (std::string field; std::getline(fieldStream, field, ',');) fields.push_back(field);
    if (first) {
      csv.header = fields;
      first = false;
    } else {
      std::vector<double> values;
      for (const std::string& field : fields) values.push_back(std::strtod(field.c_str(), nullptr));
      csv.rows.push_back(values);
    }
    if (end == std::string::npos) break;
    // Skips both bytes of the CR LF.
    start = end + 2;
  }
  return csv;
}

// With --csv to a file, the status line goes to stdout and stderr stays empty.
TEST(CliSimulate, EveryExampleRunsAndWritesItsCurves) {
  struct Row {
    const char* project;
    std::string status;
    std::vector<std::string> header;
    std::size_t rows;
    double timeStep;
  };
  // Rows and time step follow from the status: 2000 ms over 1000 steps gives 0.002 s, and 4000 ms
  // over 1000 steps gives 0.004 s.
  const Row rows[] = {
      {"pid_loop/pid_loop.wfp", "t=8000ms (800step)\n", {"time[s]", "(S)sp", "(S)pv", "(S)mv"}, 800, 0.01},
      {"filter_chain/filter_chain.wfp",
       "t=1000ms (1000step)\n",
       {"time[s]", "(S)clean", "(S)noisy", "(S)firOut", "(S)iirOut", "(S)bqOut"},
       1000,
       0.001},
      {"fft_spectrum/fft_spectrum.wfp", "t=1024ms (1024step)\n", {"time[s]", "(S)sig", "(S)bin", "(S)mag"}, 1024, 0.001},
      {"measured_input/measured_input.wfp",
       "t=2000ms (1000step)\n",
       {"time[s]", "(S)sensor", "(S)smooth", "(S)ref", "(S)level", "(S)dev"},
       1000,
       0.002},
      {"user_functions/user_functions.wfp",
       "t=4000ms (1000step)\n",
       {"time[s]", "(S)u", "(S)fast", "(S)slow", "(S)out", "(S)soft", "(S)clipped"},
       1000,
       0.004},
  };
  const std::string csvPath = tempPath("out.csv");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.project);
    const CliRun run = runCli("simulate " + quoted(kExamples + row.project) + " --csv " + quoted(csvPath));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, row.status);
    EXPECT_EQ(run.err, "");
    const Csv csv = parseCsv(readFile(csvPath));
    EXPECT_EQ(csv.header, row.header);
    ASSERT_EQ(csv.rows.size(), row.rows);
    // the first record is taken at t = 0, the last one time step before the end
    EXPECT_NEAR(csv.rows.front()[0], 0.0, 1e-9);
    EXPECT_NEAR(csv.rows[1][0], row.timeStep, 1e-9);
    // pid_loop's last row is at 0.01 * 799 = 7.99 s; the tolerance here is wider than for the
    // first rows.
    EXPECT_NEAR(csv.rows.back()[0], row.timeStep * static_cast<double>(row.rows - 1), 1e-6);
  }
  std::filesystem::remove(csvPath);
}

TEST(CliSimulate, ThePidLoopSettlesOnEachSetPoint) {
  // --csv - puts the table on stdout, so the status line moves to stderr.
  const CliRun run = runCli("simulate " + quoted(kExamples + "pid_loop/pid_loop.wfp") + " --csv -");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "t=8000ms (800step)\n");
  const Csv csv = parseCsv(run.out);
  ASSERT_EQ(csv.rows.size(), 800u);
  // Every 2 s the set point flips between 1 and 0; by the end of each half
  // period the plant output has settled on it, after a modest overshoot.
  for (int half = 0; half < 4; ++half) {
    SCOPED_TRACE(half);
    // At 10 ms a row, 200 rows make a 2 s half period, and row 195 of a half is 1.95 s into it
    // (e.g. row 595 for half 2). Column 1 is sp and column 2 is pv.
    const auto& settled = csv.rows[static_cast<std::size_t>(half * 200 + 195)];
    EXPECT_NEAR(settled[2], settled[1], 0.01);
    double peak = 0.0;
    for (int r = half * 200; r < half * 200 + 200; ++r) {
      const auto& row = csv.rows[static_cast<std::size_t>(r)];
      // Errors in the first 61 rows of a half (up to 0.6 s) are multiplied by 0, so the jump at
      // the flip is left out and only the later overshoot counts.
      peak = std::max(peak, std::fabs(row[2] - row[1]) * (r > half * 200 + 60 ? 1.0 : 0.0));
    }
    EXPECT_LT(peak, 0.15);
  }
  // No gain, no control: the plant stays at rest.
  const CliRun off = runCli("simulate " + quoted(kExamples + "pid_loop/pid_loop.wfp") + " --set Kp=0 --csv -");
  ASSERT_EQ(off.exitCode, 0);
  // Exact zero: with Kp=0 the plant output never moves from 0.
  for (const auto& row : parseCsv(off.out).rows) ASSERT_EQ(row[2], 0.0);
}

TEST(CliSimulate, SettingsFromTheCommandLine) {
  struct Row {
    const char* name;
    std::string args;
    std::string out;
    std::string err;
  };
  const std::string counter = quoted(kData + "counter.txt");
  // Runs cover whole periods: --period 200 is clamped to 160 ms, so 1 s needs 7 periods, or 1120
  // ms. 0.05 is raised to 0.1 ms, giving 10 periods for 1 ms. With --thin 5 the status shows 10
  // for 100 ms at 2 ms, one in five of the 50 periods. CSV rows start at t = 0, end without CR LF
  // and follow the --record order.
  const Row rows[] = {
      {"a single source runs a second at 1 ms", "simulate " + counter, "t=1000ms (1000step)\n", ""},
      {"period, thinning and time", "simulate " + counter + " --period 2 --thin 5 --time 0.1",
       "t=100ms (10step)\n", ""},
      {"a period above 160 ms is clamped", "simulate " + counter + " --period=200 --time 1", "t=1120ms (7step)\n",
       "演算周期が範囲を超えていますので160.0ms とします\n"},
      {"a period below 0.1 ms is raised", "simulate " + counter + " --period 0.05 --time 0.001",
       "t=1ms (10step)\n", "最小周期は0.1ミリ秒です\n"},
      {"records in the order given", "simulate " + counter + " --time 0.003 --record twice,n --csv -",
       "time[s],(S)twice,(S)n\r\n0,2,1\r\n0.001,4,2\r\n0.002,6,3", "t=3ms (3step)\n"},
      {"the first signal when nothing is chosen", "simulate " + counter + " --time 0.002 --csv -",
       "time[s],(S)n\r\n0,1\r\n0.001,2", "t=2ms (2step)\n"},
      {"a parameter from the project, one from the line",
       "simulate " + quoted(kData + "fin_input.wfp") + " --time 0.002 --set k=10 --csv -",
       "time[s],(S)x,(S)y\r\n0,1,10\r\n0.001,2,20", "t=2ms (2step)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Runs with the C-locale environment, so the notices in err are the untranslated texts.
    const CliRun run = runCli(row.args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
  }
}

// Exit 2 for usage, settings and files refused around the run, and 1 for a compile error or a data
// file that runs short.
TEST(CliSimulate, FailuresAndTheirExitStatus) {
  struct Row {
    const char* name;
    std::string args;
    int exitCode;
    std::string errHas;
  };
  const std::string counter = quoted(kData + "counter.txt");
  // The 1e6 s run with a missing folder must be refused before simulating. /dev/full makes every
  // stdout write fail with No space left on device. The memory row needs 0.16 MB for 10 s against
  // a 0.1 MB limit.
  const Row rows[] = {
      {"no input", "simulate", 2, "simulate needs an INPUT"},
      {"an unknown option", "simulate " + counter + " --fast", 2, "unknown option '--fast'"},
      {"a period that is no number", "simulate " + counter + " --period abc", 2, "--period needs a number"},
      {"an unknown parameter", "simulate " + counter + " --set gain=2", 2, "no parameter 'gain' (it has none)"},
      {"a parameter value that is no number", "simulate " + quoted(kData + "fin_input.wfp") + " --set k=x", 2,
       "--set k needs a number"},
      {"an unknown signal to record", "simulate " + counter + " --record n,nope", 2,
       "no signal 'nope' to record (signals: n, twice)"},
      {"a project that is not there", "simulate " + quoted(kData + "none.wfp"), 2, "none.wfp"},
      {"a CSV that cannot be written", "simulate " + counter + " --time 0.001 --csv /nonexistent/dir/x.csv", 2,
       "出力ファイルは使用中です"},
      {"a CSV into a missing folder is refused before the run", "simulate " + counter + " --time 1e6 --csv /nonexistent/x.csv",
       2, "出力ファイルは使用中です: /nonexistent/x.csv (the folder /nonexistent is not there)"},
      {"a CSV onto a folder", "simulate " + counter + " --csv " + quoted(kData), 2, "is a folder, not a file"},
      {"a CSV on stdout that cannot be written", "simulate " + counter + " --time 0.01 --csv - >/dev/full", 2,
       "cannot write to the standard output: No space left on device"},
      {"a record time of 0", "simulate " + counter + " --time 0 --csv -", 2,
       "orvexs-cli: 記録時間は0より大きくしてください（記録時間 0 秒）\n"},
      {"a negative record time", "simulate " + counter + " --time -1", 2, "（記録時間 -1 秒）"},
      {"a record time of 0 from the project", "simulate " + quoted(kData + "fin_input.wfp") + " --time 0", 2,
       "記録時間は0より大きくしてください"},
      {"a run beyond the memory budget", "simulate " + counter + " --time 10 --memory-budget 0.1", 2,
       "記録には 0.16 MB のメモリが必要です（上限 0.1 MB）"},
      {"a budget that is no size", "simulate " + counter + " --memory-budget 0", 2,
       "--memory-budget needs megabytes above 0"},
      {"a compile error", "simulate " + quoted(kData + "syntax_error.txt"), 1, "*error_601 syntax_error.txt の3行目"},
      {"the input file ends early", "simulate " + quoted(kData + "fin_input.wfp"), 1,
       "ファイルデータが3行しかありません\nデータの追加または記録時間の短縮を検討してください\n"},
      {"a data file short of a line: the log line says which, without --log",
       "simulate " + quoted(kData + "short_table.txt"), 1,
       "log: " + kData + "short_coef.txt 読み出しエラー ＠2:\nファイルデータアクセスにエラーが発生しました\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CliRun run = runCli(row.args);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_NE(run.err.find(row.errHas), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("t="), std::string::npos);  // no status after a failure
  }
}

}  // namespace
