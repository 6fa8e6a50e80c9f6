/*
 * Runs the sweep subcommand from start to end: parses and checks the options, loads and compiles
 * the project, and checks every axis and metric against the program's parameters and signals. It
 * then builds one SweepRequest and hands it to SweepRunner, which reports progress through a
 * callback. The callback draws a ProgressLine and turns a SIGINT into a cancel. The finished rows
 * are turned into CSV text and written to the --csv file or to stdout, and the exit status follows
 * from failed rows and cancellation.
 */
#include "cli/sweep_command.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/i18n.h"
#include "base/project_model.h"
#include "base/project_sources.h"
#include "base/safe_write.h"
#include "cli/command_line.h"
#include "cli/usage.h"
#include "compiler/compiler.h"
#include "engine/simulator_setup.h"
#include "engine/sweep_runner.h"

namespace orvex::cli {


namespace {

// Set by SIGINT; the progress callback passes it on to the runner. A signal
// handler can reach nothing but a flag of static storage.
volatile std::sig_atomic_t gInterrupted = 0;

// Only sets the flag. The run is cancelled the next time the runner calls the progress callback,
// not at the moment the signal arrives.
extern "C" void onInterrupt(int) { gInterrupted = 1; }

// Parsed options. jobs 0 means one job per hardware thread. random, when set, is how many grid
// points to sample. shardIndex is zero-based while --shard takes it one-based. The defaults
// shardIndex 0 and shardCount 1 cover the whole grid.
struct Options {
  std::string input;
  std::vector<engine::SweepAxis> axes;
  std::vector<engine::MetricChoice> metrics;
  int jobs = 0;
  std::optional<uint64_t> random;
  uint32_t seed = 1;
  std::optional<std::string> recTime;
  std::optional<std::string> csv;
  uint32_t shardIndex = 0;
  uint32_t shardCount = 1;
};

// Prints the message followed by the sweep usage text, and returns exit status 2.
int usageError(const std::string& message) {
  std::fprintf(stderr, "orvexs-cli: %s\n%s", message.c_str(), kSweepUsage);
  return 2;
}

// Like usageError but without the usage text, for problems with files rather than with the command
// line. The status is also 2.
int fileError(const std::string& message) {
  std::fprintf(stderr, "orvexs-cli: %s\n", message.c_str());
  return 2;
}

// Accepts only text that from_chars reads in full and that lies in [lowest, highest]. For example,
// "12x" fails because end stops at 'x', "0" fails when lowest is 1, and "+5" or " 5" fail because
// from_chars takes no sign '+' or leading space.
template <typename T>
std::optional<T> wholeNumber(std::string_view text, T lowest, T highest) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest) return std::nullopt;
  return value;
}

// Returns an exit status (always 2, through usageError) when the arguments are wrong, and nullopt
// when options is ready. Repeated --jobs, --seed, --random, --time, --csv or --shard keep the last
// value; --vary and --metric accumulate.
std::optional<int> parseArgs(int argc, char* argv[], Options& options) {
  static constexpr std::string_view kValued[] = {"--vary", "--metric", "--jobs", "--random", "--seed",
                                                 "--time", "--csv",    "--shard"};
  CommandLine line;
  if (std::optional<std::string> problem = splitCommandLine(argc, argv, "sweep", kValued, {}, line)) {
    return usageError(*problem);
  }
  options.input = line.input;
  std::string problem;
  for (const auto& [name, value] : line.options) {
    if (name == "--vary") {
      std::optional<engine::SweepAxis> axis = engine::parseSweepAxis(value, problem);
      if (!axis) return usageError(problem);
      // Two axes with the same parameter name are refused. Metrics, by contrast, may repeat.
      for (const engine::SweepAxis& other : options.axes) {
        if (other.name == axis->name) return usageError("--vary " + axis->name + " is given twice");
      }
      options.axes.push_back(*axis);
    } else if (name == "--metric") {
      std::optional<engine::MetricChoice> metric = engine::parseMetric(value, problem);
      if (!metric) return usageError(problem);
      options.metrics.push_back(*metric);
    } else if (name == "--jobs") {
      const auto jobs = wholeNumber<int>(value, 1, 1024);
      if (!jobs) return usageError("--jobs needs a whole number from 1 to 1024, not '" + std::string(value) + "'");
      options.jobs = *jobs;
    } else if (name == "--random") {
      // The range is 1 to 2^53. The check against kMaxSweepRuns comes after all options are read.
      options.random = wholeNumber<uint64_t>(value, 1, uint64_t{1} << 53);
      if (!options.random) return usageError("--random needs a whole number above 0, not '" + std::string(value) + "'");
    } else if (name == "--seed") {
      const auto seed = wholeNumber<uint32_t>(value, 0, UINT32_MAX);
      if (!seed) return usageError("--seed needs a whole number from 0 to 4294967295, not '" + std::string(value) + "'");
      options.seed = *seed;
    } else if (name == "--time") {
      // The time is only checked as a positive number here. It is kept as the original text,
      // because it later replaces the project's recTime setting, which is text.
      if (!engine::fieldValue(value) || !(*engine::fieldValue(value) > 0)) {
        return usageError("--time needs a number of seconds above 0, not '" + std::string(value) + "'");
      }
      options.recTime = std::string(value);
    } else if (name == "--csv") {
      if (value.empty()) return usageError("--csv needs a file name");
      options.csv = std::string(value);
    } else if (name == "--shard") {
      // For example, "3/4" gives shardIndex 2 and shardCount 4. "5/4", "0/4", "3" and "3/" are all
      // refused, and each side is capped at 2^20.
      const std::size_t slash = value.find('/');
      const auto i = slash == std::string_view::npos ? std::nullopt : wholeNumber<uint32_t>(value.substr(0, slash), 1, 1u << 20);
      const auto n = slash == std::string_view::npos ? std::nullopt : wholeNumber<uint32_t>(value.substr(slash + 1), 1, 1u << 20);
      if (!i || !n || *i > *n) return usageError("--shard needs I/N with 1 <= I <= N, not '" + std::string(value) + "'");
      options.shardIndex = *i - 1;
      options.shardCount = *n;
    }
  }
  if (options.axes.empty()) return usageError("at least one --vary is needed");
  if (options.metrics.empty()) return usageError("at least one --metric is needed");
  // gridSize returns 0 as its sign that the grid is too large, so 0 is checked before the run
  // count is used.
  const uint64_t grid = engine::gridSize(options.axes);
  if (grid == 0) return usageError("the grid has more than 2^53 points");
  const uint64_t runs = engine::sweepRunCount(grid, options.random, options.shardIndex, options.shardCount);
  // A --random count over the limit is refused even when sharding would cut the runs actually made
  // below it.
  if ((options.random && *options.random > engine::kMaxSweepRuns) || runs > engine::kMaxSweepRuns) {
    return usageError("the sweep would make more than 10000000 runs (the grid has " + std::to_string(grid) +
                      " points); sample it with --random K or split it with --shard I/N");
  }
  return std::nullopt;
}

// The shortest text that reads back as the same number: a parameter's value
// passed to `simulate --set` gives the very same run.
template <typename T>
std::string numberText(T value) {
  // A NaN value becomes an empty CSV field.
  if (std::isnan(value)) return "";
  char text[40];
  // to_chars without a format or precision writes the shortest round-trip form. 40 characters hold
  // any float or double written that way.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Wraps text as one CSV field: each quote is doubled and line breaks become spaces, so a row stays
// on one line. For example, bad "x" becomes "bad ""x""".
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch == '\n' || ch == '\r' ? ' ' : ch;
  }
  return out + "\"";
}

// The header is index, then the axis names, the metric texts and status. Each row has its index,
// its row.values, one field per metric (empty when the run failed) and ok or a quoted failure
// text. Only the failure text is quoted; the names are written as they are.
std::string csvText(const Options& options, const std::vector<engine::SweepRow>& rows) {
  std::string text = "index";
  auto field = [&text](const std::string& value) {
    text += ',';
    text += value;
  };
  for (const engine::SweepAxis& axis : options.axes) field(axis.name);
  for (const engine::MetricChoice& metric : options.metrics) field(metric.text);
  field("status");
  text += '\n';
  for (const engine::SweepRow& row : rows) {
    text += std::to_string(row.index);
    for (float value : row.values) field(numberText(value));
    for (std::size_t m = 0; m < options.metrics.size(); ++m) field(row.ok ? numberText(row.metrics[m]) : std::string());
    field(row.ok ? std::string("ok") : quoted("failed: " + row.failure));
    text += '\n';
  }
  return text;
}

// "12/45 runs, 23.4 runs/s, 2 s left": redrawn in place on a terminal, a
// line every few seconds elsewhere.
class ProgressLine {
 public:
  // On a terminal the line is redrawn with a carriage return; otherwise each report is a new line.
  ProgressLine() : terminal(::isatty(STDERR_FILENO) == 1) {}
  void show(const engine::SweepProgress& p, bool last) {
    const auto now = std::chrono::steady_clock::now();
    // Off a terminal, reports come at most every 5 seconds. The last one is always printed.
    if (!last && !terminal && now - shown < std::chrono::seconds(5)) return;
    // On a terminal, a report whose count has not changed is skipped for 500 ms; a changed count
    // is drawn at once. The first call always prints, because shown starts at the clock's epoch
    // and lastDone at UINT64_MAX.
    if (!last && p.done == lastDone && terminal && now - shown < std::chrono::milliseconds(500)) return;
    shown = now;
    lastDone = p.done;
    // The trailing spaces cover the end of a longer earlier line. Only the last report ends with a
    // newline, so later messages start on a line of their own.
    std::fprintf(stderr, "%s%llu/%llu runs, %.1f runs/s, %.0f s left%s", terminal ? "\r" : "",
                 static_cast<unsigned long long>(p.done), static_cast<unsigned long long>(p.total), p.runsPerSecond,
                 p.secondsLeft, terminal && !last ? "   " : "   \n");
    std::fflush(stderr);
  }

 private:
  bool terminal;
  std::chrono::steady_clock::time_point shown{};
  uint64_t lastDone = UINT64_MAX;
};

}  // namespace

// The order matters. Arguments and the --csv path are checked before any compile, and parameters
// and signals are checked after it, since they come from the compiled program's setup. The handler
// is installed only around the run.
int sweepCommand(int argc, char* argv[]) {
  Options options;
  if (std::optional<int> problem = parseArgs(argc, argv, options)) return *problem;
  if (options.csv) {
    if (std::optional<std::string> problem = outputPathProblem(*options.csv)) {
      return fileError(base::TrF("出力ファイルは使用中です: {0} ({1})", *options.csv, *problem));
    }
  }

  Result<base::ProjectSources> sources = base::loadProjectSources(options.input);
  if (!sources) return fileError(sources.status().message());
  for (const std::string& note : sources->notes) std::fprintf(stderr, "orvexs-cli: %s\n", note.c_str());
  const compiler::CompileInput& input = sources->input;
  base::ProjectLines lines;
  // Only a path ending in .wfp has project lines read. Otherwise readSimulatorSetup gets an empty
  // ProjectLines.
  if (options.input.size() >= 4 && options.input.substr(options.input.size() - 4) == ".wfp") {
    Result<base::ProjectLines> loaded = base::LoadProjectLines(options.input);
    if (!loaded) return fileError("project file: " + loaded.status().message());
    lines = std::move(*loaded);
  }
  const compiler::CompileResult program = compiler::compile(input);
  for (const std::string& notice : program.notices) std::fprintf(stderr, "orvexs-cli: %s\n", notice.c_str());
  // Either an error count or a failed compile stops the sweep with status 1, after printing the
  // compiler's messages.
  if (program.errorCount > 0 || !program.succeeded) {
    for (const std::string& message : program.messages) std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }

  engine::SimulatorSetup setup = engine::readSimulatorSetup(lines, program);
  // Each --vary must name a parameter of the program. The error lists the known ones, or says
  // there are none.
  for (const engine::SweepAxis& axis : options.axes) {
    const bool known = std::any_of(setup.parameters.begin(), setup.parameters.end(),
                                   [&](const engine::ParameterRow& r) { return r.name == axis.name; });
    if (!known) {
      std::string names;
      for (const engine::ParameterRow& r : setup.parameters) names += (names.empty() ? "" : ", ") + r.name;
      return usageError("the program has no parameter '" + axis.name + "'" +
                        (names.empty() ? std::string(" (it has none)") : " (parameters: " + names + ")"));
    }
  }
  for (const engine::MetricChoice& metric : options.metrics) {
    // Checks both the signal and the reference of each metric. An empty name (for example, no
    // reference) is skipped.
    for (const std::string& name : {metric.signal, metric.reference}) {
      if (name.empty() || std::find(setup.signalNames.begin(), setup.signalNames.end(), name) != setup.signalNames.end()) {
        continue;
      }
      std::string known;
      for (const std::string& s : setup.signalNames) known += (known.empty() ? "" : ", ") + s;
      return usageError("the program has no signal '" + name + "' (signals: " + known + ")");
    }
  }
  std::vector<std::string> badValues;
  engine::SweepRequest request;
  // parameterValues collects the names of project values that are not numbers in badValues. Only
  // the first one is reported.
  request.inputs.parameters = engine::parameterValues(setup.parameters, badValues);
  if (!badValues.empty()) {
    return fileError("the value of parameter " + badValues.front() + " in the project is not a number");
  }
  request.inputs.settings = setup.settings;
  if (options.recTime) request.inputs.settings.recTime = *options.recTime;
  request.inputs.projectFolder = input.projectFolder;
  request.axes = options.axes;
  request.metrics = options.metrics;
  request.branchPad = input.device.branchPad;
  // The same gridSize as in parseArgs, so the points chosen here agree with the run count checked
  // there.
  request.points = engine::sweepIndexes(engine::gridSize(options.axes), options.random, options.seed,
                                        options.shardIndex, options.shardCount);
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0, and then one job is used.
  request.jobs = options.jobs > 0 ? options.jobs : static_cast<int>(cores > 0 ? cores : 1);

  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  // The previous SIGINT action is kept so it can be put back after the run.
  sigaction(SIGINT, &action, &previous);
  engine::SweepRunner runner(program);
  ProgressLine progress;
  const std::vector<engine::SweepRow> rows = runner.run(request, [&](const engine::SweepProgress& p) {
    // The flag is read only here, so a cancel takes effect at the next progress report.
    if (gInterrupted) runner.cancel();
    // A report counts as last when all runs are done or the run was cancelled, so the final line
    // gets its newline.
    progress.show(p, p.done == p.total || runner.wasCancelled());
  });
  // After this, Ctrl-C again behaves as it did before the sweep, including while the CSV is being
  // written.
  sigaction(SIGINT, &previous, nullptr);

  // Rows are written even after an interrupt. They hold only the finished runs.
  const std::string text = csvText(options, rows);
  if (options.csv) {
    if (Status written = base::writeFileReplacing(*options.csv, text); !written) {
      return fileError(base::TrF("出力ファイルは使用中です: {0} ({1})", *options.csv, written.message()));
    }
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  const auto failed = std::count_if(rows.begin(), rows.end(), [](const engine::SweepRow& r) { return !r.ok; });
  for (const engine::SweepRow& row : rows) {
    if (!row.ok) {
      std::fprintf(stderr, "orvexs-cli: run %llu failed: %s\n", static_cast<unsigned long long>(row.index),
                   row.failure.c_str());
      break;  // one is enough here; every row says it in the CSV
    }
  }
  // An interrupt takes precedence over failed runs: 130 is returned even when some rows failed.
  if (runner.wasCancelled()) {
    std::fprintf(stderr, "orvexs-cli: interrupted; %zu of %zu runs written\n", rows.size(), request.points.size());
    return 130;
  }
  return failed > 0 ? 1 : 0;
}

}  // namespace orvex::cli
