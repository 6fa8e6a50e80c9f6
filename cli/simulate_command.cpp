/*
 * Runs the simulate command from its arguments to its outputs. parseArgs turns the command line
 * into Options, handing the curve options to curve_options. simulateCommand then loads and
 * compiles the input, builds the simulator setup from the project's key lines and the compiled
 * program, applies the command-line overrides, and plans the run against a memory budget. It then
 * runs the simulation and writes the CSV, the pictures, the statistics and a status line. The exit
 * status is 0 on success, 1 for a failed compile or a run that did not finish, and 2 for a usage
 * or file problem.
 */
#include "cli/simulate_command.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/i18n.h"
#include "base/project_model.h"
#include "base/project_sources.h"
#include "cli/command_line.h"
#include "cli/curve_options.h"
#include "cli/usage.h"
#include "compiler/compiler.h"
#include "device/device_info.h"
#include "engine/machine.h"
#include "engine/record_buffer.h"
#include "engine/record_csv.h"
#include "engine/simulation_run.h"
#include "engine/simulator_setup.h"
#include "ui/curve_export.h"

namespace orvex::cli {


namespace {

// The command line as read. The period, thin and time values stay text because the setup's
// settings take them as text; here they are only checked to read as numbers.
struct Options {
  std::string input;
  std::optional<std::string> period;
  std::optional<std::string> thin;
  std::optional<std::string> recTime;
  // Each --set as NAME and VALUE, in the order given, so when they are applied a later one for the
  // same name wins.
  std::vector<std::pair<std::string, std::string>> sets;
  // Unset keeps the signals the project records; set replaces them.
  std::optional<std::vector<std::string>> record;
  std::optional<std::string> csv;
  std::optional<std::string> png;
  int pngWidth = 0;   // 0: the default for the number of strips
  int pngHeight = 0;
  std::optional<int> revision;
  std::optional<uint64_t> memoryBudget;  // bytes
  bool log = false;
  CurveOptions curves;  // --stats and the picture options
};

int usageError(const std::string& message) {
  std::fprintf(stderr, "orvexs-cli: %s\n%s", message.c_str(), kSimulateUsage);
  return 2;
}

int fileError(const std::string& message) {
  std::fprintf(stderr, "orvexs-cli: %s\n", message.c_str());
  return 2;
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Splits at commas and drops empty pieces, so "a,,b," gives {a, b} and "," gives nothing.
std::vector<std::string> splitNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    std::string_view name = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (!name.empty()) names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return names;
}

// On a problem, the exit status to return.
std::optional<int> parseArgs(int argc, char* argv[], Options& options) {
  // The command's own options; the curve options are appended below so that one split knows every
  // name.
  static constexpr std::string_view kValued[] = {"--period", "--thin", "--time", "--set",
                                                 "--record", "--csv", "--revision", "--png", "--png-size",
                                                 "--memory-budget"};
  static constexpr std::string_view kFlags[] = {"--log"};
  std::vector<std::string_view> valued(std::begin(kValued), std::end(kValued));
  valued.insert(valued.end(), kCurveValuedOptions.begin(), kCurveValuedOptions.end());
  std::vector<std::string_view> flags(std::begin(kFlags), std::end(kFlags));
  flags.insert(flags.end(), kCurveFlagOptions.begin(), kCurveFlagOptions.end());
  CommandLine line;
  if (std::optional<std::string> problem = splitCommandLine(argc, argv, "simulate", valued, flags, line)) {
    return usageError(*problem);
  }
  options.input = line.input;
  for (const auto& [name, value] : line.options) {
    std::string curveProblem;
    // Curve options are tried first. A true return with a problem means a bad value; with no
    // problem the option is done.
    if (readCurveOption({name, value}, options.curves, curveProblem)) {
      if (!curveProblem.empty()) return usageError(curveProblem);
      continue;
    }
    if (name == "--period") {
      // A repeated value option keeps the last value given.
      options.period = std::string(value);
    } else if (name == "--thin") {
      options.thin = std::string(value);
    } else if (name == "--time") {
      options.recTime = std::string(value);
    } else if (name == "--set") {
      const std::size_t eq = value.find('=');
      // The name must not be empty. The value is checked later, in applyOverrides, against the
      // program's parameters.
      if (eq == std::string_view::npos || eq == 0) return usageError("--set needs NAME=VALUE, not '" + std::string(value) + "'");
      options.sets.emplace_back(std::string(value.substr(0, eq)), std::string(value.substr(eq + 1)));
    } else if (name == "--record") {
      options.record = splitNames(value);
      if (options.record->empty()) return usageError("--record needs at least one signal name");
    } else if (name == "--csv") {
      if (value.empty()) return usageError("--csv needs a file name or '-'");
      options.csv = std::string(value);
    } else if (name == "--revision") {
      options.revision = revisionValue(value);
      if (!options.revision) return usageError(revisionProblem(value));
    } else if (name == "--png") {
      if (value.empty()) return usageError("--png needs a file name");
      options.png = std::string(value);
    } else if (name == "--png-size") {
      if (!ui::parsePictureSize(std::string(value), options.pngWidth, options.pngHeight)) {
        return usageError("--png-size needs WIDTHxHEIGHT from 100 to 8000 pixels, not '" + std::string(value) + "'");
      }
    } else if (name == "--memory-budget") {
      // Given in megabytes and stored as bytes, so 2.5 gives 2,500,000. The limit of 1e9 megabytes
      // keeps the product within uint64_t.
      const std::optional<double> mb = engine::fieldValue(value);
      if (!mb || !(*mb > 0.0) || *mb > 1.0e9) {
        return usageError("--memory-budget needs megabytes above 0, not '" + std::string(value) + "'");
      }
      options.memoryBudget = static_cast<uint64_t>(*mb * 1.0e6);
    } else if (name == "--log") {
      options.log = true;
    }
  }
  // Checked after the loop, so only the last of a repeated option has to read as a number.
  for (const auto& [label, text] : {std::pair{"--period", options.period}, std::pair{"--thin", options.thin},
                                    std::pair{"--time", options.recTime}}) {
    if (text && !engine::fieldValue(*text)) return usageError(std::string(label) + " needs a number, not '" + *text + "'");
  }
  // A CSV going to stdout matters here only for its clash with --stats.
  if (std::optional<std::string> problem = checkCurveOptions(options.curves, options.png, options.csv && *options.csv == "-")) {
    return usageError(*problem);
  }
  return std::nullopt;
}

void printLines(std::FILE* out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::fprintf(out, "%s\n", line.c_str());
}

// Message boxes and the log go to stderr; nothing waits for an answer.
// Without --log the lines that explain a failure still go out: a data file
// that does not fit its call is told only there, and the message box just
// says that a data file failed.
class CliReporter : public engine::RunReporter {
 public:
  explicit CliReporter(bool showLog) : showLog(showLog) {}
  void message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void log(const std::string& line) override {
    if (showLog) print(line);
  }
  void logProblem(const std::string& line) override { print(line); }

 private:
  static void print(const std::string& line) { std::fprintf(stderr, "log: %s\n", line.c_str()); }
  bool showLog;
};

// Applies --set and --record to what the project gave. On a problem, the
// exit status to return.
std::optional<int> applyOverrides(const Options& options, engine::SimulatorSetup& setup) {
  // Each --set must name a parameter the program has, and an unknown name lists the known ones in
  // the message. The value is kept as text and only checked to read as a number.
  for (const auto& [name, value] : options.sets) {
    auto row = std::find_if(setup.parameters.begin(), setup.parameters.end(),
                            [&wanted = name](const engine::ParameterRow& r) { return r.name == wanted; });
    if (row == setup.parameters.end()) {
      std::string known;
      for (const engine::ParameterRow& r : setup.parameters) known += (known.empty() ? "" : ", ") + r.name;
      return usageError("the program has no parameter '" + name + "'" +
                        (known.empty() ? std::string(" (it has none)") : " (parameters: " + known + ")"));
    }
    if (!engine::fieldValue(value)) return usageError("--set " + name + " needs a number, not '" + value + "'");
    row->value = value;
  }
  if (options.record) {
    // Every name is checked before the count, so a misspelt name is reported first. The whole list
    // then replaces the project's recorded signals.
    for (const std::string& name : *options.record) {
      if (std::find(setup.signalNames.begin(), setup.signalNames.end(), name) == setup.signalNames.end()) {
        std::string known;
        for (const std::string& s : setup.signalNames) known += (known.empty() ? "" : ", ") + s;
        return usageError("the program has no signal '" + name + "' to record (signals: " + known + ")");
      }
    }
    if (options.record->size() > static_cast<std::size_t>(engine::kMaxRecordVariables)) {
      return usageError("at most 32 signals can be recorded");
    }
    setup.recorded = *options.record;
  }
  if (options.period) {
    // A program that fixes its own period keeps it; --period is then reported as unused, not as an
    // error.
    if (setup.periodFixed) {
      std::fprintf(stderr, "orvexs-cli: the program sets its period with dtMsec (%s ms); --period is not used\n",
                   setup.settings.period.c_str());
    } else {
      setup.settings.period = *options.period;
    }
  }
  if (options.thin) setup.settings.thin = *options.thin;
  if (options.recTime) setup.settings.recTime = *options.recTime;
  return std::nullopt;
}

}  // namespace

int simulateCommand(int argc, char* argv[]) {
  Options options;
  if (std::optional<int> problem = parseArgs(argc, argv, options)) return *problem;
  // A CSV path that cannot be written fails before anything is loaded or compiled, so no run is
  // made whose records could not be saved.
  if (options.csv && *options.csv != "-") {
    if (std::optional<std::string> problem = outputPathProblem(*options.csv)) {
      return fileError(base::TrF("出力ファイルは使用中です: {0} ({1})", *options.csv, *problem));
    }
  }

  Result<base::ProjectSources> sources = base::loadProjectSources(options.input);
  if (!sources) return fileError(sources.status().message());
  for (const std::string& note : sources->notes) std::fprintf(stderr, "orvexs-cli: %s\n", note.c_str());
  compiler::CompileInput& input = sources->input;
  // --revision replaces the device the sources give.
  if (options.revision) input.device = device::deviceInfoForRevision(*options.revision);

  // The project's key lines; a single source runs with the defaults.
  base::ProjectLines lines;
  // Only a .wfp input has key lines; for a single source, lines stays empty.
  if (endsWith(options.input, ".wfp")) {
    Result<base::ProjectLines> loaded = base::LoadProjectLines(options.input);
    if (!loaded) return fileError("project file: " + loaded.status().message());
    lines = std::move(*loaded);
  }

  const compiler::CompileResult program = compiler::compile(input);
  for (const std::string& notice : program.notices) std::fprintf(stderr, "orvexs-cli: %s\n", notice.c_str());
  // A failed compile prints its messages to stderr and gives status 1.
  if (program.errorCount > 0 || !program.succeeded) {
    printLines(stderr, program.messages);
    return 1;
  }

  engine::SimulatorSetup setup = engine::readSimulatorSetup(lines, program);
  if (setup.signalNames.empty()) return fileError("the program has no signal to record");
  // Overrides come before pictureOptions because --record changes which signals the strips show.
  if (std::optional<int> problem = applyOverrides(options, setup)) return *problem;
  ui::PictureOptions picture;
  if (std::optional<std::string> problem = pictureOptions(options.curves, ui::pictureStrips(setup.graphs, setup.recorded),
                                                          options.pngWidth, options.pngHeight, picture)) {
    return usageError(*problem);
  }
  std::vector<std::string> badValues;
  // Values from --set have already been checked to read, so a bad value here comes from the
  // project; only the first one is named.
  std::vector<engine::ParameterValue> parameters = engine::parameterValues(setup.parameters, badValues);
  if (!badValues.empty()) {
    return fileError("the value of parameter " + badValues.front() + " in the project is not a number");
  }

  // Refused before anything runs: a time that records nothing, and a run
  // whose records would not fit the memory budget.
  const Result<engine::RunPlan> plan = engine::planRun(setup.settings, setup.recorded.size());
  if (!plan) return fileError(plan.status().message());
  // --memory-budget takes the place of the engine's own budget. With neither, the size is not
  // checked.
  const std::optional<uint64_t> budget = options.memoryBudget ? options.memoryBudget : engine::recordMemoryBudget();
  if (budget) {
    if (Status fits = engine::checkRecordBudget(plan->bufferBytes, *budget); !fits) return fileError(fits.message());
  }

  engine::Machine machine;
  engine::RecordBuffer buffer;
  CliReporter reporter(options.log);
  // The program goes into the machine, with the device's branchPad, before the run is built on
  // that machine.
  engine::installProgram(machine, program, input.device.branchPad);
  engine::SimulationRun run(machine, buffer, reporter, program);
  run.inputs.settings = setup.settings;
  run.inputs.parameters = std::move(parameters);
  run.inputs.recordNames = setup.recorded;
  run.inputs.projectFolder = input.projectFolder;

  // A run that does not finish has reported through the reporter. Nothing is written, and the
  // status is 1.
  if (run.runSimulation() != engine::RunState::finished) return 1;

  const bool csvToStdout = options.csv && *options.csv == "-";
  // Outputs go in a fixed order: CSV, PNG, SVG, then statistics. The first that fails ends the
  // command with status 2, and the outputs written before it stay.
  if (options.csv) {
    const std::string text = engine::recordCsvText(run.recording());
    if (csvToStdout) {
      std::fwrite(text.data(), 1, text.size(), stdout);
    } else if (Status written = engine::writeRecordCsv(*options.csv, text); !written) {
      return fileError(base::TrF("出力ファイルは使用中です: {0} ({1})", *options.csv, written.message()));
    }
  }
  for (const auto& [path, format] : {std::pair{options.png, ui::PictureFormat::png},
                                     std::pair{options.curves.svg, ui::PictureFormat::svg}}) {
    if (!path) continue;
    // Both formats draw from the same recording, graphs and picture settings.
    const std::string problem = ui::writeCurvePicture(run.recording(), setup.graphs, *path, format, picture);
    if (!problem.empty()) return fileError("cannot write the picture " + *path + ": " + problem);
  }
  if (options.curves.stats) {
    std::string problem;
    // The span given by --from and --to is applied here, to the recorded rows.
    const std::string table = statisticsTable(run.recording(), options.curves.from, options.curves.to, problem);
    if (!problem.empty()) return fileError(problem);
    std::fwrite(table.data(), 1, table.size(), stdout);
  }
  // With records or statistics on stdout the status goes to stderr, so they stay clean.
  std::fflush(stdout);
  // stdout was flushed just before, so what went there comes out ahead of this line when both
  // streams share a terminal.
  std::fprintf(csvToStdout || options.curves.stats ? stderr : stdout, "%s\n", run.statusText().c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace orvex::cli
