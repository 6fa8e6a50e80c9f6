/*
 * Runs one parameter sweep at a time and shows its rows in a table and a plot. openFor fills the
 * range fields for a parameter. Run turns the fields into an engine request, starts a runner on a
 * worker thread and posts progress back to the window. joinWorker, reached when a run finishes, on
 * Cancel or on close, moves the rows into shown and redraws both views. Clicking a row or a
 * plotted point writes that row's parameter value into the workspace, and a generation counter
 * tells posts of the current sweep from those of an earlier one.
 */
#include "ui/sweep_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>

#include "app/qt_tr.h"
#include "compiler/compile_result.h"
#include "engine/number_text.h"
#include "engine/simulator_setup.h"

namespace orvex::ui {

namespace {

// With the default step, a 0..1 range gives 0, 0.05, ..., 1.
constexpr int kPlotPoints = 21;      // a fresh range is split into this many points
constexpr double kPickRadius = 8.0;  // pixels around a point that pick it

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The shortest text that reads back as the same number.
template <typename T>
QString numberText(T value) {
  // NaN gives an empty cell, as for the metric of a failed row.
  if (std::isnan(value)) return QString();
  char text[40];
  // to_chars with no format writes the shortest form that reads back exactly, for float and double
  // alike; 40 characters hold any such form.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return QString::fromLatin1(text, static_cast<int>(end - text));
}

// Tick spacing of 1, 2 or 5 times a power of ten giving about `wanted` ticks.
double tickStep(double span, int wanted) {
  // Example: span 0.2 and wanted 5 give raw 0.04 and power 0.01; 0.01 and 0.02 are too small, so
  // the step is 0.05, four ticks. The span must be positive, which spread guarantees for the plot.
  const double raw = span / wanted;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (raw <= m * power) return m * power;
  }
  // A raw value above five times the power, such as 0.07, rounds up to the next power, 0.1.
  return 10.0 * power;
}

// A range with some span around the values, so a flat line or a single
// point still sits inside the frame.
void spread(double& low, double& high) {
  if (high > low) {
    // 5 % on each side: 2..4 becomes 1.9..4.1.
    const double margin = (high - low) * 0.05;
    low -= margin;
    high += margin;
    return;
  }
  // A single value gets 10 % of itself on each side, so 5 becomes 4.5..5.5, and zero gets 1; high
  // always ends above low, so the divisions by the span in the plot are defined.
  const double half = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
  low -= half;
  high += half;
}

// The order matches the tooltip of ComboMetric, and the texts go into the metric text as they
// stand.
const char* const kMetricKinds[] = {"final", "min", "max", "mean", "rms", "overshoot", "settling", "iae"};

}  // namespace

// --- the plot ------------------------------------------------------------------

SweepPlot::SweepPlot(QWidget* parent) : QWidget(parent) {
  setMinimumSize(240, 160);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
}

void SweepPlot::setPoints(std::vector<QPointF> values) {
  points = std::move(values);
  // New points drop any earlier pick, whose index belonged to the old points.
  picked = -1;
  if (!points.empty()) {
    xLow = xHigh = points.front().x();
    yLow = yHigh = points.front().y();
    for (const QPointF& p : points) {
      xLow = std::min(xLow, p.x());
      xHigh = std::max(xHigh, p.x());
      yLow = std::min(yLow, p.y());
      yHigh = std::max(yHigh, p.y());
    }
    spread(xLow, xHigh);
    spread(yLow, yHigh);
  } else {
    // With no points a unit frame keeps the axes ticked.
    xLow = yLow = 0.0;
    xHigh = yHigh = 1.0;
  }
  update();
}

void SweepPlot::setPicked(int index) {
  picked = index;
  update();
}

void SweepPlot::setCaptions(const QString& x, const QString& y) {
  xCaption = x;
  yCaption = y;
  update();
}

QRectF SweepPlot::plotArea() const {
  // The left margin fits a tick label as wide as "-0.00000"; the top holds the y caption, and the
  // bottom holds a row of tick labels plus the x caption. Both sides of the plot keep at least 10
  // pixels.
  const int left = fontMetrics().horizontalAdvance(QStringLiteral("-0.00000")) + 10;
  const int top = fontMetrics().height() + 6;
  const int bottom = 2 * fontMetrics().height() + 10;
  return QRectF(left, top, std::max(width() - left - 12, 10), std::max(height() - bottom - top, 10));
}

QPointF SweepPlot::pointPosition(int index) const {
  const QRectF area = plotArea();
  const QPointF& p = points[static_cast<std::size_t>(index)];
  // Maps data to pixels with y growing upward; setPoints makes both spans positive, and callers
  // keep the index inside points.
  return {area.left() + (p.x() - xLow) / (xHigh - xLow) * area.width(),
          area.bottom() - (p.y() - yLow) / (yHigh - yLow) * area.height()};
}

void SweepPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = plotArea();
  const QColor ink = palette().color(QPalette::Text);
  painter.setPen(QPen(ink, 1));
  painter.drawRect(area);
  painter.drawText(QPointF(area.left(), area.top() - 4), yCaption);
  painter.drawText(QPointF(area.right() - fontMetrics().horizontalAdvance(xCaption), height() - 4), xCaption);

  // Ticks and their values on both axes.
  const QFontMetrics metrics = fontMetrics();
  const double xStep = tickStep(xHigh - xLow, 5);
  // Ticks start at the first multiple of the step at or above the low edge.
  for (double x = std::ceil(xLow / xStep) * xStep; x <= xHigh; x += xStep) {
    const double px = area.left() + (x - xLow) / (xHigh - xLow) * area.width();
    painter.drawLine(QPointF(px, area.bottom()), QPointF(px, area.bottom() + 4));
    // Adding up steps can leave a tiny remainder where zero belongs; anything within a billionth
    // of a step is labelled 0.
    const QString label = qs(engine::generalNumber(std::fabs(x) < xStep * 1e-9 ? 0.0 : x, 4));
    painter.drawText(QPointF(px - metrics.horizontalAdvance(label) / 2.0, area.bottom() + 5 + metrics.ascent()), label);
  }
  const double yStep = tickStep(yHigh - yLow, 5);
  for (double y = std::ceil(yLow / yStep) * yStep; y <= yHigh; y += yStep) {
    const double py = area.bottom() - (y - yLow) / (yHigh - yLow) * area.height();
    painter.drawLine(QPointF(area.left() - 4, py), QPointF(area.left(), py));
    const QString label = qs(engine::generalNumber(std::fabs(y) < yStep * 1e-9 ? 0.0 : y, 4));
    painter.drawText(QPointF(area.left() - 6 - metrics.horizontalAdvance(label), py + metrics.ascent() / 2.0 - 1), label);
  }
  if (points.empty()) return;

  // The clip reaches six pixels beyond the frame, so dots and the pick ring near the frame are not
  // cut.
  painter.setClipRect(area.adjusted(-6, -6, 6, 6));
  QPainterPath line;
  line.moveTo(pointPosition(0));
  for (int i = 1; i < pointCount(); ++i) line.lineTo(pointPosition(i));
  painter.setPen(QPen(QColor(0x20, 0x60, 0xC0), 1.5));
  painter.drawPath(line);
  painter.setBrush(QColor(0x20, 0x60, 0xC0));
  for (int i = 0; i < pointCount(); ++i) painter.drawEllipse(pointPosition(i), 2.5, 2.5);
  // Only an index inside the points gets the ring; -1 means no pick.
  if (picked >= 0 && picked < pointCount()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xE0, 0x30, 0x20), 2));
    painter.drawEllipse(pointPosition(picked), 6, 6);
  }
}

void SweepPlot::mousePressEvent(QMouseEvent* event) {
  int nearest = -1;
  double distance = kPickRadius;
  for (int i = 0; i < pointCount(); ++i) {
    const QPointF d = pointPosition(i) - event->position();
    const double length = std::hypot(d.x(), d.y());
    // The nearest point within kPickRadius pixels wins, and at an equal distance the later index
    // does; a click farther from every point does nothing.
    if (length <= distance) {
      distance = length;
      nearest = i;
    }
  }
  if (nearest >= 0 && clicked) clicked(nearest);
}

// --- the window ----------------------------------------------------------------

SweepWindow::SweepWindow(app::Workspace& workspace, QWidget* parent) : QWidget(parent, Qt::Window), space(workspace) {
  setObjectName("FormSweep");
  setWindowTitle(app::QTr(" voridozuv －パラメータ掃引－"));
  resize(560, 560);
  buildUi();
  wireUp();
}

SweepWindow::~SweepWindow() {
  // The destructor stops the runner and waits without going through joinWorker, so no widget is
  // touched.
  if (worker.joinable()) {
    runner->cancel();
    worker.join();
  }
}

void SweepWindow::buildUi() {
  LabelParam = new QLabel(this);
  LabelParam->setObjectName("LabelParam");
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignCenter);
    return e;
  };
  EditFrom = edit("EditFrom");
  EditTo = edit("EditTo");
  EditStep = edit("EditStep");
  ComboSignal = new QComboBox(this);
  ComboSignal->setObjectName("ComboSignal");
  ComboMetric = new QComboBox(this);
  ComboMetric->setObjectName("ComboMetric");
  for (const char* kind : kMetricKinds) ComboMetric->addItem(QString::fromLatin1(kind));
  ComboMetric->setToolTip(app::QTr("final 最終値, min 最小, max 最大, mean 平均, rms 実効値, overshoot 行き過ぎ量 [%], "
                                         "settling 2% 整定時間 [s], iae 比較信号との差の絶対値の積分"));
  ComboReference = new QComboBox(this);
  ComboReference->setObjectName("ComboReference");
  ComboReference->setToolTip(app::QTr("iae の比較信号"));
  SpinJobs = new QSpinBox(this);
  SpinJobs->setObjectName("SpinJobs");
  SpinJobs->setRange(1, 1024);
  // hardware_concurrency may report 0 when it cannot tell, hence the floor of one.
  const unsigned cores = std::thread::hardware_concurrency();
  SpinJobs->setValue(cores > 0 ? static_cast<int>(cores) : 1);
  SpinJobs->setToolTip(app::QTr("同時に走らせるシミュレーションの数"));
  BtnRun = new QPushButton(app::QTr("実行"), this);
  BtnRun->setObjectName("BtnRun");
  BtnCancel = new QPushButton(app::QTr("中止"), this);
  BtnCancel->setObjectName("BtnCancel");
  BtnCancel->setEnabled(false);
  ProgressSweep = new QProgressBar(this);
  ProgressSweep->setObjectName("ProgressSweep");
  // A range of 0..1 rather than 0..0, which QProgressBar draws as a busy indicator.
  ProgressSweep->setRange(0, 1);
  ProgressSweep->setValue(0);
  ProgressSweep->setTextVisible(false);
  LabelProgress = new QLabel(this);
  LabelProgress->setObjectName("LabelProgress");
  PlotSweep = new SweepPlot(this);
  PlotSweep->setObjectName("PlotSweep");
  PlotSweep->setToolTip(app::QTr("点をクリックするとその値をパラメータに読み込みます"));
  GridRows = new QTableWidget(this);
  GridRows->setObjectName("GridRows");
  GridRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridRows->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridRows->setSelectionMode(QAbstractItemView::SingleSelection);
  GridRows->verticalHeader()->hide();
  GridRows->horizontalHeader()->setStretchLastSection(true);
  GridRows->setWordWrap(false);

  auto* range = new QHBoxLayout;
  for (const auto& [caption, field] : {std::pair{app::QTr("開始"), EditFrom}, std::pair{app::QTr("終了"), EditTo},
                                       std::pair{app::QTr("刻み"), EditStep}}) {
    range->addWidget(new QLabel(caption, this));
    range->addWidget(field, 1);
  }
  auto* metric = new QHBoxLayout;
  metric->addWidget(new QLabel(app::QTr("信号"), this));
  metric->addWidget(ComboSignal, 1);
  metric->addWidget(ComboMetric, 1);
  metric->addWidget(ComboReference, 1);
  auto* run = new QHBoxLayout;
  run->addWidget(new QLabel(app::QTr("並列数"), this));
  run->addWidget(SpinJobs);
  run->addWidget(BtnRun);
  run->addWidget(BtnCancel);
  run->addWidget(ProgressSweep, 1);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("SplitSweep");
  splitter->addWidget(PlotSweep);
  splitter->addWidget(GridRows);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LabelParam);
  layout->addLayout(range);
  layout->addLayout(metric);
  layout->addLayout(run);
  layout->addWidget(LabelProgress);
  layout->addWidget(splitter, 1);
}

void SweepWindow::wireUp() {
  connect(BtnRun, &QPushButton::clicked, this, &SweepWindow::BtnRunClick);
  connect(BtnCancel, &QPushButton::clicked, this, &SweepWindow::BtnCancelClick);
  connect(ComboMetric, &QComboBox::currentIndexChanged, this, &SweepWindow::ComboMetricChange);
  connect(GridRows, &QTableWidget::cellClicked, this, [this](int row, int) { loadRow(row); });
  // Plot index i stands for row plotRows[i], since showRows builds the two together.
  PlotSweep->clicked = [this](int index) { loadRow(plotRows[static_cast<std::size_t>(index)]); };
  // Rows of a program that is gone would load values into the next one.
  connect(&space, &app::Workspace::programDiscarded, this, [this] {
    if (isVisible()) close();
  });
  connect(&space, &app::Workspace::windowsClosing, this, &QWidget::close);
  // Sets the reference list's enabled state for the initial metric.
  ComboMetricChange();
}

void SweepWindow::openFor(const QString& name, double lower, double upper) {
  // A running sweep of another parameter is cancelled first; one of the same parameter runs on,
  // and the window is only brought forward with its fields untouched.
  if (running() && name != parameter) BtnCancelClick();
  if (!running()) {
    if (name != parameter) {
      // Rows of another parameter are cleared, while reopening for the same one keeps them.
      shown.clear();
      showRows();
      LabelProgress->clear();
    }
    parameter = name;
    EditFrom->setText(numberText(lower));
    EditTo->setText(numberText(upper));
    // The default step cuts the range into kPlotPoints - 1 intervals; an empty or reversed range
    // gets a step of 1.
    EditStep->setText(numberText(upper > lower ? (upper - lower) / (kPlotPoints - 1) : 1.0));
    fillSignals();
  }
  LabelParam->setText(app::QTrF("パラメータ {0} の掃引", parameter));
  show();
  raise();
  activateWindow();
}

// The signal lists follow the last compile; earlier choices stay when their
// signals are still there.
void SweepWindow::fillSignals() {
  const std::shared_ptr<const compiler::CompileResult> program = space.lastCompile();
  // Without a successful compile the lists keep what they had.
  if (!program || !program->succeeded) return;
  base::ProjectLines lines = space.projectLines();  // reading the setup may add lines: a copy
  const engine::SimulatorSetup setup = engine::readSimulatorSetup(lines, *program);
  const QString signal = ComboSignal->currentText();
  const QString reference = ComboReference->currentText();
  ComboSignal->clear();
  ComboReference->clear();
  for (const std::string& name : setup.signalNames) {
    ComboSignal->addItem(qs(name));
    ComboReference->addItem(qs(name));
  }
  auto choose = [](QComboBox* box, const QString& earlier, const std::string& fallback) {
    const int at = box->findText(earlier);
    // The earlier choice stays if it is still present, then the first recorded signal is tried;
    // failing both, the first entry is taken.
    box->setCurrentIndex(at >= 0 ? at : std::max(box->findText(qs(fallback)), 0));
  };
  const std::string first = setup.recorded.empty() ? std::string() : setup.recorded.front();
  choose(ComboSignal, signal, first);
  choose(ComboReference, reference, first);
}

// Only iae compares against a reference signal.
void SweepWindow::ComboMetricChange() { ComboReference->setEnabled(ComboMetric->currentText() == "iae"); }

// --- running -------------------------------------------------------------------

std::optional<engine::SweepRequest> SweepWindow::requestFromWindow(
    std::shared_ptr<const compiler::CompileResult>& program) {
  // The compile result goes back through program so that the caller can keep it for the length of
  // the run.
  program = space.lastCompile();
  if (!program || !program->succeeded) {
    dialogs().inform(app::QTr("掃引するプログラムがありません。コンパイルしてください"));
    return std::nullopt;
  }
  std::string problem;
  // The fields become one axis text, "name=from:to:step", for example "k=0:1:0.05", which
  // parseSweepAxis judges.
  const std::string axisText = (parameter + '=' + EditFrom->text().trimmed() + ':' + EditTo->text().trimmed() + ':' +
                                EditStep->text().trimmed())
                                   .toStdString();
  const std::optional<engine::SweepAxis> axis = engine::parseSweepAxis(axisText, problem);
  if (!axis) {
    dialogs().inform(app::QTrF("掃引の範囲を読むことができません: {0}", problem));
    return std::nullopt;
  }
  // A sweep with more than kMaxWindowPoints points is refused rather than run.
  if (axis->count() > kMaxWindowPoints) {
    dialogs().inform(app::QTrF("掃引の点が {0} を超えます（{1} 点）。刻みを大きくするか orvexs-cli sweep を使ってください",
                               kMaxWindowPoints, axis->count()));
    return std::nullopt;
  }
  // The metric text is "signal:kind", with ":reference" added for iae, for example "y:iae:r".
  std::string metricText = ComboSignal->currentText().toStdString() + ':' + ComboMetric->currentText().toStdString();
  if (ComboMetric->currentText() == "iae") metricText += ':' + ComboReference->currentText().toStdString();
  const std::optional<engine::MetricChoice> metric = engine::parseMetric(metricText, problem);
  // An empty signal is refused even when parseMetric accepted the text.
  if (!metric || ComboSignal->currentText().isEmpty()) {
    dialogs().inform(app::QTr("評価する信号を選んでください"));
    return std::nullopt;
  }

  base::ProjectLines lines = space.projectLines();  // reading the setup may add lines: a copy
  const engine::SimulatorSetup setup = engine::readSimulatorSetup(lines, *program);
  // The setup is read again from the current project, so the parameter and the signals are checked
  // against it and not against the lists as they were filled.
  const bool known = std::any_of(setup.parameters.begin(), setup.parameters.end(),
                                 [&](const engine::ParameterRow& r) { return r.name == axis->name; });
  if (!known) {
    dialogs().inform(app::QTrF("プログラムにパラメータ {0} がありません", parameter));
    return std::nullopt;
  }
  // Empty names, such as an absent reference, are skipped.
  for (const std::string& name : {metric->signal, metric->reference}) {
    if (!name.empty() && std::find(setup.signalNames.begin(), setup.signalNames.end(), name) == setup.signalNames.end()) {
      dialogs().inform(app::QTrF("プログラムに信号 {0} がありません", name));
      return std::nullopt;
    }
  }
  engine::SweepRequest request;
  std::vector<std::string> bad;
  // The base values come from the parameter rows; a value that does not read as a number stops the
  // request, naming the first such parameter.
  request.inputs.parameters = engine::parameterValues(setup.parameters, bad);
  if (!bad.empty()) {
    dialogs().inform(app::QTrF("パラメータ {0} の値を数値として読むことができません", bad.front()));
    return std::nullopt;
  }
  request.inputs.settings = setup.settings;
  request.inputs.projectFolder = space.projectFolder();
  request.axes = {*axis};
  request.metrics = {*metric};
  request.points = engine::sweepIndexes(axis->count(), std::nullopt, 1, 0, 1);
  request.branchPad = space.deviceInfo().branchPad;
  request.jobs = SpinJobs->value();
  return request;
}

void SweepWindow::BtnRunClick() {
  if (running()) return;
  std::shared_ptr<const compiler::CompileResult> program;
  std::optional<engine::SweepRequest> request = requestFromWindow(program);
  if (!request) return;
  // runProgram keeps the program the runner is built from for the length of the run; joinWorker
  // drops the runner before it.
  runProgram = std::move(program);
  runner = std::make_unique<engine::SweepRunner>(*runProgram);
  result.clear();
  shown.clear();
  showRows();
  total = request->points.size();
  shownMetric = qs(request->metrics.front().text);
  // Each run gets a new generation, and posts that carry an older one are ignored.
  const uint64_t sweep = ++generation;
  ProgressSweep->setRange(0, static_cast<int>(total));
  ProgressSweep->setValue(0);
  LabelProgress->setText(app::QTrF("{0}/{1} 回", 0, total));
  setRunningState(true);
  // The worker touches only the runner and `result`; everything it shows is
  // posted to this window's thread, where posts of an earlier sweep are dropped.
  worker = std::thread([this, sweep, request = std::move(*request)] {
    // The progress callback runs on the worker thread, so it only posts a copy of the progress to
    // the window's thread.
    std::vector<engine::SweepRow> rows = runner->run(request, [this, sweep](const engine::SweepProgress& p) {
      QMetaObject::invokeMethod(
          this, [this, sweep, p] {
            if (sweep == generation && running()) showProgress(p);
          },
          Qt::QueuedConnection);
    });
    // result is written here and read only after worker.join in joinWorker, so the two threads
    // never use it at the same time.
    result = std::move(rows);
    // The finish is posted like the progress, so the join happens on the window's thread, and
    // finishSweep checks the generation first.
    QMetaObject::invokeMethod(this, [this, sweep] { finishSweep(sweep); }, Qt::QueuedConnection);
  });
}

void SweepWindow::BtnCancelClick() {
  if (!running()) return;
  // After cancel the join waits here, on the window's thread, for the worker to return.
  runner->cancel();
  joinWorker();
}

void SweepWindow::showProgress(const engine::SweepProgress& p) {
  ProgressSweep->setValue(static_cast<int>(p.done));
  LabelProgress->setText(app::QTrF("{0}/{1} 回, {2} 回/s, 残り {3} s", p.done, p.total,
                                    QString::number(p.runsPerSecond, 'f', 1), QString::number(p.secondsLeft, 'f', 0)));
}

void SweepWindow::finishSweep(uint64_t sweep) {
  if (sweep == generation && running()) joinWorker();
}

// The worker has finished or been told to stop: runs in progress end at
// their next chunk of steps, so the join is short.
void SweepWindow::joinWorker() {
  worker.join();
  // Asked before the runner is destroyed below.
  const bool cancelled = runner->wasCancelled();
  // After a cancel there may be fewer rows than total, and the label shows both counts.
  shown = std::move(result);
  result.clear();
  // The runner goes before runProgram, the program it was built from.
  runner.reset();
  runProgram.reset();
  setRunningState(false);
  const auto failed = std::count_if(shown.begin(), shown.end(), [](const engine::SweepRow& r) { return !r.ok; });
  ProgressSweep->setValue(static_cast<int>(shown.size()));
  QString text = cancelled ? app::QTrF("中止しました: {0}/{1} 回", shown.size(), total)
                           : app::QTrF("{0}/{1} 回 終了", shown.size(), total);
  if (failed > 0) {
    const auto first = std::find_if(shown.begin(), shown.end(), [](const engine::SweepRow& r) { return !r.ok; });
    // Only the first failure's message is shown, together with the count of all failures.
    text += app::QTrF("（{0} 回失敗: {1}）", failed, first->failure);
  }
  LabelProgress->setText(text);
  showRows();
}

void SweepWindow::setRunningState(bool on) {
  BtnRun->setEnabled(!on);
  BtnCancel->setEnabled(on);
  for (QWidget* w : std::initializer_list<QWidget*>{EditFrom, EditTo, EditStep, ComboSignal, ComboMetric, SpinJobs}) {
    w->setEnabled(!on);
  }
  // Matches ComboMetricChange when idle; during a run every input stays locked.
  ComboReference->setEnabled(!on && ComboMetric->currentText() == "iae");
}

// --- the rows ------------------------------------------------------------------

void SweepWindow::showRows() {
  // clear also drops the header labels, which are set again below from parameter and shownMetric.
  GridRows->clear();
  GridRows->setColumnCount(3);
  GridRows->setHorizontalHeaderLabels({parameter, shownMetric, app::QTr("状態")});
  GridRows->setRowCount(static_cast<int>(shown.size()));
  std::vector<QPointF> points;
  plotRows.clear();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const engine::SweepRow& row = shown[i];
    const double value = row.ok ? row.metrics.front() : NAN;
    GridRows->setItem(static_cast<int>(i), 0, new QTableWidgetItem(numberText(row.values.front())));
    GridRows->setItem(static_cast<int>(i), 1, new QTableWidgetItem(numberText(value)));
    GridRows->setItem(static_cast<int>(i), 2,
                      new QTableWidgetItem(row.ok ? QStringLiteral("ok") : app::QTrF("失敗: {0}", row.failure)));
    // Failed rows stay in the table with their failure text but get no plot point, and the same
    // holds for any row whose metric is not finite.
    if (std::isfinite(value)) {
      points.emplace_back(row.values.front(), value);
      plotRows.push_back(static_cast<int>(i));
    }
  }
  PlotSweep->setPoints(std::move(points));
  PlotSweep->setCaptions(parameter, shownMetric);
  GridRows->resizeColumnsToContents();
}

// The ok row with the lowest finite metric, the first of equal ones, or -1 when no row qualifies.
int SweepWindow::bestRow() const {
  int best = -1;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!shown[i].ok || !std::isfinite(shown[i].metrics.front())) continue;
    if (best < 0 || shown[i].metrics.front() < shown[static_cast<std::size_t>(best)].metrics.front()) {
      best = static_cast<int>(i);
    }
  }
  return best;
}

void SweepWindow::loadRow(int row) {
  // A row outside shown does nothing.
  if (row < 0 || row >= static_cast<int>(shown.size())) return;
  const float value = shown[static_cast<std::size_t>(row)].values.front();
  space.setParameterValue(parameter, value);
  const auto at = std::find(plotRows.begin(), plotRows.end(), row);
  // A row without a plot point clears the ring.
  PlotSweep->setPicked(at == plotRows.end() ? -1 : static_cast<int>(at - plotRows.begin()));
  GridRows->selectRow(row);
  LabelProgress->setText(app::QTrF("{0} = {1} を読み込みました", parameter, numberText(value)));
}

// --- close ---------------------------------------------------------------------

void SweepWindow::closeEvent(QCloseEvent* event) {
  // Closing stops and collects a running sweep; when idle, BtnCancelClick does nothing.
  BtnCancelClick();
  QWidget::closeEvent(event);
}

}  // namespace orvex::ui
