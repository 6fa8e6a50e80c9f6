// TFormSim, the simulator and operation window of a compiled program. The
// project's lines, the Machine the program runs in and the record buffer
// the curve window reads belong to the workspace; this window works on them.
//
// After a compile it lists the program's signals (LBoxVars) and lets the
// user arrange them into graphs (LBox0, LBox1, ...); the checked signals are
// the ones a run records. It lists the adjustable parameters with a slider
// for the selected one, holds the three run settings, and starts a
// simulation: the run goes in slices between window events, with a progress
// bar and a stop button, and hands its rows to the curve window.
//
// The class is split over several files: tform_sim.cpp builds the window,
// fills it and keeps its layout; tform_sim_graphs.cpp the graph lists and
// their drag and drop; tform_sim_params.cpp the parameter rows, the
// adjuster and the run edits; tform_sim_run.cpp the simulation and the
// running state of a unit run.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/dialogs.h"
#include "base/project_model.h"
#include "app/workspace.h"
#include "device/receive_loop.h"
#include "device/unit_session.h"
#include "engine/record_buffer.h"
#include "ui/signal_lists.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;

namespace orvex::compiler {
struct CompileResult;
}
namespace orvex::engine {
class Machine;
class SimulationRun;
struct RunSettings;
class RunReporter;
struct RunInputs;
}  // namespace orvex::engine

namespace orvex::ui {

class SweepWindow;

class TFormSim : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxGraphs = 10;          // graph lines "&0=" to "&9=" are read back
  static constexpr int kMaxRecordedSignals = 32; // places in the unit's address table

  explicit TFormSim(app::Workspace& workspace, QWidget* parent = nullptr);
  ~TFormSim() override;

  // Takes over a successful compile: fills the window and shows it.
  void showCompiled(std::shared_ptr<const compiler::CompileResult> result);
  const compiler::CompileResult* program() const { return compiled.get(); }

  // The execution model the simulation (and later the unit run) uses.
  engine::Machine& machine() { return space.machine(); }
  engine::RecordBuffer& recordBuffer() { return space.recordBuffer(); }

  // --- the unit run ----------------------------------------------------------
  // ToolBtnExec is down while the unit runs the program.
  bool isRunning() const;
  void releaseRunButton();
  void ToolBtnStopClick();

  // The project's save buttons follow the main window's.
  void setSaveEnabled(bool enabled);
  void setStatusText(int panel, const QString& text);
  QString statusText(int panel) const;

  // Commits the three run edits (as Enter does); false when one does not
  // read as a number, which has been reported then.
  bool commitRunEdits();
  QString periodText() const;
  QString thinText() const;
  QString recText() const;

  // Panel sizes and the adjuster's visibility, as a save records them.
  app::SimPanelLayout layoutValues() const;
  // What the toolbar needs across, all its buttons in sight.
  int toolBarWidth() const;

  // --- signals and graphs ---------------------------------------------------
  QStringList signalNames() const;                        // LBoxVars, in order
  std::vector<std::string> checkedSignals() const;        // the signals a run records, in LBoxVars order
  std::vector<std::vector<std::string>> graphNames() const;
  int graphCount() const { return static_cast<int>(graphs.size()); }
  SignalListBox* graphList(int k) const;
  DropPanel* emptyArea() const { return PanelFrame; }

  // The drops, as the lists and the empty area deliver them (points in the
  // target's coordinates: a graph list's viewport, or PanelFrame).
  void LBox0DragDrop(SignalListBox* target, const SignalDrag& drag, QPoint at, bool copy);
  void ScrollVarDragDrop(const SignalDrag& drag, QPoint at);
  bool LBox0DragOver(SignalListBox* target, const SignalDrag& drag) const;
  bool ScrollVarDragOver(const SignalDrag& drag) const;

  // --- parameter rows --------------------------------------------------------
  int parameterCount() const { return static_cast<int>(rows.size()); }
  int selectedParameter() const { return selected; }
  QLineEdit* parameterEdit(int row) const;
  QRadioButton* parameterRadio(int row) const;
  int parameterAddress(int row) const;
  // The parameter on the slider (empty: none) and the adjuster's bounds
  // (none while one of them does not read as a number).
  QString sliderParameterName() const;
  std::optional<std::pair<double, double>> sliderBounds() const;

  // --- the unit run -------------------------------------------------------------
  // ToolBtnExec pressed while no unit run is on: true when the download went
  // out and the unit runs. Without a request the window prepares one.
  bool startDeviceRun(std::optional<device::DeviceRunRequest> request = std::nullopt);
  // The device run as the unit would get it now (for the command file and
  // the ROM write too); nothing when it cannot be made (the reason shown).
  std::optional<device::DeviceRunRequest> prepareDeviceRun(bool record);
  bool recordingFromUnit() const { return recording; }
  void TimerBlinkTimer();
  // The receive thread's display step (on the GUI thread).
  void showLiveValues();
  // The window's running state: status, live value list, buttons.
  void enterUnitRunState();
  void leaveUnitRunState();
  QListWidget* liveValueList() const { return LBoxMon; }
  int analogueRange() const { return adRange; }    // "a" frame: 1 or 5
  int analogueOffset() const { return adOffset; }  // 0..6

  // --- the simulation ---------------------------------------------------------
  bool simulating() const { return run != nullptr; }
  // Steps per slice between window events; tests make it small.
  void setSliceBudgetMs(int ms) { sliceBudgetMs = ms; }
  // What one run's record buffer may take, in bytes; nothing: no limit
  // (the machine's memory could not be read). Tests make it small.
  void setRecordBudget(std::optional<uint64_t> bytes) { recordBudget = bytes; }

  // --- timers and handlers reached from outside (tests tick the timers) ------
  void TimerDelAfterTimer();
  void TimerTxDTimer();
  void ToolBtnExecClick();  // ToolBtnSim and ToolBtnExec
  void BtnSimStopClick();
  void DeleteVarClick();
  void MenuUpperClick();    // MenuTop, MenuUpper, MenuLower, MenuBottom

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct ParameterRowWidgets {
    QLineEdit* edit = nullptr;     // value memo ("Edit" + i)
    QRadioButton* radio = nullptr; // name ("Radio" + i)
    int address = 0;               // cell of data memory Y
    std::string name;
  };

  // tform_sim.cpp
  void buildUi();
  void buildToolBar();
  void buildSignalPanel();
  void buildControlPanel();
  void buildAdjuster();
  void buildStatusBar();
  void wireUp();
  void FormShow();
  void fillFromProgram();
  void applyLayoutKeys();
  void FormResize();
  void SplitterMoved();
  void SplitConMoved();
  void ToolButton2Click();
  void ToolBtnSaveClick();
  void ToolBtnSaveAsClick();
  void ToolBtnSweepClick();
  // The last unit recording against the simulation of the same program and
  // settings: the figures go to the message pane.
  void ToolBtnCompareClick();
  void loadParameterValue(const QString& name, double value);
  void sizeSignalList();
  app::Dialogs& dialogs() { return space.dialogs(); }
  void logLine(const QString& line) { space.log(line); }
  void reportLayout(app::CompanionLayout& layout);

  // tform_sim_graphs.cpp
  SignalListBox* newGraphList();
  void wireGraphList(SignalListBox* list);
  void arrangeGraphs();
  void placeGraphLists();
  void recomputeChecks();
  void LBoxVarsClickCheck();
  void LBox0Click(SignalListBox* list);
  void ScrollVarClick();
  void scheduleDeletion(SignalListBox* list);
  int indexOfGraph(const QListWidget* list) const;
  SignalListBox* listNamed(const QString& name) const;
  bool mayAddSignal(const QString& name);
  bool recordedNow(const QString& name) const;
  int dropRow(SignalListBox* target, QPoint at) const;
  void showGraphMenu(SignalListBox* list, QPoint at);
  int graphWithSelection() const;
  void setGraphs(const std::vector<std::vector<std::string>>& names);
  void removeGraph(int k);
  bool curveShown() const;

  // tform_sim_params.cpp
  void clearParameterRows();
  // isNew: the project had no line for the parameter before this program
  // (often a typo of an assigned name); the row says so.
  void addParameterRow(const std::string& name, int address, const std::string& value, bool isNew = false);
  void Radio0Click(int row);
  void selectParameter(int row);
  bool positionSlider();
  void TrackBarChange(int position);
  void Edit0KeyDown(int row);  // Enter in a value memo
  void EditMinKeyDown();       // Enter in EditMin or EditMax
  void Edit0Change(QLineEdit* edit);
  void placeParameterRows();
  // The number in `edit`, or nothing after saying which field it is not.
  enum class Field { value, lower, upper };
  std::optional<double> readField(QLineEdit* edit, Field field, const std::string& name = {});
  void EditPeriodKeyPress(QLineEdit* edit);
  bool commitRunEdit(QLineEdit* edit);
  void storeParameter(int row, float value);
  void writeParameterLine(int row, const QString& value, const QString& lower, const QString& upper);
  void setParameterControlsEnabled();
  // False, after a message box that says why and what to do, for a record
  // time that is not positive or a record buffer beyond the budget.
  bool runSizeAccepted(const engine::RunSettings& settings, std::size_t recorded);

  // tform_sim_run.cpp
  std::optional<engine::RunInputs> runInputsFromWindow();
  void startSimulation();
  void TimerSimRunTimer();
  void stopSimulation(bool showResult);
  void finishSimulation(bool showResult);
  void setSimulatingState(bool on);
  void ToolBtnRecClick();
  void updateDeviceButtons();

  // tform_sim_unit.cpp
  bool layOutRecording(engine::SimulationRun& preparation);
  device::RecordTarget recordTarget();
  void handOverRecording(int stored);
  void stopUnitRecording();
  void endRecordingState();
  void showRecordButton(bool active);

  app::Workspace& space;
  std::shared_ptr<const compiler::CompileResult> compiled;  // the program on show

  // Graphs: the graph lists in order; graphs[0] is LBox0.
  std::vector<SignalListBox*> graphs;
  std::vector<SignalListBox*> pendingDeletion;  // emptied graphs TimerDelAfter deletes
  int graphSerial = 0;                           // names the next graph list "LBox" + serial
  bool copyMode = false;                         // Ctrl is down in a graph list
  bool recordSetChanged = false;                 // a graph change needs the curve window reopened
  bool fillingChecks = false;                    // checks are being set, not clicked
  bool rerunForNewSignal = false;                // a dropped signal needs a new simulation

  // Parameters.
  std::vector<ParameterRowWidgets> rows;
  int selected = -1;              // the row the slider drives
  bool sendPending = false;       // the selected parameter changed during a unit run
  bool sliderDrivesEdit = true;   // a slider change writes the value back into the row
  bool periodEditable = true;     // the program does not fix dtMsec itself
  int adRange = 1;                // analogue set-up for the unit ("a" frame)
  int adOffset = 0;

  // The unit run.
  bool unitRunning = false;
  std::string unitCode;        // the code text the unit runs, for parameter sends
  double livePeriodMs = 1;     // the run's period, for the elapsed time
  engine::RecordingDescription unitRecording;  // the unit recording's layout in the record buffer
  std::vector<int> recordAddresses;            // its signals' cells
  int recordBlockRows = 0;                     // rows per block handed to the curve window
  bool blinkShown = false;
  // What the last unit recording was made with, for the comparison.
  struct UnitRecordingRun {
    std::unique_ptr<engine::RunInputs> inputs;
    int stored = 0;
    std::uint32_t firstStamp = 0;
    int thin = 1;
    double periodMs = 1;
  } lastUnitRecording;
  bool recording = false;

  // The simulation in progress.
  std::unique_ptr<engine::RunReporter> reporter;
  std::unique_ptr<engine::SimulationRun> run;
  std::shared_ptr<const compiler::CompileResult> runProgram;  // kept alive while the run uses it
  uint64_t sliceSteps = 256;
  int sliceBudgetMs = 20;
  std::optional<uint64_t> recordBudget = engine::recordMemoryBudget();
  bool inSlice = false;

  // Controls.
  QToolBar* ToolBar = nullptr;
  QToolButton* ToolBtnSave = nullptr;
  QToolButton* ToolBtnSaveAs = nullptr;
  QToolButton* ToolBtnSim = nullptr;
  QToolButton* ToolBtnExec = nullptr;
  QToolButton* ToolBtnStop = nullptr;
  QToolButton* ToolBtnRec = nullptr;
  QToolButton* ToolButton2 = nullptr;
  QToolButton* ToolBtnSweep = nullptr;
  QToolButton* ToolBtnCompare = nullptr;
  SweepWindow* sweepWindow = nullptr;  // made at the first ToolBtnSweep click, a child of this window
  QSplitter* Splitter = nullptr;
  QWidget* PanelV0 = nullptr;
  QLabel* LabelVar = nullptr;
  QLineEdit* LabelMon = nullptr;
  QScrollArea* ScrollVar = nullptr;
  QWidget* ScrollVarBox = nullptr;
  SignalListBox* LBoxVars = nullptr;
  DropPanel* PanelFrame = nullptr;
  QListWidget* LBoxMon = nullptr;
  QMenu* pUpMenu = nullptr;
  QAction* MenuTop = nullptr;
  QAction* MenuUpper = nullptr;
  QAction* DeleteVar = nullptr;
  QAction* MenuLower = nullptr;
  QAction* MenuBottom = nullptr;
  QWidget* PanelC0 = nullptr;
  QLineEdit* EditPeriod = nullptr;
  QLineEdit* EditThin = nullptr;
  QLineEdit* EditRec = nullptr;
  QScrollArea* ScrollCon = nullptr;
  QLineEdit* Edit0 = nullptr;      // the first parameter row, kept when the others go
  QRadioButton* Radio0 = nullptr;
  QSplitter* SplitCon = nullptr;
  QWidget* PanelConV = nullptr;
  QWidget* PanelConN = nullptr;
  QWidget* PanelAdj = nullptr;
  QSlider* TrackBar = nullptr;
  QLineEdit* EditMin = nullptr;
  QLineEdit* EditMax = nullptr;
  QLabel* LabelMin = nullptr;
  QLabel* LabelMax = nullptr;
  QLabel* LabelParamAdj = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanel0 = nullptr;
  QLabel* StatusPanel1 = nullptr;
  QProgressBar* ProgressSim = nullptr;
  QPushButton* BtnSimStop = nullptr;
  QTimer* TimerBlink = nullptr;
  QTimer* TimerTxD = nullptr;
  QTimer* TimerDelAfter = nullptr;
  QTimer* TimerSimRun = nullptr;
};

}  // namespace orvex::ui
