// A CSV export killed at any moment leaves the file as it was or as it was
// going to be, byte for byte: the curve window's saves and orvexs-cli's
// --csv write through writeRecordCsv.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/record_csv.h"
#include "tests/base/kill_harness.h"

namespace orvex::engine {
namespace {

// Two recordings of different length and values, so that a cut or a mix of
// the two texts cannot pass for either.
std::string csvText(int which) {
  const int rows = 4000 + 1500 * which;
  std::vector<float> cells;
  for (int r = 0; r < rows; ++r) {
    cells.push_back(std::sin(0.001f * static_cast<float>(r * (which + 1))));
    cells.push_back(static_cast<float>(r % 977) * (which ? -1.5f : 0.25f));
    cells.push_back(0.0f);
  }
  RecordingDescription recording;
  recording.buffer = cells.data();
  recording.columns = 3;
  recording.timeStep = 0.001f;
  recording.recordTime = 0.001f * static_cast<float>(rows);
  recording.recordLength = rows;
  recording.available = rows;
  recording.names = {"u", "y"};
  return recordCsvText(recording);
}

TEST(KillSafeExport, CsvIsOldOrNewAfterSigkill) {
  const testing::ScratchFolder folder("orvex_kill_csv");
  const std::string texts[2] = {csvText(0), csvText(1)};
  const std::string path = (folder.path / "run.csv").string();
  testing::KillPlan plan;
  plan.save = [&](int which) { return writeRecordCsv(path, texts[which]).isOk(); };
  plan.rounds = 300;
  const testing::KillTally tally = testing::killWhileSaving(folder.path, plan);
  EXPECT_GE(tally.kills, 30);
  EXPECT_GT(tally.cutShort, 0) << "no kill landed inside a write";
}

}  // namespace
}  // namespace orvex::engine
