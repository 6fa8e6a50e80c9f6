// Project and page operations of the main window, and the recent-files menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "base/project_model.h"
#include "desktop_fixture.h"

namespace orvex::app::testing {
namespace {

using ProjectOps = Desktop;

TEST_F(ProjectOps, TwoPageProjectOpensAndSavesInCp932) {
  const QString project = copyProject("pid_demo");
  const QString dir = QFileInfo(project).path();
  start(project);

  EXPECT_EQ(main->projectFileName(), project.toStdString());
  EXPECT_EQ(main->mainCaption(), "pid_demo.txt");
  EXPECT_EQ(main->pageCaptions(), QStringList{"smooth.txt"});
  EXPECT_TRUE(main->mainEditor()->toPlainText().startsWith("// PID 制御のデモ"));
  EXPECT_TRUE(main->pageEditor(0)->toPlainText().contains("return lag1(x, 0.05);"));
  EXPECT_EQ(control<QTabWidget>("Page")->currentIndex(), 0);
  EXPECT_TRUE(control<QAction>("MenuSave")->isEnabled());
  EXPECT_FALSE(main->IsModified());
  EXPECT_TRUE(main->windowTitle().startsWith(" voridozuv OrvexS 1.81  "));
  // The page line was consumed; the missing placement keys were added with the current values.
  for (const std::string& line : space->projectLines()) EXPECT_EQ(line.find('$'), std::string::npos) << line;
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "#topMain=", "?"), std::to_string(main->geometry().y()));
  EXPECT_EQ(base::GetLineValue(space->projectLines(), "#conChk=", "?"), "kp");

  // A second page from the project's folder, then a change on the main sheet.
  {
    QFile page(dir + "/extra.txt");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("// \x92\xc7\x89\xc1\r\nvar w;\r\n");  // "// 追加"
  }
  dialogs.files = {dir + "/extra.txt"};
  control<QAction>("MenuOpenFile")->trigger();
  ASSERT_EQ(main->pageCaptions(), (QStringList{"smooth.txt", "extra.txt"}));
  EXPECT_EQ(main->pageEditor(1)->toPlainText(), "// 追加\nvar w;");
  EXPECT_EQ(control<QTabWidget>("Page")->currentIndex(), 2);  // the added page is shown

  control<QTabWidget>("Page")->setCurrentIndex(0);
  main->mainEditor()->moveCursor(QTextCursor::End);
  main->mainEditor()->textCursor().insertText("\n// 終わり");  // an edit as typing makes it
  ASSERT_TRUE(main->IsModified());

  control<QToolButton>("ToolBtnSave")->click();
  EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
  EXPECT_FALSE(main->IsModified());

  const QByteArray wfp = fileBytes(project);
  EXPECT_TRUE(wfp.endsWith("\r\n$smooth.txt\r\n$extra.txt\r\n")) << wfp.toStdString();
  EXPECT_TRUE(wfp.contains("#conChk=kp\r\n#viewSim=0\r\n@kp=2.0,0.0,10.0\r\n"));  // replaced in place
  EXPECT_TRUE(wfp.contains("#heightMain="));
  EXPECT_TRUE(fileBytes(dir + "/pid_demo.txt").endsWith("}\r\n// \x8f\x49\x82\xed\x82\xe8\r\n"));
  EXPECT_EQ(fileBytes(dir + "/extra.txt"), QByteArray("// \x92\xc7\x89\xc1\r\nvar w;\r\n"));

  // Reopened in a fresh program run, everything comes back.
  const QString mainText = main->mainEditor()->toPlainText();
  restart();
  start(project);
  EXPECT_EQ(main->mainEditor()->toPlainText(), mainText);
  EXPECT_EQ(main->pageCaptions(), (QStringList{"smooth.txt", "extra.txt"}));
  EXPECT_EQ(main->pageEditor(1)->toPlainText(), "// 追加\nvar w;");
}

TEST_F(ProjectOps, SaveAsNamesProjectAndSourceTogether) {
  start();
  main->mainEditor()->setPlainText("var y;");
  struct Row {
    const char* chosen;
    const char* project;
    const char* source;
  };
  const Row rows[] = {
      {"abc", "abc.wfp", "abc.txt"},
      {"abd.dat", "abd.wfp", "abd.txt"},
      {"a.b.c", "a.wfp", "a.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chosen);
    dialogs.files = {folder.filePath(row.chosen)};
    EXPECT_FALSE(main->SaveProjectAs());
    EXPECT_EQ(main->projectFileName(), folder.filePath(row.project).toStdString());
    EXPECT_EQ(main->mainCaption(), row.source);
    EXPECT_TRUE(QFile::exists(folder.filePath(row.source)));
    EXPECT_EQ(main->windowTitle(), " voridozuv OrvexS 1.81  " + folder.filePath(row.project));
    EXPECT_EQ(space->projectFolder(), (folder.path() + "/").toStdString());
  }
  dialogs.files = {QString()};  // cancelled
  EXPECT_TRUE(main->SaveProjectAs());
}

TEST_F(ProjectOps, NewProjectAfterStartHasTheDefaultLinesAndNoSave) {
  start(copyProject("pid_demo"));
  control<QAction>("MenuNew")->trigger();
  EXPECT_TRUE(dialogs.questions.empty());  // nothing was changed
  EXPECT_EQ(space->projectLines(), base::NewProjectLines());
  EXPECT_EQ(main->pageCount(), 0);
  EXPECT_EQ(main->mainCaption(), "(Untitled)");
  EXPECT_EQ(main->windowTitle(), " voridozuv OrvexS 1.81  新規プロジェクト");
  EXPECT_FALSE(control<QAction>("MenuSave")->isEnabled());
  EXPECT_FALSE(control<QToolButton>("ToolBtnSave")->isEnabled());
}

TEST_F(ProjectOps, OpenFailuresAndTheirMessages) {
  start();
  // A missing project begins a new one.
  main->OpenProject(folder.filePath("gone.wfp").toStdString());
  EXPECT_EQ(dialogs.messages.back(), "プロジェクトファイル " + folder.filePath("gone.wfp") + " が見つかりません");
  EXPECT_TRUE(main->projectFileName().empty());

  // The menu refuses a name without ".wfp".
  dialogs.files = {folder.filePath("notes.txt")};
  control<QAction>("MenuOpen")->trigger();
  EXPECT_EQ(dialogs.messages.back(), "プロジェクトファイルの拡張子は\" .wfp \"です");
  EXPECT_EQ(dialogs.fileDialogs.back().title, "プロジェクトファイルを開く");

  // A page line naming a missing file, a duplicate and the main source itself.
  const QString project = copyProject("pid_demo");
  {
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("$lost.txt\r\n$smooth.txt\r\n$pid_demo.txt\r\n");
  }
  dialogs.messages.clear();
  main->OpenProject(project.toStdString());
  EXPECT_EQ(dialogs.messages, (QStringList{"lost.txt を読めません", "既に同じ名前のファイルが表示されています",
                                           "既に同じ名前のファイルが表示されています"}));
  EXPECT_EQ(main->pageCaptions(), QStringList{"smooth.txt"});
  main->SaveProject();
  EXPECT_FALSE(fileBytes(project).contains("lost.txt"));
}

TEST_F(ProjectOps, UnreadableMainSourceIsNeverOverwritten) {
  const QString project = copyProject("pid_demo");
  const QString source = QFileInfo(project).path() + "/pid_demo.txt";
  {
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("var y;\r\n\x81\r\n");  // not CP932: a lead byte without its trail byte
  }
  start();
  main->mainEditor()->setPlainText("earlier text");
  main->OpenProject(project.toStdString());
  EXPECT_EQ(dialogs.messages.back(), "ソースファイルが見つかりません");
  EXPECT_EQ(main->statusText(1), "ソースファイルが見つかりません");
  EXPECT_FALSE(control<QToolButton>("ToolBtnGen")->isEnabled());
  EXPECT_FALSE(control<QAction>("MenuSave")->isEnabled());
  EXPECT_EQ(main->pageCount(), 0);

  // A save asks for a new name instead of writing "earlier text" over the file.
  dialogs.files = {QString()};
  EXPECT_TRUE(main->SaveProject());
  EXPECT_EQ(fileBytes(source), QByteArray("var y;\r\n\x81\r\n"));
}

TEST_F(ProjectOps, PagesNewCloseAndSaveRules) {
  const QString project = copyProject("pid_demo");
  const QString dir = QFileInfo(project).path();
  start(project);
  auto* tabs = control<QTabWidget>("Page");

  control<QAction>("MenuNewFile")->trigger();
  EXPECT_EQ(main->pageCaptions(), (QStringList{"smooth.txt", "untitled"}));
  EXPECT_EQ(tabs->currentIndex(), 2);  // the new page comes to the front
  EXPECT_EQ(main->ActiveEditor(), main->pageEditor(1));
  control<QAction>("MenuNewFile")->trigger();
  EXPECT_EQ(dialogs.messages.back(), "既に新規ページがあります");
  tabs->setCurrentIndex(0);

  // The File menu offers the page items on a page only.
  emit control<QMenu>("MenuFile")->aboutToShow();
  EXPECT_FALSE(control<QAction>("MenuSaveFile")->isEnabled());
  EXPECT_FALSE(control<QAction>("MenuCloseFile")->isEnabled());
  tabs->setCurrentIndex(1);
  emit control<QMenu>("MenuFile")->aboutToShow();
  EXPECT_TRUE(control<QAction>("MenuSaveFileAs")->isEnabled());
  EXPECT_TRUE(control<QAction>("MenuCloseFile")->isEnabled());
  tabs->setCurrentIndex(0);

  // On the main sheet the page items refuse.
  control<QAction>("MenuCloseFile")->trigger();
  EXPECT_EQ(dialogs.messages.back(), "メインシートを閉じることはできません");
  control<QAction>("MenuSaveFile")->trigger();
  EXPECT_EQ(dialogs.messages.back(), "メインシートはプロジェクトとして保存してください");

  // Saving "untitled" asks for a name; a name already on a tab is refused.
  tabs->setCurrentIndex(2);
  main->pageEditor(1)->setPlainText("var q;");
  dialogs.files = {dir + "/pid_demo"};
  control<QAction>("MenuSaveFile")->trigger();
  EXPECT_EQ(dialogs.messages.back(), "既に同じ名前のファイルが表示されています");
  EXPECT_EQ(main->pageCaptions()[1], "untitled");
  dialogs.files = {dir + "/quick"};
  control<QAction>("MenuSaveFile")->trigger();
  EXPECT_EQ(main->pageCaptions()[1], "quick.txt");
  EXPECT_EQ(fileBytes(dir + "/quick.txt"), QByteArray("var q;\r\n"));
  EXPECT_EQ(dialogs.fileDialogs.back().title, "ファイルに名前をつけて保存");

  // A named page saves without a question; a failing write says where.
  main->pageEditor(1)->setPlainText("var r;");
  const std::size_t dialogsBefore = dialogs.fileDialogs.size();
  control<QAction>("MenuSaveFile")->trigger();
  EXPECT_EQ(dialogs.fileDialogs.size(), dialogsBefore);
  EXPECT_EQ(fileBytes(dir + "/quick.txt"), QByteArray("var r;\r\n"));
  QFile::remove(dir + "/quick.txt");
  QDir(dir).mkdir("quick.txt");
  control<QAction>("MenuSaveFile")->trigger();
  EXPECT_EQ(dialogs.messages.back(), dir + "/quick.txt に保存できません");

  // Closing a modified page drops it without a question.
  QTest::keyClicks(main->pageEditor(1), "x");
  const std::size_t questions = dialogs.questions.size();
  control<QAction>("MenuCloseFile")->trigger();
  EXPECT_EQ(dialogs.questions.size(), questions);
  EXPECT_EQ(main->pageCaptions(), QStringList{"smooth.txt"});
}

TEST_F(ProjectOps, MovePageExchangesCaptionsTextsAndHistories) {
  const QString project = copyProject("pid_demo");
  start(project);
  control<QAction>("MenuNewFile")->trigger();
  auto* tabs = control<QTabWidget>("Page");
  tabs->setCurrentIndex(0);
  SourceEditor* first = main->pageEditor(0);
  SourceEditor* second = main->pageEditor(1);
  const QString smooth = first->toPlainText();
  second->setPlainText("B0");

  // Give the first page a history: its own older text is "smooth".
  tabs->setCurrentIndex(1);
  first->moveCursor(QTextCursor::End);
  main->TimerUndoTimer();  // a new tick: the next change is recorded
  QTest::keyClicks(first, "!");
  ASSERT_TRUE(main->ActiveUndoBuffer().CanUndo());

  tabs->setCurrentIndex(1);
  main->findChild<QAction*>("MenuToRight")->trigger();
  EXPECT_EQ(tabs->currentIndex(), 2);
  EXPECT_EQ(main->pageCaptions(), (QStringList{"untitled", "smooth.txt"}));
  EXPECT_EQ(second->toPlainText(), smooth + "!");
  EXPECT_EQ(first->toPlainText(), "B0");

  // Undo on the moved page goes back through its own text only.
  control<QAction>("MenuUndo")->trigger();
  EXPECT_EQ(second->toPlainText(), smooth);
  EXPECT_EQ(first->toPlainText(), "B0");
  tabs->setCurrentIndex(1);
  EXPECT_FALSE(main->ActiveUndoBuffer().CanUndo());

  // MenuToLeft on the first page and MenuToRight on the last do nothing.
  control<QAction>("MenuToLeft")->trigger();
  EXPECT_EQ(main->pageCaptions(), (QStringList{"untitled", "smooth.txt"}));
  tabs->setCurrentIndex(2);
  control<QAction>("MenuToRight")->trigger();
  EXPECT_EQ(main->pageCaptions(), (QStringList{"untitled", "smooth.txt"}));
}

TEST_F(ProjectOps, ImportReplacesTheActiveTextAndUndoStopsThere) {
  const QString project = copyProject("pid_demo");
  start(project);
  const QString import = QFileInfo(project).path() + "/smooth.txt";
  dialogs.files = {import};
  control<QAction>("Inport")->trigger();
  EXPECT_EQ(dialogs.fileDialogs.back().filterIndex, 1);
  EXPECT_TRUE(main->mainEditor()->toPlainText().startsWith("// 出力を滑らかにする関数"));
  EXPECT_FALSE(main->ActiveUndoBuffer().CanUndo());
  EXPECT_EQ(main->lastOpenedName(), import.toStdString());

  // The next open dialog starts on the text filter.
  dialogs.files = {QString()};
  control<QAction>("MenuOpen")->trigger();
  EXPECT_EQ(dialogs.fileDialogs.back().filterIndex, 1);
}

using RecentMenu = Desktop;

QStringList recentCaptions(QMenu* menu) {
  QStringList captions;
  for (QAction* action : menu->actions()) {
    if (action->objectName().startsWith("RecentEntry")) captions << action->text();
  }
  return captions;
}

TEST_F(RecentMenu, OrderAndPersistence) {
  const QString a = copyProject("pid_demo");
  QDir(folder.path()).mkpath("b");
  QDir(folder.path()).mkpath("c");
  const QString b = folder.filePath("b/pid_demo.wfp");
  const QString c = folder.filePath("c/pid_demo.wfp");
  for (const QString& file : {QStringLiteral("pid_demo.wfp"), QStringLiteral("pid_demo.txt"), QStringLiteral("smooth.txt")}) {
    QFile::copy(QFileInfo(a).path() + "/" + file, folder.filePath("b/" + file));
    QFile::copy(QFileInfo(a).path() + "/" + file, folder.filePath("c/" + file));
  }
  start();
  auto* menu = control<QMenu>("MenuFile");
  main->OpenProject(a.toStdString());
  EXPECT_TRUE(recentCaptions(menu).isEmpty());
  EXPECT_EQ(main->findChild<QAction*>("RecentSeparator"), nullptr);
  main->OpenProject(b.toStdString());
  main->OpenProject(c.toStdString());
  EXPECT_EQ(recentCaptions(menu), (QStringList{"&1 " + b, "&2 " + a}));
  // Entries stand between N1 and MenuQuit, closed by their separator.
  const QList<QAction*> items = menu->actions();
  const qsizetype n1 = items.indexOf(main->findChild<QAction*>("N1"));
  EXPECT_EQ(items[n1 + 1]->objectName(), "RecentEntry1");
  EXPECT_EQ(items[n1 + 3]->objectName(), "RecentSeparator");
  EXPECT_EQ(items[n1 + 4]->objectName(), "MenuQuit");

  // Choosing an entry opens it and pushes the current project to the top.
  main->findChild<QAction*>("RecentEntry2")->trigger();
  EXPECT_EQ(main->projectFileName(), a.toStdString());
  EXPECT_EQ(recentCaptions(menu), (QStringList{"&1 " + c, "&2 " + b}));

  main->close();
  QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
  EXPECT_EQ(store.value("History").toString(), a + "," + c + "," + b + ",");
  EXPECT_EQ(store.value("CodeFile").toString(), a);

  // The next start reopens a and lists the others.
  restart();
  start();
  EXPECT_EQ(main->projectFileName(), a.toStdString());
  EXPECT_EQ(recentCaptions(control<QMenu>("MenuFile")), (QStringList{"&1 " + c, "&2 " + b}));
}

TEST_F(RecentMenu, RelativeNamesAreKeptAbsoluteAndAMissingEntryChangesNothing) {
  const QString a = copyProject("pid_demo");
  start();
  // A project named relative to the folder the program was started in.
  const QString before = QDir::currentPath();
  QDir::setCurrent(folder.path());
  main->OpenProject("pid_demo/pid_demo.wfp");
  QDir::setCurrent(before);
  EXPECT_EQ(main->projectFileName(), a.toStdString());
  EXPECT_EQ(space->projectFolder(), (QFileInfo(a).path() + "/").toStdString());

  // Listed once another project is opened, absolute; gone, it is refused
  // and the open project stays.
  QDir(folder.path()).mkpath("b");
  for (const QString& file : QDir(QFileInfo(a).path()).entryList(QDir::Files)) {
    QFile::copy(QFileInfo(a).path() + "/" + file, folder.filePath("b/" + file));
  }
  const QString b = folder.filePath("b/pid_demo.wfp");
  main->OpenProject(b.toStdString());
  EXPECT_EQ(recentCaptions(control<QMenu>("MenuFile")), QStringList{"&1 " + a});
  QDir(QFileInfo(a).path()).removeRecursively();
  main->findChild<QAction*>("RecentEntry1")->trigger();
  EXPECT_EQ(dialogs.messages.back(), "プロジェクトファイル " + a + " が見つかりません");
  EXPECT_EQ(main->projectFileName(), b.toStdString());
  EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(RecentMenu, AProjectHandedOverByASecondStartOpensAfterTheSaveQuestion) {
  const QString a = copyProject("pid_demo");
  start(a);
  QTest::keyClicks(main->mainEditor(), "x");
  QDir(folder.path()).mkpath("b");
  for (const QString& file : QDir(QFileInfo(a).path()).entryList(QDir::Files)) {
    QFile::copy(QFileInfo(a).path() + "/" + file, folder.filePath("b/" + file));
  }
  const QString b = folder.filePath("b/pid_demo.wfp");
  dialogs.answers = {Answer::Cancel};
  main->OpenHandedProject(b);
  EXPECT_EQ(main->projectFileName(), a.toStdString());  // Cancel keeps the edited project
  dialogs.answers = {Answer::No};
  main->OpenHandedProject(b);
  EXPECT_EQ(main->projectFileName(), b.toStdString());
  EXPECT_EQ(dialogs.questions.size(), 2u);
}

TEST_F(RecentMenu, SixteenEntriesAtMost) {
  QString history;
  for (int i = 0; i < 20; ++i) history += QStringLiteral("/nowhere/p%1.wfp,").arg(i);
  {
    QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
    store.setValue("History", history);
  }
  const QString project = copyProject("pid_demo");
  start(project);
  const QStringList captions = recentCaptions(control<QMenu>("MenuFile"));
  ASSERT_EQ(captions.size(), 16);
  EXPECT_EQ(captions.front(), "&1 /nowhere/p0.wfp");
  EXPECT_EQ(captions.back(), "&16 /nowhere/p15.wfp");
  main->close();
  QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
  EXPECT_EQ(store.value("History").toString().count(','), 16);
  EXPECT_TRUE(store.value("History").toString().startsWith(project + ","));
}

}  // namespace
}  // namespace orvex::app::testing
