/*
 * Implements the workspace's operations, most of which only emit a signal for the windows to act
 * on. The few that keep state hold the last compile, the names of the recording on show, its
 * staleness and the run state. The constructor builds the unit session last, with a monitor
 * callback that brings log lines from any thread onto the workspace's thread. Requests that want
 * an answer (layout, device run request, settings gathering) pass an out-parameter through a
 * signal and read it once emit returns, so the answer is whatever the connected slots wrote by
 * then.
 */
#include "app/workspace.h"

#include <QStringList>
#include <QThread>
#include <algorithm>

#include "compiler/compile_result.h"
#include "compiler/listing.h"
#include "device/frames.h"
#include "device/unit_choice.h"
#include "engine/machine.h"
#include "app/qt_tr.h"

namespace orvex::app {

Workspace::Workspace(Dialogs& dialogs, std::unique_ptr<device::UsbLink> link, bool askWhenNoUnit, QObject* parent)
    : QObject(parent),
      dialogs_(dialogs),
      machineState(std::make_unique<engine::Machine>()),
      askNoUnit(askWhenNoUnit) {
  // A null link becomes a link with no unit behind it, so the session is always built and later
  // session calls need no null check.
  if (!link) link = device::makeUnitLink(device::UnitChoice{device::UnitChoice::Kind::none, {}});
  // The receive thread logs a frame too ("#02g0A" at the end of a
  // recording): its lines reach the monitor through this thread's queue.
  auto monitor = [this](const std::string& line) {
    const QString text = QString::fromStdString(line);
    // On the workspace's own thread the line goes out at once; from the receive thread it is
    // posted to this object's queue, with the text captured by value because the caller's string
    // need not outlive the call.
    if (QThread::currentThread() == thread()) {
      log(text);
    } else {
      QMetaObject::invokeMethod(this, [this, text] { log(text); }, Qt::QueuedConnection);
    }
  };
  session = std::make_unique<device::UnitSession>(std::move(link), monitor);
}

// The session goes first: its receive thread ends before anything it reports to.
Workspace::~Workspace() { session.reset(); }

// --- the project -------------------------------------------------------------------

void Workspace::announceProjectOpened(const QRect& mainGeometry) { emit projectOpened(mainGeometry); }

// Each connected window fills its own part during the emit; a field no window fills keeps its
// default from CompanionLayout.
CompanionLayout Workspace::collectLayout() {
  CompanionLayout layout;
  emit layoutRequested(layout);
  return layout;
}

// Without a host the result is true, which callers read as "not saved".
bool Workspace::saveProject() { return projectHost == nullptr || projectHost->SaveProject(); }

bool Workspace::saveProjectAs() { return projectHost == nullptr || projectHost->SaveProjectAs(); }

// --- the compiled program -------------------------------------------------------------

void Workspace::publishCompile(std::shared_ptr<const compiler::CompileResult> result) {
  compiled = std::move(result);
  emit compileFinished(compiled);
}

void Workspace::presentProgram() {
  // With no compile, or a failed one, nothing is emitted and the simulator window keeps what it
  // shows.
  if (compiled && compiled->succeeded) emit programPresented(compiled);
}

void Workspace::discardProgram() { emit programDiscarded(); }

void Workspace::setProgramActionsEnabled(bool on) { emit programActionsChanged(on); }

// --- the recording on show --------------------------------------------------------------

void Workspace::showRecording(const engine::RecordingDescription& recording, std::vector<int> addresses,
                              std::vector<std::vector<std::string>> graphs, bool simulated) {
  recorded = recording.names;
  simulatedRecording = simulated;
  resultStaleness = Staleness::current;
  emit recordingShown(recording, addresses, graphs);
  emit resultsStaleChanged(resultStaleness);
}

void Workspace::markResultsStale(Staleness why) {
  // Nothing is emitted while no recording is on show, or when the reason is already the current
  // one.
  if (recorded.empty() || why == resultStaleness) return;
  // Keeps the stronger reason. For example, after programChanged a parameterChanged returns here,
  // so the curves still read as made by an older program.
  if (why == Staleness::parameterChanged && resultStaleness != Staleness::current) return;
  resultStaleness = why;
  emit resultsStaleChanged(why);
}

void Workspace::startRecording(const engine::RecordingDescription& recording, std::vector<int> addresses,
                               std::vector<std::vector<std::string>> graphs) {
  recorded = recording.names;
  simulatedRecording = recording.simulation;
  // The rows that grow come from the program and values now in place.
  resultStaleness = Staleness::current;
  emit recordingStarted(recording, addresses, graphs);
  emit resultsStaleChanged(resultStaleness);
}

void Workspace::detachRecording() { emit recordingDetached(); }

bool Workspace::isRecorded(const std::string& name) const {
  return std::find(recorded.begin(), recorded.end(), name) != recorded.end();
}

void Workspace::changeGraphs(std::vector<std::vector<std::string>> graphs, bool reopen) {
  emit graphsChanged(graphs, reopen);
}

void Workspace::closeCurves() { emit curvesCloseRequested(); }

// --- run state -----------------------------------------------------------------------------

void Workspace::setRunState(RunState next) {
  // Setting the same state again emits nothing, so listeners see only real transitions.
  if (next == state) return;
  state = next;
  emit runStateChanged(state);
}

void Workspace::requestUnitStop() { emit unitStopRequested(); }

// --- the unit ---------------------------------------------------------------------------------

void Workspace::sendCommand(const std::string& text) {
  // Without a unit the link refuses every write, as the bridge library does;
  // only a unit that stops taking frames is worth a line.
  if (Status sent = session->sendCommand(text); !sent && session->unitPresent()) {
    log(QString::fromStdString(sent.message()));
  }
}

void Workspace::sendStopSequence() { session->stopSequence(); }

std::optional<device::DeviceRunRequest> Workspace::deviceRunRequest() {
  std::optional<device::DeviceRunRequest> request;
  emit deviceRunRequested(request);
  // The hint is shown only when no slot filled the request and nothing has been compiled yet.
  if (!request && !compiled) dialogs_.inform(QTr("先にコンパイルしてください"));
  return request;
}

void Workspace::requestInfo(int purpose) {
  // On a failed send the reason is logged and infoRequested is not emitted, so nothing starts
  // waiting for a reply.
  if (Status asked = session->requestInfo(purpose); !asked) {
    log(QString::fromStdString(asked.message()));
    return;
  }
  emit infoRequested();
}

// --- messages ----------------------------------------------------------------------------------

void Workspace::log(const QString& line) { emit logged(line); }

void Workspace::clearLog() { emit logCleared(); }

void Workspace::showStatus(StatusWindow window, int panel, const QString& text) {
  emit statusShown(window, panel, text);
}

QString Workspace::listing(bool tokens) const {
  // Before any compile the listing is empty. After a failed compile it is still built from that
  // compile's tokens or symbols.
  if (!compiled) return QString();
  QStringList text;
  const std::vector<std::string> lines =
      tokens ? compiler::tokenListing(compiled->tokens) : compiler::symbolListing(compiled->symbols);
  for (const std::string& line : lines) text << QString::fromStdString(line);
  return text.join('\n');
}

// --- settings -------------------------------------------------------------------------------------

void Workspace::applySettings(const AppSettings& values) { emit settingsApplied(values); }

// Each window writes its values into `values` during the emit, before the caller writes the
// settings.
void Workspace::gatherSettings(AppSettings& values) { emit settingsGathering(values); }

}  // namespace orvex::app
