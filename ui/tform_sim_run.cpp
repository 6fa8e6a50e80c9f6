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
#include <bit>
#include <chrono>

#include "compiler/compile_result.h"
#include "device/frames.h"
#include "engine/machine.h"
#include "engine/number_text.h"
#include "engine/run_reporter.h"
#include "engine/simulation_run.h"
#include "ui/tform_sim.h"

namespace orvex::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Message boxes through the workspace's dialogs, log lines into the
// monitor, status texts into the window's panels.
class WindowReporter : public engine::RunReporter {
 public:
  WindowReporter(TFormSim& sim, app::Workspace& space) : sim(sim), space(space) {}
  void message(const std::string& text) override { space.dialogs().inform(qs(text)); }
  void log(const std::string& line) override { space.log(qs(line)); }
  void clearLog() override { space.clearLog(); }
  void status(int panel, const std::string& text) override { sim.setStatusText(panel, qs(text)); }

 private:
  TFormSim& sim;
  app::Workspace& space;
};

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
    if (simulating() || !startUnitRun || !startUnitRun()) {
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

  engine::RunInputs inputs;
  inputs.settings = {EditPeriod->text().trimmed().toStdString(), EditThin->text().trimmed().toStdString(),
                     EditRec->text().trimmed().toStdString()};
  for (const ParameterRowWidgets& row : rows) {
    const std::optional<double> value = engine::fieldValue(row.edit->text().toStdString());
    if (!value) {
      dialogs().inform(QStringLiteral("パラメータ ") + qs(row.name) + QStringLiteral(" の値 「") + row.edit->text() +
                       QStringLiteral("」 を数値として読むことができません"));
      return;
    }
    inputs.parameters.push_back({row.name, static_cast<float>(*value)});
  }
  inputs.recordNames = checkedSignals();
  inputs.projectFolder = space.projectFolder();

  // The run may replace the record buffer: the curve window lets go of it first.
  space.detachRecording();
  runProgram = compiled;
  run = std::make_unique<engine::SimulationRun>(machine(), recordBuffer(), *reporter, *runProgram);
  run->inputs = std::move(inputs);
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
  if (state == engine::RunState::stopped) setStatusText(0, QStringLiteral("シミュレーションを中止しました"));
  // "Running" must not outlive the run; the time reached stays beside it.
  if (state == engine::RunState::finished) setStatusText(0, QStringLiteral("シミュレーションが終了しました"));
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

// --- the unit run's window state ------------------------------------------------------

bool TFormSim::isRunning() const { return unitRunning || ToolBtnExec->isChecked(); }

void TFormSim::releaseRunButton() { ToolBtnExec->setChecked(false); }

void TFormSim::updateDeviceButtons() {
  const bool unit = space.deviceInfo().unitPresent;
  const bool noFileInput = compiled && compiled->noFileInput;
  ToolBtnExec->setEnabled(unit && noFileInput);
  ToolBtnRec->setEnabled(unit && noFileInput);
  ToolBtnStop->setEnabled(false);
}

void TFormSim::enterUnitRunState() {
  unitRunning = true;
  space.setRunState(app::RunState::unitRunning);
  ToolBtnExec->setChecked(true);
  ToolBtnSim->setEnabled(false);
  EditPeriod->setEnabled(false);
  TrackBar->setEnabled(true);
  ToolBtnStop->setEnabled(true);
  PanelFrame->hide();
  LBoxMon->show();
  LabelMon->setText(QStringLiteral("数値モニタ"));
  StatusPanel0->setText(QStringLiteral("実機運転中"));
}

void TFormSim::leaveUnitRunState() {
  unitRunning = false;
  recording = false;
  space.setRunState(app::RunState::idle);
  EditThin->setEnabled(true);
  EditRec->setEnabled(true);
  ToolBtnSim->setEnabled(true);
  EditPeriod->setEnabled(periodEditable);
  ToolBtnStop->setEnabled(false);
  LBoxMon->hide();
  LabelMon->setText(QStringLiteral("グラフ選択"));
  PanelFrame->show();
}

void TFormSim::ToolBtnStopClick() {
  releaseRunButton();
  leaveUnitRunState();
  space.sendStopSequence();
  StatusPanel1->clear();
  StatusPanel0->setText(QStringLiteral("運転停止中"));
}

void TFormSim::ToolBtnRecClick() {
  // A unit recording needs the unit's live records; without a unit the
  // button is disabled and nothing happens here.
  if (!space.deviceInfo().unitPresent) return;
}

// --- parameter sends during a unit run -------------------------------------------------

void TFormSim::TimerTxDTimer() {
  if (!unitRunning || !sendPending || selected < 0 || !compiled) return;
  const ParameterRowWidgets& row = rows[static_cast<std::size_t>(selected)];
  const float value = machine().ConstTable[static_cast<std::size_t>(row.address)];
  space.sendCommand(device::frames::parameterFrame(static_cast<std::uint16_t>(row.address),
                                                   device::frames::floatBits(value)));
  // Filters tuned by this parameter get their coefficients anew.
  for (const std::string& frame : engine::retuneBiquads(machine(), compiled->ExecCodeText, row.address)) {
    space.sendCommand(frame);
  }
  sendPending = false;
}

}  // namespace orvex::ui
