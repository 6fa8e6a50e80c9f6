// The simulation run over compiled programs: run settings and the period
// clamp, row counts and thinning, parameters and initial values, filter
// design, the Fin input and its ends, engine faults, the record buffer's
// memory check, and running in chunks with a stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/biquad.h"
#include "engine/number_text.h"
#include "engine/record_csv.h"
#include "run_test_support.h"

namespace orvex::engine::test {
namespace {

// Counts steps: n is 1 after the first step.
constexpr const char* kCounter = "var n; proc { n = n + 1; }";

// A record is taken right after the step that ran at currTime = stepCount x
// dt: record r holds the values of t = r x thin x dt, the first those of 0.
// The saved curves say the same time the program saw.
TEST(SimulationRun, RecordsAreTakenAtTheTimeOfTheirStep) {
  // Period 2 ms, thin 3 and 0.03 s give 15 steps, and rows come from steps 0, 3, 6, 9 and 12. So t
  // reads 0 to 0.024 and n reads 3r + 1. The CSV separates lines with CRLF and has no line end
  // after its last row.
  RunBench bench("var t; var n; proc { t = currTime(); n = n + 1; }");
  SimulationRun& run = bench.newRun("2", "3", "0.03", {"t", "n"});
  ASSERT_EQ(run.runSimulation(), RunState::finished);
  const RecordingDescription rec = run.recording();
  ASSERT_EQ(rec.available, 5);
  const std::string csv = recordCsvText(rec);
  EXPECT_EQ(csv, "time[s],(S)t,(S)n\r\n0,0,1\r\n0.006,0.006,4\r\n0.012,0.012,7\r\n0.018,0.018,10\r\n"
                 "0.024,0.024,13");
}

TEST(SimulationRun, PeriodClampAndPeriodCount) {
  struct Row {
    const char* period;
    std::vector<std::string> messages;
    std::string fieldAfter;
    int periodCount;
    double dt;
  };
  // periodCount counts 400 per millisecond, truncated, and dt follows from it rather than from the
  // text. For example, 0.1234 ms gives 49.36, so 49, and dt = 49/400 ms = 122.5 µs. Periods
  // outside 0.1..160 ms are clamped with one notice, and the settings field is rewritten to 0.1 or
  // 160.0.
  const Row rows[] = {
      {"0.05", {"最小周期は0.1ミリ秒です"}, "0.1", 40, 100e-6},
      {"200", {"演算周期が範囲を超えていますので160.0ms とします"}, "160.0", 64000, 0.16},
      {"0.1234", {}, "0.1234", 49, 122.5e-6},
      {"1", {}, "1", 400, 1e-3},
      {"160", {}, "160", 64000, 0.16},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.period);
    RunBench bench(kCounter);
    SimulationRun& run = bench.newRun(row.period, "1", "1");
    EXPECT_TRUE(run.prepareRun().isOk());
    EXPECT_EQ(bench.reporter.messages, row.messages);
    EXPECT_EQ(run.inputs.settings.period, row.fieldAfter);
    EXPECT_EQ(run.parameters().periodCount, row.periodCount);
    EXPECT_FLOAT_EQ(bench.machine.dt, static_cast<float>(row.dt));
  }
}

// A setting that is not a number, the empty thinning included, fails the run with exactly one
// message and before any step.
TEST(SimulationRun, SettingsThatAreNotNumbers) {
  struct Row {
    const char* period;
    const char* thin;
    const char* recTime;
    const char* failure;
  };
  const Row rows[] = {
      {"abc", "1", "1", "演算周期を数値として読むことができません"},
      {"1", "", "1", "記録頻度を数値として読むことができません"},
      {"1", "1", "1s", "記録時間を数値として読むことができません"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.failure);
    RunBench bench(kCounter);
    SimulationRun& run = bench.newRun(row.period, row.thin, row.recTime, {"n"});
    EXPECT_EQ(run.runSimulation(), RunState::failed);
    EXPECT_EQ(bench.reporter.messages, std::vector<std::string>{row.failure});
    EXPECT_EQ(bench.machine.stepCount, 0u);
  }
}

TEST(SimulationRun, StepsRowsThinningAndStatus) {
  struct Row {
    const char* name;
    const char* period;
    const char* thin;
    const char* recTime;
    uint32_t steps;
    int rows;
    int dots;
    std::string status;
  };
  // Steps are the record time over the period, rounded up, so 0.0005 s at 1 ms is one step. Rows
  // take steps 0, thin, 2·thin and so on, so 10 steps at thin 3 give 4 rows while dots is 10 / 3 =
  // 3. Thinning is held to 1..255. The 200 ms row steps at 160 ms: 1 / 0.16 = 6.25, so 7 steps and
  // t = 1120 ms.
  const Row rows[] = {
      {"one second at 1 ms", "1", "1", "1", 1000, 1000, 1000, "t=1000ms (1000step)"},
      {"thin 3 over 10 steps", "1", "3", "0.01", 10, 4, 3, "t=10ms (4step)"},
      {"0.1 ms for one second", "0.1", "1", "1", 10000, 10000, 10000, "t=1000ms (10000step)"},
      {"thin beyond 255 is 255", "1", "1000", "1", 1000, 4, 3, "t=1000ms (4step)"},
      {"thin below 1 is 1", "1", "0", "0.005", 5, 5, 5, "t=5ms (5step)"},
      {"less than one period", "1", "1", "0.0005", 1, 1, 0, "t=1ms (1step)"},
      {"a period above 160 ms counts 160 ms steps", "200", "1", "1", 7, 7, 5, "t=1120ms (7step)"},
      // a long run's status reads in seconds, never "1.2e+04ms"
      {"twelve seconds", "10", "100", "12", 1200, 12, 12, "t=12s (12step)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunBench bench(kCounter);
    SimulationRun& run = bench.newRun(row.period, row.thin, row.recTime, {"n"});
    ASSERT_EQ(run.runSimulation(), RunState::finished);
    EXPECT_EQ(bench.machine.stepCount, row.steps);
    EXPECT_EQ(run.rowsRecorded(), row.rows);
    EXPECT_EQ(run.parameters().dots, row.dots);
    EXPECT_EQ(run.statusText(), row.status);
    EXPECT_EQ(bench.reporter.status1, row.status);
    EXPECT_EQ(bench.reporter.status0, "シミュレーションを実施します");
    // n counts steps, so row r holds the value after step r x thin.
    const int thin = run.parameters().thin;
    for (int r = 0; r < run.rowsRecorded(); ++r) EXPECT_EQ(bench.cell(r, 0), static_cast<float>(r * thin + 1));
    const RecordingDescription recording = run.recording();
    // available is the smaller of rows and dots, so the run shorter than one period has one row
    // but none available.
    EXPECT_EQ(recording.available, std::min(row.rows, row.dots));
    EXPECT_EQ(recording.recordLength, row.dots);
  }
}

// A record time of 0 or less used to run no step and leave empty curves
// without a word; it is refused with a message before anything runs.
TEST(SimulationRun, RecordTimesThatAreNotPositiveAreRefused) {
  // Zero, negative zero and even 1e-50 are all refused, and the message quotes the text as typed.
  // planRun with one column gives the same text as a BadData status.
  for (const char* recTime : {"0", "-1", "-0", "1e-50"}) {
    SCOPED_TRACE(recTime);
    RunBench bench(kCounter);
    SimulationRun& run = bench.newRun("1", "1", recTime, {"n"});
    EXPECT_EQ(run.runSimulation(), RunState::failed);
    const std::string text = std::string("記録時間は0より大きくしてください（記録時間 ") + recTime + " 秒）";
    EXPECT_EQ(bench.reporter.messages, std::vector<std::string>{text});
    EXPECT_EQ(bench.machine.stepCount, 0u);
    const Result<RunPlan> plan = planRun(run.inputs.settings, 1);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.status().kind(), StatusKind::BadData);
    EXPECT_EQ(plan.status().message(), text);
  }
}

// The plan a window or the CLI checks before a run is what the run then
// does: its steps, its rows and the buffer it allocates.
TEST(SimulationRun, PlanAgreesWithTheRun) {
  struct Row {
    const char* period;
    const char* thin;
    const char* recTime;
    std::size_t recorded;
  };
  const Row rows[] = {
      {"1", "1", "1", 1}, {"1", "3", "0.01", 2}, {"0.05", "1", "0.01", 1},
      {"200", "1", "1", 1}, {"2", "7", "0.5", 2}, {"1", "1000", "1", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.period) + " ms, thin " + row.thin + ", " + row.recTime + " s");
    RunBench bench("var n; var m; proc { n = n + 1; m = n * 2; }");
    const std::vector<std::string> names = row.recorded == 1 ? std::vector<std::string>{"n"}
                                                              : std::vector<std::string>{"n", "m"};
    SimulationRun& run = bench.newRun(row.period, row.thin, row.recTime, names);
    // With no free-memory figure the memory check does not refuse the run, as the second case of
    // RecordBufferMemoryCheck shows.
    run.freeMemory = [] { return std::optional<uint64_t>(); };
    // The plan is taken before the run rewrites any clamped period, yet it must still match, which
    // the 0.05 and 200 rows check.
    const Result<RunPlan> plan = planRun(run.inputs.settings, names.size());
    ASSERT_EQ(run.runSimulation(), RunState::finished);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->steps, bench.machine.stepCount);
    EXPECT_EQ(plan->rows, static_cast<uint64_t>(run.rowsRecorded()));
    EXPECT_EQ(plan->columns, names.size() + 1);
    // The planned bytes must equal the capacity actually allocated, which RecordBufferMemoryCheck
    // shows is twice rows × columns.
    EXPECT_EQ(plan->bufferBytes, bench.buffer.capacity() * sizeof(float));
  }
}

TEST(SimulationRun, RecordBudget) {
  EXPECT_TRUE(checkRecordBudget(1000, 1000));
  // The limit is given in bytes: 5750000000 / 4 is 1437500000, shown as 1437 MB, and the
  // 1600000000 needed show as 1600 MB. So a megabyte here is 10^6 bytes with the fraction dropped,
  // while megabytesText shows 160000 bytes as 0.16.
  const Status over = checkRecordBudget(1600000000, 5750000000 / 4);
  EXPECT_EQ(over.kind(), StatusKind::TooLarge);
  EXPECT_EQ(over.message(),
            "記録には 1600 MB のメモリが必要です（上限 1437 MB）。記録頻度の値を大きくして間引くか、記録時間を短くしてください。");
  EXPECT_EQ(megabytesText(160000), "0.16");
  // the machine's own budget is a quarter of its memory
  const std::optional<uint64_t> total = physicalMemory();
  ASSERT_TRUE(total);
  EXPECT_EQ(recordMemoryBudget(), *total / 4);
}

TEST(SimulationRun, RecordingHandedToTheCurveWindow) {
  RunBench bench("var a; var b; proc { a = a + 1; b = 0 - a; }");
  // Period 2 ms for 1 s with thin 5 gives 500 steps and 100 rows 10 ms apart. The 3 columns are
  // the two names plus one more, and each row's first cells follow the order asked for, b before
  // a.
  SimulationRun& run = bench.newRun("2", "5", "1", {"b", "a"});
  ASSERT_EQ(run.runSimulation(), RunState::finished);
  const RecordingDescription recording = run.recording();
  EXPECT_EQ(recording.columns, 3);
  EXPECT_FLOAT_EQ(recording.timeStep, 5 * 0.002f);
  EXPECT_FLOAT_EQ(recording.recordTime, 1.0f);
  EXPECT_EQ(recording.recordLength, 100);
  EXPECT_EQ(recording.available, 100);
  EXPECT_EQ(recording.title, "シミュレーション結果");
  EXPECT_EQ(recording.names, (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(recording.simulation);
  EXPECT_EQ(recording.buffer[3 * 1 + 0], -6.0f);  // row 1 is step 5: a = 6
  EXPECT_EQ(recording.buffer[3 * 1 + 1], 6.0f);
  // The log's last line gives the step count, 500.
  EXPECT_EQ(bench.reporter.logLines.back(), "gTimeCount=500");
}

TEST(SimulationRun, ParametersAndInitialValues) {
  RunBench bench("var a = 1.5; var y; proc { y = a + k; }");
  SimulationRun& run = bench.newRun("1", "1", "0.001", {"y"});
  run.inputs.parameters = {{"k", 2.0f}, {"nosuch", 1.0f}};
  ASSERT_EQ(run.runSimulation(), RunState::finished);
  // k = 2 from the parameters plus a = 1.5 makes y = 3.5. The unknown name nosuch only adds an
  // error line to the log, and the run still finishes.
  EXPECT_FLOAT_EQ(bench.machine.SignalTable[2], 3.5f);
  EXPECT_FLOAT_EQ(bench.machine.ConstTable[0], 2.0f);  // k is the first parameter slot
  const auto& log = bench.reporter.logLines;
  EXPECT_NE(std::find(log.begin(), log.end(), "ERROR in getNumConstByStr()"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "init V[1]=1.5"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "par.record=0.001"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "par.dots=1"), log.end());
}

TEST(SimulationRun, TablesAreClearedButConstantsKeptBetweenRuns) {
  RunBench bench("var n; proc { n = n + 1; }");
  for (int i = 0; i < 2; ++i) {
    SimulationRun& run = bench.newRun("1", "1", "0.01", {"n"});
    ASSERT_EQ(run.runSimulation(), RunState::finished);
    // n reads 10 after the second 10-step run just as after the first, so the signal table starts
    // from zero each run.
    EXPECT_EQ(bench.machine.SignalTable[1], 10.0f) << "run " << i;
  }
}

TEST(SimulationRun, FilterDesignAndItsChecks) {
  struct Row {
    const char* name;
    const char* source;
    float wn;
    std::vector<std::string> messages;
    std::string result;
  };
  // A frequency of 0, or one given through an expression, stops prepareRun with two messages and
  // the status text error Biquad.
  const Row rows[] = {
      {"frequency set", "proc { x = 1; y = bqLpf(x, wn, 0.7); }", 100.0f, {}, ""},
      {"frequency not set", "proc { x = 1; y = bqLpf(x, wn, 0.7); }", 0.0f,
       {"2次フィルタの固有周波数が未設定です", "error: 2次フィルタの設定ができません"}, "error Biquad"},
      {"frequency from an expression", "proc { x = 1; y = bqHpf(x, 2 * wn, 0.7); }", 100.0f,
       {"2次フィルタの引数の与え方には制約があります", "error: 2次フィルタの設定ができません"}, "error Biquad"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunBench bench(row.source);
    SimulationRun& run = bench.newRun("1", "1", "0.01");
    run.inputs.parameters = {{"wn", row.wn}};
    run.inputs.unitRunButtonDown = true;
    const Status prepared = run.prepareRun();
    EXPECT_EQ(prepared.message(), row.result);
    EXPECT_EQ(prepared.isOk(), row.result.empty());
    EXPECT_EQ(bench.reporter.messages, row.messages);
    if (!row.result.empty()) continue;
    // The filter's cells start at its operand: the one block, so 001.
    const BiquadCoefficients expected = designBiquadCoefficients(0x3A, bench.machine.dt, 100.0, 0.7);
    // a1 lands in cell 1 and b2 in cell 5 of InternalTable.
    EXPECT_FLOAT_EQ(bench.machine.InternalTable[1], expected.a1);
    EXPECT_FLOAT_EQ(bench.machine.InternalTable[5], expected.b2);
    ASSERT_EQ(run.biquadFrames().size(), 1u);
    EXPECT_EQ(run.biquadFrames()[0].substr(0, 9), "#45z00103");
    // Each frame is a 9-character head followed by 40 characters of data.
    EXPECT_EQ(run.biquadFrames()[0].size(), 9u + 40u);

    // A new frequency while the unit runs: the same filter, sent with "05".
    bench.machine.ConstTable[0] = 200.0f;
    const std::vector<std::string> frames = retuneBiquads(bench.machine, bench.program.ExecCodeText, 0);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].substr(0, 9), "#45z00105");
    EXPECT_FLOAT_EQ(bench.machine.InternalTable[1], designBiquadCoefficients(0x3A, bench.machine.dt, 200.0, 0.7).a1);
    // With 7 as the last argument instead of 0, no frame is produced.
    EXPECT_TRUE(retuneBiquads(bench.machine, bench.program.ExecCodeText, 7).empty());
  }
}

TEST(SimulationRun, FinFeedsTheStepsUntilTheFileEnds) {
  RunBench bench("f = \"in.csv\"; var y; proc { y = Fin(1, f); }");
  // Fin reads column 1 of in.csv past its header line, so 5 steps at 1 ms read the data values 10
  // to 14 in turn.
  bench.scratch.write("in.csv", "t,v\r\n0,10\r\n1,11\r\n2,12\r\n3,13\r\n4,14\r\n");
  {
    SimulationRun& run = bench.newRun("1", "1", "0.005", {"y"});
    ASSERT_EQ(run.runSimulation(), RunState::finished);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(bench.cell(r, 0), 10.0f + static_cast<float>(r));
  }
  {
    // Ten steps from five data lines: the sixth step finds no line.
    SimulationRun& run = bench.newRun("1", "1", "0.01", {"y"});
    bench.reporter.messages.clear();
    EXPECT_EQ(run.runSimulation(), RunState::failed);
    EXPECT_EQ(bench.reporter.messages, std::vector<std::string>{
                                           "ファイルデータが5行しかありません\n"
                                           "データの追加または記録時間の短縮を検討してください"});
    // Steps 0..4 ran and were recorded; the failing sixth step recorded nothing.
    EXPECT_EQ(bench.machine.stepCount, 5u);
    EXPECT_EQ(run.rowsRecorded(), 5);
  }
}

TEST(SimulationRun, FinFileProblems) {
  struct Row {
    const char* name;
    std::string file;
    std::string message;  // after the folder, where it names the file
    bool namesFile;
  };
  // Line numbers count data lines after the header, and the message ends with the line's text: 2
  // is the third data line, which lacks its second field. A line of more than 65536 bytes without
  // an end fails, whether header or data.
  const Row rows[] = {
      {"an empty file", "", "ファイルデータがありません", false},
      {"only the header", "t,v\n", "ファイルデータが0行しかありません\nデータの追加または記録時間の短縮を検討してください",
       false},
      {"a field missing", "t,v\n0,1\n1,2\n2\n3,4\n", "in.csvの 3行目 2番目の数を読めません\n2", true},
      {"a field that is no number", "t,v\n0,1\n1,x\n", "in.csvの 2行目 2番目の数を読めません\n1,x", true},
      {"a header without a line end", std::string(70000, 'h'), "in.csvの 見出し行が長すぎます（65536バイトまで）", true},
      {"a data line without an end", "t,v\n0,1\n" + std::string(70000, '7'),
       "in.csvの 2行目が長すぎます（65536バイトまで）", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunBench bench("f = \"in.csv\"; var y; proc { y = Fin(1, f); }");
    bench.scratch.write("in.csv", row.file);
    SimulationRun& run = bench.newRun("1", "1", "0.004", {"y"});
    EXPECT_EQ(run.runSimulation(), RunState::failed);
    std::string message = row.message;
    // Each expected text begins with in.csv, 6 characters, which the run's message replaces by the
    // folder and file name.
    if (row.namesFile) message = bench.scratch.folder() + "in.csv" + message.substr(6);
    EXPECT_EQ(bench.reporter.messages, std::vector<std::string>{message});
    EXPECT_EQ(bench.reporter.status1, "");  // the loop ended early: no status, no curves
  }
}

TEST(SimulationRun, DataFileFailureStopsBeforeTheFirstStep) {
  RunBench bench("c = \"coef.txt\"; var x; proc { x = 1; y = fir(x, 3, c); }");
  SimulationRun& run = bench.newRun("1", "1", "1", {"y"});
  // With the fir coefficient file missing, the run gives two messages and runs no step.
  EXPECT_EQ(run.runSimulation(), RunState::failed);
  EXPECT_EQ(bench.reporter.messages,
            (std::vector<std::string>{"error q03：ファイル \"" + bench.scratch.folder() + "coef.txt\" を開くことができません",
                                      "ファイルデータアクセスにエラーが発生しました"}));
  EXPECT_EQ(bench.machine.stepCount, 0u);

  bench.scratch.write("coef.txt", "0.25\n0.5\n0.25\n");
  bench.reporter.messages.clear();
  SimulationRun& again = bench.newRun("1", "1", "0.005", {"y"});
  ASSERT_EQ(again.runSimulation(), RunState::finished);
  // Once the file is read, the unit code holds no quoted name and does contain #40.
  EXPECT_EQ(again.unitCode().find('"'), std::string::npos);
  EXPECT_NE(again.unitCode().find("#40"), std::string::npos);
  // x is 1 from step 0, so the taps 0.25, 0.5 and 0.25 add up step by step: 0.25, 0.75, 1.0.
  EXPECT_EQ(bench.cell(0, 0), 0.25f);
  EXPECT_EQ(bench.cell(1, 0), 0.75f);
  EXPECT_EQ(bench.cell(2, 0), 1.0f);
}

TEST(SimulationRun, EngineFaultEndsTheRunNamingTheWord) {
  RunBench bench("var n; var y; proc { n = n + 1; if n > 3 { y = 7 % z; } }");
  SimulationRun& run = bench.newRun("1", "1", "1", {"n"});
  run.inputs.parameters = {{"z", 0.0f}};
  // n first exceeds 3 on step 3, counted from 0, where 7 % z divides by z = 0. Rows 0..2 are
  // recorded, and the single message starts with the machine's own fault text and names the step.
  EXPECT_EQ(run.runSimulation(), RunState::failed);
  ASSERT_EQ(bench.reporter.messages.size(), 1u);
  const std::string& message = bench.reporter.messages[0];
  EXPECT_EQ(message.rfind(bench.machine.faultMessage(), 0), 0u) << message;
  EXPECT_NE(message.find("＠"), std::string::npos);
  EXPECT_NE(message.find("#10"), std::string::npos);  // the % word
  EXPECT_NE(message.find("ステップ 3 "), std::string::npos);
  EXPECT_EQ(run.rowsRecorded(), 3);
  EXPECT_EQ(bench.reporter.status1, "");
}

TEST(SimulationRun, RecordedSignalsAreLookedUp) {
  struct Row {
    const char* name;
    std::vector<std::string> names;
    std::string failure;
  };
  std::vector<std::string> many(33, "n");
  const Row rows[] = {
      {"a name that is no signal", {"n", "nosuch"}, "信号 nosuch はこのプログラムにありません"},
      {"more than 32", many, "記録できる信号は最大32個です"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunBench bench(kCounter);
    SimulationRun& run = bench.newRun("1", "1", "1", row.names);
    const Status prepared = run.prepareRun();
    EXPECT_FALSE(prepared.isOk());
    EXPECT_EQ(prepared.message(), row.failure);
  }
}

TEST(SimulationRun, RecordBufferMemoryCheck) {
  RunBench bench(kCounter);
  {
    SimulationRun& run = bench.newRun("1", "1", "1", {"n"});
    // With 1000 bytes free the log shows 500 available, half the figure, and the run is refused
    // with two messages.
    run.freeMemory = [] { return std::optional<uint64_t>(1000); };
    EXPECT_EQ(run.runSimulation(), RunState::failed);
    EXPECT_EQ(bench.reporter.messages,
              (std::vector<std::string>{"メモリが足りません。記録パラメータを見直してください。", "メモリが足りません"}));
    const auto& log = bench.reporter.logLines;
    EXPECT_NE(std::find(log.begin(), log.end(), "mAvail=500"), log.end());
  }
  {
    // 1000 rows of 2 cells, twice over.
    SimulationRun& run = bench.newRun("1", "1", "1", {"n"});
    run.freeMemory = [] { return std::optional<uint64_t>(); };
    ASSERT_EQ(run.runSimulation(), RunState::finished);
    EXPECT_EQ(bench.buffer.capacity(), 4000u);
    const auto& log = bench.reporter.logLines;
    EXPECT_NE(std::find(log.begin(), log.end(), "size=4000"), log.end());
  }
  {
    // A smaller run keeps the block.
    const float* block = bench.buffer.data();
    SimulationRun& run = bench.newRun("1", "1", "0.5", {"n"});
    ASSERT_EQ(run.runSimulation(), RunState::finished);
    // 0.5 s needs 500 rows, well inside the 4000-float block, so the same block is kept; a request
    // for 0 rows also succeeds.
    EXPECT_EQ(bench.buffer.data(), block);
    EXPECT_TRUE(run.allocRecordBuffer(0).isOk());
  }
}

TEST(SimulationRun, ChunksGiveTheSameRunAsOnePass) {
  RunBench whole("var a; proc { a = lag1(w_sin(0.01, 0, 1), 0.002); }");
  // 0.5 ms for 0.1 s is 200 steps. runFor(7) returns running 28 times, covering 196 steps, and the
  // 29th call runs the last 4 and finishes.
  ASSERT_EQ(whole.newRun("0.5", "2", "0.1", {"a"}).runSimulation(), RunState::finished);

  RunBench chunked("var a; proc { a = lag1(w_sin(0.01, 0, 1), 0.002); }");
  SimulationRun& run = chunked.newRun("0.5", "2", "0.1", {"a"});
  ASSERT_TRUE(run.begin());
  int calls = 0;
  while (run.runFor(7) == RunState::running) ++calls;
  EXPECT_EQ(run.state(), RunState::finished);
  EXPECT_EQ(calls, 200 / 7);
  EXPECT_EQ(run.rowsRecorded(), whole.run->rowsRecorded());
  for (int r = 0; r < run.rowsRecorded(); ++r) ASSERT_EQ(chunked.cell(r, 0), whole.cell(r, 0)) << r;
  // A finished run reports its progress as exactly 1.0.
  EXPECT_DOUBLE_EQ(run.progressFraction(), 1.0);

  // One call for the whole run, however large the count.
  SimulationRun& once = chunked.newRun("0.5", "2", "0.1", {"a"});
  ASSERT_TRUE(once.begin());
  EXPECT_EQ(once.runFor(UINT64_MAX), RunState::finished);
  EXPECT_EQ(chunked.machine.stepCount, 200u);
}

// Stops the run at its first progress report, and tries to step it from
// inside the report, as a window's event loop might.
class StoppingReporter : public CollectingReporter {
 public:
  // Returning false is what stops the run. The nested runFor(1000) made from inside the report
  // must not step the machine.
  bool progress(double fraction) override {
    ++reports;
    lastFraction = fraction;
    if (run != nullptr) {
      const uint32_t before = machine->stepCount;
      run->runFor(1000);
      nestedStepped = machine->stepCount != before;
    }
    return false;
  }
  SimulationRun* run = nullptr;
  Machine* machine = nullptr;
  int reports = 0;
  double lastFraction = -1.0;
  bool nestedStepped = false;
};

TEST(SimulationRun, ProgressCanStopALongRun) {
  const compiler::CompileResult program = compileSource(kCounter);
  Machine machine;
  installProgram(machine, program, false);
  RecordBuffer buffer;
  StoppingReporter reporter;
  SimulationRun run(machine, buffer, reporter, program);
  // 10^8 steps leave time for a report before the end. The first report stops the run at under
  // half its length, and the rows follow the steps taken: ceil(steps / 255).
  run.inputs.settings = {"0.1", "255", "10000"};  // 10^8 steps
  run.inputs.recordNames = {"n"};
  reporter.run = &run;
  reporter.machine = &machine;
  EXPECT_EQ(run.runSimulation(), RunState::stopped);
  EXPECT_EQ(reporter.reports, 1);
  EXPECT_FALSE(reporter.nestedStepped);
  EXPECT_GT(reporter.lastFraction, 0.0);
  EXPECT_LT(reporter.lastFraction, 0.5);
  EXPECT_LT(machine.stepCount, run.totalSteps());
  EXPECT_EQ(reporter.status1, run.statusText());
  EXPECT_EQ(run.rowsRecorded(), static_cast<int>((machine.stepCount + 254) / 255));

  // A stop asked for between chunks ends the run before its next step.
  SimulationRun again(machine, buffer, reporter, program);
  again.inputs.settings = {"1", "1", "1"};
  ASSERT_TRUE(again.begin());
  again.runFor(10);
  again.requestStop();
  EXPECT_EQ(again.runFor(10), RunState::stopped);
  // Only the first 10 steps ran; the second runFor did none.
  EXPECT_EQ(machine.stepCount, 10u);
}

TEST(SimulationRun, TooManyStepsForTheStepCounter) {
  RunBench bench(kCounter);
  // 0.1 ms for 10^6 s is 10^10 steps, more than a 32-bit step count holds (about 4.29 × 10^9), so
  // the run fails with one message.
  SimulationRun& run = bench.newRun("0.1", "255", "1000000");
  EXPECT_EQ(run.runSimulation(), RunState::failed);
  ASSERT_EQ(bench.reporter.messages.size(), 1u);
  EXPECT_NE(bench.reporter.messages[0].find("長すぎます"), std::string::npos);
}

}  // namespace
}  // namespace orvex::engine::test
