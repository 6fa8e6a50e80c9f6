// orvexs-cli unit record and unit compare: a recording through the receive
// thread, and the same program simulated on the PC lined up by cycle stamp.
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/i18n.h"
#include "cli/unit_support.h"
#include "device/unit_compare.h"
#include "engine/record_csv.h"

namespace orvex::cli {

namespace {

// Used by compareCommand when --tolerance is not given.
constexpr double kDefaultTolerance = 1e-6;

// Row-major recording the receive thread fills: samples rows of `columns` floats each, of which
// only the first `stored` rows hold records.
struct UnitRecording {
  std::vector<float> cells;
  int columns = 0;   // recorded signals + 1
  int samples = 0;   // records the recording was laid out for
  int stored = 0;    // records taken
  // Cycle stamp of the first stored record; compareCommand lines the simulation up by it and
  // derives the last cycle from it.
  std::uint32_t firstStamp = 0;
  std::string problem;  // why it ended early; the records so far stay
};

// Records on the unit as the record button does with the unit stopped:
// download, start armed, take the records, stop.
std::optional<UnitRecording> recordOnUnit(device::UnitSession& session, PreparedRun& prepared, int& status) {
  // Sizes the buffer from the run's parameters, starts an armed run that writes into it, polls the
  // receive state until the run ends, fails or goes silent, then stops and closes the unit. A
  // recording that ended early is still returned with its problem set; only failures before the
  // start return nothing.
  const engine::RunParameters& params = prepared.run->parameters();
  UnitRecording recording;
  recording.columns = static_cast<int>(prepared.run->recordVariables().size()) + 1;
  recording.samples = params.dots;
  if (recording.samples <= 0) {
    status = failure("nothing to record: the record time is shorter than one recorded cycle");
    return std::nullopt;
  }
  // Computed in double so a large recording cannot overflow; 100000 samples of 5 columns take
  // 100000 × 5 × 4 = 2000000 bytes. When free memory cannot be read the check is skipped.
  const double need = static_cast<double>(recording.samples) * recording.columns * sizeof(float);
  if (const std::optional<uint64_t> free = engine::freePhysicalMemory(); free && need > *free / 2.0) {
    status = failure("the recording needs " + std::to_string(static_cast<long long>(need)) + " bytes, more than half of the " +
                     std::to_string(*free) + " bytes of free memory; shorten --time or raise --thin");
    return std::nullopt;
  }
  // The buffer is sized before the run starts and must not be resized afterwards: the receive
  // thread writes through the pointer passed in recordTarget.
  recording.cells.assign(static_cast<std::size_t>(recording.samples) * static_cast<std::size_t>(recording.columns), 0.0f);

  device::DeviceRunRequest request = prepared.request();
  // Overrides what request() derived from the thin setting and takes the thinning from the run's
  // parameters.
  request.thinningEditZero = false;
  request.recordingArmed = true;
  request.thinning = params.thin;
  request.recordTarget = {recording.cells.data(), recording.samples, params.blockRows};
  Result<device::RunStartOutcome> started = session.startDeviceRun(request);
  if (!started) {
    status = failure(started.status().message());
    return std::nullopt;
  }
  std::shared_ptr<device::ReceiveShared> receive = session.receiveState();
  auto heard = Clock::now();
  long seen = 0;
  // Three ways out: the receive side reports a failure, the run is over (neither recording nor
  // armed, and every sample counted), or no new record arrives for kSilenceSeconds.
  for (;;) {
    sleepMs(20);
    if (!receive->failure().empty()) {
      recording.problem = "the unit went away during the recording: " + receive->failure();
      break;
    }
    if (!receive->recording && !receive->armed && receive->count >= recording.samples) break;
    // The silence timer restarts whenever the records counter grows; with 20 ms polls, 250 polls
    // without growth make 5 s.
    if (receive->records > seen) {
      seen = receive->records;
      heard = Clock::now();
    } else if (secondsSince(heard) > kSilenceSeconds) {
      recording.problem = "the unit sent no live records for " + std::to_string(static_cast<int>(kSilenceSeconds)) + " s";
      break;
    }
  }
  // count may pass samples, so it is clamped to the rows the buffer holds.
  recording.stored = std::min(static_cast<int>(receive->count), recording.samples);
  recording.firstStamp = receive->firstStamp;
  // Stop and close happen after every way out of the loop; a failed purge is only warned about and
  // does not change the exit status.
  const device::StopOutcome stopped = session.stopDeviceRun();
  if (stopped.purgeFailed) std::fprintf(stderr, "orvexs-cli: %s\n", device::kPurgeFailed);
  session.closeUnit();
  return recording;
}

// Describes the unit recording for the CSV writer. recordLength against available tells it how
// many rows were actually taken.
engine::RecordingDescription describe(const UnitRecording& recording, const PreparedRun& prepared) {
  engine::RecordingDescription d;
  d.buffer = recording.cells.data();
  d.columns = recording.columns;
  // One row every thin cycles: thin 10 with dt 0.001 s gives 0.01 s per row.
  d.timeStep = static_cast<float>(prepared.run->parameters().thin) * prepared.machine.dt;
  d.recordTime = prepared.run->parameters().recTime;
  d.recordLength = recording.samples;
  d.available = recording.stored;
  d.title = "運転履歴モニタ";  // data, like the window's recordings: the same in every language
  d.names = prepared.setup.recorded;
  d.simulation = false;
  return d;
}

// Opens the unit and prepares the project for it.
std::unique_ptr<PreparedRun> openAndPrepare(const UnitOptions& options, std::unique_ptr<device::UnitSession>& session,
                                            int& status) {
  // Opens the unit, waits for its information reply, lets the session stop a running unit when
  // asked, then prepares the project with that device's information and board id.
  session = openSession(options, status);
  if (!session) return nullptr;
  const std::optional<device::InfoOutcome> info = awaitInfo(*session, status);
  if (!info) return nullptr;
  if (info->askStopRunningUnit) session->answerStopRunningUnit(true);
  return prepareProject(options, info->reply.info, info->reply.exId, status);
}

}  // namespace

// Exit status: whatever a failed step set, 2 when the CSV file cannot be written, 1 when the
// recording ended early, 0 otherwise.
int recordCommand(const UnitOptions& options) {
  int status = 0;
  std::unique_ptr<device::UnitSession> session;
  std::unique_ptr<PreparedRun> prepared = openAndPrepare(options, session, status);
  if (!prepared) return status;
  const std::optional<UnitRecording> recording = recordOnUnit(*session, *prepared, status);
  if (!recording) return status;
  // Whatever was recorded is written, even when the unit went away.
  const std::string text = engine::recordCsvText(describe(*recording, *prepared));
  // With "-" the CSV goes to stdout and the summary line to stderr, so stdout holds the CSV alone.
  if (*options.csv == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  } else if (Status written = engine::writeRecordCsv(*options.csv, text); !written) {
    const std::string message = base::TrF("出力ファイルは使用中です: {0} ({1})", *options.csv, written.message());
    std::fprintf(stderr, "orvexs-cli: %s\n", message.c_str());
    return 2;
  }
  std::fprintf(*options.csv == "-" ? stderr : stdout, "%d of %d records from cycle %u\n", recording->stored,
               recording->samples, recording->firstStamp);
  if (!recording->problem.empty()) return failure(recording->problem);
  return 0;
}

// Unlike record, an early end or an empty recording stops before any comparison. Returns 1 when
// any signal parted from the simulation beyond the tolerance, 0 when none did.
int compareCommand(const UnitOptions& options) {
  int status = 0;
  std::unique_ptr<device::UnitSession> session;
  std::unique_ptr<PreparedRun> prepared = openAndPrepare(options, session, status);
  if (!prepared) return status;
  const std::optional<UnitRecording> recording = recordOnUnit(*session, *prepared, status);
  if (!recording) return status;
  if (!recording->problem.empty()) return failure(recording->problem);
  if (recording->stored == 0) return failure("the unit recorded nothing to compare");

  // The simulation runs from cycle 0 to the unit's last recorded cycle.
  const int thin = prepared->run->parameters().thin;
  const double periodMs = prepared->run->parameters().stepPeriod;
  const std::uint32_t lastStamp =
      device::lastCycle({recording->cells.data(), recording->columns, recording->stored, recording->firstStamp, thin});
  // A fresh machine and buffer, apart from the prepared run's, so the simulation starts from cycle
  // 0 with the program installed for the opened unit's branch pad.
  engine::Machine machine;
  engine::RecordBuffer buffer;
  CliReporter reporter(options.log);
  engine::installProgram(machine, prepared->program, session->deviceInfo().branchPad);
  engine::SimulationRun simulation(machine, buffer, reporter, prepared->program);
  simulation.inputs = prepared->run->inputs;
  // The prepared run has this set true; the simulation leaves it unset.
  simulation.inputs.unitRunButtonDown = false;
  char recTime[32];
  // The simulated time reaches past the unit's last recorded cycle: lastStamp 9990, thin 10 and a
  // 1 ms period give (9990 + 10 + 1) × 1 / 1000 = 10.001 s.
  std::snprintf(recTime, sizeof recTime, "%.9g", (lastStamp + thin + 1) * periodMs / 1000.0);
  simulation.inputs.settings.recTime = recTime;
  // Any state other than finished leaves nothing to compare.
  if (simulation.runSimulation() != engine::RunState::finished) return failure("the simulation did not finish");
  const engine::RecordingDescription simulated = simulation.recording();

  const double tolerance = options.tolerance.value_or(kDefaultTolerance);
  const device::UnitRows unitRows{recording->cells.data(), recording->columns, recording->stored,
                                  recording->firstStamp, thin};
  // Set once any signal reports where it first went beyond the tolerance.
  bool parted = false;
  std::printf("%d records from cycle %u compared, tolerance %g\n", recording->stored, recording->firstStamp, tolerance);
  std::printf("%-16s %14s %14s  %s\n", "signal", "max |diff|", "max rel", "first beyond tolerance");
  for (const device::SignalComparison& c :
       device::compareWithSimulation(unitRows, simulated, prepared->setup.recorded, periodMs, tolerance)) {
    parted = parted || c.partedAtSeconds.has_value();
    // Signals that stayed within the tolerance show "-".
    char first[32] = "-";
    if (c.partedAtSeconds) std::snprintf(first, sizeof first, "t=%.6g s", *c.partedAtSeconds);
    std::printf("%-16s %14.6g %14.6g  %s\n", c.name.c_str(), c.maxAbs, c.maxRel, first);
  }
  return parted ? 1 : 0;
}

}  // namespace orvex::cli
