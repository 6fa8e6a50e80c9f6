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
#include "compiler/device_config.h"
#include "device/frames.h"
#include "device/live_record.h"
#include "device/unit_session.h"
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

// --- the unit run ------------------------------------------------------------------------

// The values of the parameter rows, or a message naming the one that is no number.
std::optional<engine::RunInputs> TFormSim::runInputsFromWindow() {
  engine::RunInputs inputs;
  inputs.settings = {EditPeriod->text().trimmed().toStdString(), EditThin->text().trimmed().toStdString(),
                     EditRec->text().trimmed().toStdString()};
  for (const ParameterRowWidgets& row : rows) {
    const std::optional<double> value = engine::fieldValue(row.edit->text().toStdString());
    if (!value) {
      dialogs().inform(QStringLiteral("パラメータ ") + qs(row.name) + QStringLiteral(" の値 「") + row.edit->text() +
                       QStringLiteral("」 を数値として読むことができません"));
      return std::nullopt;
    }
    inputs.parameters.push_back({row.name, static_cast<float>(*value)});
  }
  inputs.recordNames = checkedSignals();
  inputs.projectFolder = space.projectFolder();
  return inputs;
}

// The device run start: the run preparation with the unit's filter frames,
// the device configuration for the attached board, then the download and
// the start through the unit session. False, with the reason shown, when
// anything refuses; the unit then got nothing.
bool TFormSim::startDeviceRun() {
  if (!compiled || simulating()) return false;
  reporter = std::make_unique<WindowReporter>(*this, space);
  reporter->clearLog();
  if (!commitRunEdits()) return false;
  std::optional<engine::RunInputs> inputs = runInputsFromWindow();
  if (!inputs) return false;
  inputs->unitRunButtonDown = true;

  space.detachRecording();
  engine::SimulationRun preparation(machine(), recordBuffer(), *reporter, *compiled);
  preparation.inputs = std::move(*inputs);
  if (!preparation.prepareRun()) return false;  // the preparation has said why
  EditPeriod->setText(qs(preparation.inputs.settings.period));

  const std::optional<device::InfoReply>& reply = space.unit().lastReply();
  const compiler::AnalogueSetup analogue = compiler::analogueSetup(*compiled);
  const compiler::DeviceConfig config =
      compiler::buildDeviceConfig(compiled->symbols, reply ? reply->exId : 0u, analogue);
  QStringList notes;
  for (const std::string& note : config.notes) notes << qs(note);
  if (!notes.isEmpty()) space.showMessages(notes);
  if (config.failed()) {
    dialogs().inform(qs(config.failureMessage()));
    return false;
  }

  device::DeviceRunRequest request = device::deviceRunRequest(machine(), preparation, config, analogue);
  request.thinningEditZero = EditThin->text().trimmed() == QStringLiteral("0");
  // The receive thread's display step: posted to the workspace, which
  // outlives the thread, and shown here from the GUI thread.
  app::Workspace* workspace = &space;
  request.display = [workspace] {
    QMetaObject::invokeMethod(workspace, &app::Workspace::liveValuesDue, Qt::QueuedConnection);
  };
  unitCode = preparation.unitCode();
  livePeriodMs = request.periodMs;
  const Result<device::RunStartOutcome> started = space.unit().startDeviceRun(request);
  if (!started) {
    dialogs().inform(qs(started.status().message()));
    return false;
  }
  return true;
}

// The receive thread's latest record: one row per signal of LBoxVars in
// LBoxMon (the checked ones carry the values, in order), the calculation
// time and the unit's elapsed time.
void TFormSim::showLiveValues() {
  if (!unitRunning) return;
  const std::shared_ptr<device::ReceiveShared> shared = space.unit().receiveState();
  if (!shared) return;
  const device::LiveRecord latest = shared->latest();
  std::size_t next = 0;
  for (int i = 0; i < LBoxVars->count(); ++i) {
    QString text;
    if (LBoxVars->item(i)->checkState() == Qt::Checked && next < latest.values.size()) {
      text = qs(device::monitorValueText(latest.values[next++]));
    }
    if (i < LBoxMon->count()) LBoxMon->item(i)->setText(text);
    else LBoxMon->addItem(text);
  }
  StatusPanel1->setText(qs(device::dutyText(latest.duty)));
  LabelMon->setText(qs(device::elapsedText(latest.stamp, livePeriodMs)));
  const std::string failure = space.unit().receiveFailure();
  if (!failure.empty()) {
    // The unit went away: the run ends here, with what it said.
    ToolBtnStopClick();
    dialogs().inform(qs(failure));
  }
}

// --- the unit run's window state ------------------------------------------------------

bool TFormSim::isRunning() const { return unitRunning || ToolBtnExec->isChecked(); }

void TFormSim::releaseRunButton() { ToolBtnExec->setChecked(false); }

void TFormSim::updateDeviceButtons() {
  const bool unit = space.deviceInfo().unitPresent;
  const bool noFileInput = compiled && compiled->noFileInput;
  ToolBtnExec->setEnabled(unit && noFileInput);
  // Recording from the unit comes with the receive path's window side.
  ToolBtnRec->setEnabled(false);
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
  const device::StopOutcome stopped = space.unit().stopDeviceRun();
  StatusPanel1->clear();
  StatusPanel0->setText(QStringLiteral("運転停止中"));
  app::DeviceMenus menus;
  menus.info = stopped.infoMenuEnabled;
  if (stopped.writeMenuEnabled) menus.write = true;
  space.setDeviceMenus(menus);
  if (stopped.purgeFailed) dialogs().inform(QString::fromUtf8(device::kPurgeFailed));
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
  // The "y" frame, then every filter tuned by this parameter anew.
  const Status sent =
      space.unit().sendParameterChange(machine(), unitCode, static_cast<std::uint16_t>(row.address));
  if (!sent) logLine(qs(sent.message()));
  sendPending = false;
}

}  // namespace orvex::ui
