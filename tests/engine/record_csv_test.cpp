// Recordings as comma-separated text: headers of both kinds, the time of
// each row, the saved range, the unit's duty and stamp column, and the file.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/record_csv.h"
#include "run_test_support.h"

namespace orvex::engine::test {
namespace {

RecordingDescription simulationOf(const std::vector<float>& cells, int available) {
  RecordingDescription recording;
  recording.buffer = cells.data();
  recording.columns = 3;
  recording.timeStep = 0.01f;
  recording.recordTime = 0.03f;
  recording.recordLength = 3;
  recording.available = available;
  recording.names = {"a", "b"};
  return recording;
}

TEST(RecordCsv, SimulationResults) {
  // Two signals and the spare cell a simulation leaves alone.
  const std::vector<float> cells = {1, 2, 99, 0.5f, -3e-6f, 99, 123456.7f, 1e7f, 99};
  struct Row {
    const char* name;
    int available;
    int first;
    int end;
    double start;
    std::string text;
  };
  const Row rows[] = {
      // record r was taken at r x time step, the first at 0
      {"all records", 3, 0, 3, 0.0,
       "time[s],(S)a,(S)b\r\n0,1,2\r\n0.01,0.5,-3e-06\r\n0.02,123457,1e+07"},
      {"only what is available", 2, 0, 3, 0.0, "time[s],(S)a,(S)b\r\n0,1,2\r\n0.01,0.5,-3e-06"},
      // a view keeps its records' own times, wherever the view starts
      {"the view from its start", 3, 1, 3, 0.005, "time[s],(S)a,(S)b\r\n0.01,0.5,-3e-06\r\n0.02,123457,1e+07"},
      {"nothing recorded", 0, 0, 3, 0.0, "time[s],(S)a,(S)b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(recordCsvText(simulationOf(cells, row.available), row.first, row.end, row.start), row.text);
  }
  EXPECT_EQ(recordCsvText(simulationOf(cells, 3)), rows[0].text);
}

TEST(RecordCsv, UnitRecordingAddsDutyAndStamp) {
  const auto packed = std::bit_cast<float>(uint32_t{100} << 16 | 0x1234u);
  const std::vector<float> cells = {1.5f, packed};
  RecordingDescription recording;
  recording.buffer = cells.data();
  recording.columns = 2;
  recording.timeStep = 0.002f;
  recording.available = 1;
  recording.names = {"x"};
  recording.simulation = false;
  EXPECT_EQ(recordCsvText(recording), "time[s],x,duty[ms],timeStamp\r\n0,1.5,0.250000,4660");
}

TEST(RecordCsv, WritesTheFileWhole) {
  ScratchFolder scratch;
  const std::string text = "time[s],(S)a\r\n0.001,1";
  ASSERT_TRUE(writeRecordCsv(scratch.file("out.csv"), text));
  std::ifstream in(scratch.file("out.csv"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  EXPECT_FALSE(writeRecordCsv(scratch.file("no/such/folder/out.csv"), text));
}

}  // namespace
}  // namespace orvex::engine::test
