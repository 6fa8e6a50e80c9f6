// The engine's texts in English: every run-time fault, the settings a run
// refuses and the notices it gives, with their numbers where English puts
// them; what a run records stays the same.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/language_support.h"
#include "base/i18n.h"
#include "engine_test_support.h"
#include "run_test_support.h"

namespace orvex::engine::test {
namespace {

using orvex::test::hasJapanese;
using orvex::test::EnglishTexts;

// A program whose one variable n rises by one each step.
constexpr const char* kCounter = "var n; proc { n = n + 1; }";

// The first loop gathers each fault's text before EnglishTexts exists, only to serve as a trace
// label. japanese[0] belongs to noCode, so indexing it with code - 1 lines up only while noCode is
// 1.
TEST(RunLanguage, EveryFaultHasItsOwnEnglishText) {
  Machine machine;
  ASSERT_TRUE(load(machine, "v001cFFF#10s001\\"));
  std::vector<std::string> japanese;
  for (int code = static_cast<int>(FaultCode::noCode); code <= static_cast<int>(FaultCode::endlessLoop); ++code) {
    machine.faultCode = static_cast<FaultCode>(code);
    machine.faultAddress = 2;
    // faultAddress is set for every code so that each text carries the same address, @0002.
    japanese.push_back(machine.faultMessage());
  }
  EnglishTexts english;
  std::set<std::string> distinct;
  for (int code = static_cast<int>(FaultCode::noCode); code <= static_cast<int>(FaultCode::endlessLoop); ++code) {
    machine.faultCode = static_cast<FaultCode>(code);
    machine.faultAddress = 2;
    const std::string text = machine.faultMessage();
    SCOPED_TRACE(japanese[static_cast<std::size_t>(code - 1)]);
    EXPECT_FALSE(hasJapanese(text)) << text;
    // The address, and the word there when the code is loaded, come first.
    EXPECT_EQ(text.rfind(machine.faultCode == FaultCode::noCode ? "Run-time error @0002: " : "Run-time error @0002 #10: ",
                         0),
              0u)
        << text;
    distinct.insert(text);
  }
  // Equal sizes mean no two fault codes share an English text.
  EXPECT_EQ(distinct.size(), japanese.size());
}

TEST(RunLanguage, RefusalsAndNoticesOfARun) {
  struct Row {
    const char* name;
    const char* period;
    const char* thin;
    const char* recTime;
    std::vector<std::string> record;
    std::string english;  // the last message
  };
  // 33 names, one more than the 32 a run can record.
  const std::vector<std::string> tooMany(33, "n");
  const Row rows[] = {
      {"a period that is no number", "abc", "1", "1", {}, "The computation period is not a number"},
      {"a thinning that is no number", "1", "", "1", {}, "The recording interval is not a number"},
      {"a record time that is no number", "1", "1", "1s", {}, "The recording time is not a number"},
      {"a record time below 0", "1", "1", "-2", {}, "The recording time must be greater than 0 (recording time -2 s)"},
      {"a period below the shortest", "0.05", "1", "0.001", {}, "The shortest period is 0.1 ms"},
      {"a period above the longest", "200", "1", "0.2", {}, "The computation period is out of range; 160.0 ms is used"},
      {"a signal that is not there", "1", "1", "1", {"nope"}, "The program has no signal nope"},
      {"too many signals", "1", "1", "1", tooMany, "At most 32 signals can be recorded"},
  };
  EnglishTexts english;
  // Each row gets a fresh bench, and only the last message is compared, because the two period
  // rows end in a notice rather than a refusal.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunBench bench(kCounter);
    SimulationRun& run = bench.newRun(row.period, row.thin, row.recTime, row.record);
    run.runSimulation();
    ASSERT_FALSE(bench.reporter.messages.empty());
    EXPECT_EQ(bench.reporter.messages.back(), row.english);
    for (const std::string& text : bench.reporter.messages) EXPECT_FALSE(hasJapanese(text)) << text;
  }
}

TEST(RunLanguage, StatusInEnglishRecordingUnchanged) {
  // At 1 ms for 0.004 s with n recorded, 4 steps give 4 rows of 2 cells, the 8 floats returned.
  // The same numbers must come out in either language.
  const auto recordRun = [](std::string& status, std::string& title) {
    RunBench bench(kCounter);
    SimulationRun& run = bench.newRun("1", "1", "0.004", {"n"});
    EXPECT_EQ(run.runSimulation(), RunState::finished);
    status = bench.reporter.status0;
    title = run.recording().title;
    return std::vector<float>(bench.buffer.data(), bench.buffer.data() + 8);
  };
  std::string japaneseStatus, japaneseTitle, englishStatus, englishTitle;
  const std::vector<float> japanese = recordRun(japaneseStatus, japaneseTitle);
  EnglishTexts english;
  EXPECT_EQ(recordRun(englishStatus, englishTitle), japanese);
  EXPECT_EQ(japaneseStatus, "シミュレーションを実施します");
  EXPECT_EQ(englishStatus, "Running the simulation");
  // The title is an id the window translates; an exported file keeps it as it was.
  EXPECT_EQ(englishTitle, japaneseTitle);
  EXPECT_STREQ(base::Tr(englishTitle.c_str()), "Simulation result");
}

}  // namespace
}  // namespace orvex::engine::test
