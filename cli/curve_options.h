// The options of orvexs-cli simulate that are about curves: span statistics
// of the recorded signals, and how the pictures (--png, --svg) draw their
// strips. The simulate command hands over the options it does not know and
// calls these at the points of its run.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "engine/record_buffer.h"
#include "ui/curve_export.h"

namespace orvex::cli {

extern const std::span<const std::string_view> kCurveValuedOptions;
extern const std::span<const std::string_view> kCurveFlagOptions;

// --y-range GRAPH=LO:HI as given; GRAPH is resolved once the strips are known.
struct RangeOption {
  std::string graph;  // strip number from 0, or the name of a signal it shows
  double lower = 0.0;
  double upper = 1.0;
};

struct CurveOptions {
  bool stats = false;
  std::optional<double> from;  // s
  std::optional<double> to;    // s
  std::optional<std::string> svg;
  std::vector<RangeOption> ranges;
  bool grid = false;
  bool spectrum = false;
};

// Takes one option when it is one of these. True when taken; `problem` is
// then set for a value that does not read.
bool readCurveOption(const CommandOption& option, CurveOptions& options, std::string& problem);

// The options together, before anything runs: what goes with what, and
// whether the picture files can be written. The problem in words, or nothing.
std::optional<std::string> checkCurveOptions(const CurveOptions& options, const std::optional<std::string>& png,
                                             bool csvToStdout);

// The picture settings: size, grid, spectrum, and each --y-range on the
// strip it names. The problem in words, or nothing.
std::optional<std::string> pictureOptions(const CurveOptions& options, const std::vector<std::vector<std::string>>& strips,
                                          int width, int height, ui::PictureOptions& picture);

// The --stats table: a header line, then per recorded signal its name and
// min, max, mean, rms and peak-to-peak over the rows whose time (as the CSV
// gives it: row n from 1 at n time steps) lies from `from` to `to`. On
// failure `problem` says why and the text is empty.
std::string statisticsTable(const engine::RecordingDescription& recording, std::optional<double> from,
                            std::optional<double> to, std::string& problem);

}  // namespace orvex::cli
