// The simulator, curve and sweep windows in English: after a simulation, a
// second run drawn over the first, a sweep and a unit run, every text a user
// can read in them (captions, titles, tool tips, menus, actions, labels,
// list, combo and table entries, the graph menu and dialogs of the curve
// window) holds no Japanese; messages put their arguments where English
// wants them. What is saved (the CSV header, the recording's title in an
// SVG) stays as it is.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <string>

#include "tests/language_support.h"
#include "base/i18n.h"
#include "base/project_model.h"
#include "base/project_sources.h"
#include "compiler/compiler.h"
#include "tests/app/desktop_fixture.h"
#include "ui/sweep_window.h"

namespace orvex::ui {
namespace {

bool hasJapanese(const QString& text) { return orvex::test::hasJapanese(text.toStdString()); }

void addTexts(QWidget* w, QStringList& texts) {
  texts << w->windowTitle() << w->toolTip() << w->statusTip() << w->whatsThis();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
  if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) texts << edit->text() << edit->placeholderText();
  if (auto* menu = qobject_cast<QMenu*>(w)) texts << menu->title();
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  }
  if (auto* list = qobject_cast<QListWidget*>(w)) {
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text() << list->item(i)->toolTip();
  }
  if (auto* table = qobject_cast<QTableWidget*>(w)) {
    for (int c = 0; c < table->columnCount(); ++c) {
      if (QTableWidgetItem* header = table->horizontalHeaderItem(c)) texts << header->text();
      for (int r = 0; r < table->rowCount(); ++r) {
        if (QTableWidgetItem* item = table->item(r, c)) texts << item->text();
      }
    }
  }
  for (QAction* action : w->actions()) texts << action->text() << action->toolTip() << action->statusTip();
}

// Every text shown by `root` and the widgets inside it, with where it was found.
QStringList japaneseTexts(QWidget* root) {
  QStringList found;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    QStringList texts;
    addTexts(w, texts);
    for (const QString& text : texts) {
      if (hasJapanese(text)) found << w->objectName() + ": " + text;
    }
  }
  return found;
}

// Runs `open` (which shows a modal dialog or popup) and gathers the texts of
// what it shows before closing it.
template <typename Open>
QStringList japaneseTextsOfModal(Open open) {
  QStringList found;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    QWidget* shown = QApplication::activePopupWidget();
    if (!shown) shown = QApplication::activeModalWidget();
    if (!shown) return;
    seen = true;
    found = japaneseTexts(shown);
    shown->close();
  });
  open();
  EXPECT_TRUE(seen) << "nothing was shown";
  return found;
}

class EnglishWindows : public app::testing::EnglishDesktop {
 protected:
  void showPid() {
    const std::string path = std::string(ORVEX_SOURCE_DIR) + "/examples/pid_loop/pid_loop.wfp";
    Result<base::ProjectLines> lines = base::LoadProjectLines(path);
    ASSERT_TRUE(lines);
    Result<base::ProjectSources> sources = base::loadProjectSources(path);
    ASSERT_TRUE(sources);
    space->projectLines() = std::move(*lines);
    space->setProjectFolder(sources->input.projectFolder);
    auto result = std::make_shared<compiler::CompileResult>(compiler::compile(sources->input));
    ASSERT_TRUE(result->succeeded);
    space->publishCompile(result);
    space->presentProgram();
    ASSERT_TRUE(sim->isVisible());
  }

  template <typename Done>
  bool waitFor(Done done, int ms = 120000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }

  void simulate() {
    sim->findChild<QToolButton*>("ToolBtnSim")->click();
    ASSERT_TRUE(waitFor([&] { return !sim->simulating(); }));
  }

  // With ORVEXS_SHOTS set, pictures of the windows for a person to look at
  // (do the English captions fit their buttons?).
  void shot(std::initializer_list<QWidget*> windows) {
    const QString folder = qEnvironmentVariable("ORVEXS_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QTest::qWait(150);
    for (QWidget* window : windows) window->grab().save(folder + "/en_" + window->objectName() + ".png");
  }

  void expectEnglish(QWidget* window) {
    const QStringList found = japaneseTexts(window);
    EXPECT_TRUE(found.isEmpty()) << window->objectName().toStdString() << ":\n"
                                 << found.join("\n").toStdString();
  }
};

TEST_F(EnglishWindows, SimulatorCurveAndSweepWindowsShowNoJapaneseAfterARunAndASweep) {
  showPid();
  curve->findChild<QAction*>("MenuOverlay")->trigger();
  simulate();
  QLineEdit* kp = sim->parameterEdit(0);
  kp->setText("6");
  QTest::keyClick(kp, Qt::Key_Return);
  simulate();
  ASSERT_TRUE(curve->isVisible());
  // The longer English captions leave the cursor readout in the toolbar,
  // not in its overflow menu.
  EXPECT_TRUE(curve->findChild<QWidget*>("PanelPosCursol")->isVisible());
  EXPECT_EQ(sim->statusText(0), "Simulation finished");
  EXPECT_EQ(curve->windowTitle(), "Simulation result");
  EXPECT_EQ(curve->scene().recording.title, "シミュレーション結果");  // data: the saved files test it
  curve->resize(1000, 600);
  curve->plotImage();
  ASSERT_EQ(curve->scene().overlays.size(), 1u);
  EXPECT_EQ(curve->scene().overlays[0].label, "Run -1: Kp=2.0");

  // Cursors placed, so the cursor table has its rows; a changed parameter
  // brings up the banner over the curves.
  ASSERT_FALSE(curve->boxes().empty());
  const QRect plot = curve->boxes().front().plot;
  QWidget* canvas = curve->findChild<QWidget*>("PaintBox0");
  QTest::mouseClick(canvas, Qt::LeftButton, {}, plot.center() - QPoint(100, 0));
  QTest::mouseClick(canvas, Qt::LeftButton, {}, plot.center() + QPoint(100, 0));
  kp->setText("5");
  QTest::keyClick(kp, Qt::Key_Return);
  EXPECT_TRUE(curve->findChild<QLabel*>("LabelStale")->isVisibleTo(curve));
  EXPECT_EQ(curve->findChild<QLabel*>("LabelStale")->text(),
            "Parameters have changed: the curves show the result of the earlier values");

  sim->findChild<QToolButton*>("ToolBtnSweep")->click();
  auto* sweep = sim->findChild<SweepWindow*>("FormSweep");
  ASSERT_NE(sweep, nullptr);
  sweep->findChild<QLineEdit*>("EditFrom")->setText("1");
  sweep->findChild<QLineEdit*>("EditTo")->setText("2");
  sweep->findChild<QLineEdit*>("EditStep")->setText("0.5");
  sweep->findChild<QSpinBox*>("SpinJobs")->setValue(2);
  sweep->findChild<QPushButton*>("BtnRun")->click();
  ASSERT_TRUE(waitFor([&] { return !sweep->running(); }));
  EXPECT_EQ(sweep->findChild<QLabel*>("LabelProgress")->text(), "3/3 runs done");
  EXPECT_EQ(sweep->findChild<QLabel*>("LabelParam")->text(), "Sweep of parameter Kp");

  shot({sim, curve, sweep});
  for (QWidget* window : {static_cast<QWidget*>(sim), static_cast<QWidget*>(curve), static_cast<QWidget*>(sweep)}) {
    expectEnglish(window);
  }
  // The graph menu beside a plot, and the dialog for a graph's range.
  const QPoint besideThePlot(curve->boxes().front().frame.left() + 4, plot.center().y());
  QStringList found = japaneseTextsOfModal([&] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, besideThePlot, canvas->mapToGlobal(besideThePlot));
    QApplication::sendEvent(canvas, &event);
  });
  EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
  found = japaneseTextsOfModal([&] { curve->askRange(0, AxisRange{-1.0, 1.0, false}); });
  EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
  found = japaneseTextsOfModal([&] { curve->askPictureSize(QSize(640, 480)); });
  EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
  sweep->close();

  // What is saved stays as it is in any language.
  const QString csv = folder.filePath("curves.csv");
  dialogs.files.push_back(csv);
  curve->findChild<QToolButton*>("ToolBtnSave")->click();
  EXPECT_TRUE(fileBytes(csv).startsWith("time[s],(S)sp,(S)pv,(S)mv"));
  const QString svg = folder.filePath("curves.svg");
  ASSERT_TRUE(curve->savePicture(svg, QSize(800, 500)));
  EXPECT_TRUE(fileBytes(svg).contains("<title>シミュレーション結果</title>"));
  EXPECT_EQ(sim->statusText(0), "Picture saved");
}

// Messages whose English puts the arguments in another order than the Japanese.
TEST_F(EnglishWindows, MessagesPutTheirArgumentsWhereEnglishWantsThem) {
  showPid();
  QLineEdit* kp = sim->parameterEdit(0);
  kp->setText("1x");
  QTest::keyClick(kp, Qt::Key_Return);
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_EQ(dialogs.messages.back(), "The value \"1x\" of parameter Kp is not a number.");
  QLineEdit* period = sim->findChild<QLineEdit*>("EditPeriod");
  period->setText("x");
  QTest::keyClick(period, Qt::Key_Return);
  EXPECT_EQ(dialogs.messages.back(), "The computation period is not a number");
}

// A run on the unit: the live list's title and the status texts while it runs and after.
TEST_F(EnglishWindows, UnitRunTextsAreEnglish) {
  restartWithUnit();
  cmd->openUnit();
  cmd->TimerTimer();  // the information reply
  ASSERT_TRUE(space->deviceInfo().unitPresent);
  base::ProjectLines lines = base::NewProjectLines();
  compiler::CompileInput input;
  input.mainSheet = {"main.txt", "var u;\nvar y;\nproc{\n  u = w_sqr(1, 0, 1);\n  y = lag1(u, tau);\n}\n"};
  space->projectLines() = lines;
  auto result = std::make_shared<compiler::CompileResult>(compiler::compile(input));
  ASSERT_TRUE(result->succeeded);
  sim->showCompiled(result);
  sim->findChild<QToolButton*>("ToolBtnExec")->click();
  ASSERT_TRUE(sim->isRunning());
  EXPECT_EQ(sim->statusText(0), "Running on the unit");
  EXPECT_EQ(sim->findChild<QLineEdit*>("LabelMon")->text(), "Live values");
  expectEnglish(sim);
  sim->findChild<QToolButton*>("ToolBtnStop")->click();
  EXPECT_EQ(sim->statusText(0), "Unit stopped");
  EXPECT_EQ(sim->findChild<QLineEdit*>("LabelMon")->text(), "Graphs");
  expectEnglish(sim);
}

}  // namespace
}  // namespace orvex::ui
