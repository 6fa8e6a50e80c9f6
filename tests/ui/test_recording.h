// A recording laid out as a run leaves it, for painting tests: rows of the
// signals plus the spare cell, evenly spread over the record time.
#pragma once

#include <string>
#include <vector>

#include "engine/record_buffer.h"

namespace orvex::ui::testing {

struct Recording {
  Recording(std::vector<std::string> names, int rows, double recordTime) : cells(rows * (names.size() + 1), 0.0f) {
    description.names = std::move(names);
    description.columns = static_cast<int>(description.names.size()) + 1;
    description.recordLength = rows;
    description.available = rows;
    description.recordTime = static_cast<float>(recordTime);
    description.timeStep = static_cast<float>(recordTime / rows);
    description.title = "シミュレーション結果";
    description.buffer = cells.data();
  }
  float& at(int row, int column) { return cells[static_cast<std::size_t>(row * description.columns + column)]; }

  std::vector<float> cells;
  engine::RecordingDescription description;
};

}  // namespace orvex::ui::testing
