// The sweep window over the PID example: a sweep of Kp from the window
// finds the CLI's best point, a cancel or a close mid-sweep ends it with the
// rows so far, and a picked point or row loads its value into the simulator
// window's row, the project line and data memory.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <thread>

#include "base/project_model.h"
#include "base/project_sources.h"
#include "compiler/compiler.h"
#include "engine/machine.h"
#include "tests/app/desktop_fixture.h"
#include "ui/sweep_window.h"

namespace orvex::ui {
namespace {

class SweepWindowTest : public app::testing::Desktop {
 protected:
  // The PID example compiled and on show, with some of its lines changed first.
  void showPid(const std::vector<std::pair<std::string, std::string>>& changes) {
    const std::string path = std::string(ORVEX_SOURCE_DIR) + "/examples/pid_loop/pid_loop.wfp";
    Result<base::ProjectLines> lines = base::LoadProjectLines(path);
    ASSERT_TRUE(lines);
    Result<base::ProjectSources> sources = base::loadProjectSources(path);
    ASSERT_TRUE(sources);
    for (const auto& [key, value] : changes) base::SetLineValue(*lines, key, value);
    space->projectLines() = std::move(*lines);
    space->setProjectFolder(sources->input.projectFolder);
    auto result = std::make_shared<compiler::CompileResult>(compiler::compile(sources->input));
    ASSERT_TRUE(result->succeeded);
    space->publishCompile(result);
    space->presentProgram();
    ASSERT_TRUE(sim->isVisible());
  }

  // Opens the sweep window from the simulator window's button.
  SweepWindow* openSweep() {
    sim->findChild<QToolButton*>("ToolBtnSweep")->click();
    auto* window = sim->findChild<SweepWindow*>("FormSweep");
    EXPECT_NE(window, nullptr);
    if (window) {
      EXPECT_TRUE(window->isVisible());
    }
    return window;
  }

  template <typename T>
  T* in(SweepWindow* window, const char* name) const {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  void setRange(SweepWindow* window, const QString& from, const QString& to, const QString& step) {
    in<QLineEdit>(window, "EditFrom")->setText(from);
    in<QLineEdit>(window, "EditTo")->setText(to);
    in<QLineEdit>(window, "EditStep")->setText(step);
  }

  void setMetric(SweepWindow* window, const QString& signal, const QString& kind, const QString& reference = {}) {
    in<QComboBox>(window, "ComboSignal")->setCurrentText(signal);
    in<QComboBox>(window, "ComboMetric")->setCurrentText(kind);
    if (!reference.isEmpty()) in<QComboBox>(window, "ComboReference")->setCurrentText(reference);
  }

  // Lets events through until `done` holds; false after `ms`.
  template <typename Done>
  bool waitFor(Done done, int ms = 120000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }

  int rowOf(const std::string& name) const {
    for (int i = 0; i < sim->parameterCount(); ++i) {
      if (sim->parameterRadio(i)->text().toStdString() == name) return i;
    }
    return -1;
  }

  // Kp over 1..3 by 0.5 with Ti at 0.4 for 4 s: the CLI's grid best is Kp=3, Ti=0.4.
  SweepWindow* sweepKp() {
    showPid({{"@Ti=", "0.4,0.01,2.0"}, {"#recTime=", "4"}});
    SweepWindow* window = openSweep();
    if (!window) return nullptr;
    setRange(window, "1", "3", "0.5");
    setMetric(window, "pv", "iae", "sp");
    in<QSpinBox>(window, "SpinJobs")->setValue(2);
    in<QPushButton>(window, "BtnRun")->click();
    EXPECT_TRUE(waitFor([&] { return !window->running(); }));
    return window;
  }
};

TEST_F(SweepWindowTest, OpensWithTheSliderBoundsAndFindsTheBestKp) {
  showPid({});
  SweepWindow* window = openSweep();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->parameterName(), "Kp");  // "#conChk=Kp" puts Kp on the slider
  EXPECT_EQ(in<QLineEdit>(window, "EditFrom")->text(), "0");
  EXPECT_EQ(in<QLineEdit>(window, "EditTo")->text(), "10");
  EXPECT_EQ(in<QLineEdit>(window, "EditStep")->text(), "0.5");  // 21 points
  const unsigned cores = std::thread::hardware_concurrency();
  EXPECT_EQ(in<QSpinBox>(window, "SpinJobs")->value(), static_cast<int>(cores > 0 ? cores : 1));
  EXPECT_EQ(in<QComboBox>(window, "ComboSignal")->currentText(), "sp");  // the first recorded signal
  window->close();

  window = sweepKp();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->rows().size(), 5u);
  const float expected[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(window->rows()[i].ok) << window->rows()[i].failure;
    EXPECT_EQ(window->rows()[i].values.front(), expected[i]);
    EXPECT_GT(window->rows()[i].metrics.front(), 0.0);
  }
  ASSERT_EQ(window->bestRow(), 4);
  EXPECT_EQ(in<QTableWidget>(window, "GridRows")->rowCount(), 5);
  EXPECT_EQ(in<QTableWidget>(window, "GridRows")->item(4, 0)->text(), "3");
  EXPECT_EQ(in<SweepPlot>(window, "PlotSweep")->pointCount(), 5);
  EXPECT_EQ(in<QProgressBar>(window, "ProgressSweep")->value(), 5);
  // The sweep ran on its own Machines: the simulator's Kp is untouched.
  EXPECT_EQ(sim->parameterEdit(rowOf("Kp"))->text(), "2.0");
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
}

TEST_F(SweepWindowTest, ClickingAPointOrARowLoadsItsValueIntoTheParameter) {
  SweepWindow* window = sweepKp();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->bestRow(), 4);
  auto* plot = in<SweepPlot>(window, "PlotSweep");
  const int kp = rowOf("Kp");
  ASSERT_GE(kp, 0);
  const std::size_t address = static_cast<std::size_t>(sim->parameterAddress(kp));

  QTest::mouseClick(plot, Qt::LeftButton, {}, plot->pointPosition(4).toPoint());
  EXPECT_EQ(sim->parameterEdit(kp)->text(), "3");
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "@Kp=", "").substr(0, 2), "3,");
  EXPECT_EQ(space->machine().ConstTable[address], 3.0f);
  EXPECT_TRUE(space->modified());

  // Away from every point nothing changes.
  QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(plot->width() - 2, 2));
  EXPECT_EQ(sim->parameterEdit(kp)->text(), "3");

  auto* grid = in<QTableWidget>(window, "GridRows");
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(1, 0)).center());
  EXPECT_EQ(sim->parameterEdit(kp)->text(), "1.5");
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "@Kp=", "").substr(0, 4), "1.5,");
  EXPECT_EQ(space->machine().ConstTable[address], 1.5f);
  // Other parameters keep their values.
  EXPECT_EQ(sim->parameterEdit(rowOf("Ti"))->text(), "0.4");
}

TEST_F(SweepWindowTest, CancelOrCloseMidSweepEndsWithTheRowsSoFar) {
  // Long runs, thinly recorded: a sweep that is still going when cancelled.
  showPid({{"#recTime=", "1000"}, {"#thin=", "100"}});
  SweepWindow* window = openSweep();
  ASSERT_NE(window, nullptr);
  setMetric(window, "pv", "final");
  in<QSpinBox>(window, "SpinJobs")->setValue(1);
  auto* progress = in<QProgressBar>(window, "ProgressSweep");
  in<QPushButton>(window, "BtnRun")->click();
  ASSERT_TRUE(window->running());
  EXPECT_FALSE(in<QPushButton>(window, "BtnRun")->isEnabled());
  ASSERT_TRUE(waitFor([&] { return progress->value() >= 1 || !window->running(); }));
  ASSERT_TRUE(window->running()) << "the sweep ended before it could be cancelled";

  QElapsedTimer clock;
  clock.start();
  in<QPushButton>(window, "BtnCancel")->click();
  EXPECT_FALSE(window->running());
  EXPECT_LT(clock.elapsed(), 10000);
  const std::size_t rows = window->rows().size();
  EXPECT_GE(rows, 1u);
  EXPECT_LT(rows, 21u);
  // One worker takes the points in order: the rows so far are the first ones.
  for (std::size_t i = 0; i < rows; ++i) {
    EXPECT_EQ(window->rows()[i].index, i);
    EXPECT_EQ(window->rows()[i].values.front(), static_cast<float>(i * 0.5));
  }
  EXPECT_EQ(in<QTableWidget>(window, "GridRows")->rowCount(), static_cast<int>(rows));
  EXPECT_TRUE(in<QPushButton>(window, "BtnRun")->isEnabled());
  EXPECT_FALSE(in<QPushButton>(window, "BtnCancel")->isEnabled());
  // Late posts of the cancelled sweep change nothing.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_EQ(window->rows().size(), rows);

  // Closing the window cancels and joins as well.
  in<QPushButton>(window, "BtnRun")->click();
  ASSERT_TRUE(window->running());
  window->close();
  EXPECT_FALSE(window->running());
  EXPECT_LT(window->rows().size(), 21u);

  // So does a program that goes away (a new project, a recompile).
  window = openSweep();
  ASSERT_NE(window, nullptr);
  in<QPushButton>(window, "BtnRun")->click();
  ASSERT_TRUE(window->running());
  space->discardProgram();
  EXPECT_FALSE(window->running());
  EXPECT_FALSE(window->isVisible());

  // And closing the simulator window, whose rows the points load into.
  showPid({{"#recTime=", "1000"}, {"#thin=", "100"}});
  window = openSweep();
  ASSERT_NE(window, nullptr);
  in<QPushButton>(window, "BtnRun")->click();
  ASSERT_TRUE(window->running());
  sim->close();
  EXPECT_FALSE(window->running());
  EXPECT_FALSE(window->isVisible());
}

TEST_F(SweepWindowTest, RefusesARangeItCannotRunWithAMessage) {
  // Nothing on the slider: nothing to sweep.
  showPid({{"#conChk=", ""}});
  sim->findChild<QToolButton*>("ToolBtnSweep")->click();
  EXPECT_EQ(sim->findChild<SweepWindow*>("FormSweep"), nullptr);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages.front().contains(QStringLiteral("掃引するパラメータ")));

  sim->parameterRadio(rowOf("Kp"))->click();
  SweepWindow* window = openSweep();
  ASSERT_NE(window, nullptr);
  struct Case {
    const char* from;
    const char* to;
    const char* step;
    const char* message;
  };
  const Case cases[] = {
      {"0", "1", "0", "掃引の範囲を読むことができません"},
      {"1", "0", "0.5", "掃引の範囲を読むことができません"},
      {"x", "1", "0.5", "掃引の範囲を読むことができません"},
      {"0", "1e6", "1", "orvexs-cli sweep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + ":" + c.to + ":" + c.step);
    dialogs.messages.clear();
    setRange(window, c.from, c.to, c.step);
    in<QPushButton>(window, "BtnRun")->click();
    EXPECT_FALSE(window->running());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.front().contains(QString::fromUtf8(c.message))) << dialogs.messages.front().toStdString();
  }
}

}  // namespace
}  // namespace orvex::ui
