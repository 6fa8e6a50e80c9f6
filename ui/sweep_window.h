// SweepWindow: runs the program over a range of one parameter (the one on
// the simulator window's slider), plots a metric of each run against the
// parameter's value and lists the rows; a click on a point or a row puts
// that value into the parameter through the workspace.
//
// The program, the project lines and the folder come from the workspace at
// Run. The sweep owns its own SweepRunner (one Machine per worker, none of
// them the workspace's) on a thread of this window; progress is posted to
// the window's thread. Closing the window cancels the sweep and joins the
// thread, so nothing of it outlives the window.
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/workspace.h"
#include "engine/sweep_runner.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace orvex::ui {

// The metric of each finished run against the parameter's value: axes with
// ticks, the points joined in order, the picked one ringed.
class SweepPlot : public QWidget {
  Q_OBJECT
 public:
  explicit SweepPlot(QWidget* parent = nullptr);

  // Points in increasing x; values that are not finite are left out.
  void setPoints(std::vector<QPointF> values);
  void setPicked(int index);
  void setCaptions(const QString& x, const QString& y);
  int pointCount() const { return static_cast<int>(points.size()); }
  // Where point `index` is drawn, in widget coordinates.
  QPointF pointPosition(int index) const;

  std::function<void(int)> clicked;  // the point nearest a click, within a few pixels

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QRectF plotArea() const;
  std::vector<QPointF> points;  // (parameter, metric)
  double xLow = 0.0, xHigh = 1.0, yLow = 0.0, yHigh = 1.0;
  int picked = -1;
  QString xCaption, yCaption;  // the parameter's name, the metric
};

class SweepWindow : public QWidget {
  Q_OBJECT
 public:
  // Sweeps with more points go through orvexs-cli sweep: every row is
  // listed and plotted here.
  static constexpr uint64_t kMaxWindowPoints = 10000;

  SweepWindow(app::Workspace& workspace, QWidget* parent = nullptr);
  ~SweepWindow() override;

  // Shows the window for `name`: FROM and TO are the bounds, 21 points.
  // A sweep in progress for another parameter is cancelled first.
  void openFor(const QString& name, double lower, double upper);

  bool running() const { return worker.joinable(); }
  const std::vector<engine::SweepRow>& rows() const { return shown; }
  QString parameterName() const { return parameter; }
  int bestRow() const;  // the row with the least metric; -1 when none has one

  void BtnRunClick();
  void BtnCancelClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildUi();
  void wireUp();
  void fillSignals();
  void ComboMetricChange();
  std::optional<engine::SweepRequest> requestFromWindow(std::shared_ptr<const compiler::CompileResult>& program);
  void showProgress(const engine::SweepProgress& progress);
  void finishSweep(uint64_t generation);
  void joinWorker();
  void showRows();
  void loadRow(int row);
  void setRunningState(bool on);
  app::Dialogs& dialogs() { return space.dialogs(); }

  app::Workspace& space;
  QString parameter;  // the swept parameter's name

  // The sweep in progress. The worker fills `result`; the window reads it
  // only after joining.
  std::shared_ptr<const compiler::CompileResult> runProgram;  // kept alive while the runner reads it
  std::unique_ptr<engine::SweepRunner> runner;
  std::thread worker;
  std::vector<engine::SweepRow> result;
  uint64_t generation = 0;   // of the sweep in progress: late posts of an earlier one are dropped
  uint64_t total = 0;        // runs of the sweep in progress
  std::vector<engine::SweepRow> shown;  // rows of the last sweep, on the plot and in the table
  QString shownMetric;                  // the metric those rows hold, as "SIGNAL:KIND"
  std::vector<int> plotRows;            // the row of each point on the plot

  QLabel* LabelParam = nullptr;
  QLineEdit* EditFrom = nullptr;
  QLineEdit* EditTo = nullptr;
  QLineEdit* EditStep = nullptr;
  QComboBox* ComboSignal = nullptr;
  QComboBox* ComboMetric = nullptr;
  QComboBox* ComboReference = nullptr;
  QSpinBox* SpinJobs = nullptr;
  QPushButton* BtnRun = nullptr;
  QPushButton* BtnCancel = nullptr;
  QProgressBar* ProgressSweep = nullptr;
  QLabel* LabelProgress = nullptr;
  SweepPlot* PlotSweep = nullptr;
  QTableWidget* GridRows = nullptr;
};

}  // namespace orvex::ui
