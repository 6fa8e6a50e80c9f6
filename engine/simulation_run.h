// One simulation run of a compiled program on the PC: the run preparation
// (run parameters, cleared tables, initial values, filter coefficients, data
// files, the code text for the unit, the recorded signals), the step loop
// with the Fin input and thinning, and the record buffer's rows.
//
// The Machine and the RecordBuffer belong to the caller and outlive the run;
// a SimulationRun is made for one press of the simulation button. Messages
// go out through the RunReporter and the run never waits on them.
//
// Driving it:
//   SimulationRun run(machine, buffer, reporter, compiled);
//   run.inputs = ...;                      // what the simulator window shows
//   run.runSimulation();                   // prepare, allocate, loop to the end
// or, from an event loop, begin() once and runFor(n) until it is not running.
//
// Every step that can fail returns a Status: ok, or the failure with the
// text that names it. The reporter has already been given the step's own
// message box (or log line) when the Status comes back, so a caller shows
// nothing more unless it says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "compiler/compile_result.h"
#include "engine/data_files.h"
#include "engine/machine.h"
#include "engine/record_buffer.h"
#include "engine/run_reporter.h"

namespace orvex::engine {

// The texts of EditPeriod, EditThin and EditRec as typed. The run writes a
// corrected period back here, as the field shows it.
struct RunSettings {
  std::string period = "1";   // ms
  std::string thin = "1";     // one recorded row every so many steps
  std::string recTime = "1";  // s
};

// What the run makes of the settings.
struct RunParameters {
  float period = 1.0f;      // ms, at least 0.1
  float stepPeriod = 1.0f;  // ms: the period within 0.1..160 that counts the steps of the loop
  int periodCount = 400;    // the period in units of 2.5 us, as the unit gets it
  int thin = 1;             // 1..255
  float recTime = 1.0f;     // s, the simulated time
  int dots = 0;             // rows the recording is laid out for
  float blockTime = 0.8f;   // s, one display block of a unit recording
  int blockRows = 0;        // rows per display block
};

// One row of the parameter list: a "CONST" symbol of the program and the
// value its row shows.
struct ParameterValue {
  std::string name;
  float value = 0.0f;
};

struct RunInputs {
  RunSettings settings;
  std::vector<ParameterValue> parameters;  // the parameter rows, in order
  std::vector<std::string> recordNames;    // checked signals of LBoxVars, in list order
  std::string projectFolder;               // data files are read from here; ends in "/"
  bool unitRunButtonDown = false;          // filter coefficients also go out as frames for the unit
};

enum class RunState { idle, ready, running, finished, failed, stopped };

// What a run of some settings will take, worked out before it in the loop's
// own arithmetic: the window can warn and the CLI refuse before a step runs.
struct RunPlan {
  uint64_t steps = 0;        // steps of the loop
  uint64_t rows = 0;         // records taken (every thin-th step, the first after step 0)
  std::size_t columns = 0;   // cells per record: recorded signals + 1
  uint64_t bufferBytes = 0;  // what the record buffer is allocated with
};

// The plan for these settings and `recorded` signals. BadData (with the
// message the run would give) for a setting that is not a number or a
// record time that is not positive.
Result<RunPlan> planRun(const RunSettings& settings, std::size_t recorded);

// TooLarge, with a message that says what the record buffer needs and how to
// make it smaller, when bytes exceed budget.
Status checkRecordBudget(uint64_t bytes, uint64_t budget);

// Megabytes as the messages write them (1 MB = 1,000,000 bytes): whole ones
// from 10 MB on, else three digits ("0.16").
std::string megabytesText(uint64_t bytes);

// Gives the Machine a freshly compiled program, as the simulator window does
// when it takes one over: the compiler's ConstTable with the literal values
// filled in, and the CodeWords with the unit's branch convention.
void installProgram(Machine& machine, const compiler::CompileResult& program, bool branchPad);

// A number typed into a field: blanks around it, an optional sign, digits
// with an optional point and exponent. Nothing for anything else.
std::optional<double> fieldValue(std::string_view text);

// The "z" frames that bring the unit's coefficients of every filter using
// ConstTable[constIndex] (as frequency or damping) up to date; designs them
// into the Machine on the way.
std::vector<std::string> retuneBiquads(Machine& machine, std::string_view codeText, int constIndex);

class SimulationRun {
 public:
  SimulationRun(Machine& machine, RecordBuffer& buffer, RunReporter& reporter,
                const compiler::CompileResult& program);
  SimulationRun(const SimulationRun&) = delete;
  SimulationRun& operator=(const SimulationRun&) = delete;

  RunInputs inputs;

  // --- the steps, in the order the simulation button takes them ---------

  // Reads the run settings and the parameter values into the Machine. A
  // setting that is not a number: BadData, after its message.
  Status getNumConstByStr();

  // Everything before the first step. A failure's text is what begin()
  // shows in its closing message box (the step's own messages already given).
  Status prepareRun();

  // Designs every call of one filter kind (0x3A..0x3E). BadData after the
  // message.
  Status designAllBiquads(int filterCode);

  // The data files of the program. NotFound when a file cannot be opened,
  // BadData when one does not fit its call, after the message or log line.
  Status loadDataFiles();

  // Room for the rows of the run (nothing to do for none). TooLarge when
  // memory is short, after the message.
  Status allocRecordBuffer(int dots);

  // The loop from the current step to the end, with progress reports about
  // every 16 ms. REQUIRES: begin() succeeded.
  RunState simulate();

  // --- whole runs and chunks ----------------------------------------------

  // What the simulation button does: clear the log, prepare, allocate, loop.
  RunState runSimulation();

  // The button's work up to the first step: ok when the loop may start,
  // else the failure whose message boxes have been given.
  Status begin();

  // Up to maxSteps steps, then back to the caller; the run's state after
  // them. Calls made while the run is already stepping do nothing.
  RunState runFor(uint64_t maxSteps);

  // Ends the run before its next step (a stop button); rows so far stay.
  void requestStop() { stopRequested = true; }

  // --- results -------------------------------------------------------------

  RunState state() const { return runState; }
  const RunParameters& parameters() const { return params; }
  const std::vector<int>& recordVariables() const { return recordCells; }
  uint64_t totalSteps() const { return stepLimit; }
  int rowsRecorded() const { return rows; }
  double progressFraction() const;
  // "t=1000ms (1000step)"
  std::string statusText() const;
  // The rows for the curve window: "シミュレーション結果".
  RecordingDescription recording() const;
  const std::string& unitCode() const { return unitCodeText; }
  const std::vector<std::string>& biquadFrames() const { return frames; }
  const std::string& finFile() const { return finPath; }

  // Where allocRecordBuffer learns the free physical memory; tests replace it.
  std::optional<uint64_t> (*freeMemory)() = freePhysicalMemory;

 private:
  Status readRunSettings();  // getNumConstByStr without its message
  void failRun(const std::string& text);
  void finishLoop();
  bool openFinInput();
  bool readFinRow();
  Status lookUpRecordVariables();

  Machine& machine;
  RecordBuffer& buffer;
  RunReporter& out;
  const compiler::CompileResult& program;

  RunParameters params;
  RunState runState = RunState::idle;
  std::vector<int> recordCells;
  std::vector<std::string> recordNames;
  std::string unitCodeText;
  std::vector<std::string> frames;

  std::string finPath;
  LineReader finReader;
  std::string finLine;
  int finLinesRead = 0;
  bool finOpened = false;

  uint64_t stepLimit = 0;
  int rows = 0;
  std::size_t rowCapacity = 0;
  uint32_t thinCountdown = 1;
  bool stepping = false;
  bool stopRequested = false;
};

}  // namespace orvex::engine
