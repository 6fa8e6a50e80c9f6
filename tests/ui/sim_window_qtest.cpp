// The simulator window: filling from a compiled program and the project's
// lines, the graph lists and their drag and drop with every refusal, the
// parameter adjuster, the run edits, and simulations run to the end or
// stopped.
#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QSlider>
#include <QElapsedTimer>
#include <bit>
#include <QToolBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/project_model.h"
#include "base/project_sources.h"
#include "compiler/compiler.h"
#include "engine/machine.h"
#include "engine/number_text.h"
#include "engine/simulation_run.h"
#include "device/unit_choice.h"
#include "tests/app/desktop_fixture.h"
#include "tests/unit/unit_process.h"

namespace orvex::ui {
namespace {

using Graphs = std::vector<std::vector<std::string>>;

// A plant with two parameters and four signals.
constexpr const char* kSmallProgram =
    "var u;\nvar y;\nvar e;\nvar z;\n"
    "proc{\n  u = w_sqr(1, 0, 1);\n  e = u - y;\n  y = lag1(k * e, tau);\n  z = y * 2;\n}\n";

class SimWindow : public app::testing::Desktop {
 protected:
  // Compiles the source as the only main sheet, hands the shared result to the simulator window
  // and then clears the modified flag, so each test starts from an unmodified project. The lines
  // go into the workspace before showCompiled, so the window reads its graph and parameter lines
  // from them. An ASSERT here ends only this helper, not the calling test.
  void showProgram(const std::string& source, base::ProjectLines lines = base::NewProjectLines()) {
    space->projectLines() = std::move(lines);
    compiler::CompileInput input;
    input.mainSheet = {"main.txt", source};
    auto result = std::make_shared<compiler::CompileResult>(compiler::compile(input));
    ASSERT_TRUE(result->succeeded) << (result->messages.empty() ? "" : result->messages.back());
    sim->showCompiled(result);
    space->setModified(false);
  }

  void showExample(const std::string& name) {
    // The example is found under the source tree as examples/<name>/<name>.wfp, so for "pid_loop"
    // the path ends in examples/pid_loop/pid_loop.wfp.
    const std::string path = std::string(ORVEX_SOURCE_DIR) + "/examples/" + name + "/" + name + ".wfp";
    // Reads the project file twice: once for its saved lines (graphs, parameters, layout keys) and
    // once for the compiler input, whose project folder is set on the workspace before compiling.
    Result<base::ProjectLines> lines = base::LoadProjectLines(path);
    ASSERT_TRUE(lines);
    Result<base::ProjectSources> sources = base::loadProjectSources(path);
    ASSERT_TRUE(sources);
    space->projectLines() = std::move(*lines);
    space->setProjectFolder(sources->input.projectFolder);
    auto result = std::make_shared<compiler::CompileResult>(compiler::compile(sources->input));
    ASSERT_TRUE(result->succeeded);
    sim->showCompiled(result);
  }

  template <typename T>
  T* child(const char* name) const {
    // Looks the widget up by object name anywhere under the simulator window.
    T* found = sim->findChild<T*>(QString::fromLatin1(name));
    // A missing name is reported as a failure that names it, and null comes back, so a typo in a
    // widget name shows up in the test output.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  QStringList checked() const {
    // Turns the checked signal names into a QStringList so they compare directly with a
    // QStringList literal.
    QStringList names;
    for (const std::string& name : sim->checkedSignals()) names << QString::fromStdString(name);
    return names;
  }

  std::vector<std::string> graphLines() const {
    std::vector<std::string> lines;
    // Graph lines are the project lines that begin with '&', such as "&0=sp,pv,"; every other line
    // is skipped.
    for (const std::string& line : space->projectLines()) {
      if (!line.empty() && line[0] == '&') lines.push_back(line);
    }
    return lines;
  }

  // Where a drop lands in a graph list: on row r, or below the last row.
  QPoint onRow(int k, int r) const {
    // Drops aimed at a row land on the centre of that item's visual rectangle.
    QListWidget* list = sim->graphList(k);
    return list->visualItemRect(list->item(r)).center();
  }
  QPoint belowLast(int k) const {
    QListWidget* list = sim->graphList(k);
    // Five pixels in from the left and on the last pixel row of the viewport. This is below the
    // last item only while the list does not fill its viewport, which holds for the short lists
    // used here.
    return QPoint(5, list->viewport()->height() - 1);
  }
  // A point five pixels above the bottom of the empty area under the graphs, where a drop makes a
  // new graph or removes a graph signal.
  QPoint belowGraphs() const { return QPoint(10, sim->emptyArea()->height() - 5); }

  // A drag from the signal list carries the source name "LBoxVars", the signal's index in
  // signalNames() and its name; a name not in the list gives index -1.
  SignalDrag fromVars(const QString& name) const { return {"LBoxVars", int(sim->signalNames().indexOf(name)), name}; }
  SignalDrag fromGraph(int k, int row) const {
    // A drag from a graph carries that list's object name (LBox0, LBox1, ...) and the text of the
    // dragged row, the same way the window tags its own drags.
    QListWidget* list = sim->graphList(k);
    return {list->objectName(), row, list->item(row)->text()};
  }

  // A real key event, so the edit's own Return handling runs rather than a direct call.
  void pressEnter(QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Return); }
  void setAndEnter(QLineEdit* edit, const QString& text) {
    // setText alone commits nothing; only the Enter that follows makes the window read the edit.
    edit->setText(text);
    pressEnter(edit);
  }

  bool waitForRunEnd(int ms = 60000) {
    // Polls instead of blocking because the simulation advances in slices on the event loop. Each
    // processEvents call waits at most 20 ms, and the loop gives up after ms milliseconds (60 s by
    // default).
    QElapsedTimer clock;
    clock.start();
    while (sim->simulating() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Returns false on a timeout, so ASSERT_TRUE(waitForRunEnd()) fails the test instead of
    // checking a run that is still going.
    return !sim->simulating();
  }
};

// --- filling -------------------------------------------------------------------

TEST_F(SimWindow, FillsFromTheCompiledExampleAndItsProjectLines) {
  showExample("pid_loop");
  EXPECT_TRUE(sim->isVisible());
  // Signal names come in declaration order; the checked signals below are the ones named by the
  // graph lines.
  EXPECT_EQ(sim->signalNames(), QStringList({"sp", "pv", "mv", "err", "x1"}));
  EXPECT_EQ(checked(), QStringList({"sp", "pv", "mv"}));
  // Two graphs, read back from the example's "&0=" and "&1=" lines.
  EXPECT_EQ(sim->graphNames(), (Graphs{{"sp", "pv"}, {"mv"}}));
  EXPECT_EQ(sim->graphList(0)->objectName(), "LBox0");
  EXPECT_EQ(child<QLineEdit>("EditPeriod")->text(), "1");
  EXPECT_EQ(child<QLineEdit>("EditThin")->text(), "10");
  EXPECT_EQ(child<QLineEdit>("EditRec")->text(), "8");
  EXPECT_TRUE(child<QLineEdit>("EditPeriod")->isEnabled());

  // The names and values are the six parameter rows of the example project, in row order.
  const char* names[] = {"Kp", "Tf", "Td", "Ti", "T1", "T2"};
  const char* values[] = {"2.0", "0.01", "0.05", "0.3", "0.3", "0.1"};
  ASSERT_EQ(sim->parameterCount(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(sim->parameterRadio(i)->text(), names[i]);
    EXPECT_EQ(sim->parameterEdit(i)->text(), values[i]);
    EXPECT_EQ(sim->parameterEdit(i)->objectName(), QStringLiteral("Edit%1").arg(i));
    // The value shown in each row must also be the float stored in the machine's ConstTable at
    // that parameter's address.
    EXPECT_FLOAT_EQ(sim->machine().ConstTable[static_cast<std::size_t>(sim->parameterAddress(i))],
                    QString(values[i]).toFloat());
  }
  // The saved choice is selected and the slider stands at its value.
  EXPECT_EQ(sim->selectedParameter(), 0);
  EXPECT_TRUE(sim->parameterRadio(0)->isChecked());
  EXPECT_EQ(child<QLabel>("LabelParamAdj")->text(), "パラメータ Kp 調整器");
  EXPECT_EQ(child<QLineEdit>("EditMin")->text(), "0.0");
  EXPECT_EQ(child<QLineEdit>("EditMax")->text(), "10.0");
  // The tests read the slider as hundredths of the range: Kp = 2.0 on 0..10 gives 2.0 / 10 × 100 =
  // 20.
  EXPECT_EQ(child<QSlider>("TrackBar")->value(), 20);
  EXPECT_TRUE(child<QSlider>("TrackBar")->isEnabled());

  // No unit: the unit-run buttons stay off.
  EXPECT_FALSE(child<QToolButton>("ToolBtnExec")->isEnabled());
  EXPECT_FALSE(child<QToolButton>("ToolBtnRec")->isEnabled());
  EXPECT_FALSE(child<QToolButton>("ToolBtnStop")->isEnabled());
  // Simulation needs no unit, so only this button stays enabled.
  EXPECT_TRUE(child<QToolButton>("ToolBtnSim")->isEnabled());

  // The monitor learns the addresses; missing layout keys are added.
  EXPECT_TRUE(mon->messagesText().contains("addr of Kp is 0x000"));
  EXPECT_TRUE(mon->messagesText().contains("numSymbol="));
  // rfind(key, 0) == 0 is a prefix test, so "#posSplit=" matches whatever value the window wrote
  // after it.
  for (const char* key : {"#viewTrack=1", "#posSplit=", "#posVar=", "#widthSim=", "#widthCon=", "#posSplitC="}) {
    EXPECT_TRUE(std::any_of(space->projectLines().begin(), space->projectLines().end(),
                            [&](const std::string& line) { return line.rfind(key, 0) == 0; }))
        << key;
  }
  // The graph lines are written back in the window's own form, numbered from 0 with a trailing
  // comma.
  EXPECT_EQ(graphLines(), (std::vector<std::string>{"&0=sp,pv,", "&1=mv,"}));
  // Adding the missing layout keys and rewriting the graph lines do not mark the project as
  // modified.
  EXPECT_FALSE(space->modified());
}

TEST_F(SimWindow, ProgramWithoutParametersHidesTheRowsAndTheSlider) {
  // After a program whose parameter was on the slider and a run of it.
  showExample("pid_loop");
  // The run first fills the status texts and the slider bounds, so the checks below prove the new
  // program clears them.
  child<QToolButton>("ToolBtnSim")->click();
  ASSERT_TRUE(waitForRunEnd());
  showProgram("var a;\nvar b;\nproc{\n  a = 1;\n  b = a + 2;\n}\n");
  // Nothing of the earlier program's slider or run status is left.
  EXPECT_EQ(child<QLineEdit>("EditMin")->text(), "");
  EXPECT_EQ(child<QLineEdit>("EditMax")->text(), "");
  EXPECT_EQ(sim->statusText(0), "");
  EXPECT_EQ(sim->statusText(1), "");
  EXPECT_EQ(sim->parameterCount(), 0);
  // Edit0 and Radio0 still exist as widgets; with no parameters they are only hidden.
  EXPECT_FALSE(child<QLineEdit>("Edit0")->isVisible());
  EXPECT_FALSE(child<QRadioButton>("Radio0")->isVisible());
  EXPECT_FALSE(child<QSlider>("TrackBar")->isEnabled());
  // No graph lines: LBox0 gets the first signal.
  EXPECT_EQ(sim->graphNames(), (Graphs{{"a"}}));
  EXPECT_EQ(checked(), QStringList({"a"}));
}

// The snapshot hook's click goes through the workspace to the window that
// has the button; a name no window has clicks nothing.
TEST_F(SimWindow, ToolClickRequestReachesTheWindowThatHasTheButton) {
  showExample("pid_loop");
  // The unknown name must start nothing: no simulation and no recording.
  space->requestToolClick(QStringLiteral("NoSuchButton"));
  EXPECT_FALSE(sim->simulating());
  EXPECT_FALSE(space->recordingSimulated());
  space->requestToolClick(QStringLiteral("ToolBtnSim"));
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_TRUE(space->recordingSimulated());
}

// Only "&0=" to "&9=" are graph lines; "&3=" is kept and renumbered, while "&10=" is thrown away.
TEST_F(SimWindow, GraphLinesFromZeroToNineAreReadBackAndParametersGetDefaultLines) {
  base::ProjectLines lines = base::NewProjectLines();
  lines.push_back("&10=u,y,");
  // "nothere" is not a signal of the program and the second z is a duplicate, so this graph reads
  // back as z, e.
  lines.push_back("&3=z,nothere,z,e,");
  showProgram(kSmallProgram, lines);
  EXPECT_EQ(sim->graphNames(), (Graphs{{"z", "e"}}));
  // The checked list follows declaration order (u, y, e, z), not graph order, so e comes before z.
  EXPECT_EQ(checked(), QStringList({"e", "z"}));
  // "&10=" was not a graph: it is gone, the graphs are numbered afresh.
  EXPECT_EQ(graphLines(), (std::vector<std::string>{"&0=z,e,"}));
  // A parameter with no '@' line gets a line of value, lower bound and upper bound, "0.0,0.0,1.0".
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "@k=", "?"), "0.0,0.0,1.0");
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "@tau=", "?"), "0.0,0.0,1.0");
  EXPECT_EQ(sim->parameterEdit(1)->text(), "0.0");
  // No parameter is selected for the slider, which is shown as -1.
  EXPECT_EQ(sim->selectedParameter(), -1);
}

TEST_F(SimWindow, ProgramThatSetsItsPeriodLocksThePeriodField) {
  // Assigning dtMsec in the program fixes the period, so the field shows 0.5 and cannot be edited.
  showProgram("dtMsec = 0.5;\nvar a;\nproc{\n  a = dtMsec;\n}\n");
  EXPECT_EQ(child<QLineEdit>("EditPeriod")->text(), "0.5");
  EXPECT_FALSE(child<QLineEdit>("EditPeriod")->isEnabled());
}

// --- drag and drop ----------------------------------------------------------------

TEST_F(SimWindow, SignalsDraggedFromTheListJoinOrMakeGraphs) {
  showProgram(kSmallProgram);
  // No graph lines, so the first signal u fills LBox0.
  ASSERT_EQ(sim->graphNames(), (Graphs{{"u"}}));

  // A drop below all graphs appends a new graph, and its list is named after its position, LBox1.
  sim->ScrollVarDragDrop(fromVars("y"), belowGraphs());  // a new graph at the end
  EXPECT_EQ(sim->graphNames(), (Graphs{{"u"}, {"y"}}));
  EXPECT_EQ(sim->graphList(1)->objectName(), "LBox1");
  // y = 0 in the scroll area is above the first graph. The new graph goes first, and the lists are
  // renamed so the first one is LBox0 again.
  sim->ScrollVarDragDrop(fromVars("e"), QPoint(10, 0));  // before the first graph
  EXPECT_EQ(sim->graphNames(), (Graphs{{"e"}, {"u"}, {"y"}}));
  EXPECT_EQ(sim->graphList(0)->objectName(), "LBox0");

  // Dropping from the signal list onto a graph inserts a signal, either after the last row or
  // before the row it lands on.
  sim->LBox0DragDrop(sim->graphList(1), fromVars("z"), belowLast(1), false);  // appended
  sim->LBox0DragDrop(sim->graphList(1), fromVars("y"), onRow(1, 0), false);   // before u
  EXPECT_EQ(sim->graphNames(), (Graphs{{"e"}, {"y", "u", "z"}, {"y"}}));
  // u is already in this graph, so the drop changes nothing and shows no message.
  sim->LBox0DragDrop(sim->graphList(1), fromVars("u"), onRow(1, 0), false);  // already there
  EXPECT_EQ(sim->graphNames()[1], (std::vector<std::string>{"y", "u", "z"}));

  EXPECT_EQ(checked(), QStringList({"u", "y", "e", "z"}));
  // Each drop rewrites the graph lines and marks the project as modified.
  EXPECT_EQ(graphLines(), (std::vector<std::string>{"&0=e,", "&1=y,u,z,", "&2=y,"}));
  EXPECT_TRUE(space->modified());
}

TEST_F(SimWindow, GraphItemsMoveWithinAndBetweenGraphsAndCopyWithCtrl) {
  base::ProjectLines lines = base::NewProjectLines();
  // Three signals in graph 0 and one in graph 1, so moves within a graph and between graphs can
  // both be tested.
  lines.push_back("&0=u,y,e,");
  lines.push_back("&1=z,");
  showProgram(kSmallProgram, lines);

  // Moving within a graph: row 2 (e) dropped on row 0 goes before u.
  sim->LBox0DragDrop(sim->graphList(0), fromGraph(0, 2), onRow(0, 0), false);  // e to the top
  EXPECT_EQ(sim->graphNames()[0], (std::vector<std::string>{"e", "u", "y"}));
  sim->LBox0DragDrop(sim->graphList(0), fromGraph(0, 0), belowLast(0), false);  // and to the bottom
  EXPECT_EQ(sim->graphNames()[0], (std::vector<std::string>{"u", "y", "e"}));

  // Between graphs with copy false, y leaves graph 0 and is appended to graph 1.
  sim->LBox0DragDrop(sim->graphList(1), fromGraph(0, 1), belowLast(1), false);  // y moves
  EXPECT_EQ(sim->graphNames(), (Graphs{{"u", "e"}, {"z", "y"}}));
  // With copy true the source keeps u, so u is now in both graphs.
  sim->LBox0DragDrop(sim->graphList(1), fromGraph(0, 0), belowLast(1), true);  // u copied
  EXPECT_EQ(sim->graphNames(), (Graphs{{"u", "e"}, {"z", "y", "u"}}));
  // Moving e removes only e from graph 0, even though graph 1 now also holds a copy of u.
  sim->LBox0DragDrop(sim->graphList(1), fromGraph(0, 1), belowLast(1), false);  // e leaves u alone
  EXPECT_EQ(sim->graphNames(), (Graphs{{"u"}, {"z", "y", "u", "e"}}));

  // The last signal of a graph: the graph goes a moment later, even in copy mode.
  sim->LBox0DragDrop(sim->graphList(1), fromGraph(0, 0), belowLast(1), true);
  // The empty graph is removed later, so right after the drop both graphs still exist.
  EXPECT_EQ(sim->graphCount(), 2);
  // Calls the timer's handler directly, so the test does not wait for the timer to fire.
  sim->TimerDelAfterTimer();
  EXPECT_EQ(sim->graphNames(), (Graphs{{"z", "y", "u", "e"}}));
  EXPECT_EQ(sim->graphList(0)->objectName(), "LBox0");
  EXPECT_EQ(graphLines(), (std::vector<std::string>{"&0=z,y,u,e,"}));
}

TEST_F(SimWindow, DraggingOntoTheEmptyAreaRemovesAndTheLastSignalIsRefused) {
  base::ProjectLines lines = base::NewProjectLines();
  lines.push_back("&0=u,y,");
  lines.push_back("&1=z,");
  showProgram(kSmallProgram, lines);

  // Dropping a graph's signal on the empty area removes it from that graph, and y is no longer
  // recorded.
  sim->ScrollVarDragDrop(fromGraph(0, 1), belowGraphs());
  EXPECT_EQ(sim->graphNames(), (Graphs{{"u"}, {"z"}}));
  EXPECT_EQ(checked(), QStringList({"u", "z"}));

  // This takes z, the only signal of graph 1, so the graph only gets scheduled for removal.
  sim->ScrollVarDragDrop(fromGraph(1, 0), belowGraphs());
  EXPECT_EQ(sim->graphCount(), 2);  // scheduled
  // A graph refilled before the timer stays.
  sim->LBox0DragDrop(sim->graphList(1), fromVars("e"), belowLast(1), false);
  sim->TimerDelAfterTimer();
  EXPECT_EQ(sim->graphNames(), (Graphs{{"u"}, {"z", "e"}}));

  // Graph 0 emptied: LBox0 takes over graph 1's signals.
  sim->ScrollVarDragDrop(fromGraph(0, 0), belowGraphs());
  sim->TimerDelAfterTimer();
  EXPECT_EQ(sim->graphNames(), (Graphs{{"z", "e"}}));
  EXPECT_EQ(sim->graphList(0)->objectName(), "LBox0");

  sim->ScrollVarDragDrop(fromGraph(0, 0), belowGraphs());
  EXPECT_EQ(sim->graphNames(), (Graphs{{"e"}}));
  EXPECT_TRUE(dialogs.messages.isEmpty());
  // e is the only signal left in any graph; removing it is refused with a message and the graph
  // stays after the timer.
  sim->ScrollVarDragDrop(fromGraph(0, 0), belowGraphs());
  EXPECT_EQ(dialogs.messages, QStringList({"全ての信号を削除することはできません"}));
  sim->TimerDelAfterTimer();
  EXPECT_EQ(sim->graphNames(), (Graphs{{"e"}}));
}

TEST_F(SimWindow, ThirtyThirdSignalAndEleventhGraphAreRefused) {
  std::string source;
  std::string body;
  std::string line = "&0=";
  // Declares 34 signals but puts only s0..s31 in the graph line, which fills the 32 recordable
  // signals.
  for (int i = 0; i < 34; ++i) {
    source += "var s" + std::to_string(i) + ";\n";
    body += "  s" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    if (i < 32) line += "s" + std::to_string(i) + ",";
  }
  base::ProjectLines lines = base::NewProjectLines();
  lines.push_back(line);
  showProgram(source + "proc{\n" + body + "}\n", lines);
  ASSERT_EQ(sim->checkedSignals().size(), 32u);

  // s32 is refused both ways, as an addition to a graph and as a new graph, giving two messages
  // and no change.
  sim->LBox0DragDrop(sim->graphList(0), fromVars("s32"), belowLast(0), false);
  sim->ScrollVarDragDrop(fromVars("s33"), belowGraphs());
  EXPECT_EQ(sim->checkedSignals().size(), 32u);
  EXPECT_EQ(sim->graphCount(), 1);
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[0],
            "記録できる信号は32個までです。信号 s32 を追加するには、先に他の信号をグラフから外してください");

  // A signal already recorded may still get a graph of its own, up to ten graphs.
  for (int i = 0; i < 9; ++i) sim->ScrollVarDragDrop(fromVars(QStringLiteral("s%1").arg(i)), belowGraphs());
  EXPECT_EQ(sim->graphCount(), 10);
  // An eleventh graph is refused even though s9 is already recorded.
  sim->ScrollVarDragDrop(fromVars("s9"), belowGraphs());
  EXPECT_EQ(sim->graphCount(), 10);
  EXPECT_EQ(dialogs.messages.back(), "グラフは10個までです。信号は既存のグラフへドラッグしてください");
}

TEST_F(SimWindow, ProjectWithMoreThanThirtyTwoSignalsInItsGraphsIsCut) {
  std::string source;
  std::string body;
  std::string line = "&0=";
  for (int i = 0; i < 34; ++i) {
    source += "var s" + std::to_string(i) + ";\n";
    body += "  s" + std::to_string(i) + " = 1;\n";
    // All 34 signals are listed, so two are too many when the project is read.
    line += "s" + std::to_string(i) + ",";
  }
  base::ProjectLines lines = base::NewProjectLines();
  lines.push_back(line);
  showProgram(source + "proc{\n" + body + "}\n", lines);
  // Only 32 are kept, and one message names the dropped s32 and s33.
  EXPECT_EQ(sim->checkedSignals().size(), 32u);
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].contains("s32, s33"));
}

TEST_F(SimWindow, AnUnrecordedSignalJoinsAndTheSimulationRunsAgainWithIt) {
  showProgram(kSmallProgram);
  // A record time of 0.1 keeps the run short.
  child<QLineEdit>("EditRec")->setText("0.1");
  child<QToolButton>("ToolBtnSim")->click();
  ASSERT_TRUE(waitForRunEnd());
  ASSERT_TRUE(curve->isVisible());

  // No question and nothing lost: the curves stay until the new run
  // replaces them, with the new signal recorded.
  sim->LBox0DragDrop(sim->graphList(0), fromVars("y"), belowLast(0), false);
  EXPECT_TRUE(dialogs.questions.empty());
  EXPECT_EQ(sim->graphNames(), (Graphs{{"u", "y"}}));
  EXPECT_TRUE(curve->isVisible());
  // Lets pending events run so the new simulation has started before waitForRunEnd checks
  // simulating().
  QTest::qWait(1);
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_TRUE(curve->isVisible());
  // The new run recorded both signals, so the curve window's recording now names u and y.
  EXPECT_EQ(curve->scene().recording.names, (std::vector<std::string>{"u", "y"}));
  EXPECT_EQ(curve->scene().graphs, (Graphs{{"u", "y"}}));
}

TEST_F(SimWindow, AnUnrecordedSignalOfARecordingThatCannotBeMadeAgainAsksFirst) {
  showProgram(kSmallProgram);
  child<QLineEdit>("EditRec")->setText("0.1");
  child<QToolButton>("ToolBtnSim")->click();
  ASSERT_TRUE(waitForRunEnd());
  // As a unit's recording would be: not a simulation.
  space->showRecording(curve->scene().recording, {}, sim->graphNames(), false);
  ASSERT_TRUE(curve->isVisible());

  // No answers are queued, so the question is answered No and the drop changes nothing.
  sim->ScrollVarDragDrop(fromVars("y"), belowGraphs());  // answered No
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0].caption, "voridozuv：記録信号の変更");
  EXPECT_EQ(dialogs.questions[0].text,
            "信号 y は記録されていません。選択すると現在の表示データは失われます。\n\n追加しても良いですか?");
  EXPECT_EQ(sim->graphNames(), (Graphs{{"u"}}));
  EXPECT_TRUE(curve->isVisible());

  // Yes: the curve window closes and the signal joins the graph.
  dialogs.answers = {app::Answer::Yes};
  sim->LBox0DragDrop(sim->graphList(0), fromVars("y"), belowLast(0), false);
  EXPECT_EQ(sim->graphNames(), (Graphs{{"u", "y"}}));
  EXPECT_FALSE(curve->isVisible());
  EXPECT_EQ(checked(), QStringList({"u", "y"}));
}

TEST_F(SimWindow, CurvesStayMarkedOutOfDateUntilARunReplacesThem) {
  showExample("pid_loop");
  child<QToolButton>("ToolBtnSim")->click();
  ASSERT_TRUE(waitForRunEnd());
  // The out-of-date banner is looked up by name inside the curve window.
  auto* banner = curve->findChild<QToolBar*>("StaleBar");
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->isVisible());

  // A parameter moved: marked, and one click makes them again.
  sim->parameterRadio(0)->click();
  // Moving the slider by five steps changes the selected parameter, so the shown curves no longer
  // match it.
  child<QSlider>("TrackBar")->setValue(child<QSlider>("TrackBar")->value() + 5);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(curve->findChild<QLabel*>("LabelStale")->text(),
            "パラメータが変更されました。曲線は変更前の値による結果です");
  // The banner's rerun button starts a new simulation straight away.
  curve->findChild<QToolButton*>("ToolBtnRerun")->click();
  EXPECT_TRUE(sim->simulating());
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_FALSE(banner->isVisible());

  // A failed compile keeps both windows and says whose curves these are.
  main->mainEditor()->setPlainText(main->mainEditor()->toPlainText() + "\nbroken line");
  main->BtnGenClick();
  ASSERT_GT(main->lastCompile()->errorCount, 0);
  EXPECT_TRUE(sim->isVisible());
  EXPECT_TRUE(curve->isVisible());
  EXPECT_TRUE(banner->isVisible());
  // The banner stays up, but its rerun button is hidden because no good compile stands behind the
  // current parameters.
  EXPECT_FALSE(curve->findChild<QToolButton*>("ToolBtnRerun")->isVisible());
}

TEST_F(SimWindow, RealDropEventsReachTheHandlers) {
  showProgram(kSmallProgram);
  QListWidget* list = sim->graphList(0);
  // The mime data comes from signalDragData, the same packing used for drags the window makes
  // itself, and the unique_ptr owns it for both events.
  std::unique_ptr<QMimeData> data(signalDragData(fromVars("z")));
  const QPointF at = QPointF(belowLast(0));
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  // Sent to the viewport, where a list widget receives its drag events; accepting the enter is
  // what allows the drop.
  QCoreApplication::sendEvent(list->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  // The drop below the last row appends z through the same handler the direct calls use.
  QCoreApplication::sendEvent(list->viewport(), &drop);
  EXPECT_EQ(sim->graphNames(), (Graphs{{"u", "z"}}));

  // Plain text, or a drag from a list that is not ours, is refused.
  QMimeData text;
  text.setText("u");
  // Mime data with only plain text is not one of the window's own drags, so the enter is not
  // accepted.
  QDragEnterEvent refused(at.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list->viewport(), &refused);
  EXPECT_FALSE(refused.isAccepted());
  // A drag whose source list is not one of the window's lists is refused by the drag-over check
  // itself.
  EXPECT_FALSE(sim->ScrollVarDragOver({"Other", 0, "u"}));
}

TEST_F(SimWindow, PopupMenuMovesGraphsAndDeletesSignals) {
  base::ProjectLines lines = base::NewProjectLines();
  lines.push_back("&0=u,");
  lines.push_back("&1=y,e,");
  lines.push_back("&2=z,");
  showProgram(kSmallProgram, lines);

  // No row is selected in any graph, so deleting only shows a message.
  sim->findChild<QAction*>("DeleteVar")->trigger();
  EXPECT_EQ(dialogs.messages.back(), "削除する変数を選んでください");

  sim->graphList(1)->setCurrentRow(1);
  // MenuBottom moves the whole graph that holds the selection to the end, and the selection moves
  // with it to row 1 of list 2.
  sim->findChild<QAction*>("MenuBottom")->trigger();
  EXPECT_EQ(sim->graphNames(), (Graphs{{"u"}, {"z"}, {"y", "e"}}));
  EXPECT_EQ(sim->graphList(2)->currentRow(), 1);
  // MenuTop moves that graph to the front.
  sim->findChild<QAction*>("MenuTop")->trigger();
  EXPECT_EQ(sim->graphNames(), (Graphs{{"y", "e"}, {"u"}, {"z"}}));
  // MenuUpper on the first graph leaves the order as it is.
  sim->findChild<QAction*>("MenuUpper")->trigger();  // already first
  EXPECT_EQ(sim->graphNames(), (Graphs{{"y", "e"}, {"u"}, {"z"}}));
  // MenuLower swaps the selected graph with the one below it.
  sim->findChild<QAction*>("MenuLower")->trigger();
  EXPECT_EQ(sim->graphNames(), (Graphs{{"u"}, {"y", "e"}, {"z"}}));

  // Selecting a row in one graph clears the selection in every other graph, so delete has exactly
  // one target.
  sim->graphList(0)->setCurrentRow(0);  // selecting in one graph clears the others
  EXPECT_TRUE(sim->graphList(1)->selectedItems().isEmpty());
  sim->findChild<QAction*>("DeleteVar")->trigger();
  // Deleting u empties graph 0, so it goes at once here without a timer call, and u is no longer
  // recorded.
  EXPECT_EQ(sim->graphNames(), (Graphs{{"y", "e"}, {"z"}}));
  EXPECT_EQ(checked(), QStringList({"y", "e", "z"}));
}

// --- the parameter adjuster ---------------------------------------------------------

TEST_F(SimWindow, SliderFollowsTheValueWithinTheBounds) {
  base::ProjectLines lines = base::NewProjectLines();
  lines.push_back("@k=2.5,0,10");
  // A lower bound equal to the upper bound is not a range, so tau is reset when it is chosen.
  lines.push_back("@tau=3,1,1");
  showProgram(kSmallProgram, lines);
  QSlider* slider = child<QSlider>("TrackBar");

  sim->parameterRadio(0)->click();
  // k = 2.5 on 0..10 gives 25 on the slider, and choosing the row writes "#conChk=k".
  EXPECT_EQ(slider->value(), 25);
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "#conChk=", "?"), "k");

  // No range: the row starts again from 0 on 0..1.
  sim->parameterRadio(1)->click();
  // Choosing tau with no valid range resets its value, its bounds and its line to 0 on 0..1.
  EXPECT_EQ(sim->parameterEdit(1)->text(), "0.0");
  EXPECT_EQ(child<QLineEdit>("EditMin")->text(), "0.0");
  EXPECT_EQ(child<QLineEdit>("EditMax")->text(), "1.0");
  EXPECT_EQ(slider->value(), 0);
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "@tau=", "?"), "0.0,0.0,1.0");

  // Moving the slider writes the value into the row, the line and data memory Y.
  sim->parameterRadio(0)->click();
  // 37 hundredths of 0..10 is 3.7, which goes into the row, into the '@k' line with the bounds
  // kept as typed, and into ConstTable.
  slider->setValue(37);
  EXPECT_EQ(sim->parameterEdit(0)->text(), "3.7");
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "@k=", "?"), "3.7,0,10");
  EXPECT_FLOAT_EQ(sim->machine().ConstTable[static_cast<std::size_t>(sim->parameterAddress(0))], 3.7f);
  EXPECT_TRUE(space->modified());
}

TEST_F(SimWindow, SliderValueWithinAThousandthOfTheRangeIsExactlyZero) {
  base::ProjectLines lines = base::NewProjectLines();
  lines.push_back("@k=5,-1,1000");
  showProgram(kSmallProgram, lines);
  sim->parameterRadio(0)->click();
  // Slider 0 on -1..1000 gives -1. That is within a thousandth of the range (1001 / 1000 = 1.001)
  // of zero, so it is stored as exactly 0 and shown as "0".
  child<QSlider>("TrackBar")->setValue(0);  // -1 on a range of 1001
  EXPECT_EQ(sim->parameterEdit(0)->text(), "0");
  EXPECT_EQ(sim->machine().ConstTable[static_cast<std::size_t>(sim->parameterAddress(0))], 0.0f);
}

TEST_F(SimWindow, SliderStoresItsExactValueWhileTheRowShowsFourDigits) {
  base::ProjectLines lines = base::NewProjectLines();
  lines.push_back("@k=0,0,1.234567");
  showProgram(kSmallProgram, lines);
  sim->parameterRadio(0)->click();
  child<QSlider>("TrackBar")->setValue(33);
  // 33 × 1.234567 / 100 = 0.40740711, shown rounded as "0.4074".
  EXPECT_EQ(sim->parameterEdit(0)->text(), "0.4074");
  const double exact = 33 * 1.234567 / 100.0;
  // Exact equality with the double result cast to float, so the stored value must not come from
  // the rounded text in the row.
  EXPECT_EQ(sim->machine().ConstTable[static_cast<std::size_t>(sim->parameterAddress(0))], static_cast<float>(exact));
}

TEST_F(SimWindow, EnterInAValueRowWidensTheBoundsAndStoresTheValue) {
  base::ProjectLines lines = base::NewProjectLines();
  lines.push_back("@k=2,0,10");
  lines.push_back("@tau=0.5,0.1,1");
  showProgram(kSmallProgram, lines);
  QLineEdit* k = sim->parameterEdit(0);

  // 12 is above the upper bound 10, so the bound widens to 12 and the slider ends at 100, the top
  // of 0..12.
  setAndEnter(k, "12");  // any key in the row selects it first
  EXPECT_EQ(sim->selectedParameter(), 0);
  EXPECT_EQ(child<QLineEdit>("EditMax")->text(), "12");
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "@k=", "?"), "12,0,12");
  EXPECT_EQ(child<QSlider>("TrackBar")->value(), 100);
  EXPECT_FLOAT_EQ(sim->machine().ConstTable[static_cast<std::size_t>(sim->parameterAddress(0))], 12.0f);

  // The typed value is rounded to four significant digits, -3.142, and the lower bound widens to
  // it.
  setAndEnter(k, "-3.14159");
  EXPECT_EQ(k->text(), "-3.142");
  EXPECT_EQ(child<QLineEdit>("EditMin")->text(), "-3.142");
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "@k=", "?"), "-3.142,-3.142,12");
  EXPECT_FLOAT_EQ(sim->machine().ConstTable[static_cast<std::size_t>(sim->parameterAddress(0))], -3.142f);

  // Text that is not a number gives a message naming the parameter and the text, and the line is
  // left unchanged.
  setAndEnter(k, "abc");
  EXPECT_EQ(dialogs.messages.back(), "パラメータ k の値 「abc」 を数値として読むことができません");
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "@k=", "?"), "-3.142,-3.142,12");

  // Typing into another row selects that parameter.
  QTest::keyClick(sim->parameterEdit(1), Qt::Key_5);
  EXPECT_EQ(sim->selectedParameter(), 1);
  EXPECT_EQ(child<QLabel>("LabelParamAdj")->text(), "パラメータ tau 調整器");
}

TEST_F(SimWindow, EnterInTheBoundsRewritesTheLineAsTyped) {
  base::ProjectLines lines = base::NewProjectLines();
  lines.push_back("@k=2,0,10");
  showProgram(kSmallProgram, lines);
  sim->parameterRadio(0)->click();
  // Bounds are written into the line exactly as typed, "4.00", and the change is logged to the
  // monitor with "mod=".
  setAndEnter(child<QLineEdit>("EditMax"), "4.00");
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "@k=", "?"), "2,0,4.00");
  EXPECT_TRUE(mon->messagesText().contains("mod= @k=2,0,4.00"));
  // With the value 2 on 0..4 the slider goes to 50.
  EXPECT_EQ(child<QSlider>("TrackBar")->value(), 50);

  // A lower bound that is not a number is refused with a message, and the line keeps "2,0,4.00".
  setAndEnter(child<QLineEdit>("EditMin"), "low");
  EXPECT_EQ(dialogs.messages.back(), "下限値 「low」 を数値として読むことができません");
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "@k=", "?"), "2,0,4.00");
}

// --- the run edits -------------------------------------------------------------------

TEST_F(SimWindow, RunEditsCommitNumbersAndNameTheOneThatIsNot) {
  showProgram(kSmallProgram);
  struct Row {
    const char* edit;
    const char* key;
    const char* message;
  };
  // Each run edit is paired with its project key and the message shown when its text is not a
  // number.
  const Row rows[] = {{"EditPeriod", "#dtMsec=", "演算周期を数値として読むことができません"},
                      {"EditThin", "#thin=", "記録頻度を数値として読むことができません"},
                      {"EditRec", "#recTime=", "記録時間を数値として読むことができません"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edit);
    QLineEdit* edit = child<QLineEdit>(row.edit);
    const std::string before = base::GetLineValue(space->projectLines(), row.key, "?");
    // "1x" is not a number, so the key keeps its old value and the message names the edit.
    setAndEnter(edit, "1x");
    EXPECT_EQ(dialogs.messages.back(), row.message);
    EXPECT_EQ(base::GetLineValue(space->projectLines(), row.key, "?"), before);
    space->setModified(false);
    // Entering the value the line already has must not mark the project as modified.
    setAndEnter(edit, before.c_str());
    EXPECT_FALSE(space->modified());  // the same value changes nothing
    setAndEnter(edit, "2.5");
    EXPECT_EQ(base::GetLineValue(space->projectLines(), row.key, "?"), "2.5");
    EXPECT_TRUE(space->modified());
  }
  // An empty thin field cannot be committed, so commitRunEdits returns false and shows that
  // field's message.
  child<QLineEdit>("EditThin")->setText("");
  EXPECT_FALSE(sim->commitRunEdits());
  EXPECT_EQ(dialogs.messages.back(), "記録頻度を数値として読むことができません");
}

// --- simulations -------------------------------------------------------------------------

TEST_F(SimWindow, SimulationOfTheExampleShowsItsCurves) {
  showExample("pid_loop");
  child<QToolButton>("ToolBtnSim")->click();
  // The Sim button is disabled while the run is going and enabled again when it ends.
  EXPECT_FALSE(child<QToolButton>("ToolBtnSim")->isEnabled());
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_TRUE(child<QToolButton>("ToolBtnSim")->isEnabled());
  EXPECT_FALSE(child<QProgressBar>("ProgressSim")->isVisible());
  // Period 1 ms and record time 8 s give 8000 ms; thinning by 10 keeps 800 records.
  EXPECT_EQ(sim->statusText(1), "t=8000ms (800step)");
  EXPECT_EQ(sim->statusText(0), "シミュレーションが終了しました");
  ASSERT_TRUE(curve->isVisible());
  const engine::RecordingDescription& shown = curve->scene().recording;
  EXPECT_EQ(shown.names, (std::vector<std::string>{"sp", "pv", "mv"}));
  EXPECT_EQ(shown.available, 800);
  EXPECT_EQ(shown.recordLength, 800);
  EXPECT_EQ(curve->scene().graphs, (Graphs{{"sp", "pv"}, {"mv"}}));
  EXPECT_EQ(curve->windowTitle(), "シミュレーション結果");
  // The plant settles on the set point by the end of each half period.
  const float* last = shown.buffer + static_cast<std::size_t>(799) * 4;
  EXPECT_NEAR(last[1], last[0], 0.02);
}

// Refused before the run takes the record buffer: the last curves stay.
TEST_F(SimWindow, RunSizesAreCheckedBeforeARunStarts) {
  showProgram(kSmallProgram);
  child<QLineEdit>("EditRec")->setText("0.1");
  child<QToolButton>("ToolBtnSim")->click();
  ASSERT_TRUE(waitForRunEnd());
  ASSERT_TRUE(curve->isVisible());
  engine::RecordingDescription shown = curve->scene().recording;

  // Each refused start must leave no run, exactly one new message, an enabled Sim button and the
  // same curves as before.
  auto refused = [&](const char* rec, const char* thin, const std::string& message) {
    SCOPED_TRACE(std::string(rec) + " / " + thin);
    child<QLineEdit>("EditRec")->setText(rec);
    child<QLineEdit>("EditThin")->setText(thin);
    const auto before = dialogs.messages.size();
    child<QToolButton>("ToolBtnSim")->click();
    EXPECT_FALSE(sim->simulating());
    // A refusal shows one message and nothing more from a run that started anyway.
    ASSERT_EQ(dialogs.messages.size(), before + 1);  // one message, not one more from the run
    EXPECT_EQ(dialogs.messages.back().toStdString(), message);
    EXPECT_TRUE(child<QToolButton>("ToolBtnSim")->isEnabled());
    EXPECT_TRUE(curve->isVisible());
    // The same buffer pointer proves the refused start did not take or replace the record buffer.
    EXPECT_EQ(curve->scene().recording.buffer, shown.buffer);
    EXPECT_EQ(curve->scene().recording.available, shown.available);
  };
  refused("0", "1", "記録時間は0より大きくしてください（記録時間 0 秒）");
  refused("-1", "1", "記録時間は0より大きくしてください（記録時間 -1 秒）");

  // Beyond the budget: the message says what it needs and what to do.
  sim->setRecordBudget(1000);
  // The third entry is the record time, as the refused calls below show; the signal count comes
  // from the checked list.
  const Result<engine::RunPlan> plan = engine::planRun({"1", "1", "1"}, checked().size());
  ASSERT_TRUE(plan);
  ASSERT_GT(plan->bufferBytes, 1000u);
  // The expected message is made by the same check the window uses, and it must suggest both
  // thinning and a shorter record time.
  const std::string tooLarge = engine::checkRecordBudget(plan->bufferBytes, 1000).message();
  EXPECT_NE(tooLarge.find("間引く"), std::string::npos);
  EXPECT_NE(tooLarge.find("記録時間を短く"), std::string::npos);
  refused("1", "1", tooLarge);
  // Thinned as it suggests, the same time runs.
  child<QLineEdit>("EditThin")->setText("255");
  child<QToolButton>("ToolBtnSim")->click();
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_EQ(sim->statusText(0), "シミュレーションが終了しました");
  shown = curve->scene().recording;

  // The machine's own budget refuses a mistyped record time.
  const std::optional<uint64_t> budget = engine::recordMemoryBudget();
  // Only checked when the machine's record memory budget is known.
  if (budget) {
    sim->setRecordBudget(budget);
    const Result<engine::RunPlan> huge = engine::planRun({"1", "1", "100000000"}, checked().size());
    ASSERT_TRUE(huge);
    // A record time of 10^8 seconds is refused by the machine's own budget before the run starts.
    refused("100000000", "1", engine::checkRecordBudget(huge->bufferBytes, *budget).message());
  }
}

TEST_F(SimWindow, ALongSimulationCanBeStopped) {
  showProgram(kSmallProgram);
  child<QLineEdit>("EditPeriod")->setText("0.1");
  // 10000 s at 0.1 ms is 10^8 steps, far more than can finish during the test.
  child<QLineEdit>("EditRec")->setText("10000");  // 10^8 steps
  child<QLineEdit>("EditThin")->setText("255");
  // 5 ms slices hand control back to the event loop often, so the progress bar and stop button can
  // appear and react.
  sim->setSliceBudgetMs(5);
  child<QToolButton>("ToolBtnSim")->click();
  ASSERT_TRUE(sim->simulating());
  // A few event loop turns let some slices run before the stop.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(child<QProgressBar>("ProgressSim")->isVisible());
  EXPECT_TRUE(child<QPushButton>("BtnSimStop")->isVisible());
  child<QPushButton>("BtnSimStop")->click();
  EXPECT_FALSE(sim->simulating());
  EXPECT_EQ(sim->statusText(0), "シミュレーションを中止しました");
  EXPECT_TRUE(child<QToolButton>("ToolBtnSim")->isEnabled());
  EXPECT_FALSE(child<QPushButton>("BtnSimStop")->isVisible());
  ASSERT_TRUE(curve->isVisible());
  // A stopped run still shows its curves with the records made so far, fewer than the full record
  // length.
  EXPECT_GT(curve->scene().recording.available, 0);
  EXPECT_LT(curve->scene().recording.available, curve->scene().recording.recordLength);
}

// A run disables the run edits and hides its stop button; the keyboard focus
// they held wanders into the parameter rows. That must not choose another
// parameter for the slider: only a click or a key in a row does.
TEST_F(SimWindow, FocusMovedByARunDoesNotChooseAParameter) {
  showProgram(kSmallProgram);
  ASSERT_EQ(sim->parameterCount(), 2);
  // The window must be active for the clicks and key presses below to move keyboard focus as a
  // user's would.
  sim->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sim));
  QTest::mouseClick(sim->parameterRadio(0), Qt::LeftButton);
  ASSERT_EQ(sim->selectedParameter(), 0);

  auto* rec = child<QLineEdit>("EditRec");
  // Enter commits the long record time before the run starts.
  setAndEnter(rec, "10000");
  child<QLineEdit>("EditThin")->setText("255");
  sim->setSliceBudgetMs(5);
  rec->setFocus();
  // F5 pressed in the record edit starts the simulation.
  QTest::keyClick(rec, Qt::Key_F5);
  ASSERT_TRUE(sim->simulating());
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  QTest::mouseClick(child<QPushButton>("BtnSimStop"), Qt::LeftButton);
  ASSERT_FALSE(sim->simulating());
  // Lets the focus changes caused by disabling and hiding widgets reach the parameter rows before
  // the check.
  QCoreApplication::processEvents();
  EXPECT_EQ(sim->selectedParameter(), 0);
  EXPECT_TRUE(sim->parameterRadio(0)->isChecked());

  // Focus that arrives in a row by itself changes nothing; a key there does.
  sim->parameterEdit(1)->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(sim->selectedParameter(), 0);
  // A key pressed in the row does choose it.
  QTest::keyClick(sim->parameterEdit(1), Qt::Key_End);
  EXPECT_EQ(sim->selectedParameter(), 1);
}

TEST_F(SimWindow, ClosingTheWindowEndsARunningSimulation) {
  showProgram(kSmallProgram);
  child<QLineEdit>("EditRec")->setText("10000");
  child<QLineEdit>("EditThin")->setText("255");
  child<QToolButton>("ToolBtnSim")->click();
  ASSERT_TRUE(sim->simulating());
  // One turn of the event loop lets the run begin its slices before the window closes.
  QCoreApplication::processEvents();
  sim->close();
  EXPECT_FALSE(sim->simulating());
  // Closing also stops the run and hides the curve window.
  EXPECT_FALSE(curve->isVisible());
}

TEST_F(SimWindow, PeriodsOutsideTheirRangeAreCorrectedWithAMessage) {
  showProgram(kSmallProgram);
  // 0.05 ms is below the shortest period, so it is raised to 0.1 with a message, and the run still
  // goes ahead.
  child<QLineEdit>("EditPeriod")->setText("0.05");
  child<QLineEdit>("EditRec")->setText("0.01");
  child<QToolButton>("ToolBtnSim")->click();
  ASSERT_TRUE(waitForRunEnd());
  EXPECT_TRUE(dialogs.messages.contains("最小周期は0.1ミリ秒です"));
  EXPECT_EQ(child<QLineEdit>("EditPeriod")->text(), "0.1");

  // A period that is not a number stops the start with exactly one message.
  child<QLineEdit>("EditPeriod")->setText("x");
  const auto before = dialogs.messages.size();
  child<QToolButton>("ToolBtnSim")->click();
  EXPECT_FALSE(sim->simulating());
  EXPECT_EQ(dialogs.messages.size(), before + 1);
}

TEST_F(SimWindow, UnitRunDownloadsStartsSendsParametersAndStops) {
  // Restarts the windows with a fake unit that records every frame it is sent.
  device::FakeUnit* unit = restartWithUnit();
  cmd->openUnit();
  // The timer handler is called directly to take the unit's information reply, which sets
  // unitPresent.
  cmd->TimerTimer();  // the information reply
  ASSERT_TRUE(space->deviceInfo().unitPresent);
  base::ProjectLines lines = base::NewProjectLines();
  lines.push_back("@k=1,0,10");
  showProgram(kSmallProgram, lines);
  QToolButton* exec = child<QToolButton>("ToolBtnExec");
  ASSERT_TRUE(exec->isEnabled());
  // Clears the frames of opening the unit, so sent[0] is the first frame of the run.
  unit->clearRecord();

  exec->click();
  ASSERT_TRUE(sim->isRunning());
  EXPECT_TRUE(unit->running());
  // The start in its order: stop, download start, ..., period, start.
  const std::vector<std::string>& sent = unit->frames();
  ASSERT_GE(sent.size(), 5u);
  // Only the first, fourth and last frames are checked, with the middle of the start left open.
  EXPECT_EQ(sent[0], "#02g00");
  EXPECT_EQ(sent[3], "#00i");
  EXPECT_EQ(sent.back(), "#01L1");
  EXPECT_EQ(sim->statusText(0), "実機運転中");
  EXPECT_TRUE(sim->liveValueList()->isVisible());
  EXPECT_EQ(child<QLineEdit>("LabelMon")->text(), "数値モニタ");
  EXPECT_FALSE(child<QToolButton>("ToolBtnSim")->isEnabled());
  EXPECT_TRUE(child<QToolButton>("ToolBtnStop")->isEnabled());
  EXPECT_EQ(space->runState(), app::RunState::unitRunning);
  // The frame count after the start is the baseline for the next checks.
  const std::size_t afterStart = unit->frames().size();
  // The button stays down, and the unit gets no second start.
  exec->click();  // a second press keeps it down and sends nothing
  EXPECT_TRUE(exec->isChecked());
  EXPECT_EQ(unit->frames().size(), afterStart);

  // A slider move during the run goes out with the next TimerTxD tick, once.
  sim->parameterRadio(0)->click();
  // 25 on 0..10 is 2.5.
  child<QSlider>("TrackBar")->setValue(25);
  sim->TimerTxDTimer();
  sim->TimerTxDTimer();
  // Two ticks but one new frame: a change goes out once and is not sent again while nothing moves.
  ASSERT_EQ(unit->frames().size(), afterStart + 1);
  // The frame is built from the parameter's three-digit hex address followed by the value.
  EXPECT_EQ(unit->frames().back(), "#13y" + engine::hex3Text(sim->parameterAddress(0)) + "0140200000");  // 2.5f

  child<QToolButton>("ToolBtnStop")->click();
  EXPECT_FALSE(sim->isRunning());
  EXPECT_FALSE(unit->running());
  EXPECT_EQ(sim->statusText(0), "運転停止中");
  EXPECT_FALSE(sim->liveValueList()->isVisible());
  EXPECT_EQ(child<QLineEdit>("LabelMon")->text(), "グラフ選択");
  EXPECT_TRUE(child<QToolButton>("ToolBtnSim")->isEnabled());
  EXPECT_EQ(space->runState(), app::RunState::idle);
  // MenuWrite is enabled again only because the run had fully started before the stop.
  EXPECT_TRUE(main->findChild<QAction*>("MenuWrite")->isEnabled());  // the run had fully started
}

TEST_F(SimWindow, ARecordingFromTheVirtualUnitFillsTheCurveWindowWithDutyAndStamp) {
  // A virtual unit runs in its own process, and the windows are remade with a link to it.
  unit::testing::UnitProcess unitProcess({}, "simwindow");
  ASSERT_TRUE(unitProcess.ready);
  destroyWindows();
  createWindows(device::makeUnitLink(*device::parseUnitChoice(unitProcess.unitOption())), true);
  cmd->openUnit();
  // Polls the information timer for up to 60 × 50 ms = 3 s until the main status line shows the
  // unit.
  for (int i = 0; i < 60 && !main->statusText(1).startsWith("Orvex-1"); ++i) {
    QTest::qWait(50);
    cmd->TimerTimer();
  }
  ASSERT_TRUE(space->deviceInfo().unitPresent) << main->statusText(1).toStdString();
  showExample("pid_loop");
  // 0.4 s at the example's 1 ms period is 400 cycles, and thinning by 10 leaves 40 records.
  child<QLineEdit>("EditRec")->setText("0.4");
  child<QLineEdit>("EditThin")->setText("10");

  child<QToolButton>("ToolBtnRec")->click();
  ASSERT_TRUE(sim->recordingFromUnit());
  EXPECT_TRUE(sim->isRunning());
  // The thin field is locked while the unit records and unlocked when the recording ends.
  EXPECT_FALSE(child<QLineEdit>("EditThin")->isEnabled());
  QElapsedTimer clock;
  clock.start();
  while (sim->recordingFromUnit() && clock.elapsed() < 20000) QTest::qWait(50);
  ASSERT_FALSE(sim->recordingFromUnit());
  EXPECT_TRUE(child<QLineEdit>("EditThin")->isEnabled());

  // The curve window has every record, with the duty and stamp word after the signals.
  ASSERT_TRUE(curve->isVisible());
  const engine::RecordingDescription& shown = curve->scene().recording;
  EXPECT_EQ(curve->windowTitle(), "運転履歴モニタ");
  EXPECT_FALSE(shown.simulation);
  ASSERT_EQ(shown.recordLength, 40);
  EXPECT_EQ(shown.available, 40);
  ASSERT_EQ(shown.columns, 4);  // sp, pv, mv + duty and stamp
  const auto stamp = [&](int row) {
    // The stamp column holds a word's bits, not a number, so they are read with bit_cast and the
    // low 16 bits are kept.
    return std::bit_cast<uint32_t>(shown.buffer[static_cast<std::size_t>(row) * 4 + 3]) & 0xFFFFu;
  };
  // Masking the difference handles the 16-bit wrap: 65530 followed by 4 still gives 10, one record
  // every tenth cycle.
  EXPECT_EQ((stamp(1) - stamp(0)) & 0xFFFFu, 10u);  // every tenth cycle

  // The same program simulated and lined up by cycle agrees: the virtual
  // unit runs the same engine.
  ASSERT_TRUE(child<QToolButton>("ToolBtnCompare")->isEnabled());
  // The compare writes its report into the main window's MemoErr text.
  child<QToolButton>("ToolBtnCompare")->click();
  const QString report = main->findChild<QPlainTextEdit*>("MemoErr")->toPlainText();
  EXPECT_TRUE(report.contains("◇実機とシミュレーションの比較（40 記録")) << report.toStdString();
  // The phrase the test counts appears three times, once for each recorded signal sp, pv and mv.
  EXPECT_EQ(report.count("許容差の内です"), 3) << report.toStdString();
  // ... and is drawn under the unit's curves, from the cycle the recording began.
  ASSERT_EQ(curve->scene().overlays.size(), 1u);
  EXPECT_EQ(curve->scene().overlays[0].label, "シミュレーション");
  // The simulated overlay starts at the cycle where the unit's recording began, so its first value
  // matches the unit's.
  EXPECT_EQ(curve->scene().overlays[0].recording.buffer[0], shown.buffer[0]);

  child<QToolButton>("ToolBtnStop")->click();
  EXPECT_FALSE(sim->isRunning());
  EXPECT_EQ(space->runState(), app::RunState::idle);
}

TEST_F(SimWindow, AUnitWithoutTheBoardTheProgramNeedsGetsNothing) {
  device::FakeUnit* unit = restartWithUnit();
  cmd->openUnit();
  cmd->TimerTimer();
  // The program asks through xType for a board the fake unit does not report having.
  showProgram("var y;\nxType = \"a01 201234\";\nproc{\n  y = 1;\n}\n");
  unit->clearRecord();
  child<QToolButton>("ToolBtnExec")->click();
  EXPECT_FALSE(sim->isRunning());
  // Refused before anything is sent, with a message, and the unit is left idle.
  EXPECT_TRUE(unit->frames().empty());
  EXPECT_FALSE(dialogs.messages.isEmpty());
}

TEST_F(SimWindow, SaveAsGoesThroughTheMainWindowWithTheGraphLines) {
  showProgram(kSmallProgram);
  // A new graph for z makes the project modified through the main window's flag as well.
  sim->ScrollVarDragDrop(fromVars("z"), belowGraphs());
  EXPECT_TRUE(main->IsModified());
  const QString path = folder.filePath("saved.wfp");
  // The queued file path answers the save dialog, so nothing waits for a user.
  dialogs.files = {path};
  child<QToolButton>("ToolBtnSaveAs")->click();
  EXPECT_EQ(sim->statusText(0), "プロジェクトの名前を変えて保存しました");
  EXPECT_FALSE(space->modified());
  const QByteArray saved = fileBytes(path);
  // The saved file keeps the graph lines with CRLF line endings and records that the simulator
  // window was open.
  EXPECT_TRUE(saved.contains("&0=u,\r\n&1=z,\r\n"));
  EXPECT_TRUE(saved.contains("#viewSim=1"));
}

TEST_F(SimWindow, AdjusterPanelTogglesAndTheLayoutIsReported) {
  showProgram(kSmallProgram);
  // A fixed size, so the reported layout positions do not depend on the screen.
  sim->resize(500, 500);
  QToolButton* toggle = child<QToolButton>("ToolButton2");
  // Hiding the adjuster panel writes "#viewTrack=0" into the project lines at once.
  toggle->click();
  EXPECT_FALSE(child<QWidget>("PanelAdj")->isVisible());
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "#viewTrack=", "?"), "0");
  EXPECT_FALSE(sim->layoutValues().viewTrack);
  toggle->click();
  EXPECT_TRUE(sim->layoutValues().viewTrack);
  // Showing the panel again sets viewTrack back, and the reported variable split position for this
  // size is 150.
  EXPECT_EQ(sim->layoutValues().posVar, 150);
}

}  // namespace
}  // namespace orvex::ui
