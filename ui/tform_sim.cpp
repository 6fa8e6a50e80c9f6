/*
 * A top-level window that runs a compiled program in the simulator and edits the settings of that
 * run. It builds a toolbar, a signal panel with drag-and-drop graph lists, run-setting edits with
 * parameter rows, a slider adjuster and a status bar, then connects them to handlers and to the
 * Workspace's signals. A compile reaches it through showCompiled, which loads the program into the
 * machine and lets fillFromProgram and applyLayoutKeys read values and sizes from the project
 * lines. The project lines are the shared state: edits and toggles are written back to them and
 * read again on the next fill. closeEvent tears down in a fixed order: stop the run, close the
 * sweep and curve windows, then release the record buffer.
 */
#include "ui/tform_sim.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>

#include "app/qt_tr.h"
#include "app/tool_bar.h"
#include "app/window_placement.h"
#include "compiler/compile_result.h"
#include "base/project_keys.h"
#include "base/scoped_flag.h"
#include "base/text_helpers.h"
#include "engine/machine.h"
#include "engine/number_text.h"
#include "engine/run_reporter.h"
#include "engine/simulation_run.h"
#include "ui/simulator_fill.h"
#include "ui/sweep_window.h"

namespace orvex::ui {

namespace {

// Starting width of the left status panel; SplitterMoved later resets it to follow the signal
// panel.
constexpr int kStatusPanel0Width = 200;
// Only a minimum: the right status panel also takes the status bar's stretch.
constexpr int kStatusPanel1Width = 50;

// Converts a std::string to QString, reading its bytes as UTF-8.
QString qs(const std::string& text) { return QString::fromStdString(text); }

// The button is added as a widget rather than as an action, with its text beside any icon. The
// toolbar owns it through the parent chain, and the caller keeps the returned pointer.
QToolButton* makeButton(QToolBar* bar, const char* name, const QString& hint, const QString& text) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setText(text);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->addWidget(button);
  return button;
}

// Each run-setting edit starts at "1" until fillFromProgram writes the project's values.
QLineEdit* makeRunEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(QStringLiteral("1"), parent);
  edit->setObjectName(name);
  edit->setAlignment(Qt::AlignCenter);
  return edit;
}

// Images 12 and 13 of the record button: a dark dot idle, a bright one active.
QIcon recordIcon(bool active) {
  // The dot is drawn at run time into a transparent 16x16 pixmap, the toolbar's icon size. The
  // circle spans 2.5 to 13.5 so its antialiased edge stays inside the pixmap.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(active ? QColor(0xFF, 0x20, 0x20) : QColor(0x90, 0x20, 0x20));
  painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  return QIcon(pixmap);
}

// The fallback is also passed as the default text, so a missing key yields the fallback. So does
// text that PlacementValue rejects. E.g. no kPosVar line gives "150", which reads back as 150.
int keyInt(base::ProjectLines& lines, std::string_view key, int fallback) {
  const std::optional<int> value = base::PlacementValue(base::GetLineValue(lines, key, std::to_string(fallback)));
  return value ? *value : fallback;
}

}  // namespace

// The Qt::Window flag makes this a top-level window even with a parent. buildUi must create every
// widget before wireUp connects them. The last resize depends on toolBarWidth, so it needs the
// finished toolbar.
TFormSim::TFormSim(app::Workspace& workspace, QWidget* parent) : QWidget(parent, Qt::Window), space(workspace) {
  setObjectName("FormSim");
  setWindowTitle(app::QTr(" voridozuv －操作パネル－"));
  resize(460, 480);
  setMinimumSize(300, 300);
  setMaximumWidth(600);
  buildUi();
  wireUp();
  // A new window shows every toolbar button, none in the overflow menu.
  resize(std::clamp(toolBarWidth(), width(), maximumWidth()), height());
}

TFormSim::~TFormSim() = default;

// --- building ----------------------------------------------------------------

void TFormSim::buildToolBar() {
  // Compare starts disabled, and so do Exec, Stop and Rec. updateDeviceButtons runs at each fill.
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setIconSize(QSize(16, 16));
  ToolBtnSave = makeButton(ToolBar, "ToolBtnSave", app::QTr("プロジェクトを保存"), app::QTr("保存"));
  ToolBtnSaveAs = makeButton(ToolBar, "ToolBtnSaveAs", app::QTr("プロジェクトに名前をつけて保存"),
                             app::QTr("別名保存"));
  ToolBar->addSeparator();
  ToolBtnSim = makeButton(ToolBar, "ToolBtnSim", app::QTr("シミュレーションの開始"), app::QTr("シミュレーション"));
  ToolBar->addSeparator();
  ToolBtnExec = makeButton(ToolBar, "ToolBtnExec", app::QTr("運転開始"), app::QTr("運転"));
  // Exec is checkable, so it can show a held-down state while the unit runs; releaseRunButton is
  // used around stops.
  ToolBtnExec->setCheckable(true);
  ToolBtnStop = makeButton(ToolBar, "ToolBtnStop", app::QTr("運転停止"), app::QTr("停止"));
  ToolBtnRec = makeButton(ToolBar, "ToolBtnRec", app::QTr("記録と表示"), app::QTr("記録"));
  ToolBtnRec->setIcon(recordIcon(false));
  ToolBar->addSeparator();
  ToolButton2 = makeButton(ToolBar, "ToolButton2", app::QTr("パラメータ調整器の表示／非表示"), app::QTr("調整器"));
  ToolButton2->setCheckable(true);
  // Checked to match the adjuster panel, which starts visible; applyLayoutKeys later sets both
  // from kViewTrack.
  ToolButton2->setChecked(true);
  ToolBtnSweep = makeButton(ToolBar, "ToolBtnSweep", app::QTr("スライダのパラメータを範囲で掃引"), app::QTr("掃引"));
  ToolBtnCompare = makeButton(ToolBar, "ToolBtnCompare", app::QTr("実機の記録を同じ条件のシミュレーションと比較"),
                              app::QTr("比較"));
  ToolBtnCompare->setEnabled(false);
  for (QToolButton* b : {ToolBtnExec, ToolBtnStop, ToolBtnRec}) b->setEnabled(false);
}

void TFormSim::buildSignalPanel() {
  // The header (LabelVar, LabelMon) sits over ScrollVar. Its inner box holds the source list
  // LBoxVars, the drop target PanelFrame and the hidden LBoxMon.
  PanelV0 = new QWidget(this);
  PanelV0->setObjectName("PanelV0");
  LabelVar = new QLabel(app::QTr("信号一覧"), PanelV0);
  LabelVar->setObjectName("LabelVar");
  LabelVar->setAlignment(Qt::AlignCenter);
  LabelMon = new QLineEdit(app::QTr("グラフ選択"), PanelV0);
  LabelMon->setObjectName("LabelMon");
  LabelMon->setReadOnly(true);
  LabelMon->setFrame(false);
  LabelMon->setAlignment(Qt::AlignCenter);
  LabelMon->setFocusPolicy(Qt::NoFocus);
  LabelMon->setStyleSheet(QStringLiteral("background: transparent;"));

  ScrollVar = new QScrollArea(PanelV0);
  ScrollVar->setObjectName("ScrollVar");
  // The box keeps its own size instead of following the viewport. The event filter installed below
  // places the graph lists again whenever the viewport is resized.
  ScrollVar->setWidgetResizable(false);
  ScrollVar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollVarBox = new QWidget;
  ScrollVarBox->setObjectName("ScrollVarBox");
  LBoxVars = new SignalListBox(ScrollVarBox);
  LBoxVars->setObjectName("LBoxVars");
  // The list never scrolls itself: sizeSignalList makes it tall enough for every row, so ScrollVar
  // does the scrolling.
  LBoxVars->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  LBoxVars->setToolTip(app::QTr("グラフ選択の欄へドラッグすると記録・表示する信号になります"));
  PanelFrame = new DropPanel(ScrollVarBox);
  PanelFrame->setObjectName("PanelFrame");
  PanelFrame->setToolTip(app::QTr("信号をここへドラッグすると新しいグラフになります"));
  LBoxMon = new QListWidget(ScrollVarBox);
  LBoxMon->setObjectName("LBoxMon");
  // Hidden, but sizeSignalList keeps its height equal to LBoxVars.
  LBoxMon->hide();
  ScrollVar->setWidget(ScrollVarBox);
  ScrollVar->viewport()->installEventFilter(this);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->addWidget(LabelVar);
  header->addWidget(LabelMon, 1);
  auto* layout = new QVBoxLayout(PanelV0);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addLayout(header);
  layout->addWidget(ScrollVar, 1);

  // closeEvent removes every graph but this first one and only clears it.
  graphs.push_back(newGraphList());  // LBox0 always exists

  pUpMenu = new QMenu(this);
  pUpMenu->setObjectName("pUpMenu");
  auto add = [this](const char* name, const QString& caption) {
    QAction* action = pUpMenu->addAction(caption);
    action->setObjectName(name);
    return action;
  };
  MenuTop = add("MenuTop", app::QTr("先頭へ移動"));
  MenuUpper = add("MenuUpper", app::QTr("上へ移動"));
  DeleteVar = add("DeleteVar", app::QTr("信号の削除"));
  MenuLower = add("MenuLower", app::QTr("下へ移動"));
  MenuBottom = add("MenuBottom", app::QTr("最後へ移動"));
}

// Three caption/edit pairs come first, then ScrollCon around SplitCon. The left pane (PanelConV)
// parents the value edits and the right pane (PanelConN) the radio buttons.
void TFormSim::buildControlPanel() {
  PanelC0 = new QWidget(this);
  PanelC0->setObjectName("PanelC0");
  EditPeriod = makeRunEdit(PanelC0, "EditPeriod");
  EditThin = makeRunEdit(PanelC0, "EditThin");
  EditRec = makeRunEdit(PanelC0, "EditRec");
  auto* layout = new QVBoxLayout(PanelC0);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(1);
  const std::pair<QLineEdit*, QString> edits[] = {{EditPeriod, app::QTr("演算周期 [ms]")},
                                                  {EditThin, app::QTr("記録周期比")},
                                                  {EditRec, app::QTr("記録時間 [s]")}};
  for (const auto& [edit, caption] : edits) {
    auto* label = new QLabel(caption, PanelC0);
    // The label's name is "Label" plus the edit's name from its fifth character on: "EditPeriod"
    // gives "LabelPeriod", "EditThin" gives "LabelThin", "EditRec" gives "LabelRec".
    label->setObjectName(QStringLiteral("Label") + edit->objectName().mid(4));
    layout->addWidget(label);
    layout->addWidget(edit);
  }
  layout->addSpacing(6);

  ScrollCon = new QScrollArea(PanelC0);
  ScrollCon->setObjectName("ScrollCon");
  // Unlike ScrollVar, this content follows the viewport's size, so SplitCon always fills the
  // visible width.
  ScrollCon->setWidgetResizable(true);
  ScrollCon->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SplitCon = new QSplitter(Qt::Horizontal);
  SplitCon->setObjectName("SplitCon");
  SplitCon->setChildrenCollapsible(false);
  PanelConV = new QWidget;
  PanelConV->setObjectName("PanelConV");
  PanelConN = new QWidget;
  PanelConN->setObjectName("PanelConN");
  // The 30-pixel floor matches the one applyLayoutKeys uses for SplitCon. The filter widens the
  // value edits again after every resize of this pane.
  PanelConV->setMinimumWidth(30);
  PanelConV->installEventFilter(this);
  SplitCon->addWidget(PanelConV);
  SplitCon->addWidget(PanelConN);
  // Extra width goes to the radio pane; the value pane keeps the width its handle gives it.
  SplitCon->setStretchFactor(1, 1);
  ScrollCon->setWidget(SplitCon);
  layout->addWidget(ScrollCon, 1);

  // Edit0 and Radio0 stay for the life of the window, hidden while the
  // program has no parameters.
  Edit0 = new QLineEdit(PanelConV);
  Edit0->setObjectName("Edit0");
  Radio0 = new QRadioButton(PanelConN);
  Radio0->setObjectName("Radio0");
  Edit0->hide();
  Radio0->hide();
}

void TFormSim::buildAdjuster() {
  PanelAdj = new QWidget(this);
  PanelAdj->setObjectName("PanelAdj");
  TrackBar = new QSlider(Qt::Horizontal, PanelAdj);
  TrackBar->setObjectName("TrackBar");
  // The slider runs 0..100 and starts at the middle. It stays disabled until enabled elsewhere,
  // and fillFromProgram disables it again for each new program.
  TrackBar->setRange(0, 100);
  TrackBar->setValue(50);
  TrackBar->setTickPosition(QSlider::TicksBelow);
  TrackBar->setTickInterval(10);
  TrackBar->setEnabled(false);
  // sliderBounds parses these two texts with engine::fieldValue; both must parse before a sweep
  // can open.
  EditMin = new QLineEdit(QStringLiteral("-1"), PanelAdj);
  EditMin->setObjectName("EditMin");
  EditMax = new QLineEdit(QStringLiteral("1"), PanelAdj);
  EditMax->setObjectName("EditMax");
  for (QLineEdit* e : {EditMin, EditMax}) {
    e->setAlignment(Qt::AlignCenter);
    e->setFixedWidth(60);
  }
  LabelMin = new QLabel(app::QTr("下限値"), PanelAdj);
  LabelMin->setObjectName("LabelMin");
  LabelMax = new QLabel(app::QTr("上限値"), PanelAdj);
  LabelMax->setObjectName("LabelMax");
  LabelParamAdj = new QLabel(PanelAdj);
  LabelParamAdj->setObjectName("LabelParamAdj");
  LabelParamAdj->setAlignment(Qt::AlignCenter);
  auto* grid = new QGridLayout(PanelAdj);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(0);
  grid->addWidget(LabelMin, 0, 0, Qt::AlignCenter);
  grid->addWidget(LabelParamAdj, 0, 1);
  grid->addWidget(LabelMax, 0, 2, Qt::AlignCenter);
  grid->addWidget(EditMin, 1, 0);
  grid->addWidget(TrackBar, 1, 1);
  grid->addWidget(EditMax, 1, 2);
  // Only the middle column stretches, so the slider and its title take all extra width between the
  // fixed 60-pixel bound edits.
  grid->setColumnStretch(1, 1);
}

void TFormSim::buildStatusBar() {
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  StatusPanel0 = new QLabel(StatusBar);
  StatusPanel0->setObjectName("StatusPanel0");
  StatusPanel0->setFixedWidth(kStatusPanel0Width);
  StatusPanel1 = new QLabel(StatusBar);
  StatusPanel1->setObjectName("StatusPanel1");
  StatusPanel1->setMinimumWidth(kStatusPanel1Width);
  ProgressSim = new QProgressBar(StatusBar);
  ProgressSim->setObjectName("ProgressSim");
  // A range of 0..1000 gives the bar a thousand steps; it stays hidden until something shows it.
  ProgressSim->setRange(0, 1000);
  ProgressSim->setTextVisible(false);
  ProgressSim->setMaximumWidth(120);
  ProgressSim->hide();
  BtnSimStop = new QPushButton(app::QTr("中止"), StatusBar);
  BtnSimStop->setObjectName("BtnSimStop");
  BtnSimStop->setToolTip(app::QTr("シミュレーションを中止します"));
  BtnSimStop->hide();
  StatusBar->addWidget(StatusPanel0);
  StatusBar->addWidget(StatusPanel1, 1);
  // Permanent widgets sit at the right and are not covered by temporary status messages.
  StatusBar->addPermanentWidget(ProgressSim);
  StatusBar->addPermanentWidget(BtnSimStop);
}

// The panels are built first because the splitter and the layout take them. addWidget reparents
// them from this window into the splitter.
void TFormSim::buildUi() {
  buildToolBar();
  buildSignalPanel();
  buildControlPanel();
  buildAdjuster();
  buildStatusBar();

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName("Splitter");
  Splitter->setChildrenCollapsible(false);
  Splitter->addWidget(PanelV0);
  Splitter->addWidget(PanelC0);
  // When the window grows, only the signal panel widens. The starting sizes 200/155 are the same
  // fallbacks applyLayoutKeys uses for kPosSplit and kWidthCon.
  Splitter->setStretchFactor(0, 1);
  Splitter->setStretchFactor(1, 0);
  Splitter->setSizes({200, 155});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolBar);
  layout->addWidget(Splitter, 1);
  layout->addWidget(PanelAdj);
  layout->addWidget(StatusBar);

  TimerBlink = new QTimer(this);
  TimerBlink->setObjectName("TimerBlink");
  // TimerBlink and TimerTxD tick every 333 ms; of the four timers, only TimerTxD is started in
  // this file (in wireUp).
  TimerBlink->setInterval(333);
  TimerTxD = new QTimer(this);
  TimerTxD->setObjectName("TimerTxD");
  TimerTxD->setInterval(333);
  TimerDelAfter = new QTimer(this);
  TimerDelAfter->setObjectName("TimerDelAfter");
  TimerDelAfter->setInterval(200);
  // TimerDelAfter fires once, 200 ms after each start.
  TimerDelAfter->setSingleShot(true);
  TimerSimRun = new QTimer(this);
  TimerSimRun->setObjectName("TimerSimRun");
  // A zero interval times out whenever the event loop has drained its queue, so simulation steps
  // interleave with UI events.
  TimerSimRun->setInterval(0);
}

void TFormSim::wireUp() {
  connect(ToolBtnSave, &QToolButton::clicked, this, &TFormSim::ToolBtnSaveClick);
  connect(ToolBtnSaveAs, &QToolButton::clicked, this, &TFormSim::ToolBtnSaveAsClick);
  // The Sim and Exec buttons share ToolBtnExecClick.
  connect(ToolBtnSim, &QToolButton::clicked, this, &TFormSim::ToolBtnExecClick);
  connect(ToolBtnExec, &QToolButton::clicked, this, &TFormSim::ToolBtnExecClick);
  connect(ToolBtnStop, &QToolButton::clicked, this, &TFormSim::ToolBtnStopClick);
  connect(ToolBtnRec, &QToolButton::clicked, this, &TFormSim::ToolBtnRecClick);
  connect(ToolButton2, &QToolButton::clicked, this, &TFormSim::ToolButton2Click);
  connect(ToolBtnSweep, &QToolButton::clicked, this, &TFormSim::ToolBtnSweepClick);
  connect(ToolBtnCompare, &QToolButton::clicked, this, &TFormSim::ToolBtnCompareClick);
  connect(BtnSimStop, &QPushButton::clicked, this, &TFormSim::BtnSimStopClick);
  // Between runs the hands stay on this window: F5 simulates again, Ctrl+S
  // saves the project (asking for a name while it has no file).
  auto* simKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
  simKey->setObjectName("SimKey");
  connect(simKey, &QShortcut::activated, this, [this] {
    // Also when a narrow window has moved the button into the toolbar's overflow.
    if (ToolBtnSim->isEnabled()) ToolBtnSim->click();
  });
  auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  saveKey->setObjectName("SaveKey");
  connect(saveKey, &QShortcut::activated, this, [this] {
    // Only setSaveEnabled sets this button's enabled state, fed by the workspace's
    // saveEnabledChanged. So its state picks between plain save and save-as.
    if (ToolBtnSave->isEnabled()) {
      ToolBtnSaveClick();
    } else {
      ToolBtnSaveAsClick();
    }
  });
  connect(Splitter, &QSplitter::splitterMoved, this, &TFormSim::SplitterMoved);
  connect(SplitCon, &QSplitter::splitterMoved, this, &TFormSim::SplitConMoved);

  LBoxVars->handlers = {};  // a drag source only
  // fillFromProgram and closeEvent add and clear items while a ScopedFlag holds fillingChecks, and
  // those changes also emit itemChanged.
  connect(LBoxVars, &QListWidget::itemChanged, this, [this] { LBoxVarsClickCheck(); });
  PanelFrame->handlers.accepts = [this](const SignalDrag& drag, QPoint) { return ScrollVarDragOver(drag); };
  PanelFrame->handlers.dropped = [this](const SignalDrag& drag, QPoint at, bool) { ScrollVarDragDrop(drag, at); };
  PanelFrame->clicked = [this] { ScrollVarClick(); };
  // All four move actions share MenuUpperClick; only the delete action has its own handler.
  for (QAction* move : {MenuTop, MenuUpper, MenuLower, MenuBottom}) {
    connect(move, &QAction::triggered, this, &TFormSim::MenuUpperClick);
  }
  connect(DeleteVar, &QAction::triggered, this, &TFormSim::DeleteVarClick);

  for (QLineEdit* edit : {EditPeriod, EditThin, EditRec}) {
    // returnPressed commits the field. textEdited fires only on user typing, not on setText, so
    // fillFromProgram's setText calls don't reach Edit0Change.
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] { EditPeriodKeyPress(edit); });
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { Edit0Change(edit); });
  }
  // Both bounds share one handler.
  connect(EditMin, &QLineEdit::returnPressed, this, &TFormSim::EditMinKeyDown);
  connect(EditMax, &QLineEdit::returnPressed, this, &TFormSim::EditMinKeyDown);
  // valueChanged also fires on a setValue from code, not only on a drag.
  connect(TrackBar, &QSlider::valueChanged, this, &TFormSim::TrackBarChange);

  connect(TimerDelAfter, &QTimer::timeout, this, &TFormSim::TimerDelAfterTimer);
  connect(TimerTxD, &QTimer::timeout, this, &TFormSim::TimerTxDTimer);
  connect(TimerBlink, &QTimer::timeout, this, &TFormSim::TimerBlinkTimer);
  connect(TimerSimRun, &QTimer::timeout, this, &TFormSim::TimerSimRunTimer);
  TimerTxD->start();

  connect(&space, &app::Workspace::programPresented, this, &TFormSim::showCompiled);
  // Closing runs the full closeEvent teardown; a hidden window is left as it is.
  connect(&space, &app::Workspace::programDiscarded, this, [this] {
    if (isVisible()) close();
  });
  connect(&space, &app::Workspace::windowsClosing, this, &QWidget::close);
  connect(&space, &app::Workspace::toolClickRequested, this,
          [this](const QString& name) { app::clickToolBarButton(*ToolBar, name); });
  connect(&space, &app::Workspace::saveEnabledChanged, this, &TFormSim::setSaveEnabled);
  connect(&space, &app::Workspace::layoutRequested, this, &TFormSim::reportLayout);
  // No key is given in the last slot; this window's width comes back through applyLayoutKeys from
  // kWidthSim.
  connect(&space, &app::Workspace::projectOpened, this, [this] {
    app::placeFromProject(*this, space.projectLines(),
                          {base::projectkey::kTopSim, base::projectkey::kLeftSim, base::projectkey::kHeightSim, {}},
                          dialogs());
  });
  connect(&space, &app::Workspace::statusShown, this, [this](app::StatusWindow window, int panel, const QString& text) {
    if (window == app::StatusWindow::sim) setStatusText(panel, text);
  });
  connect(&space, &app::Workspace::rerunRequested, this, [this] {
    // A rerun starts only with a program loaded, no simulation under way and no unit running;
    // otherwise the request is dropped.
    if (compiled && !simulating() && !unitRunning) startSimulation();
  });
  connect(&space, &app::Workspace::liveValuesDue, this, &TFormSim::showLiveValues);
  connect(&space, &app::Workspace::deviceRunRequested, this,
          [this](std::optional<device::DeviceRunRequest>& request) {
            // The caller's optional is only filled when a program is loaded and the window is
            // visible; otherwise it keeps whatever it held.
            if (compiled && isVisible()) request = prepareDeviceRun(false);
          });
  connect(&space, &app::Workspace::parameterValueRequested, this, &TFormSim::loadParameterValue);
  // The main window asked to stop the unit (a close or a new compile while it runs).
  connect(&space, &app::Workspace::unitStopRequested, this, [this] {
    // releaseRunButton runs before and after the stop handler, so the run button ends up released
    // whatever ToolBtnStopClick does in between.
    releaseRunButton();
    ToolBtnStopClick();
    releaseRunButton();
  });
}

// The size hint is the width that shows every button without an overflow menu; the constructor and
// applyLayoutKeys use it as the narrowest width.
int TFormSim::toolBarWidth() const { return ToolBar->sizeHint().width(); }

void TFormSim::showRecordButton(bool active) { ToolBtnRec->setIcon(recordIcon(active)); }

// Geometry, panel sizes and visibility are always reported. The three run texts are taken only
// from a visible window, after commitRunEdits; otherwise the layout's period, thin and rec stay
// untouched.
void TFormSim::reportLayout(app::CompanionLayout& layout) {
  layout.sim = geometry();
  layout.simPanels = layoutValues();
  layout.simVisible = isVisible();
  if (layout.simVisible) {
    commitRunEdits();
    layout.period = periodText();
    layout.thin = thinText();
    layout.rec = recText();
  }
}

// --- filling -----------------------------------------------------------------

void TFormSim::showCompiled(std::shared_ptr<const compiler::CompileResult> result) {
  // A null result is ignored. A running simulation is stopped before the machine gets a new
  // program.
  if (!result) return;
  if (simulating()) BtnSimStopClick();
  // The run edits as typed stay with the project across the refill.
  if (isVisible()) commitRunEdits();
  // Committing comes before this because fillFromProgram overwrites the edits from the project
  // lines.
  compiled = std::move(result);
  const bool branchPad = space.deviceInfo().branchPad;
  engine::installProgram(machine(), *compiled, branchPad);
  fillFromProgram();
  show();
  raise();
  activateWindow();
}

void TFormSim::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TFormSim::FormShow() {
  // The window is filled when a compile hands it a program; a show only
  // brings the panel sizes up to date.
  SplitterMoved();
  SplitConMoved();
  placeGraphLists();
}

void TFormSim::fillFromProgram() {
  // A new program: nothing of the last run's status stays.
  StatusPanel0->clear();
  StatusPanel1->clear();
  TrackBar->setEnabled(false);
  LabelParamAdj->clear();
  engine::Machine& m = machine();
  // Zeroing the signal and internal tables keeps values of the last program off the new one.
  m.SignalTable.fill(0.0f);
  m.InternalTable.fill(0.0f);

  // Taken before the fill adds a line for each parameter it meets first.
  const std::vector<std::string> known = base::ParameterNames(space.projectLines());
  SimulatorFill fill = readSimulatorFill(space.projectLines(), *compiled);
  EditPeriod->setText(qs(fill.period));
  EditThin->setText(qs(fill.thin));
  EditRec->setText(qs(fill.recTime));
  // kConChk names the parameter to select after the fill; an empty value selects none.
  const std::string chosen = base::GetLineValue(space.projectLines(), base::projectkey::kConChk, "");
  adRange = fill.adRange;
  adOffset = fill.adOffset;

  {
    // The flag stays set only until the end of this block, covering the clear and every item
    // added.
    base::ScopedFlag filling(fillingChecks, true);
    LBoxVars->clear();
    for (const std::string& name : fill.signalNames) {
      auto* item = new QListWidgetItem(qs(name), LBoxVars);
      // Items can be checked and dragged but never dropped on: LBoxVars is only a drag source.
      item->setFlags((item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
      item->setCheckState(Qt::Unchecked);
    }
  }

  clearParameterRows();
  int chosenRow = -1;
  for (const FilledParameter& row : fill.parameters) {
    logLine(QStringLiteral("addr of %1 is 0x%2").arg(qs(row.name), qs(engine::hex3Text(row.address))));
    // The last argument is true when the project had no line for this name before the fill.
    addParameterRow(row.name, row.address, row.value, std::find(known.begin(), known.end(), row.name) == known.end());
    if (const std::optional<double> value = engine::fieldValue(row.value)) {
      // Only a value that parses is stored. The mask keeps the index below 4096: e.g. address
      // 0x1234 writes slot 0x234.
      m.ConstTable[static_cast<std::size_t>(row.address) & 0xFFF] = static_cast<float>(*value);
    }
    // The row just added is the last one. If a name appears twice, the later row wins.
    if (!chosen.empty() && row.name == chosen) chosenRow = parameterCount() - 1;
  }
  setParameterControlsEnabled();
  logLine(QStringLiteral("numSymbol=%1").arg(compiled->symbols.count()));
  if (chosenRow >= 0) selectParameter(chosenRow);

  // A program that fixes the period gets a disabled period edit.
  periodEditable = !fill.periodFixed;
  EditPeriod->setEnabled(periodEditable);
  sizeSignalList();
  setGraphs(fill.graphs);
  arrangeGraphs();
  // Cleared after setGraphs and arrangeGraphs, so the fill's own graph setup does not count as a
  // change.
  recordSetChanged = false;
  updateDeviceButtons();
  // Runs last because it sizes the signal list and the parameter rows, which must exist by now.
  applyLayoutKeys();
}

void TFormSim::sizeSignalList() {
  // The height of row 0 stands for every row, with 16 when the list is empty. E.g. 10 rows of 18
  // give 188; an empty list gives 8, raised to 24.
  const int rowHeight = LBoxVars->count() > 0 ? LBoxVars->sizeHintForRow(0) : 16;
  const int height = rowHeight * LBoxVars->count() + 8;
  LBoxVars->setFixedHeight(std::max(height, 24));
  LBoxMon->setFixedHeight(LBoxVars->height());
}

void TFormSim::applyLayoutKeys() {
  // Any value but "0" shows the adjuster; a missing key counts as "1".
  const bool viewTrack = base::GetLineValue(space.projectLines(), base::projectkey::kViewTrack, "1") != "0";
  const int posSplit = keyInt(space.projectLines(), base::projectkey::kPosSplit, 200);
  const int posVar = keyInt(space.projectLines(), base::projectkey::kPosVar, 150);
  const int widthSim = keyInt(space.projectLines(), base::projectkey::kWidthSim, width());
  const int widthCon = keyInt(space.projectLines(), base::projectkey::kWidthCon, 155);
  const int posSplitC = keyInt(space.projectLines(), base::projectkey::kPosSplitC, 70);
  PanelAdj->setVisible(viewTrack);
  ToolButton2->setChecked(viewTrack);
  // Never narrower than the toolbar: a button in its overflow menu is as
  // good as missing (a project saved before a button was added is narrower).
  const int narrowest = std::clamp(toolBarWidth(), minimumWidth(), maximumWidth());
  // E.g. a toolbar needing 520 within 300..600 makes 520 the narrowest, so a saved width of 460
  // becomes 520.
  resize(std::clamp(widthSim, narrowest, maximumWidth()), height());
  // Each side keeps at least 60 pixels whatever the project holds.
  Splitter->setSizes({std::max(posSplit, 60), std::max(widthCon, 60)});
  LBoxVars->setFixedWidth(std::clamp(posVar, 40, 400));
  LabelVar->setFixedWidth(LBoxVars->width());
  // The right pane gets the control panel's width minus the left pane. E.g. posSplitC 70 and
  // widthCon 155 give {70, 85}.
  SplitCon->setSizes({std::max(posSplitC, 30), std::max(widthCon - posSplitC, 30)});
  // setSizes does not emit splitterMoved, so the dependent widths are brought up to date by direct
  // calls.
  SplitterMoved();
  SplitConMoved();
}

// The values are read back from the current widget widths under the same keys applyLayoutKeys
// reads.
app::SimPanelLayout TFormSim::layoutValues() const {
  app::SimPanelLayout layout;
  layout.widthCon = PanelC0->width();
  layout.posSplit = PanelV0->width();
  layout.posSplitC = PanelConV->width();
  layout.posVar = LBoxVars->width();
  layout.viewTrack = ToolButton2->isChecked();
  return layout;
}

// --- layout ------------------------------------------------------------------

void TFormSim::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TFormSim::FormResize() {
  // The adjuster's grid keeps TrackBar between the two bounds and its title
  // centred over it; the lists follow the panel.
  placeGraphLists();
}

void TFormSim::SplitterMoved() {
  // The left status panel ends near the middle of the splitter handle. E.g. a 200-wide panel with
  // a 5-pixel handle gives 202, and the width never drops below 60.
  StatusPanel0->setFixedWidth(std::max(PanelV0->width() + Splitter->handleWidth() / 2, 60));
  placeGraphLists();
}

void TFormSim::SplitConMoved() {
  // Each value edit is the pane's width less 12, at least 20: a 70-wide pane gives 58.
  for (const ParameterRowWidgets& row : rows) row.edit->setFixedWidth(std::max(PanelConV->width() - 12, 20));
}

bool TFormSim::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ScrollVar->viewport() && event->type() == QEvent::Resize) placeGraphLists();
  if (watched == PanelConV && event->type() == QEvent::Resize) SplitConMoved();
  for (int i = 0; i < parameterCount(); ++i) {
    if (watched != rows[static_cast<std::size_t>(i)].edit) continue;
    // Any key in a value memo, or a click into it, selects its parameter.
    // Focus alone does not: it also arrives when a run disables the field
    // or hides the button that held it.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
      // A row that is already selected is not selected again.
      if (!rows[static_cast<std::size_t>(i)].radio->isChecked()) Radio0Click(i);
    }
  }
  // The base filter is always returned, so these checks never consume an event.
  return QWidget::eventFilter(watched, event);
}

void TFormSim::ToolButton2Click() {
  PanelAdj->setVisible(ToolButton2->isChecked());
  // The stored "1"/"0" is what applyLayoutKeys reads at the next fill.
  base::SetLineValue(space.projectLines(), base::projectkey::kViewTrack, ToolButton2->isChecked() ? "1" : "0");
}

// --- status and save -----------------------------------------------------------

void TFormSim::setStatusText(int panel, const QString& text) { (panel == 0 ? StatusPanel0 : StatusPanel1)->setText(text); }

// Panel 0 is the left label; any other number means the right one, the same as in setStatusText.
QString TFormSim::statusText(int panel) const { return (panel == 0 ? StatusPanel0 : StatusPanel1)->text(); }

void TFormSim::setSaveEnabled(bool enabled) { ToolBtnSave->setEnabled(enabled); }

void TFormSim::ToolBtnSaveClick() {
  // The saved message appears only when saveProject returns false.
  if (space.saveProject()) return;
  StatusPanel0->setText(app::QTr("プロジェクトを保存しました"));
  StatusPanel1->clear();
}

void TFormSim::ToolBtnSaveAsClick() {
  if (space.saveProjectAs()) return;
  StatusPanel0->setText(app::QTr("プロジェクトの名前を変えて保存しました"));
  StatusPanel1->clear();
}

// --- the sweep window ------------------------------------------------------------

QString TFormSim::sliderParameterName() const {
  // An empty name means no parameter is selected, including -1 and any index past the rows.
  return selected >= 0 && selected < parameterCount() ? qs(rows[static_cast<std::size_t>(selected)].name) : QString();
}

std::optional<std::pair<double, double>> TFormSim::sliderBounds() const {
  const std::optional<double> lo = engine::fieldValue(EditMin->text().toStdString());
  const std::optional<double> hi = engine::fieldValue(EditMax->text().toStdString());
  if (!lo || !hi) return std::nullopt;
  return std::pair{*lo, *hi};
}

void TFormSim::ToolBtnSweepClick() {
  const QString name = sliderParameterName();
  const std::optional<std::pair<double, double>> bounds = sliderBounds();
  if (name.isEmpty() || !bounds) {
    dialogs().inform(app::QTr("掃引するパラメータをラジオボタンで選んでください"));
    return;
  }
  // The window is created once with this one as parent, and reused for later sweeps.
  if (!sweepWindow) sweepWindow = new SweepWindow(space, this);
  sweepWindow->openFor(name, bounds->first, bounds->second);
}

// A point picked in the sweep window: the value goes in as if typed into
// its row and entered, in the shortest text that reads back as the same float.
void TFormSim::loadParameterValue(const QString& name, double value) {
  for (int i = 0; i < parameterCount(); ++i) {
    if (qs(rows[static_cast<std::size_t>(i)].name) != name) continue;
    char text[32];
    // to_chars on a float writes the shortest text that reads back as that float, e.g. 0.1 becomes
    // "0.1"; 32 chars is enough for any float. Only the first row with the name is set, and an
    // unknown name changes nothing.
    const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(value)).ptr;
    rows[static_cast<std::size_t>(i)].edit->setText(QString::fromLatin1(text, static_cast<int>(end - text)));
    Edit0KeyDown(i);
    return;
  }
}

// --- close ---------------------------------------------------------------------

void TFormSim::closeEvent(QCloseEvent* event) {
  // A running simulation is stopped first, before anything it uses is taken down.
  if (simulating()) BtnSimStopClick();
  if (sweepWindow) sweepWindow->close();  // its points load into this window's rows
  if (isVisible()) {
    // The run edits and the parameter values stay in the project.
    commitRunEdits();
  }
  // The curve window reads the record buffer in place: it goes first.
  space.closeCurves();
  // Recording is detached only after the curve window is gone, and before the buffer is released.
  space.detachRecording();
  // The pending-deletion timer is stopped and its queue emptied, so nothing is removed after the
  // lists are cleared.
  TimerDelAfter->stop();
  pendingDeletion.clear();
  while (graphs.size() > 1) removeGraph(static_cast<int>(graphs.size()) - 1);
  graphs.front()->clear();
  clearParameterRows();
  {
    base::ScopedFlag filling(fillingChecks, true);
    LBoxVars->clear();
  }
  space.recordBuffer().release();
  // With the program's lists and rows gone, the workspace's program actions are turned off before
  // the base handler accepts the close.
  space.setProgramActionsEnabled(false);
  QWidget::closeEvent(event);
}

}  // namespace orvex::ui
