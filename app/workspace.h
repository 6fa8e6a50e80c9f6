// The workspace: the one object that owns what the desktop program's windows
// share. It holds the open project (file, folder, lines, the modified flag of
// graphs and parameters), the last compile, the Machine programs run in, the
// record buffer and what the curve window shows of it, the run state, and the
// unit's flags with the send routine. Windows get it by reference, call its
// operations and follow its signals; no window reads or writes another
// window's members.
//
// main() (through Desktop) creates it before the windows and destroys it
// after them, so every window may keep its reference for its whole life.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/settings.h"
#include "base/project_model.h"
#include "device/device_info.h"
#include "device/unit_session.h"
#include "device/usb_link.h"
#include "engine/record_buffer.h"

namespace orvex::compiler {
struct CompileResult;
}
namespace orvex::engine {
class Machine;
}

namespace orvex::app {

enum class RunState {
  idle,         // nothing runs
  simulating,   // a simulation is stepping in the simulator window
  unitRunning,  // the unit runs the downloaded program
  recording,    // the unit runs and its live records fill the record buffer
};

// Whether the curves on show still match the program and its parameters.
enum class Staleness {
  current,           // made by the program and parameter values now in place
  parameterChanged,  // a parameter changed since: one click re-runs
  programChanged,    // a newer program is in the simulator window
  compileFailed,     // the last compile failed; the curves are the last good program's
};

// The main window's device menu items; an empty field leaves the item as it is.
struct DeviceMenus {
  std::optional<bool> info;       // MenuInfo
  std::optional<bool> stdAlone;   // MenuStdAlone
  std::optional<bool> write;      // MenuWrite
  QString stdAloneCaption;        // empty: unchanged
};

// Which window's status bar a status text is meant for.
enum class StatusWindow { main, sim };

// The simulator window's panel sizes and the adjuster's visibility.
struct SimPanelLayout {
  int widthCon = 155;   // PanelC0
  int posSplit = 200;   // PanelV0
  int posSplitC = 70;   // left edge of SplitCon: the value column's width
  int posVar = 150;     // LBoxVars
  bool viewTrack = true;
};

// What the companion windows report when the project is saved; the main
// window writes it into the project lines in their fixed order.
struct CompanionLayout {
  QRect sim;                // client-area geometry of the simulator window
  SimPanelLayout simPanels;
  bool simVisible = false;  // the three run edits below are valid only then
  QString period, thin, rec;
  QRect curve;              // client-area geometry of the curve window
};

// The main window answers the save requests of the other windows.
class ProjectHost {
 public:
  virtual ~ProjectHost() = default;
  // Both return true when the project was not saved (cancelled or failed,
  // already reported).
  virtual bool SaveProject() = 0;
  virtual bool SaveProjectAs() = 0;
};

class Workspace : public QObject {
  Q_OBJECT
 public:
  // `link` reaches the unit (none: a link with no unit behind it);
  // `askWhenNoUnit`: a unit was asked for, so its absence is a question.
  explicit Workspace(Dialogs& dialogs, std::unique_ptr<device::UsbLink> link = nullptr, bool askWhenNoUnit = false,
                     QObject* parent = nullptr);
  ~Workspace() override;

  Dialogs& dialogs() { return dialogs_; }

  // --- the project -------------------------------------------------------------
  base::ProjectLines& projectLines() { return lines; }
  const base::ProjectLines& projectLines() const { return lines; }
  // Folder of the project file, ending in "/" (empty before any project).
  const std::string& projectFolder() const { return folder; }
  void setProjectFolder(std::string path) { folder = std::move(path); }
  // Graphs, parameter values or ranges changed since the last save. The
  // editors' texts keep their own flags in the main window.
  bool modified() const { return projectModified; }
  void setModified(bool on) { projectModified = on; }

  // The main window has put a project's lines in place and placed itself:
  // the other windows take their places and the monitor its log.
  void announceProjectOpened(const QRect& mainGeometry);
  // Collects the companion windows' layout for a save.
  CompanionLayout collectLayout();
  void setProjectHost(ProjectHost* host) { projectHost = host; }
  bool saveProject();    // true: not saved
  bool saveProjectAs();  // true: not saved
  // The save buttons of every window follow whether the project has a file.
  void setSaveEnabled(bool on) { emit saveEnabledChanged(on); }

  // --- the compiled program ------------------------------------------------------
  const std::shared_ptr<const compiler::CompileResult>& lastCompile() const { return compiled; }
  // Takes a compile's result (failed or not) as the last compile.
  void publishCompile(std::shared_ptr<const compiler::CompileResult> result);
  // A successful compile's program goes to the simulator window.
  void presentProgram();
  // The program on show is no longer valid (new project, open, recompile):
  // the simulator and curve windows close.
  void discardProgram();
  // The main window's program actions (command file, ROM write) follow the
  // simulator window's program.
  void setProgramActionsEnabled(bool on);
  // Puts a value into a parameter of the program on show, as Enter in its
  // value row does (the simulator window carries it out).
  void setParameterValue(const QString& name, double value) { emit parameterValueRequested(name, value); }

  engine::Machine& machine() { return *machineState; }
  engine::RecordBuffer& recordBuffer() { return buffer; }

  // --- the recording on show ------------------------------------------------------
  // Hands a finished (or stopped) recording and its graphs to the curve
  // window. `simulated`: it came from a simulation, so it can be made again.
  void showRecording(const engine::RecordingDescription& recording, std::vector<int> addresses,
                     std::vector<std::vector<std::string>> graphs, bool simulated = true);
  bool recordingSimulated() const { return simulatedRecording; }
  // The curves on show no longer match. A parameter change never hides a
  // program change; nothing happens while no recording is on show.
  void markResultsStale(Staleness why);
  Staleness staleness() const { return resultStaleness; }
  // Makes the curves again with the program and values now in place.
  void requestRerun() { emit rerunRequested(); }
  // A run has begun filling the record buffer (no row yet); the curve
  // window may draw it while it grows. The buffer stays put until the run
  // ends.
  void startRecording(const engine::RecordingDescription& recording, std::vector<int> addresses,
                      std::vector<std::vector<std::string>> graphs);
  // Rows of the recording begun that are filled so far.
  void growRecording(int rows) { emit recordGrown(rows); }
  // Nothing may read the record buffer until the next showRecording: it is
  // about to be reallocated or freed.
  void detachRecording();
  // The signals of the recording on show.
  const std::vector<std::string>& recordedNames() const { return recorded; }
  bool isRecorded(const std::string& name) const;
  // The graphs changed: redrawn in place, or the curve window shows afresh.
  void changeGraphs(std::vector<std::vector<std::string>> graphs, bool reopen);
  void closeCurves();
  bool curvesShown() const { return curveVisible; }
  void setCurvesShown(bool on) { curveVisible = on; }

  // --- run state -----------------------------------------------------------------
  RunState runState() const { return state; }
  void setRunState(RunState next);
  // The unit runs (or is being started) the downloaded program.
  bool unitBusy() const { return state == RunState::unitRunning || state == RunState::recording; }
  // Asks the simulator window to stop a unit run, as its stop button does.
  void requestUnitStop();
  // Clicks the toolbar button of that control name on whichever window has
  // it (pictures of the program taken without a person at the display).
  void requestToolClick(const QString& name) { emit toolClickRequested(name); }
  // The main window closes: the other windows close with it.
  void closeWindows() { emit windowsClosing(); }

  // --- the unit --------------------------------------------------------------------
  // The link to the unit and its send routine; every frame leaves through it
  // and is echoed to the monitor as text + "(" + cntCmd + ")".
  device::UnitSession& unit() { return *session; }
  const device::DeviceInfo& deviceInfo() const { return session->deviceInfo(); }
  bool askWhenNoUnit() const { return askNoUnit; }
  void sendCommand(const std::string& text);
  void sendStopSequence();
  // Opens the unit (after the start-up project is loaded).
  void openUnit() { emit unitOpening(); }
  // An information request; the command window polls for the reply.
  void requestInfo(int purpose);
  void setDeviceMenus(const DeviceMenus& menus) { emit deviceMenusChanged(menus); }
  // The program should end (the user said No to going on without the unit).
  void requestQuit() { emit quitRequested(); }
  // The device run the simulator window would start now, for a ROM write
  // or a command file; nothing (the reason shown) when there is none.
  std::optional<device::DeviceRunRequest> deviceRunRequest();
  // Lines for the main window's message pane, which opens for them.
  void showMessages(const QStringList& lines) { emit messagesShown(lines); }

  // --- messages ---------------------------------------------------------------------
  void log(const QString& line);   // one line into the monitor's log
  void clearLog();
  void showStatus(StatusWindow window, int panel, const QString& text);
  // The compiler's token or symbol listing of the last compile.
  QString listing(bool tokens) const;

  // --- settings ----------------------------------------------------------------------
  // Read at the main window's first show; the windows take their values.
  void applySettings(const AppSettings& values);
  // Before the settings are written: the windows put their values back.
  void gatherSettings(AppSettings& values);

 signals:
  void projectOpened(const QRect& mainGeometry);
  void layoutRequested(CompanionLayout& layout);
  void saveEnabledChanged(bool enabled);
  void compileFinished(std::shared_ptr<const compiler::CompileResult> result);
  void programPresented(std::shared_ptr<const compiler::CompileResult> result);
  void programDiscarded();
  void programActionsChanged(bool enabled);
  void parameterValueRequested(const QString& name, double value);
  void recordingShown(const engine::RecordingDescription& recording, const std::vector<int>& addresses,
                      const std::vector<std::vector<std::string>>& graphs);
  void recordingStarted(const engine::RecordingDescription& recording, const std::vector<int>& addresses,
                        const std::vector<std::vector<std::string>>& graphs);
  void recordGrown(int rows);
  void recordingDetached();
  // A simulation to draw under the recording on show, with its legend text;
  // it goes with the next recording.
  void comparisonShown(const engine::RecordingDescription& simulated, const QString& label);
  void resultsStaleChanged(Staleness why);
  void rerunRequested();
  void graphsChanged(const std::vector<std::vector<std::string>>& graphs, bool reopen);
  void curvesCloseRequested();
  void runStateChanged(RunState state);
  void unitStopRequested();
  void toolClickRequested(const QString& name);
  void windowsClosing();
  void unitOpening();
  void deviceMenusChanged(const DeviceMenus& menus);
  void infoRequested();
  void infoReplied(int purpose);
  void infoReplyMissing(int purpose);  // five ticks passed without a reply
  void deviceRunRequested(std::optional<device::DeviceRunRequest>& request);
  void quitRequested();
  void messagesShown(const QStringList& lines);
  // The receive thread has new live values (posted to this thread).
  void liveValuesDue();
  void logged(const QString& line);
  void logCleared();
  void statusShown(StatusWindow window, int panel, const QString& text);
  void settingsApplied(const AppSettings& values);
  void settingsGathering(AppSettings& values);

 private:
  Dialogs& dialogs_;
  ProjectHost* projectHost = nullptr;

  base::ProjectLines lines;        // the open project's lines
  std::string folder;
  bool projectModified = false;

  std::shared_ptr<const compiler::CompileResult> compiled;  // the last compile
  std::unique_ptr<engine::Machine> machineState;
  engine::RecordBuffer buffer;
  std::vector<std::string> recorded;  // signal names of the recording on show
  bool curveVisible = false;
  bool simulatedRecording = false;
  Staleness resultStaleness = Staleness::current;

  RunState state = RunState::idle;
  std::unique_ptr<device::UnitSession> session;
  bool askNoUnit = false;
};

}  // namespace orvex::app
