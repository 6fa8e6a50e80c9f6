// The curve window's tools as a user meets them: curves that grow during a
// run, the wheel, drags and keys on a known view, the cursor table, each
// graph's range and grid kept through a save and a reopen, pictures from the
// File menu, earlier runs under the present one, and the spectrum view.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <vector>

#include "tests/app/desktop_fixture.h"

namespace orvex::ui {
namespace {

class CurveTools : public app::testing::Desktop {
 protected:
  // Two signals over 1000 records in 1 s: a = the record's time, b = 10 x a.
  void load() {
    cells.assign(1000 * 3, 0.0f);
    for (int r = 0; r < 1000; ++r) {
      cells[static_cast<std::size_t>(r) * 3] = static_cast<float>(r / 1000.0);
      cells[static_cast<std::size_t>(r) * 3 + 1] = static_cast<float>(10.0 * r / 1000.0);
    }
    engine::RecordingDescription recording;
    recording.buffer = cells.data();
    recording.columns = 3;
    recording.timeStep = 0.001f;
    recording.recordTime = 1.0f;
    recording.recordLength = 1000;
    recording.available = 1000;
    recording.title = "シミュレーション結果";
    recording.names = {"a", "b"};
    curve->setRecording(recording, {1, 2});
    curve->setGraphs({{"a"}, {"b"}});
    curve->resize(800, 500);
    curve->showRecording();
    curve->plotImage();
    // Plot boxes exactly 500 pixels wide: pixel x is x / 500 s.
    const int now = curve->boxes().front().plot.width();
    curve->resize(curve->width() + 500 - now, curve->height());
    QCoreApplication::processEvents();
    curve->plotImage();
    ASSERT_EQ(curve->boxes().front().plot.width(), 500);
  }

  QString copyExample(const QString& name) {
    const QDir source(QStringLiteral(ORVEX_SOURCE_DIR "/examples/") + name);
    QDir(folder.path()).mkpath(name);
    for (const QString& file : source.entryList(QDir::Files)) {
      QFile::copy(source.filePath(file), folder.filePath(name + "/" + file));
    }
    return folder.filePath(name + "/" + name + ".wfp");
  }

  void openAndCompile(const QString& project) {
    start(project);
    main->findChild<QToolButton*>("ToolBtnGen")->click();
    ASSERT_TRUE(sim->isVisible());
  }

  void simulate() {
    sim->findChild<QToolButton*>("ToolBtnSim")->click();
    QElapsedTimer clock;
    clock.start();
    while (sim->simulating() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(sim->simulating());
    ASSERT_TRUE(curve->isVisible());
    curve->plotImage();
  }

  QWidget* canvas() { return curve->findChild<QWidget*>("PaintBox0"); }
  QPoint onPlot(int x, int strip = 0) {
    const QRect plot = curve->boxes()[static_cast<std::size_t>(strip)].plot;
    return QPoint(plot.left() + x, plot.top() + plot.height() / 2);
  }
  void wheel(int x, int delta) {
    const QPoint at = onPlot(x);
    QWheelEvent event(QPointF(at), QPointF(canvas()->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas(), &event);
  }
  double viewStart() { return curve->view().span().start; }
  double end() { return curve->view().span().end; }
  QAction* action(const char* name) { return curve->findChild<QAction*>(name); }

  std::vector<float> cells;
};

TEST_F(CurveTools, LiveDrawingShowsAPartialCurveDuringARun) {
  openAndCompile(copyExample("pid_loop"));
  sim->findChild<QLineEdit*>("EditRec")->setText("8000");  // 800 000 rows: seconds of running
  sim->setSliceBudgetMs(5);
  sim->findChild<QToolButton*>("ToolBtnSim")->click();
  ASSERT_TRUE(sim->simulating());
  EXPECT_TRUE(curve->isVisible()) << "the curve window opens with the run";
  QTimer* live = curve->findChild<QTimer*>("TimerLive");
  QElapsedTimer clock;
  clock.start();
  // Until a live repaint has drawn a few pixel columns of rows.
  while (clock.elapsed() < 20000 && (curve->scene().recording.available < curve->scene().recording.recordLength / 100 ||
                                     live->isActive() || !curve->lastPaint().drawn)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  ASSERT_TRUE(sim->simulating()) << "the run ended before the test looked";
  const engine::RecordingDescription& growing = curve->scene().recording;
  EXPECT_GT(growing.available, 0);
  ASSERT_LT(growing.available, growing.recordLength / 2);
  // The curves are there at the start of the plot and nowhere in its right half.
  const QImage image = curve->plotImage();
  const QRect plot = curve->boxes().front().plot;
  int left = 0;
  int right = 0;
  for (int y = plot.top(); y <= plot.bottom(); ++y) {
    auto curve = [&](int x) {
      const QRgb colour = image.pixel(plot.left() + x, y) & 0xFFFFFF;
      return colour == 0x0000FFu || colour == 0xFF0000u;  // sp, pv
    };
    for (int x = 0; x < 3; ++x) left += curve(x);
    for (int x = plot.width() / 2; x < plot.width(); ++x) right += curve(x);
  }
  EXPECT_GT(left, 0);
  EXPECT_EQ(right, 0);
  sim->findChild<QPushButton*>("BtnSimStop")->click();
  EXPECT_FALSE(sim->simulating());

  // With live drawing off, the window keeps nothing of the buffer while a run fills it.
  curve->findChild<QAction*>("MenuLive")->setChecked(false);
  sim->findChild<QToolButton*>("ToolBtnSim")->click();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(curve->scene().recording.buffer, nullptr);
  sim->findChild<QPushButton*>("BtnSimStop")->click();
}

TEST_F(CurveTools, WheelDragAndKeysOnAKnownView) {
  load();
  // A notch at 0.5 s: 0.8 s wide around it, 0.5 s keeps its pixel.
  wheel(250, 120);
  EXPECT_TRUE(curve->view().zoomed());
  EXPECT_NEAR(viewStart(), 0.1, 1e-9);
  EXPECT_NEAR(end(), 0.9, 1e-9);
  EXPECT_TRUE(curve->findChild<QToolButton*>("ToolBtnShrink")->isEnabled());
  // A notch at the left edge keeps the left edge.
  wheel(0, 120);
  EXPECT_NEAR(viewStart(), 0.1, 1e-9);
  EXPECT_NEAR(end() - viewStart(), 0.64, 1e-9);
  // The ticks stay on round times wherever the edges are.
  curve->plotImage();
  EXPECT_TRUE(curve->view().span().freeTicks);

  QTest::keyClick(curve, Qt::Key_End);
  EXPECT_NEAR(end(), 1.0, 1e-9);
  EXPECT_NEAR(viewStart(), 0.36, 1e-9);
  QTest::keyClick(curve, Qt::Key_Home);
  EXPECT_NEAR(viewStart(), 0.0, 1e-9);
  QTest::keyClick(curve, Qt::Key_Right);
  EXPECT_NEAR(viewStart(), 0.36, 1e-9) << "the next page stops at the record's end";
  QTest::keyClick(curve, Qt::Key_Left);
  EXPECT_NEAR(viewStart(), 0.0, 1e-9);
  QTest::keyClick(curve, Qt::Key_Plus);
  EXPECT_NEAR(end() - viewStart(), 0.32, 1e-9);
  EXPECT_NEAR(viewStart(), 0.16, 1e-9);  // around the middle, 0.32 s
  QTest::keyClick(curve, Qt::Key_Minus);
  EXPECT_NEAR(end() - viewStart(), 0.64, 1e-9);

  // A drag 100 pixels to the left shows what lay to the right, and places no cursor.
  curve->plotImage();
  const double before = viewStart();
  const double perPixel = (end() - viewStart()) / 500.0;
  QTest::mousePress(canvas(), Qt::LeftButton, {}, onPlot(300));
  QMouseEvent move(QEvent::MouseMove, QPointF(onPlot(200)), QPointF(canvas()->mapToGlobal(onPlot(200))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(canvas(), &move);
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, onPlot(200));
  EXPECT_NEAR(viewStart(), before + 100 * perPixel, 1e-9);
  EXPECT_FALSE(curve->cursors().a.drawn);
  // A click without a move still places cursor A.
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, onPlot(120));
  EXPECT_TRUE(curve->cursors().a.drawn);

  // The zoom-out button goes back to where the wheel began; 0 shows all.
  curve->findChild<QToolButton*>("ToolBtnShrink")->click();
  EXPECT_FALSE(curve->view().zoomed());
  wheel(250, 240);
  ASSERT_TRUE(curve->view().zoomed());
  QTest::keyClick(curve, Qt::Key_0);
  EXPECT_FALSE(curve->view().zoomed());
  EXPECT_NEAR(end(), 1.0, 1e-9);
  // Widening past the whole recording is the full view again.
  wheel(250, 120);
  wheel(250, -600);
  EXPECT_FALSE(curve->view().zoomed());
  EXPECT_EQ(curve->view().depth(), 0);
}

TEST_F(CurveTools, CursorTableGivesValuesAndSpanFiguresAndCopiesAsText) {
  load();
  // Cursors at 0.2 s and 0.4 s: records 200 and 400.
  for (int x : {100, 100, 200, 200}) {
    curve->PaintBox0MouseMove(onPlot(x));
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, onPlot(x));
  }
  ASSERT_TRUE(curve->cursors().bothPlaced());
  const std::vector<ReadoutRow> rows = curve->readout();
  ASSERT_EQ(rows.size(), 2u);
  const ReadoutRow& a = rows[0];
  EXPECT_EQ(a.name, "a");
  EXPECT_FLOAT_EQ(a.atA, 0.2f);
  EXPECT_FLOAT_EQ(a.atB, 0.4f);
  EXPECT_NEAR(a.difference, 0.2, 1e-6);
  // Records 200 .. 400: a ramp from 0.2 to 0.4, mean 0.3, rms sqrt(mean of squares).
  EXPECT_FLOAT_EQ(a.min, 0.2f);
  EXPECT_FLOAT_EQ(a.max, 0.4f);
  EXPECT_NEAR(a.mean, 0.3, 1e-6);
  double squares = 0.0;
  for (int r = 200; r <= 400; ++r) squares += (r / 1000.0) * (r / 1000.0);
  EXPECT_NEAR(a.rms, std::sqrt(squares / 201), 1e-6);
  EXPECT_NEAR(a.peakToPeak, 0.2, 1e-6);
  EXPECT_TRUE(std::isnan(a.frequency)) << "a ramp has no period";
  EXPECT_NEAR(rows[1].mean, 3.0, 1e-5);

  const QString text = curve->readoutTableText();
  EXPECT_TRUE(text.startsWith("signal\tA\tB\tB-A\tmin\tmax\tmean\trms\tpp\tf[Hz]\nt[s]\t0.2\t0.4\t0.2\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\na\t0.2\t0.4\t0.2\t0.2\t0.4\t0.3\t")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("\t---\n"));
  curve->findChild<QAction*>("MenuCopyReadout")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), text);
  auto* table = curve->findChild<QTableWidget*>("TableReadout");
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->item(1, 0)->text(), "a");
  EXPECT_EQ(table->item(1, 6)->text(), "0.3");
}

TEST_F(CurveTools, RangeAndGridAreKeptThroughSaveAndReopen) {
  const QString project = copyExample("pid_loop");
  openAndCompile(project);
  simulate();
  // Graph 0 by typing its bounds, graph 1 by a drag on its value labels.
  curve->askRange = [](int, const AxisRange&) { return AxisRange{-0.5, 1.5, false}; };
  curve->setGraphRange(0, AxisRange{-0.5, 1.5, false});
  curve->setGraphGrid(0, true);
  curve->plotImage();
  const QRect plot1 = curve->boxes()[1].plot;
  const QPoint top(plot1.left() - 10, plot1.top() + plot1.height() / 4);
  const QPoint bottom(plot1.left() - 10, plot1.top() + plot1.height() * 3 / 4);
  QTest::mousePress(canvas(), Qt::LeftButton, {}, top);
  QMouseEvent move(QEvent::MouseMove, QPointF(bottom), QPointF(canvas()->mapToGlobal(bottom)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(canvas(), &move);
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, bottom);
  ASSERT_EQ(curve->graphSettings().size(), 2u);
  ASSERT_TRUE(curve->graphSettings()[1].fixedRange);
  const AxisRange dragged = *curve->graphSettings()[1].fixedRange;
  const AxisRange before = curve->lastPaint().ranges[1];
  EXPECT_NEAR(dragged.upper, before.lower + 0.75 * (before.upper - before.lower), 0.02 * (before.upper - before.lower));
  EXPECT_NEAR(dragged.lower, before.lower + 0.25 * (before.upper - before.lower), 0.02 * (before.upper - before.lower));
  curve->setGraphSpectrum(1, true);  // a view, not kept
  curve->plotImage();
  EXPECT_EQ(curve->lastPaint().ranges[0], (AxisRange{-0.5, 1.5, false}));
  EXPECT_TRUE(space->modified());

  dialogs.files = {project};
  sim->findChild<QToolButton*>("ToolBtnSaveAs")->click();
  EXPECT_FALSE(space->modified());
  EXPECT_TRUE(fileBytes(project).contains("#yAxis0=-0.5,1.5,1\r\n"));

  restart();
  openAndCompile(project);
  simulate();
  ASSERT_EQ(curve->graphSettings().size(), 2u);
  EXPECT_EQ(curve->graphSettings()[0].fixedRange, (AxisRange{-0.5, 1.5, false}));
  EXPECT_TRUE(curve->graphSettings()[0].grid);
  EXPECT_EQ(curve->graphSettings()[1].fixedRange, dragged);
  EXPECT_FALSE(curve->graphSettings()[1].grid);
  EXPECT_FALSE(curve->graphSettings()[1].spectrum);
  EXPECT_EQ(curve->lastPaint().ranges[0], (AxisRange{-0.5, 1.5, false}));
  // Automatic again: the line goes, and the project is as it was before.
  curve->setGraphRange(0, std::nullopt);
  curve->setGraphGrid(0, false);
  curve->setGraphRange(1, std::nullopt);
  for (const std::string& line : space->projectLines()) EXPECT_NE(line.rfind("#yAxis", 0), 0u) << line;
}

TEST_F(CurveTools, PicturesFromTheFileMenuAtAChosenSize) {
  load();
  curve->askPictureSize = [](QSize) { return QSize(900, 300); };
  const QString svg = folder.filePath("view.svg");
  const QString png = folder.filePath("view");  // no extension: the filter's
  dialogs.files = {svg};
  action("MenuPicture")->trigger();
  QSvgRenderer renderer(svg);
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 900, 300));
  dialogs.files = {png};
  action("MenuPicture")->trigger();
  EXPECT_EQ(QImage(png + ".png").size(), QSize(900, 300));
  // A cancelled size saves nothing.
  curve->askPictureSize = [](QSize) { return std::optional<QSize>(); };
  dialogs.files = {folder.filePath("none.png")};
  action("MenuPicture")->trigger();
  EXPECT_FALSE(QFile::exists(folder.filePath("none.png")));
}

TEST_F(CurveTools, EarlierRunsAreDrawnUnderThePresentOneWithWhatDiffered) {
  openAndCompile(copyExample("pid_loop"));
  action("MenuOverlay")->trigger();
  ASSERT_TRUE(action("MenuOverlay")->isChecked());
  simulate();
  EXPECT_EQ(curve->keptRuns(), 0);
  QLineEdit* kp = sim->parameterEdit(0);
  kp->setText("5");
  QTest::keyClick(kp, Qt::Key_Return);
  simulate();
  ASSERT_EQ(curve->keptRuns(), 1);
  ASSERT_EQ(curve->scene().overlays.size(), 1u);
  EXPECT_EQ(curve->scene().overlays[0].label, "1回前: Kp=2.0");
  simulate();
  ASSERT_EQ(curve->scene().overlays.size(), 2u);
  EXPECT_EQ(curve->scene().overlays[0].label, "2回前: Kp=2.0");
  EXPECT_EQ(curve->scene().overlays[1].label, "1回前");
  for (int i = 0; i < 4; ++i) simulate();
  EXPECT_EQ(curve->keptRuns(), TFormCurve::kMaxKeptRuns);
  action("MenuOverlayClear")->trigger();
  EXPECT_EQ(curve->keptRuns(), 0);
  EXPECT_TRUE(curve->scene().overlays.empty());
}

TEST_F(CurveTools, SpectrumViewOfAGraph) {
  openAndCompile(copyExample("filter_chain"));
  simulate();
  curve->setGraphSpectrum(0, true);
  curve->plotImage();
  ASSERT_FALSE(curve->lastPaint().spectra.empty());
  ASSERT_FALSE(curve->lastPaint().spectra[0].empty());
  const analysis::Spectrum& spectrum = curve->lastPaint().spectra[0][0];
  EXPECT_NEAR(spectrum.binWidth, 1.0, 1e-6);  // 1000 rows of 1 ms
  EXPECT_TRUE(curve->lastPaint().spectra[1].empty());
  // A following cursor over the spectrum reads frequency and levels there:
  // the clean 5 Hz sine of amplitude 1 stands at about 0 dB.
  const int width = curve->boxes().front().plot.width();
  const int x = static_cast<int>(std::lround(5.0 * width / spectrum.bins() / spectrum.binWidth));
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, onPlot(x));
  curve->PaintBox0MouseMove(onPlot(x));
  const QString status = curve->statusText();
  const qsizetype f = status.indexOf("  f=");
  ASSERT_GE(f, 0) << status.toStdString();
  EXPECT_NEAR(status.mid(f + 4, status.indexOf("Hz", f) - f - 4).toDouble(), 5.0, spectrum.binWidth);
  EXPECT_TRUE(status.contains("Hz noisy=")) << status.toStdString();
  const qsizetype at = status.indexOf(" clean=");
  ASSERT_GE(at, 0) << status.toStdString();
  EXPECT_NEAR(status.mid(at + 7, status.indexOf("dB", at) - at - 7).toDouble(), 0.0, 0.5) << status.toStdString();
  curve->setGraphSpectrum(0, false);
  curve->plotImage();
  EXPECT_TRUE(curve->lastPaint().spectra[0].empty());
}

}  // namespace
}  // namespace orvex::ui
