// The curve window's cursor table and the graph settings kept in the
// project. Plain arithmetic and text on a recording, so tests check them
// without a window.
//
// Per signal the table gives the value under cursor A and under cursor B,
// B - A, and over the records between the cursors min, max, mean, RMS,
// peak-to-peak and a frequency estimate. A cursor reads the record its time
// falls in, as the value read-out under the pointer does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/project_model.h"
#include "engine/record_buffer.h"
#include "ui/curve_painter.h"

namespace orvex::ui {

struct ReadoutRow {
  std::string name;
  double atA = 0.0;  // NaN where the cursor has no line or no record
  double atB = 0.0;
  double difference = 0.0;  // B - A
  double min = 0.0, max = 0.0, mean = 0.0, rms = 0.0, peakToPeak = 0.0;
  double frequency = 0.0;  // Hz, NaN without a full period
};

// The record a cursor time reads: trunc(time / time step), or -1 outside
// the rows filled.
int recordAt(const engine::RecordingDescription& recording, double time);

// One row per recorded signal that some graph shows, in the order the graphs
// show them (each once). Cursor times that are missing give NaN values; the
// span statistics need both.
std::vector<ReadoutRow> readoutRows(const engine::RecordingDescription& recording,
                                    const std::vector<std::vector<std::string>>& graphs, std::optional<double> timeA,
                                    std::optional<double> timeB);

// The table as tab-separated text with a header line, numbers with 6
// significant digits, "---" where there is no value.
std::string readoutText(const std::vector<ReadoutRow>& rows, std::optional<double> timeA, std::optional<double> timeB);

// A value as the table shows it: 6 significant digits, "---" for NaN.
std::string readoutNumber(double value);

// --- earlier runs --------------------------------------------------------------------
// What a run was made with, from the project's lines: each parameter as
// "name=value" (from its "@" line) and the run settings "dtMsec=", "thin=",
// "recTime=".
std::vector<std::string> runSettings(const base::ProjectLines& lines);

// The legend text of an earlier run: which of its settings differ from the
// present run's, "Kp=2, thin=5"; empty when none does.
std::string settingsDifference(const std::vector<std::string>& earlier, const std::vector<std::string>& present);

// --- graph settings in the project -----------------------------------------------------
// One line per graph whose vertical axis differs from the default, next to
// its "&k=" line's number: "#yAxis" + k + "=" + lower + "," + upper + "," +
// grid ("auto" bounds for the automatic range; grid 1 or 0). Graphs with the
// defaults have no line, so projects that never used them stay as they were.

// The settings of `graphs` graphs from the lines; unreadable lines count as
// the defaults.
std::vector<GraphSettings> readGraphSettings(const base::ProjectLines& lines, int graphs);

// Replaces every "#yAxis" line by those the settings need (the spectrum view
// is not kept).
void writeGraphSettings(base::ProjectLines& lines, const std::vector<GraphSettings>& settings);

}  // namespace orvex::ui
