// A first session with the PID example, as a new user goes through it: open
// the project, compile, simulate, look at the curves, place two cursors,
// zoom, page and save the displayed data. With ORVEXS_SHOTS naming a folder,
// each step leaves a picture of the screen there (run it under a virtual X
// server with "-platform xcb" to see the real windows).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QAction>
#include <QLineEdit>
#include <QToolButton>

#include "tests/app/desktop_fixture.h"

namespace orvex::ui {
namespace {

class Walkthrough : public app::testing::Desktop {
 protected:
  void shot(const QString& name) {
    const QString folder = qEnvironmentVariable("ORVEXS_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QCoreApplication::processEvents();
    QTest::qWait(150);
    if (QGuiApplication::platformName() == "xcb") {
      QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
      return;
    }
    for (QWidget* window : {static_cast<QWidget*>(main), static_cast<QWidget*>(sim),
                            static_cast<QWidget*>(curve)}) {
      if (window->isVisible()) window->grab().save(folder + "/" + name + "_" + window->objectName() + ".png");
    }
  }

  QString copyExample(const QString& name) {
    const QDir source(QStringLiteral(ORVEX_SOURCE_DIR "/examples/") + name);
    QDir(folder.path()).mkpath(name);
    for (const QString& file : source.entryList(QDir::Files)) {
      QFile::copy(source.filePath(file), folder.filePath(name + "/" + file));
    }
    return folder.filePath(name + "/" + name + ".wfp");
  }

  void clickPlot(int strip, int x) {
    const QRect plot = curve->boxes()[static_cast<std::size_t>(strip)].plot;
    QWidget* canvas = curve->findChild<QWidget*>("PaintBox0");
    const QPoint at(plot.left() + x, plot.top() + plot.height() / 2);
    QTest::mouseMove(canvas, at);
    curve->PaintBox0MouseMove(at);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
  }

  QString label(const char* name) { return curve->findChild<QLabel*>(name)->text(); }
};

TEST_F(Walkthrough, PidExampleFromOpeningToSavedCurves) {
  const QString project = copyExample("pid_loop");
  start(project);
  main->move(0, 0);
  main->resize(640, 560);
  ASSERT_EQ(main->projectFileName(), project.toStdString());
  shot("1_opened");

  main->findChild<QToolButton*>("ToolBtnGen")->click();
  ASSERT_TRUE(sim->isVisible());
  sim->move(650, 0);
  shot("2_compiled");

  sim->findChild<QToolButton*>("ToolBtnSim")->click();
  QElapsedTimer clock;
  clock.start();
  while (sim->simulating() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_FALSE(sim->simulating());
  ASSERT_TRUE(curve->isVisible());
  curve->move(0, 330);
  curve->resize(1000, 520);
  QCoreApplication::processEvents();
  curve->plotImage();
  shot("3_simulated");

  // Two cursors one second apart: 2 s and 3 s on the 8 s axis.
  const int width = curve->boxes().front().plot.width();
  const int x2 = static_cast<int>(std::lround(2.0 * width / 8.0));
  const int x3 = static_cast<int>(std::lround(3.0 * width / 8.0));
  clickPlot(0, x2);
  clickPlot(0, x2);
  clickPlot(0, x3);
  clickPlot(0, x3);
  ASSERT_TRUE(curve->cursors().bothPlaced());
  EXPECT_TRUE(label("LabelTdiff").startsWith("dT="));
  EXPECT_TRUE(label("LabelFreq").startsWith("f="));
  EXPECT_NEAR(curve->cursors().b.time - curve->cursors().a.time, 1.0, 8.0 / width);
  shot("4_cursors");

  curve->findChild<QToolButton*>("ToolBtnExpand")->click();
  EXPECT_TRUE(curve->view().zoomed());
  EXPECT_NEAR(curve->view().span().start, 2.0, 0.1);
  EXPECT_NEAR(curve->view().span().end - curve->view().span().start, 1.1, 0.15);
  shot("5_zoomed");

  const double zoomedEnd = curve->view().span().end;
  curve->findChild<QToolButton*>("ToolBtnRight")->click();
  EXPECT_NEAR(curve->view().span().start, zoomedEnd, 1e-6);
  curve->findChild<QToolButton*>("ToolBtnMoveR")->click();
  shot("6_paged");

  const QString csv = folder.filePath("pid_view.csv");
  dialogs.files = {csv};
  curve->findChild<QToolButton*>("ToolBtnSave")->click();
  const QByteArray saved = fileBytes(csv);
  EXPECT_TRUE(saved.startsWith("time[s],(S)sp,(S)pv,(S)mv\r\n"));
  EXPECT_GT(saved.count("\r\n"), 50);
  EXPECT_EQ(sim->statusText(0), "表示データを保存しました");
  shot("7_saved");
}

// Tuning the PID example as an engineer does: compare a gain change with the
// run before it, read the overshoot from the cursor table, export the view,
// then look at the filter example's spectrum.
TEST_F(Walkthrough, TuningWithEarlierRunsCursorTableExportAndSpectrum) {
  start(copyExample("pid_loop"));
  main->findChild<QToolButton*>("ToolBtnGen")->click();
  ASSERT_TRUE(sim->isVisible());
  curve->findChild<QAction*>("MenuOverlay")->trigger();
  auto simulate = [&] {
    sim->findChild<QToolButton*>("ToolBtnSim")->click();
    QElapsedTimer clock;
    clock.start();
    while (sim->simulating() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(sim->simulating());
  };
  simulate();
  QLineEdit* kp = sim->parameterEdit(0);
  kp->setText("6");
  QTest::keyClick(kp, Qt::Key_Return);
  simulate();
  curve->move(0, 0);
  curve->resize(1100, 700);
  QCoreApplication::processEvents();
  curve->plotImage();
  ASSERT_EQ(curve->scene().overlays.size(), 1u);
  EXPECT_EQ(curve->scene().overlays[0].label, "1回前: Kp=2.0");

  // Cursors over the first step of the set point, 0 s to 2 s: the overshoot
  // is the peak of pv over its final value.
  const int width = curve->boxes().front().plot.width();
  clickPlot(0, 1);
  clickPlot(0, 1);
  const int x2 = static_cast<int>(std::lround(1.95 * width / 8.0));
  clickPlot(0, x2);
  clickPlot(0, x2);
  ASSERT_TRUE(curve->cursors().bothPlaced());
  const std::vector<ReadoutRow> rows = curve->readout();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[1].name, "pv");
  EXPECT_GT(rows[1].max, 1.0) << "a gain of 6 overshoots";
  EXPECT_NEAR(rows[1].atB, 1.0, 0.05) << "and settles by 2 s";
  shot("8_tuned");

  curve->askPictureSize = [](QSize) { return QSize(1000, 500); };
  for (const char* name : {"tuned.png", "tuned.svg"}) {
    dialogs.files = {folder.filePath(name)};
    curve->findChild<QAction*>("MenuPicture")->trigger();
    EXPECT_TRUE(QFile::exists(folder.filePath(name))) << name;
  }
  const QString shots = qEnvironmentVariable("ORVEXS_SHOTS");
  if (!shots.isEmpty()) {
    QFile::copy(folder.filePath("tuned.png"), shots + "/9_exported.png");
    QFile::copy(folder.filePath("tuned.svg"), shots + "/9_exported.svg");
  }

  restart();
  start(copyExample("filter_chain"));
  main->findChild<QToolButton*>("ToolBtnGen")->click();
  simulate();
  curve->resize(1100, 700);
  curve->setGraphSpectrum(0, true);
  curve->setGraphGrid(0, true);
  curve->plotImage();
  ASSERT_FALSE(curve->lastPaint().spectra[0].empty());
  shot("10_spectrum");
}

}  // namespace
}  // namespace orvex::ui
