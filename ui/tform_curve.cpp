/*
 * Shows a workspace recording as stacked graph strips with a zoomable, pageable time axis, two
 * measuring cursors, a value readout under the pointer and CSV saving. CurveCanvas only forwards
 * its events to TFormCurve, which owns all state. Workspace signals hand in the recording, graph
 * lists and comparison run; every change only sets `stale`, and the next paint or hit test calls
 * renderStrips to rebuild `strips` and the cached `strip` image. Because onPlot, plotX and cursor
 * placement read `strips` and the axis's plot width, handlers render first when `stale` is set.
 * Cursor lines are drawn over the cached image on each paint and never enter it.
 */
#include "ui/tform_curve.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/qt_tr.h"
#include "app/window_placement.h"
#include "engine/record_csv.h"
#include "ui/stale_banner.h"

namespace orvex::ui {

namespace {

// Converts text from the engine, taken as UTF-8, for Qt labels and the status line.
QString qs(const std::string& text) { return QString::fromStdString(text); }

// The recording's title stays as it is in the data (an SVG's title, the
// test for a simulation result when saving); the caption is in the user's
// language. The titles there are:
[[maybe_unused]] constexpr const char* kRecordingTitles[] = {base::N_("シミュレーション結果"), base::N_("運転履歴モニタ")};
// Only the caption is translated; the recording's stored title is left as it is.
QString captionOf(const std::string& title) { return app::QTr(title.c_str()); }

// The colour dialog: full-open, any colour, the custom colours of the design.
std::optional<QColor> runColourDialog(const QColor& current, QWidget* parent) {
  // QColorDialog's custom colours are process-wide, so these two slots are set again before every
  // dialog.
  QColorDialog::setCustomColor(0, QColor(0xa0, 0xa0, 0xa0));   // ColorA
  QColorDialog::setCustomColor(15, QColor(0xb0, 0xb0, 0xb0));  // ColorP
  const QColor chosen = QColorDialog::getColor(current, parent, app::QTr("グラフの背景色"));
  // A cancelled dialog returns an invalid colour; nullopt lets the caller keep its current
  // background.
  if (!chosen.isValid()) return std::nullopt;
  return chosen;
}

// The object name is what the shared slots compare against sender()->objectName(), so it must
// match those comparisons.
QToolButton* makeButton(QToolBar* bar, const char* name, const QString& hint, const QString& text) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setText(text);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addWidget(button);
  return button;
}

}  // namespace

// Mouse tracking delivers moves with no button held, which a following cursor needs; the opaque
// flag is right because paintCanvas covers the whole widget with the cached image.
CurveCanvas::CurveCanvas(TFormCurve* owner) : QWidget(owner), owner(owner) {
  setObjectName("PaintBox0");
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 60);
}

void CurveCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  owner->paintCanvas(painter);
}

void CurveCanvas::mousePressEvent(QMouseEvent* event) {
  owner->pressCanvas(event->button(), event->position().toPoint());
}

void CurveCanvas::mouseMoveEvent(QMouseEvent* event) {
  // Moves are forwarded whether or not a button is down, so a following cursor tracks the pointer;
  // dragging only happens with the left button held.
  if (event->buttons() & Qt::LeftButton) owner->dragCanvas(event->position().toPoint());
  owner->PaintBox0MouseMove(event->position().toPoint());
}

void CurveCanvas::mouseReleaseEvent(QMouseEvent* event) {
  owner->releaseCanvas(event->button(), event->position().toPoint());
}

void CurveCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  // Set by onAxis to the graph whose labels were hit; stays -1 otherwise.
  int strip = -1;
  // A double click on a graph's value labels gives it its automatic range back.
  if (event->button() == Qt::LeftButton && owner->onAxis(event->position().toPoint(), strip)) {
    // Passing nullopt as the range means automatic scaling.
    owner->setGraphRange(strip, std::nullopt);
    return;
  }
  // Qt sends this event in place of the second press of a pair, so it is forwarded as a press;
  // otherwise a quick second click would be lost.
  owner->pressCanvas(event->button(), event->position().toPoint());
}

void CurveCanvas::wheelEvent(QWheelEvent* event) {
  // angleDelta is in eighths of a degree, usually 120 per wheel notch; the event is accepted so it
  // does not reach the parent.
  owner->PaintBox0Wheel(event->position().toPoint(), event->angleDelta().y());
  event->accept();
}

void CurveCanvas::contextMenuEvent(QContextMenuEvent* event) {
  // The right button on a plot clears the cursors; beside it, the graph's menu.
  const int strip = owner->stripAt(event->pos());
  // stripAt returns -1 outside every strip; on the plot itself the right button is handled by the
  // press path, which clears the cursors.
  if (strip >= 0 && !owner->onPlot(event->pos())) owner->showStripMenu(strip, event->globalPos());
}

// Only flags the image; paintCanvas would also re-render when the image size differs from the
// canvas.
void CurveCanvas::resizeEvent(QResizeEvent*) {
  // FormResize: everything is drawn again for the new size.
  owner->stale = true;
}

// The order matters: buildUi creates the widgets that buildTools, wireUp and wireTools connect,
// and updateButtons reads both the buttons and the time axis.
TFormCurve::TFormCurve(app::Workspace& workspace, QWidget* parent) : QMainWindow(parent), space(workspace) {
  setObjectName("FormCurve");
  designCaption = app::QTr(" 履歴モニタ");
  setWindowTitle(designCaption);
  setMaximumWidth(kMaxWidth);
  resize(640, 420);
  // A replaceable hook; ColorClick calls it instead of the dialog directly.
  chooseColour = runColourDialog;
  buildUi();
  buildTools();
  wireUp();
  wireTools();
  updateButtons();
  // A new window shows the whole toolbar: the cursor readout at its right
  // end would otherwise be the first thing the overflow menu takes.
  resize(std::clamp(toolBarWidth(), width(), maximumWidth()), height());
}

TFormCurve::~TFormCurve() = default;

// Width the toolbar asks for with every button and the cursor readout shown.
int TFormCurve::toolBarWidth() const { return ToolBar->sizeHint().width(); }

// Action object names are matched by the shared slots (MenuSaveAll, MenuProc, MenuDivR, MenuDivL,
// MenuBack), so renaming one changes which command it runs.
void TFormCurve::buildMenus() {
  QMenu* file = menuBar()->addMenu(app::QTr("ファイル(&F)"));
  file->setObjectName("File");
  auto add = [this](QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
  };
  MenuSaveAll = add(file, "MenuSaveAll", app::QTr("全データを保存（&SaveAll)"));
  MenuSaveView = add(file, "MenuSaveView", app::QTr("表示データを保存(Save &Present View)"));
  file->addSeparator();
  MenuClose = add(file, "MenuClose", app::QTr("閉じる(&C)"));

  QMenu* view = menuBar()->addMenu(app::QTr("画面操作(&V)"));
  view->setObjectName("View");
  MenuZoom = add(view, "MenuZoom", app::QTr("拡大（&Expand)"));
  MenuShrink = add(view, "MenuShrink", app::QTr("縮小する（&Shrink)"));
  MenuResize = add(view, "MenuResize", app::QTr("元のサイズに戻す(Re&store)"));
  view->addSeparator();
  MenuProc = add(view, "MenuProc", app::QTr("次に進む(&Forward)"));
  MenuDivR = add(view, "MenuDivR", app::QTr("１目盛進む(Move &Right)"));
  MenuDivL = add(view, "MenuDivL", app::QTr("１目盛戻る(Move &Left)"));
  MenuBack = add(view, "MenuBack", app::QTr("前に戻る(&Backward)"));
  view->addSeparator();
  Color = add(view, "Color", app::QTr("グラフの背景色(&C)"));
  MenuRedraw = add(view, "MenuRedraw", app::QTr("再描画(&D)"));
}

void TFormCurve::buildUi() {
  buildMenus();
  ToolBar = addToolBar(QStringLiteral("ToolBar"));
  ToolBar->setObjectName("ToolBar");
  ToolBar->setMovable(false);
  ToolBtnSave = makeButton(ToolBar, "ToolBtnSave", app::QTr("表示データを保存"), app::QTr("保存"));
  ToolBar->addSeparator();
  ToolBtnExpand = makeButton(ToolBar, "ToolBtnExpand", app::QTr("時間軸の拡大"), app::QTr("拡大"));
  ToolBtnShrink = makeButton(ToolBar, "ToolBtnShrink", app::QTr("時間軸の縮小"), app::QTr("縮小"));
  ToolBtnFull = makeButton(ToolBar, "ToolBtnFull", app::QTr("全領域表示"), app::QTr("全体"));
  ToolBar->addSeparator();
  ToolBtnLeft = makeButton(ToolBar, "ToolBtnLeft", app::QTr("左頁表示"), QStringLiteral("|◀"));
  ToolBtnMoveL = makeButton(ToolBar, "ToolBtnMoveL", app::QTr("左移動"), QStringLiteral("◀"));
  ToolBtnMoveR = makeButton(ToolBar, "ToolBtnMoveR", app::QTr("右移動"), QStringLiteral("▶"));
  ToolBtnRight = makeButton(ToolBar, "ToolBtnRight", app::QTr("右頁表示"), QStringLiteral("▶|"));

  // Cursor readout panel; the expanding spacer added before it pushes it to the toolbar's right
  // end.
  PanelPosCursol = new QWidget(ToolBar);
  PanelPosCursol->setObjectName("PanelPosCursol");
  auto* labels = new QHBoxLayout(PanelPosCursol);
  labels->setContentsMargins(12, 0, 6, 0);
  labels->setSpacing(12);
  auto label = [this](const char* name) {
    auto* l = new QLabel(PanelPosCursol);
    l->setObjectName(name);
    // Each label keeps at least 70 pixels as its text changes with the cursors.
    l->setMinimumWidth(70);
    return l;
  };
  LabelPosCursolA = label("LabelPosCursolA");
  LabelPosCursolB = label("LabelPosCursolB");
  LabelTdiff = label("LabelTdiff");
  LabelFreq = label("LabelFreq");
  for (QLabel* l : {LabelPosCursolA, LabelPosCursolB, LabelTdiff, LabelFreq}) labels->addWidget(l);
  auto* spacer = new QWidget(ToolBar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  ToolBar->addWidget(spacer);
  ToolBar->addWidget(PanelPosCursol);
  // The break puts the StaleBanner toolbar on its own row under the main toolbar.
  addToolBarBreak();
  addToolBar(new StaleBanner(space, this));

  PaintBox0 = new CurveCanvas(this);
  setCentralWidget(PaintBox0);

  statusBar()->setObjectName("StatusBar");
  statusBar()->setSizeGripEnabled(true);
  StatusText = new QLabel(statusBar());
  StatusText->setObjectName("StatusText");
  // Stretch 1 lets the status text take the status bar's free width.
  statusBar()->addWidget(StatusText, 1);
}

void TFormCurve::wireUp() {
  // All four navigation buttons and their four menu actions share one slot, which picks the move
  // from the sender's object name.
  for (QToolButton* button : {ToolBtnLeft, ToolBtnMoveL, ToolBtnMoveR, ToolBtnRight}) {
    connect(button, &QToolButton::clicked, this, &TFormCurve::ToolBtnRightClick);
  }
  for (QAction* action : {MenuProc, MenuDivR, MenuDivL, MenuBack}) {
    connect(action, &QAction::triggered, this, &TFormCurve::ToolBtnRightClick);
  }
  // One save slot for all three: only MenuSaveAll writes every record; the toolbar button and
  // MenuSaveView write the displayed span.
  connect(ToolBtnSave, &QToolButton::clicked, this, &TFormCurve::MenuSaveClick);
  connect(MenuSaveAll, &QAction::triggered, this, &TFormCurve::MenuSaveClick);
  connect(MenuSaveView, &QAction::triggered, this, &TFormCurve::MenuSaveClick);
  connect(MenuClose, &QAction::triggered, this, &TFormCurve::MenuCloseClick);
  connect(ToolBtnExpand, &QToolButton::clicked, this, &TFormCurve::ToolBtnExpandClick);
  connect(MenuZoom, &QAction::triggered, this, &TFormCurve::ToolBtnExpandClick);
  connect(ToolBtnShrink, &QToolButton::clicked, this, &TFormCurve::ToolBtnShrinkClick);
  connect(MenuShrink, &QAction::triggered, this, &TFormCurve::ToolBtnShrinkClick);
  // The Full button shares the restore command, so it also brings back cursors backed up before
  // zooming.
  connect(ToolBtnFull, &QToolButton::clicked, this, &TFormCurve::MenuResizeClick);
  connect(MenuResize, &QAction::triggered, this, &TFormCurve::MenuResizeClick);
  connect(Color, &QAction::triggered, this, &TFormCurve::ColorClick);
  connect(MenuRedraw, &QAction::triggered, this, &TFormCurve::MenuRedrawClick);

  connect(&space, &app::Workspace::recordingShown, this,
          [this](const engine::RecordingDescription& recording, const std::vector<int>& addresses,
                 const std::vector<std::vector<std::string>>& graphs) {
            // A shown recording ends any live run and drops the earlier comparison before the new
            // data is taken in.
            live = false;
            TimerLive->stop();
            comparison.reset();
            setRecording(recording, addresses);
            setGraphs(graphs);
            showRecording();
          });
  connect(&space, &app::Workspace::comparisonShown, this,
          [this](const engine::RecordingDescription& simulated, const QString& label) {
            // Copies the simulated rows so the comparison outlives the source buffer: available
            // 500 and 8 columns gives 4000 floats, and a negative available copies none.
            KeptRun run;
            const std::size_t cells =
                static_cast<std::size_t>(std::max(simulated.available, 0)) * static_cast<std::size_t>(simulated.columns);
            run.cells.assign(simulated.buffer, simulated.buffer + cells);
            run.recording = simulated;
            // The buffer points into the copy; moving `run` into `comparison` moves the vector's
            // storage with it, so the pointer stays valid.
            run.recording.buffer = run.cells.data();
            run.settings = {label.toStdString()};
            comparison = std::move(run);
            applyOverlays();
            repaintCurves();
          });
  connect(&space, &app::Workspace::recordingStarted, this, &TFormCurve::startRecording);
  connect(&space, &app::Workspace::recordGrown, this, &TFormCurve::recordGrown);
  connect(&space, &app::Workspace::recordingDetached, this, &TFormCurve::detachRecording);
  // With `reopen` the window is shown or raised as for a new recording; otherwise the current view
  // is only redrawn.
  connect(&space, &app::Workspace::graphsChanged, this,
          [this](const std::vector<std::vector<std::string>>& graphs, bool reopen) {
            setGraphs(graphs);
            if (reopen) showRecording();
            else repaintCurves();
          });
  // Closes only a visible window; windowsClosing below closes it unconditionally.
  auto closeShown = [this] {
    if (isVisible()) close();
  };
  connect(&space, &app::Workspace::curvesCloseRequested, this, closeShown);
  connect(&space, &app::Workspace::programDiscarded, this, closeShown);
  connect(&space, &app::Workspace::windowsClosing, this, &QWidget::close);
  connect(&space, &app::Workspace::layoutRequested, this,
          [this](app::CompanionLayout& layout) { layout.curve = geometry(); });
  // Restores the window's position and size from the project's four curve-window keys.
  connect(&space, &app::Workspace::projectOpened, this, [this] {
    app::placeFromProject(*this, space.projectLines(),
                          {base::projectkey::kTopCurve, base::projectkey::kLeftCurve, base::projectkey::kHeightCurve,
                           base::projectkey::kWidthCurve},
                          dialogs());
  });
  // The background colour travels with the settings both ways, so ColorClick's choice is saved and
  // a loaded one is applied.
  connect(&space, &app::Workspace::settingsApplied, this,
          [this](const app::AppSettings& values) { dialogColour = values.Color; });
  connect(&space, &app::Workspace::settingsGathering, this,
          [this](app::AppSettings& values) { values.Color = dialogColour; });
}

// Reports the visibility after hiding, so the workspace knows whether curves are on screen.
void TFormCurve::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  space.setCurvesShown(isVisible());
}

// --- hand-off ----------------------------------------------------------------

void TFormCurve::setRecording(const engine::RecordingDescription& recording, std::vector<int> addresses) {
  // The recorded time is compared after clamping to zero, as the axis holds it; when time and
  // length both match, the zoom, paging and cursors are kept.
  const bool sameAxis = timeAxis.recordTime() == std::max(static_cast<double>(recording.recordTime), 0.0) &&
                        timeAxis.recordLength() == recording.recordLength;
  shown.recording = recording;
  // Rows in use are clamped into 0..recordLength: 1200 with a length of 1000 gives 1000, and a
  // negative length gives 0.
  shown.recording.available = std::clamp(recording.available, 0, std::max(recording.recordLength, 0));
  shown.addresses = std::move(addresses);
  shownSettings = runSettings(space.projectLines());
  applyOverlays();
  if (!recording.title.empty()) setWindowTitle(captionOf(recording.title));
  if (!sameAxis) {
    // A different time axis: earlier views and cursor times mean nothing on it.
    timeAxis.reset(recording.recordTime, recording.recordLength);
    clearCursors();
  }
  // The values read under the pointer belong to the records just replaced.
  setStatus(QString());
  // Nothing is drawn here; the next paint rebuilds the strips.
  stale = true;
  updateButtons();
}

void TFormCurve::setGraphs(std::vector<std::vector<std::string>> graphs) {
  shown.graphs = std::move(graphs);
  loadGraphSettings();
  stale = true;
}

// Same clamp as setRecording, applied as more rows arrive.
void TFormCurve::setAvailable(int rows) {
  shown.recording.available = std::clamp(rows, 0, std::max(shown.recording.recordLength, 0));
  stale = true;
}

void TFormCurve::detachRecording() {
  // Called while the buffer is still set; after the lines below the window holds no records, and
  // the readout finds none.
  keepShownRun();
  live = false;
  TimerLive->stop();
  shown.recording.buffer = nullptr;
  shown.recording.available = 0;
  stale = true;
  if (isVisible()) PaintBox0->update();
}

void TFormCurve::showRecording() {
  if (!isVisible()) {
    // show() raises a non-spontaneous show event, whose FormShow resets the view to the full
    // recording; a window already open keeps its view and is only redrawn.
    show();  // FormShow starts the full view
  } else {
    repaintCurves();
  }
  raise();
}

void TFormCurve::repaintCurves() {
  stale = true;
  PaintBox0->update();
}

// --- show, close, keys ---------------------------------------------------------

void TFormCurve::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  space.setCurvesShown(true);
  // Spontaneous shows, such as a restore from the window system, keep the current view; only shows
  // made by the program reset it.
  if (!event->spontaneous()) FormShow();
}

void TFormCurve::FormShow() {
  // Every programmatic show starts on the full time axis with no cursors and an empty status line.
  timeAxis.reset(shown.recording.recordTime, shown.recording.recordLength);
  cursorPair.reset();
  updateCursorLabels();
  setStatus(QString());
  stale = true;
  updateButtons();
}

void TFormCurve::closeEvent(QCloseEvent* event) {
  // Frees the layout and image; `stale` makes the next show render afresh, and the sim status slot
  // is cleared.
  strips.clear();
  strip = QImage();
  stale = true;
  space.showStatus(app::StatusWindow::sim, 0, QString());
  QMainWindow::closeEvent(event);
}

void TFormCurve::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    clearCursors();
    PaintBox0->update();
    return;
  }
  // Keys handled by zoomKey stop here; the rest go to QMainWindow.
  if (zoomKey(event->key())) return;
  QMainWindow::keyPressEvent(event);
}

QString TFormCurve::statusText() const { return StatusText->text(); }

void TFormCurve::setStatus(const QString& text) { StatusText->setText(text); }

// --- painting -------------------------------------------------------------------

CurveStyle TFormCurve::windowStyle() const {
  CurveStyle style = standardCurveStyle();
  // The colour is kept as 24-bit RGB; fromRgb ignores the alpha byte, and the mask drops anything
  // stored above the colour.
  style.background = QColor::fromRgb(dialogColour & 0xFFFFFFu);
  style.frame = palette().color(QPalette::Button);
  style.text = palette().color(QPalette::ButtonText);
  return style;
}

// Layout comes first, then the plot width goes to the axis, then cursors are re-placed, because
// pixel positions depend on that width; `painted` keeps the columns and ranges that showReadout
// reads.
void TFormCurve::renderStrips() {
  if (!shown.recording.title.empty()) setWindowTitle(captionOf(shown.recording.title));
  const CurvePainter painter(windowStyle());
  const QSize area = PaintBox0->size();
  strips = painter.layout(area, shown);
  if (!strips.empty()) timeAxis.setPlotWidth(strips.front().plot.width());
  placeCursors();
  strip = QImage(area, QImage::Format_RGB32);
  QPainter on(&strip);
  painted = painter.paint(on, area, strips, shown, timeAxis);
  // Only a non-empty painter status replaces the status line.
  if (!painted.status.empty()) setStatus(qs(painted.status));
  // A cursor stops following whenever the strips are drawn anew.
  cursorPair.stopFollowing();
  stale = false;
}

QImage TFormCurve::plotImage() {
  if (stale) renderStrips();
  return strip;
}

void TFormCurve::paintCanvas(QPainter& painter) {
  // A size mismatch also re-renders, which covers resizes that arrive before the flag is read.
  if (stale || strip.size() != PaintBox0->size()) renderStrips();
  painter.drawImage(0, 0, strip);
  // Cursor lines invert the pixels across every plot box, so they show on
  // any background and any curve.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.setPen(QColor(0xFF, 0xFF, 0xFF));
  for (const CursorLine* cursor : {&cursorPair.a, &cursorPair.b}) {
    if (!cursor->drawn) continue;
    for (const StripBoxes& box : strips) {
      // A cursor's x is relative to the plot's left edge and is used for every strip; positions
      // outside a strip's width are skipped.
      if (cursor->x < 0 || cursor->x >= box.plot.width()) continue;
      const int x = box.plot.left() + cursor->x;
      painter.drawLine(x, box.plot.top(), x, box.plot.bottom());
    }
  }
  paintDragBand(painter);
}

// --- cursors ----------------------------------------------------------------------

bool TFormCurve::onPlot(QPoint at) const {
  return std::any_of(strips.begin(), strips.end(), [&](const StripBoxes& box) { return box.plot.contains(at); });
}

// Uses the first strip's plot for every strip and clamps into 0..width-1: with left 40 and width
// 500, x 30 gives 0 and x 600 gives 499.
int TFormCurve::plotX(QPoint at) const {
  if (strips.empty()) return 0;
  const QRect& plot = strips.front().plot;
  return std::clamp(at.x() - plot.left(), 0, plot.width() - 1);
}

void TFormCurve::placeCursors() {
  for (CursorLine* cursor : {&cursorPair.a, &cursorPair.b}) {
    // Only drawn cursors are moved, from their stored time to the current axis, so they follow
    // zooming and paging.
    if (cursor->drawn) cursor->x = timeAxis.xAt(cursor->time);
  }
}

void TFormCurve::clearCursors() {
  cursorPair.clear();
  updateCursorLabels();
}

void TFormCurve::updateCursorLabels() {
  LabelPosCursolA->setText(qs(cursorPair.labelA()));
  LabelPosCursolB->setText(qs(cursorPair.labelB()));
  LabelTdiff->setText(qs(cursorPair.timeDifferenceLabel()));
  LabelFreq->setText(qs(cursorPair.frequencyLabel()));
  updateReadoutTable();
}

void TFormCurve::PaintBox0MouseDown(Qt::MouseButton button, QPoint at) {
  // Renders first so onPlot and plotX test the strips of the current size.
  if (stale) renderStrips();
  if (button == Qt::RightButton) {
    clearCursors();
    PaintBox0->update();
    return;
  }
  if (button != Qt::LeftButton || !onPlot(at)) return;
  const int x = plotX(at);
  cursorPair.click(x, timeAxis.timeAt(x));
  updateCursorLabels();
  PaintBox0->update();
}

void TFormCurve::PaintBox0MouseMove(QPoint at) {
  // Does nothing unless a cursor follows the pointer; outside the plot the clamped x keeps it at
  // the edge.
  if (!cursorPair.anyFollowing()) return;
  const int x = plotX(at);
  const double time = timeAxis.timeAt(x);
  cursorPair.move(x, time);
  updateCursorLabels();
  showReadout(time);
  showSpectrumReadout(x);
  PaintBox0->update();
}

void TFormCurve::showReadout(double time) {
  const engine::RecordingDescription& recording = shown.recording;
  const double step = recording.timeStep;
  // The time step is single precision, a little off its decimal value: a
  // pointer on a record's time must still read that record, not the one before.
  const double index = step > 0.0 ? std::floor(time / step * (1.0 + 1e-6)) : -1.0;
  // Clears the readout when the recording is detached or the time lies past the rows in use.
  if (recording.buffer == nullptr || index < 0.0 || index >= recording.available) {
    setStatus(QString());
    return;
  }
  // Rows are stored one after another, `columns` floats each.
  const float* row = recording.buffer + static_cast<std::size_t>(index) * static_cast<std::size_t>(recording.columns);
  std::string text;
  std::vector<std::string> done;
  // Each graph's values use decimals from its painted range; a signal shown on several graphs is
  // read out once, at its first graph.
  for (std::size_t k = 0; k < painted.columns.size() && k < shown.graphs.size(); ++k) {
    const int decimals = readoutDecimals(painted.ranges[k]);
    for (std::size_t i = 0; i < painted.columns[k].size(); ++i) {
      const std::string& name = shown.graphs[k][i];
      if (std::find(done.begin(), done.end(), name) != done.end()) continue;
      done.push_back(name);
      text += readoutText(name, row[painted.columns[k][i]], decimals);
    }
  }
  setStatus(qs(text));
}

// --- view commands ---------------------------------------------------------------

void TFormCurve::updateButtons() {
  const bool left = timeAxis.canMoveLeft();
  const bool right = timeAxis.canMoveRight();
  const bool zoomed = timeAxis.canZoomOut();
  ToolBtnLeft->setEnabled(left);
  ToolBtnMoveL->setEnabled(left);
  MenuBack->setEnabled(left);
  MenuDivL->setEnabled(left);
  ToolBtnRight->setEnabled(right);
  ToolBtnMoveR->setEnabled(right);
  MenuProc->setEnabled(right);
  MenuDivR->setEnabled(right);
  // Zooming out and the Full button are possible only when the view is zoomed.
  ToolBtnShrink->setEnabled(zoomed);
  MenuShrink->setEnabled(zoomed);
  ToolBtnFull->setEnabled(zoomed);
}

void TFormCurve::viewChanged() {
  updateButtons();
  stale = true;
  // The axis gets the width of the last layout before cursors are re-placed; the strips are
  // rebuilt at the next paint.
  if (!strips.empty()) timeAxis.setPlotWidth(strips.front().plot.width());
  placeCursors();
  updateCursorLabels();
  PaintBox0->update();
}

void TFormCurve::ToolBtnExpandClick() {
  // Renders first so the cursor pixels and the axis width belong to the current layout.
  if (stale) renderStrips();
  CurveView::Zoom outcome = CurveView::Zoom::done;
  const CursorLine& a = cursorPair.a;
  const CursorLine& b = cursorPair.b;
  // Two placed cursors at different pixels zoom to the span between their times; otherwise the
  // axis zooms by its own step.
  if (cursorPair.bothPlaced() && a.x != b.x) {
    const bool wasZoomed = timeAxis.zoomed();
    outcome = timeAxis.zoomInBetween(timeAxis.timeAt(a.x), timeAxis.timeAt(b.x));
    if (outcome == CurveView::Zoom::done) {
      // The full view gets these cursors back.
      if (!wasZoomed) cursorPair.backUp();
      cursorPair.clear();
    }
  } else {
    outcome = timeAxis.zoomIn();
  }
  // A refused zoom leaves a message in the status line; viewChanged still runs and refreshes the
  // buttons.
  if (outcome == CurveView::Zoom::tooNarrow) setStatus(app::QTr("これ以上は拡大できません（表示するデータが少なすぎます）"));
  if (outcome == CurveView::Zoom::tooDeep) setStatus(app::QTr("これ以上は拡大できません（拡大の段数が上限です）"));
  viewChanged();
}

void TFormCurve::ToolBtnShrinkClick() {
  if (timeAxis.depth() == 0) return;
  // Leaving the last zoom level goes through the full-view command so backed-up cursors are
  // restored.
  if (timeAxis.depth() == 1) {
    MenuResizeClick();
    return;
  }
  timeAxis.zoomOut();
  viewChanged();
}

void TFormCurve::MenuResizeClick() {
  // Cursors come back before the axis returns to the full span; viewChanged then places them by
  // their times.
  cursorPair.restore();
  timeAxis.showFull();
  viewChanged();
}

void TFormCurve::ToolBtnRightClick() {
  // Called without a sender the name is empty and the method does nothing; the default move is
  // replaced by every matched name.
  const QString name = sender() ? sender()->objectName() : QString();
  CurveView::Move how = CurveView::Move::nextPage;
  if (name == "ToolBtnRight" || name == "MenuProc") {
    how = CurveView::Move::nextPage;
  } else if (name == "ToolBtnMoveR" || name == "MenuDivR") {
    how = CurveView::Move::nextTick;
  } else if (name == "ToolBtnLeft" || name == "MenuBack") {
    how = CurveView::Move::previousPage;
  } else if (name == "ToolBtnMoveL" || name == "MenuDivL") {
    how = CurveView::Move::previousTick;
  } else {
    return;
  }
  timeAxis.move(how);
  viewChanged();
}

// --- other commands -----------------------------------------------------------------

void TFormCurve::MenuSaveClick() {
  const bool all = sender() && sender()->objectName() == "MenuSaveAll";
  app::FileDialogSetup setup;
  setup.title = all ? app::QTr("全データの保存") : app::QTr("表示データの保存");
  setup.filters = {app::QTr("CSVファイル (*.csv)"), app::QTr("テキストファイル (*.txt)"),
                   app::QTr("バイナリファイル (*bin)")};
  setup.defaultSuffix = QStringLiteral("csv");
  setup.confirmOverwrite = true;
  setup.folder = QString::fromStdString(space.projectFolder());
  const std::optional<app::FileChoice> choice = dialogs().saveFile(setup);
  // A cancelled dialog or an empty path writes nothing.
  if (!choice || choice->path.isEmpty()) return;
  saveRecords(!all, choice->path);
}

bool TFormCurve::saveRecords(bool displayedOnly, const QString& chosen) {
  QString path = chosen;
  // A name with no suffix gets ".csv": "run" becomes "run.csv", while "run.txt" is kept.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
  const engine::RecordingDescription& recording = shown.recording;
  const ViewSpan& span = timeAxis.span();
  // The displayed span writes rows first..endIndex, passing the span's start; otherwise every
  // record is written.
  const std::string text = displayedOnly ? engine::recordCsvText(recording, span.first, span.endIndex, span.start)
                                         : engine::recordCsvText(recording);
  // A failed write shows a message and returns false with no status.
  if (!engine::writeRecordCsv(path.toStdString(), text)) {
    dialogs().inform(app::QTr("出力ファイルは使用中です"));
    return false;
  }
  space.showStatus(app::StatusWindow::sim, 0, app::QTr("表示データを保存しました"));
  return true;
}

void TFormCurve::ColorClick() {
  // The dialog opens on the current colour; the choice is stored as 24-bit RGB and the strips are
  // redrawn.
  const std::optional<QColor> chosen = chooseColour(QColor::fromRgb(dialogColour & 0xFFFFFFu), this);
  if (!chosen) return;
  dialogColour = chosen->rgb() & 0xFFFFFFu;
  repaintCurves();
}

void TFormCurve::MenuRedrawClick() {
  // Closing then showing goes through closeEvent and FormShow, so redraw also resets the view to
  // the full recording and clears the cursors.
  close();
  showRecording();
}

void TFormCurve::MenuCloseClick() { close(); }

}  // namespace orvex::ui
