/*
 * Reads, checks and applies the curve options of the simulate command. readCurveOption takes each
 * --stats, --grid, --spectrum, --from, --to, --svg and --y-range as it comes. checkCurveOptions
 * then tests them together before anything runs. pictureOptions resolves each --y-range to a strip
 * once the picture's strips are known, and statisticsTable builds the --stats text from a finished
 * recording. The two exported spans let the caller add these option names to the lists it hands to
 * splitCommandLine; every problem comes back as text for the caller to report, and nothing here
 * prints.
 */
#include "cli/curve_options.h"

#include <algorithm>
#include <cmath>

#include "analysis/span_stats.h"
#include "engine/number_text.h"
#include "engine/simulation_run.h"

namespace orvex::cli {

namespace {

// The names splitCommandLine must treat as taking a value and as flags. They live for the whole
// program, so the exported spans further down may point at them.
constexpr std::string_view kValued[] = {"--from", "--to", "--svg", "--y-range"};
constexpr std::string_view kFlags[] = {"--stats", "--grid", "--spectrum"};

// The row times come from a single-precision time step: a bound typed as
// the CSV prints a row's time must still take that row.
constexpr double kTimeSlack = 1e-3;  // of a time step

// Like fieldValue, but it also refuses infinity and NaN, so bounds and times can be compared and
// used in arithmetic.
std::optional<double> finiteValue(std::string_view text) {
  const std::optional<double> value = engine::fieldValue(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// Splits GRAPH=LO:HI at its first '=' and the first ':' after it, so "1=-2.5:4" gives graph "1",
// lower -2.5 and upper 4. An empty GRAPH or a missing separator fails. range is written only when
// both bounds read, and the caller checks their order.
bool readRange(std::string_view text, RangeOption& range) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  const std::string_view bounds = text.substr(eq + 1);
  const std::size_t colon = bounds.find(':');
  if (colon == std::string_view::npos) return false;
  const std::optional<double> lower = finiteValue(bounds.substr(0, colon));
  const std::optional<double> upper = finiteValue(bounds.substr(colon + 1));
  if (!lower || !upper) return false;
  range.graph = std::string(text.substr(0, eq));
  range.lower = *lower;
  range.upper = *upper;
  return true;
}

// The strip a GRAPH names: a number counts from 0 at the top, anything else
// is a signal name. -1 when there is no such strip.
int stripOf(const std::string& graph, const std::vector<std::vector<std::string>>& strips) {
  // Only plain decimal digits count as a number. More than four digits is refused before stoi, and
  // a number past the last strip gives -1 rather than falling through to the name search.
  if (!graph.empty() && std::all_of(graph.begin(), graph.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    if (graph.size() > 4) return -1;
    const int number = std::stoi(graph);
    return number < static_cast<int>(strips.size()) ? number : -1;
  }
  // A name resolves to the first strip, counting from the top, that lists it.
  for (std::size_t k = 0; k < strips.size(); ++k) {
    if (std::find(strips[k].begin(), strips[k].end(), graph) != strips[k].end()) return static_cast<int>(k);
  }
  return -1;
}

// Lists the strips for an error message, so {{"a","b"},{"c"}} gives "0:a,b; 1:c".
std::string stripList(const std::vector<std::vector<std::string>>& strips) {
  std::string text;
  for (std::size_t k = 0; k < strips.size(); ++k) {
    text += (k ? "; " : "") + std::to_string(k) + ":";
    for (std::size_t i = 0; i < strips[k].size(); ++i) text += (i ? "," : "") + strips[k][i];
  }
  return text;
}

}  // namespace

const std::span<const std::string_view> kCurveValuedOptions(kValued);
const std::span<const std::string_view> kCurveFlagOptions(kFlags);

// Returns true for each of its own names even when the value fails, so the caller stops on problem
// instead of treating the option as unknown. false leaves both options and problem untouched. A
// repeated --from, --to or --svg keeps the last value, while each --y-range is appended.
bool readCurveOption(const CommandOption& option, CurveOptions& options, std::string& problem) {
  const std::string value(option.value);
  if (option.name == "--stats") {
    options.stats = true;
  } else if (option.name == "--grid") {
    options.grid = true;
  } else if (option.name == "--spectrum") {
    options.spectrum = true;
  } else if (option.name == "--from" || option.name == "--to") {
    const std::optional<double> time = finiteValue(value);
    if (!time) {
      problem = std::string(option.name) + " needs a time in seconds, not '" + value + "'";
    } else {
      (option.name == "--from" ? options.from : options.to) = *time;
    }
  } else if (option.name == "--svg") {
    if (value.empty()) problem = "--svg needs a file name";
    options.svg = value;
  } else if (option.name == "--y-range") {
    RangeOption range;
    if (!readRange(value, range)) {
      problem = "--y-range needs GRAPH=LO:HI with two numbers, not '" + value + "'";
    } else if (!(range.lower < range.upper)) {
      problem = "--y-range " + value + ": the lower bound must lie below the upper";
    } else {
      options.ranges.push_back(std::move(range));
    }
  } else {
    return false;
  }
  return true;
}

std::optional<std::string> checkCurveOptions(const CurveOptions& options, const std::optional<std::string>& png,
                                             bool csvToStdout) {
  // Only the first rule broken is reported. The span bounds act only on the statistics, so giving
  // them without --stats is refused.
  if ((options.from || options.to) && !options.stats) return std::string("--from and --to go with --stats");
  if (options.from && options.to && *options.from > *options.to) {
    return "--from " + engine::generalNumber(*options.from) + " lies after --to " + engine::generalNumber(*options.to);
  }
  if (options.stats && csvToStdout) return std::string("--stats and --csv - cannot both write to stdout");
  const bool picture = png || options.svg;
  if (!picture && (options.grid || options.spectrum || !options.ranges.empty())) {
    return std::string("--y-range, --grid and --spectrum go with --png or --svg");
  }
  if (options.svg && png && *options.svg == *png) return std::string("--png and --svg name the same file");
  // Both picture paths are checked now, so a missing folder, or a folder standing in the file's
  // place, fails before the simulation rather than after it.
  for (const std::optional<std::string>& path : {png, options.svg}) {
    if (!path) continue;
    if (std::optional<std::string> problem = outputPathProblem(*path)) {
      return "cannot write the picture " + *path + ": " + *problem;
    }
  }
  return std::nullopt;
}

std::optional<std::string> pictureOptions(const CurveOptions& options, const std::vector<std::vector<std::string>>& strips,
                                          int width, int height, ui::PictureOptions& picture) {
  picture.width = width;
  picture.height = height;
  picture.grid = options.grid;
  picture.spectrum = options.spectrum;
  // Ranges are resolved in the order given, and the first unknown GRAPH ends the call, leaving the
  // ranges before it already in picture. Two ranges on one strip are both passed on.
  for (const RangeOption& range : options.ranges) {
    const int strip = stripOf(range.graph, strips);
    if (strip < 0) {
      return "--y-range: no strip '" + range.graph + "' in the picture (strips: " + stripList(strips) + ")";
    }
    picture.ranges.push_back({strip, range.lower, range.upper});
  }
  return std::nullopt;
}

std::string statisticsTable(const engine::RecordingDescription& recording, std::optional<double> from,
                            std::optional<double> to, std::string& problem) {
  // The slack widens each bound by a thousandth of a step, so a time copied back from the CSV with
  // rounding still takes its row.
  const double step = recording.timeStep;
  const double slack = step * kTimeSlack;
  // Row r (from 0) has the time (r + 1) x step.
  int first = 0;
  int end = recording.available;
  if (step > 0.0) {
    // With step 0.001, --from 0.005 gives ceil(4.999) - 1 = 4, the row at 0.005 s, and --to 0.010
    // gives floor(10.001) = 10, an exclusive end that keeps row 9 at 0.010 s. Both are clamped to
    // 0..available, and without a positive step every row is used.
    if (from) first = static_cast<int>(std::clamp(std::ceil((*from - slack) / step) - 1.0, 0.0, static_cast<double>(end)));
    if (to) end = static_cast<int>(std::clamp(std::floor((*to + slack) / step), 0.0, static_cast<double>(end)));
  }
  // Covers a --from past the last row, a --to before the first row, and an empty recording.
  if (end <= first) {
    problem = "no recorded row lies in the time span asked for (the rows run from " +
              engine::generalNumber(step) + " s to " + engine::generalNumber(recording.available * step) + " s)";
    return {};
  }
  std::string text = "signal\tmin\tmax\tmean\trms\tpp\n";
  // Makes one line per column, up to one fewer than recording.columns, and shows a column without
  // a name as "?". Values are tab-separated under the header and formatted by generalNumber with 9
  // as its second argument.
  for (int column = 0; column + 1 < recording.columns; ++column) {
    const analysis::SpanStats stats = analysis::spanStatistics(analysis::recordedSpan(recording, column, first, end));
    text += column < static_cast<int>(recording.names.size()) ? recording.names[static_cast<std::size_t>(column)] : "?";
    for (const double value : {stats.min, stats.max, stats.mean, stats.rms, stats.peakToPeak}) {
      text += '\t';
      text += engine::generalNumber(value, 9);
    }
    text += '\n';
  }
  return text;
}

}  // namespace orvex::cli
