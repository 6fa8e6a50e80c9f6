// What the orvexs-cli unit commands share: their options, opening the
// unit, waiting for its information reply, and compiling and preparing a
// project for it as the unit-run button does.
#pragma once

#include "cli/usage.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/compile_result.h"
#include "compiler/device_config.h"
#include "device/unit_session.h"
#include "engine/machine.h"
#include "engine/record_buffer.h"
#include "engine/run_reporter.h"
#include "engine/simulation_run.h"
#include "engine/simulator_setup.h"

namespace orvex::cli {


using Clock = std::chrono::steady_clock;

// A unit that sends nothing for this long during a run has gone.
constexpr double kSilenceSeconds = 5.0;

struct UnitOptions {
  std::string sub;
  std::vector<std::string> positional;
  std::optional<std::string> unit;
  bool json = false;
  bool log = false;
  bool erase = false;
  std::optional<std::string> time;
  std::optional<std::string> thin;
  std::optional<std::vector<std::string>> record;
  std::optional<std::string> csv;
  std::optional<std::string> output;
  std::optional<double> tolerance;
  std::vector<std::pair<std::string, std::string>> sets;
};

int usageError(const std::string& message);
int failure(const std::string& message);
void sleepMs(int ms);
double secondsSince(Clock::time_point start);

// Opens the chosen unit. Nothing when there is none (the message is out and
// status set).
std::unique_ptr<device::UnitSession> openSession(const UnitOptions& options, int& status);
// Waits out the information request in flight, tick by tick.
std::optional<device::InfoOutcome> awaitInfo(device::UnitSession& session, int& status);

class CliReporter : public engine::RunReporter {
 public:
  explicit CliReporter(bool showLog) : showLog(showLog) {}
  void message(const std::string& text) override;
  void log(const std::string& line) override;
  void logProblem(const std::string& line) override;

 private:
  bool showLog;
};

// Everything a run on the unit needs from the project, kept together
// because the run refers to the others.
struct PreparedRun {
  compiler::CompileResult program;
  engine::SimulatorSetup setup;
  engine::Machine machine;
  engine::RecordBuffer buffer;
  std::unique_ptr<CliReporter> reporter;
  std::unique_ptr<engine::SimulationRun> run;
  compiler::DeviceConfig config;

  device::DeviceRunRequest request() const;
};

// Compiles the project (options.positional[0]) for the unit `device` with
// board `exId` and prepares it as the unit run does, with --set, --time,
// --thin and --record applied. Nothing on a problem (message out, status set).
std::unique_ptr<PreparedRun> prepareProject(const UnitOptions& options, const device::DeviceInfo& device,
                                            unsigned exId, int& status);

// Recording, comparing and the flash actions (unit_recording.cpp,
// unit_flash.cpp); each returns the exit status.
int recordCommand(const UnitOptions& options);
int compareCommand(const UnitOptions& options);
int writeCommand(const UnitOptions& options);
int standAloneCommand(const UnitOptions& options);
int commandFileCommand(const UnitOptions& options);

}  // namespace orvex::cli
