// Drawing speed of the curve window on a long recording: 10^6 rows of four
// signals in two graphs, drawn whole (the full view), zoomed to a tenth, and
// paged along, into an image of a typical window size. Each figure is one
// complete repaint of the strips, what a zoom or page command costs before
// the window shows it.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "ui/curve_painter.h"

namespace {

using orvex::ui::CurvePainter;
using orvex::ui::CurveScene;
using orvex::ui::CurveView;

constexpr int kRows = 1'000'000;
constexpr int kSignals = 4;

struct LongRecording {
  LongRecording() : cells(static_cast<std::size_t>(kRows) * (kSignals + 1)) {
    for (int r = 0; r < kRows; ++r) {
      const double t = r * 1e-4;
      float* row = &cells[static_cast<std::size_t>(r) * (kSignals + 1)];
      row[0] = static_cast<float>(std::sin(2 * 3.14159 * 5 * t));
      row[1] = static_cast<float>(std::sin(2 * 3.14159 * 50 * t) * 0.2 + row[0]);
      row[2] = static_cast<float>((r % 1000) / 1000.0);
      row[3] = static_cast<float>(std::cos(t));
    }
    scene.recording.buffer = cells.data();
    scene.recording.columns = kSignals + 1;
    scene.recording.timeStep = 1e-4f;
    scene.recording.recordTime = 100.0f;
    scene.recording.recordLength = kRows;
    scene.recording.available = kRows;
    scene.recording.names = {"a", "b", "c", "d"};
    scene.graphs = {{"a", "b"}, {"c", "d"}};
  }
  std::vector<float> cells;
  CurveScene scene;
};

const LongRecording& recording() {
  static const LongRecording kRecording;
  return kRecording;
}

void paintOnce(const CurvePainter& painter, const CurveScene& scene, CurveView& view, QImage& image) {
  const auto boxes = painter.layout(image.size(), scene);
  view.setPlotWidth(boxes.front().plot.width());
  QPainter on(&image);
  benchmark::DoNotOptimize(painter.paint(on, image.size(), boxes, scene, view));
}

void BM_FullView(benchmark::State& state) {
  const CurvePainter painter(orvex::ui::standardCurveStyle());
  QImage image(1200, 600, QImage::Format_RGB32);
  CurveView view;
  view.reset(100.0, kRows);
  for (auto _ : state) paintOnce(painter, recording().scene, view, image);
}
BENCHMARK(BM_FullView)->Unit(benchmark::kMillisecond);

void BM_ZoomedTenthPaging(benchmark::State& state) {
  const CurvePainter painter(orvex::ui::standardCurveStyle());
  QImage image(1200, 600, QImage::Format_RGB32);
  CurveView view;
  view.reset(100.0, kRows);
  view.setPlotWidth(1000);
  view.zoomInBetween(0.0, 10.0);
  for (auto _ : state) {
    view.move(CurveView::Move::nextPage);
    if (!view.canMoveRight()) view.move(CurveView::Move::previousPage);
    paintOnce(painter, recording().scene, view, image);
  }
}
BENCHMARK(BM_ZoomedTenthPaging)->Unit(benchmark::kMillisecond);

void BM_ZoomedToAFewThousandRows(benchmark::State& state) {
  const CurvePainter painter(orvex::ui::standardCurveStyle());
  QImage image(1200, 600, QImage::Format_RGB32);
  CurveView view;
  view.reset(100.0, kRows);
  view.setPlotWidth(1000);
  view.zoomInBetween(40.0, 40.3);
  for (auto _ : state) {
    view.move(CurveView::Move::nextTick);
    paintOnce(painter, recording().scene, view, image);
  }
}
BENCHMARK(BM_ZoomedToAFewThousandRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Text needs a GUI application; the offscreen platform needs no display.
  char platformOption[] = "-platform";
  char platform[] = "offscreen";
  std::vector<char*> qtArgs = {argv[0], platformOption, platform};
  int qtArgc = static_cast<int>(qtArgs.size());
  QGuiApplication application(qtArgc, qtArgs.data());
  recording();  // built before the clock runs
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
