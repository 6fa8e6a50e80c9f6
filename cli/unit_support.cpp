/*
 * Shared steps of the unit commands: exit statuses (2 from usageError after the unit usage text, 1
 * from failure), timing helpers, opening a session, waiting for the unit's information reply, and
 * preparing a project. A command calls openSession, then awaitInfo, then prepareProject with the
 * device information and board id from that reply, then PreparedRun::request to build the device
 * run request. Each step reports its own problem on stderr and leaves the exit status in `status`,
 * so callers only return it. PreparedRun owns the machine, buffer and reporter that its
 * SimulationRun holds references to.
 */
#include "cli/unit_support.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <thread>

#include "base/project_model.h"
#include "base/project_sources.h"
#include "compiler/compiler.h"
#include "device/unit_choice.h"

namespace orvex::cli {

// The unit usage text follows the message because kUnitUsage already ends in a newline; 2 marks a
// command-line mistake, apart from the 1 of failure.
int usageError(const std::string& message) {
  std::fprintf(stderr, "orvexs-cli: %s\n%s", message.c_str(), kUnitUsage);
  return 2;
}

int failure(const std::string& message) {
  std::fprintf(stderr, "orvexs-cli: %s\n", message.c_str());
  return 1;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Measured on the steady clock, so changing the wall clock during a recording cannot trip the
// silence check.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Opens the chosen unit. Nothing when there is none (the message is out).
std::unique_ptr<device::UnitSession> openSession(const UnitOptions& options, int& status) {
  // The unit comes from --unit, or else from the environment; a choice that cannot be made is a
  // usage error (status 2).
  Result<device::UnitChoice> choice = device::chooseUnitFromEnvironment(options.unit);
  if (!choice) {
    status = usageError(choice.status().message());
    return nullptr;
  }
  device::UnitSession::LineSink monitor;
  // Without --log the sink stays empty and the session's monitor lines are dropped.
  if (options.log) monitor = [](const std::string& line) { std::fprintf(stderr, "log: %s\n", line.c_str()); };
  auto session = std::make_unique<device::UnitSession>(device::makeUnitLink(*choice), monitor);
  const device::OpenOutcome opened = session->openUnit();
  if (!opened.unitPresent) {
    status = failure("no unit found on " + choice->describe() + ": " + opened.problem);
    return nullptr;
  }
  return session;
}

// Waits out the information request the open made, tick by tick.
std::optional<device::InfoOutcome> awaitInfo(device::UnitSession& session, int& status) {
  // Polls every kInfoTimerMs while the request is still pending. A reply taken returns its
  // outcome; a reply that cannot be read fails at once; if the session stops waiting without
  // either, the unit did not answer.
  while (session.infoWaiting()) {
    sleepMs(device::kInfoTimerMs);
    device::InfoPoll poll = session.pollInfo();
    if (poll.state == device::InfoPoll::State::taken) return std::move(poll.outcome);
    if (poll.state == device::InfoPoll::State::failed) {
      status = failure("the unit's information reply could not be read: " + poll.problem.message());
      return std::nullopt;
    }
  }
  status = failure("the unit did not answer the information request");
  return std::nullopt;
}

void CliReporter::message(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
// Only ordinary log lines depend on --log; logProblem lines always reach stderr.
void CliReporter::log(const std::string& line) {
  if (showLog) std::fprintf(stderr, "log: %s\n", line.c_str());
}
void CliReporter::logProblem(const std::string& line) { std::fprintf(stderr, "log: %s\n", line.c_str()); }

namespace {
bool endsWith(std::string_view text, std::string_view tail) {
  // The size test comes first because substr throws when its start passes the end; for "a.wfp" and
  // ".wfp" it compares substr(1).
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}
}  // namespace

device::DeviceRunRequest PreparedRun::request() const {
  device::DeviceRunRequest r = device::deviceRunRequest(machine, *run, config, compiler::analogueSetup(program));
  // Only the exact setting text "0" counts; "00" or " 0" leave the flag false.
  r.thinningEditZero = setup.settings.thin == "0";
  return r;
}

std::unique_ptr<PreparedRun> prepareProject(const UnitOptions& options, const device::DeviceInfo& device,
                                            unsigned exId, int& status) {
  // Requires at least one positional argument, the project path.
  const std::string& path = options.positional.front();
  Result<base::ProjectSources> sources = base::loadProjectSources(path);
  if (!sources) {
    // A project that cannot be loaded exits 2; failure only prints here and its 1 is replaced.
    failure(sources.status().message());
    status = 2;
    return nullptr;
  }
  for (const std::string& note : sources->notes) std::fprintf(stderr, "orvexs-cli: %s\n", note.c_str());
  compiler::CompileInput& input = sources->input;
  input.device = device;
  base::ProjectLines lines;
  // Only a .wfp project has project lines; a single source file leaves them empty for
  // readSimulatorSetup.
  if (endsWith(path, ".wfp")) {
    Result<base::ProjectLines> loaded = base::LoadProjectLines(path);
    if (!loaded) {
      // The message comes from failure, but the status is overwritten to 2, as for a load failure.
      status = failure("project file: " + loaded.status().message());
      status = 2;
      return nullptr;
    }
    lines = std::move(*loaded);
  }
  auto prepared = std::make_unique<PreparedRun>();
  prepared->program = compiler::compile(input);
  for (const std::string& notice : prepared->program.notices) std::fprintf(stderr, "orvexs-cli: %s\n", notice.c_str());
  // Either an error count or a failed compile stops here; the compiler's messages are printed as
  // they are, with no prefix.
  if (prepared->program.errorCount > 0 || !prepared->program.succeeded) {
    for (const std::string& line : prepared->program.messages) std::fprintf(stderr, "%s\n", line.c_str());
    status = 1;
    return nullptr;
  }
  // noFileInput is cleared by the compiler when a Fin call is compiled, and such a program cannot
  // run on the unit.
  if (!prepared->program.noFileInput) {
    status = failure("the program reads a data file with Fin and cannot run on the unit");
    return nullptr;
  }
  prepared->setup = engine::readSimulatorSetup(lines, prepared->program);
  engine::SimulatorSetup& setup = prepared->setup;
  if (setup.signalNames.empty()) {
    status = failure("the program has no signal to show");
    return nullptr;
  }
  // Applied in order, so a later --set of the same name wins; each name must already be a project
  // parameter and each value must read as a number.
  for (const auto& [name, value] : options.sets) {
    auto row = std::find_if(setup.parameters.begin(), setup.parameters.end(),
                            [&wanted = name](const engine::ParameterRow& r) { return r.name == wanted; });
    if (row == setup.parameters.end()) {
      status = usageError("the program has no parameter '" + name + "'");
      return nullptr;
    }
    if (!engine::fieldValue(value)) {
      status = usageError("--set " + name + " needs a number, not '" + value + "'");
      return nullptr;
    }
    row->value = value;
  }
  if (options.record) {
    // Names are checked before the count, so an unknown signal is reported even when too many are
    // given.
    for (const std::string& name : *options.record) {
      if (std::find(setup.signalNames.begin(), setup.signalNames.end(), name) == setup.signalNames.end()) {
        status = usageError("the program has no signal '" + name + "' to record");
        return nullptr;
      }
    }
    if (options.record->size() > static_cast<std::size_t>(engine::kMaxRecordVariables)) {
      status = usageError("at most 32 signals can be recorded");
      return nullptr;
    }
    setup.recorded = *options.record;
  }
  // --time and --thin replace the project's settings as text, after any --set.
  if (options.time) setup.settings.recTime = *options.time;
  if (options.thin) setup.settings.thin = *options.thin;
  std::vector<std::string> bad;
  // Only the first parameter whose value does not read as a number is named.
  std::vector<engine::ParameterValue> values = engine::parameterValues(setup.parameters, bad);
  if (!bad.empty()) {
    status = failure("the value of parameter " + bad.front() + " in the project is not a number");
    return nullptr;
  }
  // The reporter must exist before the run, which keeps a reference to it; both live in the same
  // PreparedRun.
  prepared->reporter = std::make_unique<CliReporter>(options.log);
  engine::installProgram(prepared->machine, prepared->program, input.device.branchPad);
  prepared->run = std::make_unique<engine::SimulationRun>(prepared->machine, prepared->buffer, *prepared->reporter,
                                                          prepared->program);
  engine::RunInputs& in = prepared->run->inputs;
  in.settings = setup.settings;
  in.parameters = std::move(values);
  in.recordNames = setup.recorded;
  in.projectFolder = input.projectFolder;
  // Marks the run as started from the unit-run button.
  in.unitRunButtonDown = true;
  if (const Status ready = prepared->run->prepareRun(); !ready) {
    status = failure(ready.message());
    return nullptr;
  }
  // The board id from the information reply and the program's analogue setup shape the device
  // configuration; its notes are printed even when it failed.
  prepared->config = compiler::buildDeviceConfig(prepared->program.symbols, exId,
                                                 compiler::analogueSetup(prepared->program));
  for (const std::string& note : prepared->config.notes) std::fprintf(stderr, "orvexs-cli: %s\n", note.c_str());
  if (prepared->config.failed()) {
    status = failure(prepared->config.failureMessage());
    return nullptr;
  }
  return prepared;
}

}  // namespace orvex::cli
