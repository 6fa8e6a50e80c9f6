// TFormSim: the simulation run and the running state of a unit run.
//
// A simulation is prepared in one go (SimulationRun::begin), then stepped in
// slices from a zero-interval timer, each slice sized to about 20 ms, so the
// window keeps painting and answering between slices. The progress bar and
// the stop button in the status bar show while it runs; a stopped run hands
// the rows it made to the curve window like a finished one. A run is never
// started again from inside itself: the simulation button is disabled until
// it ends, and a slice never starts while another is on the stack (a
// message box shown from inside a slice runs the event loop).
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <chrono>

#include "app/qt_tr.h"
#include "compiler/compile_result.h"
#include "engine/machine.h"
#include "engine/number_text.h"
#include "engine/run_reporter.h"
#include "engine/simulation_run.h"
#include "ui/tform_sim.h"
#include "ui/window_reporter.h"

namespace orvex::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// --- the simulation button -------------------------------------------------------

void TFormSim::ToolBtnExecClick() {
  const QString name = sender() ? sender()->objectName() : QStringLiteral("ToolBtnSim");
  if (name == "ToolBtnExec") {
    // A second press while the unit runs only keeps the button down.
    if (unitRunning) {
      ToolBtnExec->setChecked(true);
      return;
    }
    if (simulating() || !startDeviceRun()) {
      ToolBtnExec->setChecked(false);
      return;
    }
    enterUnitRunState();
    return;
  }
  startSimulation();
}

void TFormSim::startSimulation() {
  if (run || !compiled || unitRunning) return;
  reporter = std::make_unique<WindowReporter>(*this, space);
  reporter->clearLog();
  if (!commitRunEdits()) return;

  std::optional<engine::RunInputs> inputs = runInputsFromWindow();
  if (!inputs) return;
  if (!runSizeAccepted(inputs->settings, inputs->recordNames.size())) return;

  // The run may replace the record buffer: the curve window lets go of it first.
  space.detachRecording();
  runProgram = compiled;
  run = std::make_unique<engine::SimulationRun>(machine(), recordBuffer(), *reporter, *runProgram);
  run->inputs = std::move(*inputs);
  const bool ready = run->begin().isOk();
  EditPeriod->setText(qs(run->inputs.settings.period));  // a corrected period shows in the field
  if (!ready) {
    run.reset();
    runProgram.reset();
    ToolBtnSim->setEnabled(true);
    return;
  }
  StatusPanel1->clear();
  setSimulatingState(true);
  // The buffer is allocated and stays put until the run ends: the curves may grow.
  space.startRecording(run->recording(), run->recordVariables(), graphNames());
  sliceSteps = 256;
  TimerSimRun->start();
}

void TFormSim::TimerSimRunTimer() {
  if (!run || inSlice) return;
  using Clock = std::chrono::steady_clock;
  inSlice = true;
  const Clock::time_point start = Clock::now();
  const engine::RunState state = run->runFor(sliceSteps);
  const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  const long long budget = static_cast<long long>(sliceBudgetMs) * 1000;
  if (spent < budget / 2 && sliceSteps < (uint64_t{1} << 24)) sliceSteps *= 2;
  else if (spent > budget * 2 && sliceSteps > 1) sliceSteps /= 2;
  ProgressSim->setValue(static_cast<int>(run->progressFraction() * ProgressSim->maximum()));
  space.growRecording(run->rowsRecorded());
  inSlice = false;
  if (state != engine::RunState::running) finishSimulation(true);
}

void TFormSim::BtnSimStopClick() { stopSimulation(true); }

void TFormSim::stopSimulation(bool showResult) {
  if (!run) return;
  run->requestStop();
  // Inside a slice (a message box is up) the next slice ends the run.
  if (inSlice) return;
  run->runFor(0);
  finishSimulation(showResult);
}

void TFormSim::finishSimulation(bool showResult) {
  TimerSimRun->stop();
  setSimulatingState(false);
  const engine::RunState state = run->state();
  if (state == engine::RunState::stopped) setStatusText(0, app::QTr("シミュレーションを中止しました"));
  // "Running" must not outlive the run; the time reached stays beside it.
  if (state == engine::RunState::finished) setStatusText(0, app::QTr("シミュレーションが終了しました"));
  if ((state == engine::RunState::finished || state == engine::RunState::stopped) && showResult) {
    space.showRecording(run->recording(), run->recordVariables(), graphNames());
  }
  run.reset();
  runProgram.reset();
}

void TFormSim::setSimulatingState(bool on) {
  space.setRunState(on ? app::RunState::simulating : app::RunState::idle);
  ToolBtnSim->setEnabled(!on);
  ProgressSim->setValue(0);
  ProgressSim->setVisible(on);
  BtnSimStop->setVisible(on);
  BtnSimStop->setEnabled(on);
  // The record set and the run settings were read at the start.
  ScrollVar->setEnabled(!on);
  EditThin->setEnabled(!on);
  EditRec->setEnabled(!on);
  EditPeriod->setEnabled(!on && periodEditable);
}

// --- inputs of a run ------------------------------------------------------------------

// The values of the parameter rows, or a message naming the one that is no number.
std::optional<engine::RunInputs> TFormSim::runInputsFromWindow() {
  engine::RunInputs inputs;
  inputs.settings = {EditPeriod->text().trimmed().toStdString(), EditThin->text().trimmed().toStdString(),
                     EditRec->text().trimmed().toStdString()};
  for (const ParameterRowWidgets& row : rows) {
    const std::optional<double> value = engine::fieldValue(row.edit->text().toStdString());
    if (!value) {
      dialogs().inform(
          app::QTrF("パラメータ {0} の値 「{1}」 を数値として読むことができません", row.name, row.edit->text()));
      return std::nullopt;
    }
    inputs.parameters.push_back({row.name, static_cast<float>(*value)});
  }
  inputs.recordNames = checkedSignals();
  inputs.projectFolder = space.projectFolder();
  return inputs;
}

}  // namespace orvex::ui
