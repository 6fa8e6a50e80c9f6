// TFormSim: the unit run. The download and start through the workspace's
// unit session, the live values the receive thread reads, the recording
// from the unit into the record buffer and its hand-over to the curve
// window block by block, the parameter sends during the run, and the stop.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "app/qt_tr.h"
#include "compiler/compile_result.h"
#include "compiler/device_config.h"
#include "device/live_record.h"
#include "device/unit_compare.h"
#include "device/unit_session.h"
#include "engine/machine.h"
#include "engine/simulation_run.h"
#include "ui/tform_sim.h"
#include "ui/window_reporter.h"

namespace orvex::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

constexpr int kBlinkStartMs = 200;     // TimerBlink at the start, and its growth per block
constexpr int kBlinkLongestMs = 5000;

}  // namespace

// The device run as the unit is to get it: the run preparation (with the
// filters' frames), the device configuration for the attached board, the
// frames' contents. With `record` the recording is laid out in the record
// buffer and armed from the start. Nothing when anything refuses; the reason
// has been shown and the unit got nothing.
std::optional<device::DeviceRunRequest> TFormSim::prepareDeviceRun(bool record) {
  if (!compiled || simulating()) return std::nullopt;
  reporter = std::make_unique<WindowReporter>(*this, space);
  reporter->clearLog();
  if (!commitRunEdits()) return std::nullopt;
  std::optional<engine::RunInputs> inputs = runInputsFromWindow();
  if (!inputs) return std::nullopt;
  // A recording longer than memory allows is refused with what it needs.
  if (record && !runSizeAccepted(inputs->settings, inputs->recordNames.size())) return std::nullopt;
  inputs->unitRunButtonDown = true;

  // A recording may replace the record buffer: nothing reads it meanwhile.
  // Without one the recording on show stays as it is.
  if (record) space.detachRecording();
  engine::SimulationRun preparation(machine(), recordBuffer(), *reporter, *compiled);
  preparation.inputs = std::move(*inputs);
  if (const Status ready = preparation.prepareRun(); !ready) {
    dialogs().inform(qs(ready.message()));
    return std::nullopt;
  }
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
    return std::nullopt;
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
  if (record) {
    lastUnitRecording.inputs = std::make_unique<engine::RunInputs>(preparation.inputs);
    lastUnitRecording.thin = preparation.parameters().thin;
    lastUnitRecording.periodMs = request.periodMs;
    lastUnitRecording.stored = 0;
    ToolBtnCompare->setEnabled(false);
  }
  if (record) {
    if (!layOutRecording(preparation)) return std::nullopt;
    request.recordingArmed = true;
    request.recordTarget = recordTarget();
  }
  return request;
}

bool TFormSim::startDeviceRun(std::optional<device::DeviceRunRequest> request) {
  if (!request) request = prepareDeviceRun(false);
  if (!request) return false;
  const Result<device::RunStartOutcome> started = space.unit().startDeviceRun(*request);
  if (!started) {
    dialogs().inform(qs(started.status().message()));
    return false;
  }
  return true;
}

// --- recording from the unit -----------------------------------------------------------

// The recording's rows in the record buffer: as many as the record time
// holds at the thinning, each with the recorded signals and the duty and
// stamp word.
bool TFormSim::layOutRecording(engine::SimulationRun& preparation) {
  const engine::RunParameters& params = preparation.parameters();
  unitRecording = engine::RecordingDescription{};
  unitRecording.columns = static_cast<int>(preparation.recordVariables().size()) + 1;
  unitRecording.timeStep = static_cast<float>(params.thin) * machine().dt;
  unitRecording.recordTime = params.recTime;
  unitRecording.recordLength = params.dots;
  unitRecording.title = base::N_("運転履歴モニタ");  // data: the caption shows it translated
  unitRecording.names = checkedSignals();
  unitRecording.simulation = false;
  recordAddresses = preparation.recordVariables();
  recordBlockRows = params.blockRows;
  if (const Status room = preparation.allocRecordBuffer(params.dots); !room) {
    dialogs().inform(qs(room.message()));
    return false;
  }
  unitRecording.buffer = recordBuffer().data();
  return true;
}

device::RecordTarget TFormSim::recordTarget() {
  return {recordBuffer().data(), unitRecording.recordLength, recordBlockRows};
}

void TFormSim::ToolBtnRecClick() {
  if (!space.deviceInfo().unitPresent) return;
  if (recording) {
    stopUnitRecording();
    return;
  }
  space.closeCurves();
  if (unitRunning) {
    // The program runs: only the layout and the arm.
    std::optional<device::DeviceRunRequest> request = prepareDeviceRun(true);
    if (!request) return;
    if (unitRecording.recordLength <= 0) {
      dialogs().inform(app::QTr("記録時間が短すぎます。記録パラメータを見直してください。"));
      return;
    }
    if (const Status armed = space.unit().armRecording(recordTarget(), request->thinning); !armed) {
      dialogs().inform(qs(armed.message()));
      return;
    }
  } else {
    std::optional<device::DeviceRunRequest> request = prepareDeviceRun(true);
    if (!request) return;
    if (unitRecording.recordLength <= 0) {
      dialogs().inform(app::QTr("記録時間が短すぎます。記録パラメータを見直してください。"));
      return;
    }
    if (!startDeviceRun(std::move(request))) return;
    enterUnitRunState();
  }
  recording = true;
  space.setRunState(app::RunState::recording);
  showRecordButton(true);
  EditThin->setEnabled(false);
  EditRec->setEnabled(false);
  TimerBlink->setInterval(kBlinkStartMs);
  TimerBlink->start();
}

// The recording display: "記録中" blinks; each finished block goes to the
// curve window, and the wait grows as the recording gets longer.
void TFormSim::TimerBlinkTimer() {
  const std::shared_ptr<device::ReceiveShared> shared = space.unit().receiveState();
  if (!recording || !shared) {
    TimerBlink->stop();
    return;
  }
  blinkShown = !blinkShown;
  StatusPanel0->setText(blinkShown ? app::QTr("記録中") : QString());
  const int stored = std::min(static_cast<int>(shared->count), unitRecording.recordLength);
  if (shared->newData.exchange(false)) {
    handOverRecording(stored);
    TimerBlink->setInterval(std::min(TimerBlink->interval() + kBlinkStartMs, kBlinkLongestMs));
  }
  if (stored >= unitRecording.recordLength && !shared->recording) {
    endRecordingState();
    StatusPanel0->setText(app::QTr("実機運転中"));
  }
  if (const std::string failure = space.unit().receiveFailure(); !failure.empty()) {
    // Unplugged mid-recording: the records so far are kept and shown.
    if (stored > 0) handOverRecording(stored);
    endRecordingState();
    ToolBtnStopClick();
    dialogs().inform(qs(failure));
  }
}

void TFormSim::handOverRecording(int stored) {
  if (const std::shared_ptr<device::ReceiveShared> shared = space.unit().receiveState()) {
    lastUnitRecording.firstStamp = shared->firstStamp;
  }
  lastUnitRecording.stored = stored;
  ToolBtnCompare->setEnabled(stored > 0 && compiled != nullptr);
  engine::RecordingDescription shown = unitRecording;
  shown.available = stored;
  space.showRecording(shown, recordAddresses, graphNames(), false);
}

// Stops a recording early: the records of finished blocks stay and show.
void TFormSim::stopUnitRecording() {
  if (!recording) return;
  const std::shared_ptr<device::ReceiveShared> shared = space.unit().receiveState();
  const int stored = shared ? std::min(static_cast<int>(shared->count), unitRecording.recordLength) : 0;
  const bool blocks = space.unit().stopRecording(livePeriodMs);
  endRecordingState();
  if (blocks && stored > 0) handOverRecording(stored);
}

void TFormSim::endRecordingState() {
  recording = false;
  TimerBlink->stop();
  showRecordButton(false);
  EditThin->setEnabled(true);
  EditRec->setEnabled(true);
  if (unitRunning) space.setRunState(app::RunState::unitRunning);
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
  LabelMon->setText(app::QTr("数値モニタ"));
  StatusPanel0->setText(app::QTr("実機運転中"));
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
  LabelMon->setText(app::QTr("グラフ選択"));
  PanelFrame->show();
}

void TFormSim::ToolBtnStopClick() {
  releaseRunButton();
  stopUnitRecording();
  leaveUnitRunState();
  const device::StopOutcome stopped = space.unit().stopDeviceRun();
  StatusPanel1->clear();
  StatusPanel0->setText(app::QTr("運転停止中"));
  app::DeviceMenus menus;
  menus.info = stopped.infoMenuEnabled;
  if (stopped.writeMenuEnabled) menus.write = true;
  space.setDeviceMenus(menus);
  if (stopped.purgeFailed) dialogs().inform(QString::fromUtf8(device::kPurgeFailed));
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

// --- the unit against the simulation -------------------------------------------------------

void TFormSim::ToolBtnCompareClick() {
  if (!compiled || !lastUnitRecording.inputs || lastUnitRecording.stored <= 0) return;
  const UnitRecordingRun& made = lastUnitRecording;
  const device::UnitRows rows{recordBuffer().data(), unitRecording.columns, made.stored, made.firstStamp, made.thin};
  // The simulation runs from cycle 0 to the unit's last recorded cycle, in
  // a Machine and buffer of its own: the unit's rows stay where they are.
  auto simulated = std::make_unique<engine::Machine>();
  engine::RecordBuffer buffer;
  engine::installProgram(*simulated, *compiled, space.deviceInfo().branchPad);
  WindowReporter reporter(*this, space);
  engine::SimulationRun simulation(*simulated, buffer, reporter, *compiled);
  simulation.inputs = *made.inputs;
  simulation.inputs.unitRunButtonDown = false;
  const double seconds = (device::lastCycle(rows) + made.thin + 1) * made.periodMs / 1000.0;
  simulation.inputs.settings.recTime = QString::number(seconds, 'g', 9).toStdString();
  if (simulation.runSimulation() != engine::RunState::finished) {
    dialogs().inform(app::QTr("比較のためのシミュレーションができませんでした"));
    return;
  }
  constexpr double kTolerance = 1e-6;
  QStringList lines{app::QTrF("◇実機とシミュレーションの比較（{0} 記録、周期 {1} から、許容差 {2}）", made.stored,
                              made.firstStamp, QString::number(kTolerance))};
  for (const device::SignalComparison& c :
       device::compareWithSimulation(rows, simulation.recording(), unitRecording.names, made.periodMs, kTolerance)) {
    const QString maxAbs = QString::number(c.maxAbs);
    const QString maxRel = QString::number(c.maxRel);
    lines << (c.partedAtSeconds
                  ? app::QTrF("  {0}：最大差 {1}、最大相対差 {2}、t={3} s で許容差を超えました", c.name, maxAbs, maxRel,
                              QString::number(*c.partedAtSeconds))
                  : app::QTrF("  {0}：最大差 {1}、最大相対差 {2}、許容差の内です", c.name, maxAbs, maxRel));
  }
  space.showMessages(lines);
  // The simulation under the unit's curves, from the cycle the recording
  // started at.
  engine::RecordingDescription under = simulation.recording();
  const int skip = static_cast<int>(made.firstStamp / static_cast<std::uint32_t>(made.thin));
  if (skip < under.available) {
    under.buffer += static_cast<std::size_t>(skip) * static_cast<std::size_t>(under.columns);
    under.available -= skip;
    under.recordLength = under.available;
    emit space.comparisonShown(under, app::QTr("シミュレーション"));
  }
}

}  // namespace orvex::ui
