/*
 * Builds the curve window's cursor table from a recording, writes it as tab-separated text, and
 * reads and writes per-graph axis settings and earlier-run settings in the project lines. recordAt
 * turns a cursor time into a record index, and valueAt builds on it. readoutRows uses the same
 * time-to-record rounding to find the record span between the cursors for the statistics.
 * exactNumber lets bounds written by writeGraphSettings come back unchanged through
 * readGraphSettings.
 */
#include "ui/curve_readout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "analysis/span_stats.h"
#include "base/project_keys.h"
#include "engine/number_text.h"
#include "engine/simulation_run.h"

namespace orvex::ui {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::string_view kAxisKey = base::projectkey::kYAxisPrefix;

// The buffer holds one row of recording.columns values per record. A missing cursor or a time
// outside the filled rows gives NaN, so any difference taken with it is NaN too.
double valueAt(const engine::RecordingDescription& recording, int column, std::optional<double> time) {
  if (!time) return kNaN;
  const int record = recordAt(recording, *time);
  if (record < 0) return kNaN;
  return recording.buffer[static_cast<std::size_t>(record) * static_cast<std::size_t>(recording.columns) +
                          static_cast<std::size_t>(column)];
}

// The shortest text that reads back as the same double: a bound comes back
// exactly as it was set.
std::string exactNumber(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

}  // namespace

int recordAt(const engine::RecordingDescription& recording, double time) {
  const double step = recording.timeStep;
  // A null buffer, a step that is zero, negative or NaN, or a NaN or infinite time reads no
  // record.
  if (recording.buffer == nullptr || !(step > 0.0) || !std::isfinite(time)) return -1;
  // The time step is single precision, a little off its decimal value: a
  // cursor on a record's time must still read that record.
  const double index = std::floor(time / step * (1.0 + 1e-6));
  // Example: a step of 0.001f is stored as about 0.0010000000475, so the time 0.003 divides to
  // about 2.99999986. Scaled by 1.000001 it becomes about 3.0000029 and floors to record 3, not 2.
  // Negative times and times at or past the filled rows give -1.
  if (index < 0.0 || index >= recording.available) return -1;
  return static_cast<int>(index);
}

std::vector<ReadoutRow> readoutRows(const engine::RecordingDescription& recording,
                                    const std::vector<std::vector<std::string>>& graphs, std::optional<double> timeA,
                                    std::optional<double> timeB) {
  std::vector<ReadoutRow> rows;
  std::vector<std::string> done;
  int first = 0;
  int end = 0;
  if (timeA && timeB && recording.timeStep > 0.0f) {
    const double step = recording.timeStep;
    const double from = std::min(*timeA, *timeB);
    const double to = std::max(*timeA, *timeB);
    // The span exists only with both cursors and a positive step; otherwise first and end stay 0.
    // The earlier cursor gives first, and end is one past the later cursor's record, so both
    // records are included. Example: step 0.01 with cursors at 0.05 and 0.02 gives first 2 and end
    // 6.
    first = static_cast<int>(std::clamp(std::floor(from / step * (1.0 + 1e-6)), 0.0, 2.0e9));
    end = static_cast<int>(std::clamp(std::floor(to / step * (1.0 + 1e-6)) + 1.0, 0.0, 2.0e9));
  }
  for (const std::vector<std::string>& graph : graphs) {
    for (const std::string& name : graph) {
      // A name shown in several graphs gets one row, at its first place.
      if (std::find(done.begin(), done.end(), name) != done.end()) continue;
      const auto found = std::find(recording.names.begin(), recording.names.end(), name);
      const int column = static_cast<int>(found - recording.names.begin());
      // Names missing from the recording, and names at or past column index columns - 1, get no
      // row.
      if (found == recording.names.end() || column >= recording.columns - 1) continue;
      done.push_back(name);
      ReadoutRow row;
      row.name = name;
      row.atA = valueAt(recording, column, timeA);
      row.atB = valueAt(recording, column, timeB);
      row.difference = row.atB - row.atA;
      const analysis::SpanStats stats =
          (timeA && timeB) ? analysis::spanStatistics(analysis::recordedSpan(recording, column, first, end))
                           : analysis::spanStatistics(analysis::SignalSpan{});
      row.min = stats.min;
      row.max = stats.max;
      row.mean = stats.mean;
      row.rms = stats.rms;
      row.peakToPeak = stats.peakToPeak;
      row.frequency = stats.frequency;
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

std::string readoutNumber(double value) { return std::isfinite(value) ? engine::generalNumber(value, 6) : "---"; }

std::string readoutText(const std::vector<ReadoutRow>& rows, std::optional<double> timeA, std::optional<double> timeB) {
  std::string text = "signal\tA\tB\tB-A\tmin\tmax\tmean\trms\tpp\tf[Hz]\n";
  // The second line holds the cursor times and B - A. A missing cursor shows "---" in its own cell
  // and in the difference.
  text += "t[s]\t" + readoutNumber(timeA.value_or(kNaN)) + "\t" + readoutNumber(timeB.value_or(kNaN)) + "\t" +
          readoutNumber(timeB.value_or(kNaN) - timeA.value_or(kNaN)) + "\n";
  for (const ReadoutRow& row : rows) {
    text += row.name;
    for (const double value : {row.atA, row.atB, row.difference, row.min, row.max, row.mean, row.rms, row.peakToPeak,
                               row.frequency}) {
      text += '\t' + readoutNumber(value);
    }
    text += '\n';
  }
  return text;
}

std::vector<std::string> runSettings(const base::ProjectLines& lines) {
  std::vector<std::string> settings;
  for (const std::string& line : lines) {
    // Lines with no parameter name are skipped. Only the value field after the first '=' is kept.
    const std::optional<std::string> name = base::ParameterLineName(line);
    if (!name) continue;
    const std::size_t eq = line.find('=');
    settings.push_back(*name + "=" + base::SplitParameterFields(std::string_view(line).substr(eq + 1)).value);
  }
  // Each run setting comes from the first line that starts with its key. substr(1) drops that
  // line's leading character, and a key with no line adds nothing.
  for (const std::string_view key : {base::projectkey::kDtMsec, base::projectkey::kThin, base::projectkey::kRecTime}) {
    for (const std::string& line : lines) {
      if (line.rfind(key, 0) == 0) {
        settings.push_back(line.substr(1));
        break;
      }
    }
  }
  return settings;
}

std::string settingsDifference(const std::vector<std::string>& earlier, const std::vector<std::string>& present) {
  std::string text;
  for (const std::string& setting : earlier) {
    // The whole "name=value" text is compared, so "Kp=2" and "Kp=2.0" differ. Settings that only
    // the present run has are never listed.
    if (std::find(present.begin(), present.end(), setting) != present.end()) continue;
    text += (text.empty() ? "" : ", ") + setting;
  }
  return text;
}

std::vector<GraphSettings> readGraphSettings(const base::ProjectLines& lines, int graphs) {
  std::vector<GraphSettings> settings(static_cast<std::size_t>(std::max(graphs, 0)));
  for (const std::string& line : lines) {
    if (line.rfind(kAxisKey, 0) != 0) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string number = line.substr(kAxisKey.size(), eq - kAxisKey.size());
    // Allowing one to three digits keeps stoi from throwing and caps k at 999. Graph numbers at or
    // beyond graphs are ignored.
    if (number.empty() || number.size() > 3 || !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) continue;
    const int k = std::stoi(number);
    if (k >= graphs) continue;
    std::vector<std::string> fields;
    std::size_t start = eq + 1;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (fields.size() != 3) continue;
    GraphSettings& graph = settings[static_cast<std::size_t>(k)];
    const std::optional<double> lower = engine::fieldValue(fields[0]);
    const std::optional<double> upper = engine::fieldValue(fields[1]);
    // A range is set only when both bounds parse with lower below upper; otherwise an earlier
    // line's range for the same graph stays. Grid is on only for the exact text "1".
    if (lower && upper && validFixedRange(*lower, *upper)) graph.fixedRange = AxisRange{*lower, *upper, false};
    graph.grid = fields[2] == "1";
  }
  return settings;
}

void writeGraphSettings(base::ProjectLines& lines, const std::vector<GraphSettings>& settings) {
  base::RemoveLinesWithPrefix(lines, kAxisKey);
  for (std::size_t k = 0; k < settings.size(); ++k) {
    const GraphSettings& graph = settings[k];
    // All old lines are removed first, and only graphs with a fixed range or a grid get a new
    // line, appended at the end. Example: graph 2 with bounds -1 and 2.5 and a grid gives the key
    // followed by "2=-1,2.5,1".
    if (!graph.fixedRange && !graph.grid) continue;
    std::string value;
    if (graph.fixedRange) {
      value = exactNumber(graph.fixedRange->lower) + "," + exactNumber(graph.fixedRange->upper);
    } else {
      value = "auto,auto";
    }
    value += graph.grid ? ",1" : ",0";
    lines.push_back(std::string(kAxisKey) + std::to_string(k) + "=" + value);
  }
}

}  // namespace orvex::ui
