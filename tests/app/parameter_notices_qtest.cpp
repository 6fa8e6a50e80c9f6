// Parameters new to the project: the notice below the compile report, the
// mark in the adjuster, and the save that drops the lines of parameters the
// program no longer reads.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <algorithm>
#include <string>
#include <vector>

#include "base/project_keys.h"
#include "base/project_model.h"
#include "compiler/compile_result.h"
#include "tests/app/desktop_fixture.h"

namespace orvex::app::testing {
namespace {

class ParameterNotices : public Desktop {
 protected:
  QStringList messageLines() {
    QStringList lines;
    const QTextDocument* document = control<QPlainTextEdit>("MemoErr")->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) lines << block.text();
    return lines;
  }

  bool hasLine(const base::ProjectLines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  QRadioButton* radioOf(const QString& name) {
    for (int row = 0; row < sim->parameterCount(); ++row) {
      if (sim->parameterRadio(row)->text() == name) return sim->parameterRadio(row);
    }
    ADD_FAILURE() << name.toStdString();
    return nullptr;
  }
};

TEST_F(ParameterNotices, NewParametersAreNamedBelowTheUnchangedReport) {
  start();
  space->projectLines().push_back("@kp=2.0,0.0,10.0");
  main->mainEditor()->setPlainText("var y;\nvar e;\nproc{\n  e = 1 - pvv;\n  y = kp * e;\n}\n");
  main->BtnGenClick();
  ASSERT_TRUE(main->lastCompile()->succeeded);

  // The report's lines come first, exactly; the notice follows them.
  QStringList expected;
  for (const std::string& line : main->lastCompile()->messages) expected << QString::fromStdString(line);
  expected << "◇新しいパラメータ: pvv = 0";
  EXPECT_EQ(messageLines(), expected);
  // The notice names no source line: the editor's cursor stays where it was.
  EXPECT_FALSE(main->mainEditor()->textCursor().hasSelection());

  // The simulator window gave pvv its line: a second compile finds it known.
  main->BtnGenClick();
  expected.removeLast();
  EXPECT_EQ(messageLines(), expected);

  // A failed compile shows its report only.
  main->mainEditor()->setPlainText("var y;\nproc{\n  y = q + ;\n}\n");
  main->BtnGenClick();
  ASSERT_FALSE(main->lastCompile()->succeeded);
  QStringList failed;
  for (const std::string& line : main->lastCompile()->messages) failed << QString::fromStdString(line);
  EXPECT_EQ(messageLines(), failed);
}

TEST_F(ParameterNotices, TheAdjusterMarksAParameterNewToTheProject) {
  start();
  space->projectLines().push_back("@kp=2.0,0.0,10.0");
  main->mainEditor()->setPlainText("var y;\nproc{\n  y = kp * pvv;\n}\n");
  main->BtnGenClick();
  ASSERT_EQ(sim->parameterCount(), 2);
  QRadioButton* known = radioOf("kp");
  QRadioButton* fresh = radioOf("pvv");
  ASSERT_TRUE(known && fresh);
  EXPECT_TRUE(fresh->toolTip().contains("新しいパラメータ"));
  EXPECT_FALSE(known->toolTip().contains("新しいパラメータ"));
  EXPECT_NE(fresh->palette().color(QPalette::WindowText), known->palette().color(QPalette::WindowText));

  // Row 0's controls are reused by the next program: no mark is left over.
  main->mainEditor()->setPlainText("var y;\nproc{\n  y = pvv;\n}\n");
  main->BtnGenClick();
  ASSERT_EQ(sim->parameterCount(), 1);
  EXPECT_FALSE(sim->parameterRadio(0)->toolTip().contains("新しいパラメータ"));
  EXPECT_EQ(sim->parameterRadio(0)->palette().color(QPalette::WindowText),
            known->palette().color(QPalette::WindowText));
}

TEST_F(ParameterNotices, ASaveDropsOnlyWhatTheLastSuccessfulCompileNoLongerReads) {
  const QString project = copyProject("pid_demo");
  start(project);
  space->projectLines().push_back("@old=1.0,0.0,2.0");

  // Nothing compiled yet: nothing is known about the program, all lines stay.
  ASSERT_FALSE(main->SaveProject());
  EXPECT_TRUE(hasLine(*base::LoadProjectLines(project.toStdString()), "@old=1.0,0.0,2.0"));

  // A failed compile tells nothing either.
  const QString source = main->mainEditor()->toPlainText();
  main->mainEditor()->setPlainText(source + "\nbroken line");
  main->BtnGenClick();
  ASSERT_FALSE(main->lastCompile()->succeeded);
  ASSERT_FALSE(main->SaveProject());
  EXPECT_TRUE(hasLine(*base::LoadProjectLines(project.toStdString()), "@old=1.0,0.0,2.0"));

  // After a successful one the stale line goes; the program's stay as they were.
  main->mainEditor()->setPlainText(source);
  main->BtnGenClick();
  ASSERT_TRUE(main->lastCompile()->succeeded);
  ASSERT_FALSE(main->SaveProject());
  const base::ProjectLines saved = *base::LoadProjectLines(project.toStdString());
  EXPECT_FALSE(hasLine(saved, "@old=1.0,0.0,2.0"));
  EXPECT_TRUE(hasLine(saved, "@kp=2.0,0.0,10.0"));
  const std::vector<std::string> names = base::ParameterNames(saved);
  for (const char* name : {"kp", "td", "ti", "tau"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }

  // A later failed compile keeps the last successful one's answer.
  space->projectLines().push_back("@old=1.0,0.0,2.0");
  main->mainEditor()->setPlainText(source + "\nbroken line");
  main->BtnGenClick();
  ASSERT_FALSE(main->SaveProject());
  EXPECT_FALSE(hasLine(*base::LoadProjectLines(project.toStdString()), "@old=1.0,0.0,2.0"));

  // Another project: the compile of this one says nothing about it.
  main->OpenProject(project.toStdString());
  space->projectLines().push_back("@old=1.0,0.0,2.0");
  ASSERT_FALSE(main->SaveProject());
  EXPECT_TRUE(hasLine(*base::LoadProjectLines(project.toStdString()), "@old=1.0,0.0,2.0"));
}

}  // namespace
}  // namespace orvex::app::testing
