// TFormCurve's tools for measuring and comparing: live drawing of a run that
// is still filling the buffer, the cursor table, each graph's vertical
// range, grid and spectrum view, the wheel, drags and keys on the time axis,
// pictures of the view, and earlier runs drawn under the present one.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/qt_tr.h"
#include "engine/number_text.h"
#include "engine/simulation_run.h"
#include "ui/curve_export.h"
#include "ui/tform_curve.h"

namespace orvex::ui {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

constexpr int kDragThreshold = 4;  // pixels a press moves before it is a drag
constexpr int kAxisZone = 32;      // pixels left of a plot box that hold its value labels
constexpr double kWheelFactor = 1.25;  // zoom per wheel notch
constexpr double kKeyFactor = 2.0;     // zoom per + or - key

// Keeps the dialog open until both fields read as numbers that validFixedRange accepts, writing
// the problem under the fields each time; Cancel or closing gives nothing. An accepted range
// always comes back with forced false.
std::optional<AxisRange> runRangeDialog(QWidget* parent, int graph, const AxisRange& current) {
  QDialog dialog(parent);
  dialog.setWindowTitle(app::QTr("縦軸の範囲"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  auto* lower = new QLineEdit(qs(engine::generalNumber(current.lower, 6)), &dialog);
  auto* upper = new QLineEdit(qs(engine::generalNumber(current.upper, 6)), &dialog);
  lower->setObjectName("EditLower");
  upper->setObjectName("EditUpper");
  form->addRow(app::QTrF("{0}番目のグラフ　上限", graph), upper);
  form->addRow(app::QTr("下限"), lower);
  layout->addLayout(form);
  auto* problem = new QLabel(&dialog);
  layout->addWidget(problem);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Each Accepted exec re-reads both fields, so the user fixes the text in place instead of
  // starting over.
  while (dialog.exec() == QDialog::Accepted) {
    const std::optional<double> lo = engine::fieldValue(lower->text().toStdString());
    const std::optional<double> hi = engine::fieldValue(upper->text().toStdString());
    if (lo && hi && validFixedRange(*lo, *hi)) return AxisRange{*lo, *hi, false};
    problem->setText(app::QTr("下限と上限は数で、下限は上限より小さくしてください"));
  }
  return std::nullopt;
}

// Opens with the current size as "WIDTHxHEIGHT", for example "640x480", and asks again with the
// last text typed until parsePictureSize accepts it; Cancel gives nothing.
std::optional<QSize> runSizeDialog(QWidget* parent, QSize current) {
  QString text = QString::number(current.width()) + "x" + QString::number(current.height());
  for (;;) {
    bool ok = false;
    text = QInputDialog::getText(parent, app::QTr("画像の大きさ"), app::QTr("幅x高さ（ピクセル、100～8000）"),
                                 QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    int width = 0;
    int height = 0;
    if (parsePictureSize(text.toStdString(), width, height)) return QSize(width, height);
  }
}

}  // namespace

// --- building ------------------------------------------------------------------------------

void TFormCurve::buildTools() {
  // Makes a named, optionally checkable action in a menu; the object names let the menu entries be
  // found by name.
  auto add = [this](QMenu* menu, const char* name, const QString& caption, bool checkable = false) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setCheckable(checkable);
    menu->addAction(action);
    return action;
  };
  // Needs the File and View menus, MenuClose and PaintBox0 to exist already, since it looks the
  // menus up by object name and dereferences all of them; it therefore runs after the menus and
  // canvas are built.
  QMenu* file = menuBar()->findChild<QMenu*>("File");
  MenuPicture = new QAction(app::QTr("画像として保存(&I)..."), this);
  MenuPicture->setObjectName("MenuPicture");
  // The picture command goes just above Close, with a separator between them.
  file->insertAction(MenuClose, MenuPicture);
  file->insertSeparator(MenuClose);

  QMenu* view = menuBar()->findChild<QMenu*>("View");
  view->addSeparator();
  MenuGrid = add(view, "MenuGrid", app::QTr("グリッド(&G)"), true);
  MenuLive = add(view, "MenuLive", app::QTr("実行中も描画する(&L)"), true);
  // Live drawing starts on, so startRecording shows a run as it fills unless the user turns this
  // off.
  MenuLive->setChecked(true);
  MenuOverlay = add(view, "MenuOverlay", app::QTr("前回までの結果を重ねる(&O)"), true);
  MenuOverlayClear = add(view, "MenuOverlayClear", app::QTr("重ねた結果を消す(&E)"));

  DockReadout = new QDockWidget(app::QTr("カーソル測定値"), this);
  DockReadout->setObjectName("DockReadout");
  // Ten columns: the signal name and the nine values put per signal in updateReadoutTable.
  TableReadout = new QTableWidget(0, 10, DockReadout);
  TableReadout->setObjectName("TableReadout");
  TableReadout->setHorizontalHeaderLabels({app::QTr("信号"), "A", "B", "B-A", app::QTr("最小"),
                                           app::QTr("最大"), app::QTr("平均"), app::QTr("実効値"),
                                           "p-p", app::QTr("周波数[Hz]")});
  TableReadout->verticalHeader()->hide();
  TableReadout->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TableReadout->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  TableReadout->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* copy = new QAction(app::QTr("コピー(&C)"), TableReadout);
  copy->setObjectName("MenuCopyReadout");
  copy->setShortcut(QKeySequence::Copy);
  // With a widget shortcut Ctrl+C copies the table only while the table has focus, and leaves the
  // key to other widgets otherwise.
  copy->setShortcutContext(Qt::WidgetShortcut);
  TableReadout->addAction(copy);
  connect(copy, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(readoutTableText()); });
  DockReadout->setWidget(TableReadout);
  addDockWidget(Qt::BottomDockWidgetArea, DockReadout);
  resizeDocks({DockReadout}, {130}, Qt::Vertical);  // room for a few signals; the curves keep the rest
  // The dock's own toggle action is reused as the menu entry, so its check mark follows the dock
  // being shown or closed.
  MenuReadout = DockReadout->toggleViewAction();
  MenuReadout->setObjectName("MenuReadout");
  MenuReadout->setText(app::QTr("カーソル測定値(&T)"));
  view->addAction(MenuReadout);

  TimerLive = new QTimer(this);
  TimerLive->setObjectName("TimerLive");
  // Single shot: recordGrown starts it only when it is idle, so at most one live repaint is ever
  // pending.
  TimerLive->setSingleShot(true);
  // The filter lets eventFilter see the canvas's key presses for the time axis keys; click focus
  // gives the canvas the keyboard once it is clicked.
  PaintBox0->installEventFilter(this);
  PaintBox0->setFocusPolicy(Qt::ClickFocus);
  // Default prompts; tests replace these members with their own answers.
  askRange = [this](int graph, const AxisRange& current) { return runRangeDialog(this, graph, current); };
  askPictureSize = [this](QSize current) { return runSizeDialog(this, current); };
}

void TFormCurve::wireTools() {
  connect(MenuPicture, &QAction::triggered, this, &TFormCurve::MenuPictureClick);
  connect(MenuGrid, &QAction::triggered, this, &TFormCurve::MenuGridClick);
  connect(MenuLive, &QAction::triggered, this, &TFormCurve::MenuLiveClick);
  connect(MenuOverlay, &QAction::triggered, this, &TFormCurve::MenuOverlayClick);
  connect(MenuOverlayClear, &QAction::triggered, this, &TFormCurve::MenuOverlayClearClick);
  connect(TimerLive, &QTimer::timeout, this, &TFormCurve::liveTick);
}

// --- live drawing ------------------------------------------------------------------------

bool TFormCurve::liveDrawing() const { return MenuLive->isChecked(); }

// With live drawing off nothing happens here, so the window is not shown while the run fills.
void TFormCurve::startRecording(const engine::RecordingDescription& recording, std::vector<int> addresses,
                                std::vector<std::vector<std::string>> graphs) {
  if (!liveDrawing()) return;
  setRecording(recording, std::move(addresses));
  setGraphs(std::move(graphs));
  live = true;
  showRecording();
}

void TFormCurve::recordGrown(int rows) {
  if (!live) return;
  // Keeps the count within 0..recordLength, a negative length counting as 0, so the painter never
  // reads rows past the record.
  shown.recording.available = std::clamp(rows, 0, std::max(shown.recording.recordLength, 0));
  // One repaint per interval, and never more than about 3 % of the run's time.
  if (!TimerLive->isActive()) TimerLive->start(std::max(kLiveIntervalMs, kLiveCostShare * liveCostMs));
}

// Draws the strips from the rows available now and refreshes the cursor table only when a cursor
// is on show; a hidden window or a finished run skips the work.
void TFormCurve::liveTick() {
  if (!live || !isVisible()) return;
  QElapsedTimer clock;
  clock.start();
  renderStrips();
  if (cursorPair.a.drawn || cursorPair.b.drawn) updateReadoutTable();
  // repaint rather than update paints synchronously, so the elapsed time includes the paint itself
  // and feeds the next delay.
  PaintBox0->repaint();  // now, so that its cost is counted
  liveCostMs = static_cast<int>(clock.elapsed());
}

// Turning live drawing off mid-run stops the repaints at once; turning it on again does not resume
// them, since live is only set by startRecording.
void TFormCurve::MenuLiveClick() {
  if (!liveDrawing() && live) {
    live = false;
    TimerLive->stop();
  }
}

// --- graphs: range, grid, spectrum -------------------------------------------------------------

void TFormCurve::loadGraphSettings() {
  // Settings are read for as many graphs as are shown now.
  std::vector<GraphSettings> loaded = readGraphSettings(space.projectLines(), static_cast<int>(shown.graphs.size()));
  // The spectrum view is not kept in the project: it stays while the window does.
  for (std::size_t k = 0; k < loaded.size() && k < shown.settings.size(); ++k) loaded[k].spectrum = shown.settings[k].spectrum;
  shown.settings = std::move(loaded);
  // The View menu's grid check is on only when every graph has its grid on; with no graphs it is
  // off.
  MenuGrid->setChecked(!shown.settings.empty() &&
                       std::all_of(shown.settings.begin(), shown.settings.end(), [](const GraphSettings& g) { return g.grid; }));
}

void TFormCurve::storeGraphSettings() {
  base::ProjectLines& lines = space.projectLines();
  // A copy of the lines is taken so the project is marked modified only when writing actually
  // changed something.
  const base::ProjectLines before = lines;
  writeGraphSettings(lines, shown.settings);
  if (lines != before) space.setModified(true);
  MenuGrid->setChecked(!shown.settings.empty() &&
                       std::all_of(shown.settings.begin(), shown.settings.end(), [](const GraphSettings& g) { return g.grid; }));
  repaintCurves();
}

// Out-of-range graph indices and bounds that validFixedRange rejects are ignored; nothing means
// automatic bounds again. Settings are padded to one per graph before the write.
void TFormCurve::setGraphRange(int graph, std::optional<AxisRange> range) {
  if (graph < 0 || graph >= static_cast<int>(shown.graphs.size())) return;
  if (range && !validFixedRange(range->lower, range->upper)) return;
  shown.settings.resize(shown.graphs.size());
  // The stored range is never forced, whatever the caller passed.
  if (range) range->forced = false;
  shown.settings[static_cast<std::size_t>(graph)].fixedRange = range;
  storeGraphSettings();
}

void TFormCurve::setGraphGrid(int graph, bool on) {
  if (graph < 0 || graph >= static_cast<int>(shown.graphs.size())) return;
  shown.settings.resize(shown.graphs.size());
  shown.settings[static_cast<std::size_t>(graph)].grid = on;
  storeGraphSettings();
}

// The spectrum view is not written to the project, so unlike the grid and range it only repaints
// and does not mark the project modified.
void TFormCurve::setGraphSpectrum(int graph, bool on) {
  if (graph < 0 || graph >= static_cast<int>(shown.graphs.size())) return;
  shown.settings.resize(shown.graphs.size());
  shown.settings[static_cast<std::size_t>(graph)].spectrum = on;
  repaintCurves();
}

// The menu's check state has already flipped when this runs, and it is applied to every graph
// alike.
void TFormCurve::MenuGridClick() {
  shown.settings.resize(shown.graphs.size());
  for (GraphSettings& graph : shown.settings) graph.grid = MenuGrid->isChecked();
  storeGraphSettings();
}

void TFormCurve::showStripMenu(int graph, QPoint global) {
  if (graph < 0 || graph >= static_cast<int>(shown.graphs.size())) return;
  shown.settings.resize(shown.graphs.size());
  // Copied, because choosing an entry changes shown.settings while this value is still in use.
  const GraphSettings settings = shown.settings[static_cast<std::size_t>(graph)];
  QMenu menu(this);
  QAction* range = menu.addAction(app::QTr("縦軸の範囲を指定(&R)..."));
  QAction* automatic = menu.addAction(app::QTr("縦軸を自動にする(&A)"));
  automatic->setEnabled(settings.fixedRange.has_value());
  QAction* grid = menu.addAction(app::QTr("グリッド(&G)"));
  grid->setCheckable(true);
  grid->setChecked(settings.grid);
  QAction* spectrum = menu.addAction(app::QTr("スペクトル表示(&S)"));
  spectrum->setCheckable(true);
  spectrum->setChecked(settings.spectrum);
  QAction* chosen = menu.exec(global);
  if (chosen == range) {
    // The dialog starts from the fixed bounds, else the automatic bounds of the last paint, else a
    // default range when the graph was never painted.
    const AxisRange current = settings.fixedRange ? *settings.fixedRange
                              : static_cast<std::size_t>(graph) < painted.ranges.size()
                                  ? painted.ranges[static_cast<std::size_t>(graph)]
                                  : AxisRange{};
    if (std::optional<AxisRange> asked = askRange(graph, current)) setGraphRange(graph, asked);
  } else if (chosen == automatic) {
    setGraphRange(graph, std::nullopt);
  } else if (chosen == grid) {
    setGraphGrid(graph, grid->isChecked());
  } else if (chosen == spectrum) {
    setGraphSpectrum(graph, spectrum->isChecked());
  }
}

// --- the mouse and the keys ------------------------------------------------------------------

int TFormCurve::stripAt(QPoint at) const {
  // The first strip whose frame holds the point wins; -1 when none does.
  for (std::size_t k = 0; k < strips.size(); ++k) {
    if (strips[k].frame.contains(at)) return static_cast<int>(k);
  }
  return -1;
}

bool TFormCurve::onAxis(QPoint at, int& graph) const {
  for (std::size_t k = 0; k < strips.size(); ++k) {
    const QRect& plot = strips[k].plot;
    // The zone is the 32 pixels strictly left of the plot box and within its height: with
    // plot.left 60, x from 28 to 59.
    if (at.y() >= plot.top() && at.y() <= plot.bottom() && at.x() < plot.left() && at.x() >= plot.left() - kAxisZone) {
      graph = static_cast<int>(k);
      return true;
    }
  }
  return false;
}

void TFormCurve::pressCanvas(Qt::MouseButton button, QPoint at) {
  // Strips and painted ranges are brought up to date first, so the hit tests below use what is on
  // screen.
  if (stale) renderStrips();
  drag = Drag::none;
  if (button == Qt::LeftButton) {
    int graph = -1;
    // An axis drag needs a painted range for that graph, since release turns pixel rows into
    // values with it.
    if (onAxis(at, graph) && static_cast<std::size_t>(graph) < painted.ranges.size()) {
      drag = Drag::axis;
      dragStrip = graph;
      pressAt = dragAt = at;
      return;
    }
    if (onPlot(at)) {
      // A click places cursors when the button comes up; a drag pans instead.
      drag = Drag::pending;
      pressAt = dragAt = at;
      // The view's start at the press is kept so panning is measured from it rather than step by
      // step.
      pressStart = timeAxis.span().start;
      return;
    }
  }
  // Other buttons, and left presses outside plots and axis zones, go to the window's own mouse
  // handling.
  PaintBox0MouseDown(button, at);
}

void TFormCurve::dragCanvas(QPoint at) {
  dragAt = at;
  if (drag == Drag::axis) {
    PaintBox0->update();
    return;
  }
  // A pending press becomes a pan only when zoomed in and moved more than 4 pixels sideways;
  // otherwise release still places a cursor.
  if (drag == Drag::pending && timeAxis.zoomed() && std::abs(at.x() - pressAt.x()) > kDragThreshold) drag = Drag::pan;
  if (drag != Drag::pan) return;
  const ViewSpan& span = timeAxis.span();
  const double perPixel = (span.end - span.start) / std::max(timeAxis.plotWidth(), 1);
  // The offset aims the start at pressStart minus the drag in time: a 10 s span over 500 pixels is
  // 0.02 s per pixel, so dragging 50 pixels right aims the start 1 s before pressStart.
  timeAxis.slideBy(pressStart - (at.x() - pressAt.x()) * perPixel - span.start);
  viewChanged();
}

void TFormCurve::releaseCanvas(Qt::MouseButton button, QPoint at) {
  const Drag was = drag;
  drag = Drag::none;
  if (button != Qt::LeftButton) return;
  if (was == Drag::pending) {
    // A press that never became a pan places the cursor where the button went down, not where it
    // came up.
    PaintBox0MouseDown(Qt::LeftButton, pressAt);
  } else if (was == Drag::axis) {
    PaintBox0->update();
    // Less than 4 pixels of vertical movement counts as a click and leaves the range alone.
    if (std::abs(at.y() - pressAt.y()) < kDragThreshold) return;
    // The band dragged over becomes the graph's range.
    const QRect& plot = strips[static_cast<std::size_t>(dragStrip)].plot;
    const AxisRange& range = painted.ranges[static_cast<std::size_t>(dragStrip)];
    auto valueAt = [&](int y) {
      const int row = std::clamp(y - plot.top(), 0, plot.height() - 1);
      // The top row maps to upper and the bottom row to lower: with a plot 101 pixels high and
      // range 0..10, row 0 gives 10, row 50 gives 5 and row 100 gives 0.
      return range.lower + (plot.height() - 1 - row) * (range.upper - range.lower) / std::max(plot.height() - 1, 1);
    };
    const double a = valueAt(pressAt.y());
    const double b = valueAt(at.y());
    // Equal ends would give an empty range, so nothing is set then; otherwise the ends are ordered
    // before setting.
    if (a != b) setGraphRange(dragStrip, AxisRange{std::min(a, b), std::max(a, b), false});
  }
}

void TFormCurve::paintDragBand(QPainter& painter) {
  if (drag != Drag::axis || dragStrip < 0 || static_cast<std::size_t>(dragStrip) >= strips.size()) return;
  const QRect& plot = strips[static_cast<std::size_t>(dragStrip)].plot;
  // The band is clamped to the plot box, so dragging past its edges stops at them.
  const int top = std::clamp(std::min(pressAt.y(), dragAt.y()), plot.top(), plot.bottom());
  const int bottom = std::clamp(std::max(pressAt.y(), dragAt.y()), plot.top(), plot.bottom());
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.fillRect(QRect(plot.left(), top, plot.width(), bottom - top + 1), QColor(255, 255, 255, 70));
}

void TFormCurve::PaintBox0Wheel(QPoint at, int delta) {
  if (stale) renderStrips();
  // Only wheel turns over a strip act; strips are re-rendered first so the hit test is current.
  if (delta == 0 || stripAt(at) < 0) return;
  const double time = timeAxis.timeAt(plotX(at));
  // Each notch is 120 units, so delta 120 gives factor 1.25 and delta -240 gives 1.25^-2 = 0.64,
  // around the time under the pointer.
  const CurveView::Zoom outcome = timeAxis.zoomAround(time, std::pow(kWheelFactor, delta / 120.0));
  if (outcome == CurveView::Zoom::tooNarrow) setStatus(app::QTr("これ以上は拡大できません（表示するデータが少なすぎます）"));
  viewChanged();
}

bool TFormCurve::zoomKey(int key) {
  const ViewSpan& span = timeAxis.span();
  // Plus and minus zoom around the middle of the span, with reciprocal factors 2 and 0.5.
  const double middle = (span.start + span.end) / 2.0;
  switch (key) {
    case Qt::Key_Left:
      timeAxis.move(CurveView::Move::previousPage);
      break;
    case Qt::Key_Right:
      timeAxis.move(CurveView::Move::nextPage);
      break;
    case Qt::Key_Home:
      timeAxis.showStart();
      break;
    case Qt::Key_End:
      timeAxis.showEnd();
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      timeAxis.zoomAround(middle, kKeyFactor);
      break;
    case Qt::Key_Minus:
      timeAxis.zoomAround(middle, 1.0 / kKeyFactor);
      break;
    case Qt::Key_0:
      // Key 0 shows the whole record through the menu command and returns before viewChanged.
      MenuResizeClick();
      return true;
    default:
      return false;
  }
  viewChanged();
  return true;
}

bool TFormCurve::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PaintBox0 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys with Ctrl or Alt pass on, so menu shortcuts still work while the canvas has focus.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    if (key->key() == Qt::Key_Escape) return false;  // the window's own handler
    // Keys zoomKey does not handle pass on to the canvas and window; handled ones are consumed.
    return zoomKey(key->key());
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- the cursor table ------------------------------------------------------------------------

std::vector<ReadoutRow> TFormCurve::readout() const {
  // Only cursors that are drawn take part; a hidden cursor is given as nothing.
  const std::optional<double> a = cursorPair.a.drawn ? std::optional<double>(cursorPair.a.time) : std::nullopt;
  const std::optional<double> b = cursorPair.b.drawn ? std::optional<double>(cursorPair.b.time) : std::nullopt;
  return readoutRows(shown.recording, shown.graphs, a, b);
}

QString TFormCurve::readoutTableText() const {
  const std::optional<double> a = cursorPair.a.drawn ? std::optional<double>(cursorPair.a.time) : std::nullopt;
  const std::optional<double> b = cursorPair.b.drawn ? std::optional<double>(cursorPair.b.time) : std::nullopt;
  return qs(readoutText(readout(), a, b));
}

void TFormCurve::updateReadoutTable() {
  if (TableReadout == nullptr) return;
  const std::vector<ReadoutRow> rows = readout();
  // One more row than signals: row 0 holds the cursor times.
  TableReadout->setRowCount(static_cast<int>(rows.size()) + 1);
  // Items are created once per cell and reused, so alignment is set only when a cell first
  // appears.
  auto put = [this](int row, int column, const QString& text) {
    QTableWidgetItem* item = TableReadout->item(row, column);
    if (item == nullptr) {
      item = new QTableWidgetItem;
      item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
      TableReadout->setItem(row, column, item);
    }
    item->setText(text);
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A cursor not on show becomes NaN, so its time and the difference B-A are NaN when passed to
  // readoutNumber.
  const double ta = cursorPair.a.drawn ? cursorPair.a.time : nan;
  const double tb = cursorPair.b.drawn ? cursorPair.b.time : nan;
  put(0, 0, app::QTr("時刻[s]"));
  put(0, 1, qs(readoutNumber(ta)));
  put(0, 2, qs(readoutNumber(tb)));
  put(0, 3, qs(readoutNumber(tb - ta)));
  // The statistics columns of the time row are blanked, clearing text left from earlier rows.
  for (int column = 4; column < 10; ++column) put(0, column, QString());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReadoutRow& row = rows[i];
    const int r = static_cast<int>(i) + 1;
    put(r, 0, qs(row.name));
    const double values[] = {row.atA, row.atB, row.difference, row.min, row.max, row.mean, row.rms, row.peakToPeak,
                             row.frequency};
    for (int column = 0; column < 9; ++column) put(r, column + 1, qs(readoutNumber(values[column])));
  }
}

void TFormCurve::showSpectrumReadout(int x) {
  if (strips.empty()) return;
  std::string text;
  for (std::size_t k = 0; k < painted.spectra.size() && k < shown.graphs.size(); ++k) {
    const std::vector<analysis::Spectrum>& spectra = painted.spectra[k];
    if (spectra.empty() || spectra.front().levels.empty()) continue;
    // The frequency under the pointer comes from each graph's first spectrum and that graph's plot
    // width, and each signal's level is then read at that frequency's bin.
    const double frequency = spectrumFrequencyAt(spectra.front(), x, strips[k].plot.width());
    text += "  f=" + engine::generalNumber(frequency, 4) + "Hz";
    for (std::size_t i = 0; i < spectra.size() && i < shown.graphs[k].size(); ++i) {
      if (spectra[i].levels.empty()) continue;
      const double level = spectra[i].levels[static_cast<std::size_t>(spectra[i].binAt(frequency))];
      text += " " + shown.graphs[k][i] + "=" + engine::fixedNumber(level, 1) + "dB";
    }
  }
  // The levels are appended to the current status text rather than replacing it.
  if (!text.empty()) setStatus(statusText() + qs(text));
}

// --- pictures --------------------------------------------------------------------------------

void TFormCurve::MenuPictureClick() {
  app::FileDialogSetup setup;
  setup.title = app::QTr("画像として保存");
  setup.filters = {app::QTr("PNG画像 (*.png)"), app::QTr("SVG画像 (*.svg)")};
  setup.defaultSuffix = QStringLiteral("png");
  setup.confirmOverwrite = true;
  setup.folder = QString::fromStdString(space.projectFolder());
  const std::optional<app::FileChoice> choice = dialogs().saveFile(setup);
  if (!choice || choice->path.isEmpty()) return;
  QString path = choice->path;
  // A name without an extension gets one from the chosen filter: index 1 is the SVG filter,
  // anything else PNG.
  if (QFileInfo(path).suffix().isEmpty()) path += choice->filterIndex == 1 ? QStringLiteral(".svg") : QStringLiteral(".png");
  // The suggested size is the canvas's present size.
  const std::optional<QSize> size = askPictureSize(PaintBox0->size());
  if (!size) return;
  savePicture(path, *size);
}

bool TFormCurve::savePicture(const QString& path, QSize size) {
  // The format follows the extension, case-insensitively: ".SVG" gives SVG, any other extension
  // PNG.
  const PictureFormat format =
      QFileInfo(path).suffix().compare("svg", Qt::CaseInsensitive) == 0 ? PictureFormat::svg : PictureFormat::png;
  const std::string problem = writeScenePicture(shown, timeAxis, size, windowStyle(), path.toStdString(), format);
  if (!problem.empty()) {
    dialogs().inform(app::QTrF("出力ファイルは使用中です\n{0}", problem));
    return false;
  }
  space.showStatus(app::StatusWindow::sim, 0, app::QTr("画像を保存しました"));
  return true;
}

// --- earlier runs ----------------------------------------------------------------------------

void TFormCurve::keepShownRun() {
  const engine::RecordingDescription& recording = shown.recording;
  // Only a finished simulation with rows and columns is kept, and only while the overlay is on.
  if (!MenuOverlay->isChecked() || live || recording.buffer == nullptr || recording.available <= 0 ||
      !recording.simulation || recording.columns < 1) {
    return;
  }
  KeptRun run;
  // Copies available rows times columns floats, for example 1000 rows of 4 columns give 4000
  // cells.
  const std::size_t cells = static_cast<std::size_t>(recording.available) * static_cast<std::size_t>(recording.columns);
  run.cells.assign(recording.buffer, recording.buffer + cells);
  run.recording = recording;
  // The description points at the kept copy, so the overlay stays readable after the live buffer
  // is detached or freed; moving the run into the deque keeps the vector's storage, and pushing or
  // popping at the deque's ends leaves other elements in place.
  run.recording.buffer = run.cells.data();
  run.settings = shownSettings;
  kept.push_back(std::move(run));
  while (static_cast<int>(kept.size()) > kMaxKeptRuns) kept.pop_front();
}

void TFormCurve::applyOverlays() {
  shown.overlays.clear();
  // The compared simulation, when there is one, is always the first overlay, even with the overlay
  // command off.
  if (comparison) shown.overlays.push_back({comparison->recording, comparison->settings.front()});
  stale = true;
  if (!MenuOverlay->isChecked()) return;
  const int count = static_cast<int>(kept.size());
  for (int i = 0; i < count; ++i) {
    const KeptRun& run = kept[static_cast<std::size_t>(i)];
    const std::string difference = settingsDifference(run.settings, shownSettings);
    shown.overlays.push_back(
        {run.recording, difference.empty() ? base::TrF("{0}回前", count - i) : base::TrF("{0}回前: {1}", count - i, difference)});
  }
  stale = true;
}

void TFormCurve::clearKeptRuns() {
  kept.clear();
  applyOverlays();
  repaintCurves();
}

void TFormCurve::MenuOverlayClick() {
  // Turning the overlay off discards the kept runs, so turning it on again starts with none.
  if (!MenuOverlay->isChecked()) kept.clear();
  applyOverlays();
  repaintCurves();
}

// Only the kept runs are cleared; a comparison simulation stays drawn.
void TFormCurve::MenuOverlayClearClick() { clearKeptRuns(); }

}  // namespace orvex::ui
