// Start-up, settings, close and the window-level rules of the main window.
// This file also holds the window tests' main(): a QApplication on the
// offscreen platform, settings and runtime folders of the test mode.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <chrono>
#include <future>
#include <QSysInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "app/fonts.h"
#include "base/project_model.h"
#include "compiler/compile_result.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "desktop_fixture.h"

namespace orvex::app::testing {
namespace {

// Catches the addresses the program hands to the browser.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Each address the program hands over, in arrival order; the tests index it by the order in
  // which they triggered the items.
  QList<QUrl> opened;
 public slots:
  // QDesktopServices::setUrlHandler calls this by its name as a slot, so the name and the QUrl
  // argument must stay as they are.
  void openUrl(const QUrl& url) { opened << url; }
};

// While `first` is alive it holds the lock, so a second guard on the same runtime folder is
// refused: the program gets 0 as its exit code and one message. nullopt means start-up goes on.
TEST(SingleInstance, SecondStartIsRefusedWithExitCodeZero) {
  QTemporaryDir runtime;
  ScriptedDialogs dialogs;
  SingleInstanceGuard first;
  EXPECT_EQ(enterSingleInstance(first, runtime.path(), dialogs), std::nullopt);
  EXPECT_TRUE(dialogs.messages.isEmpty());

  SingleInstanceGuard second;
  EXPECT_EQ(enterSingleInstance(second, runtime.path(), dialogs), std::optional<int>(0));
  EXPECT_EQ(dialogs.messages, QStringList{"OrvexS または OrvexR は既に起動されています"});
  // The lock file keeps its fixed name in the runtime folder while the first guard holds it.
  EXPECT_TRUE(QFile::exists(runtime.filePath("Unique_ID_String.lock")));
}

TEST(SingleInstance, SecondStartWithAProjectHandsItToTheRunningProgram) {
  QTemporaryDir runtime;
  ScriptedDialogs dialogs;
  SingleInstanceGuard first;
  ASSERT_EQ(enterSingleInstance(first, runtime.path(), dialogs), std::nullopt);
  // The server listens in the same runtime folder that the second start looks in to hand its
  // project over.
  OpenRequestServer server(runtime.path());
  ASSERT_TRUE(server.listening());
  QSignalSpy requests(&server, &OpenRequestServer::openRequested);

  // The second start blocks on the socket: it runs beside the event loop
  // that serves it.
  auto secondStart = std::async(std::launch::async, [&] {
    SingleInstanceGuard second;
    ScriptedDialogs quiet;
    const auto code = enterSingleInstance(second, runtime.path(), quiet, QStringLiteral("relative/p.wfp"));
    return std::make_pair(code, quiet.messages);
  });
  // Polls the future every 5 ms and processes events in between, so the server accepts and reads
  // the request. A plain get() here would block both sides.
  while (secondStart.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    QCoreApplication::processEvents();
  }
  const auto [code, messages] = secondStart.get();
  EXPECT_EQ(code, std::optional<int>(0));
  EXPECT_TRUE(messages.isEmpty());  // handed over, not refused
  // The signal may already have been recorded during the loop above. Wait only if it has not, for
  // up to 2000 ms.
  if (requests.isEmpty()) {
    ASSERT_TRUE(requests.wait(2000));
  }
  // The running program gets the path made absolute, as QFileInfo resolves it from the current
  // directory, not the relative text given to the second start.
  EXPECT_EQ(requests.front().front().toString(), QFileInfo("relative/p.wfp").absoluteFilePath());
}

TEST(SingleInstance, LockIsFreeAgainAfterTheFirstEnds) {
  QTemporaryDir runtime;
  {
    SingleInstanceGuard first;
    ASSERT_EQ(first.acquire(runtime.path()), SingleInstanceGuard::Outcome::First);
  }
  SingleInstanceGuard next;
  EXPECT_EQ(next.acquire(runtime.path()), SingleInstanceGuard::Outcome::First);
}

TEST(SingleInstance, LockOfACrashedInstanceDoesNotBlock) {
  // Writes a lock for a process that has already ended. A short sleep is started, its pid is
  // taken, and it is waited for. Then that pid, a program name and this host's name go in, one per
  // line.
  QTemporaryDir runtime;
  QProcess gone;
  gone.start("sleep", {"0.2"});
  ASSERT_TRUE(gone.waitForStarted());
  const qint64 pid = gone.processId();
  ASSERT_TRUE(gone.waitForFinished());
  QFile lock(runtime.filePath("Unique_ID_String.lock"));
  ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
  lock.write(QByteArray::number(pid) + "\norvexs\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  lock.close();
  SingleInstanceGuard guard;
  // A lock whose process no longer runs does not count: the guard still comes first.
  EXPECT_EQ(guard.acquire(runtime.path()), SingleInstanceGuard::Outcome::First);
}

TEST(SingleInstance, UncreatableLockLetsTheProgramRunUnguarded) {
  ScriptedDialogs dialogs;
  SingleInstanceGuard guard;
  // No folder can be made below /proc, so no lock can be created. The program still runs, after
  // one message.
  EXPECT_EQ(enterSingleInstance(guard, "/proc/no/such/folder", dialogs), std::nullopt);
  EXPECT_EQ(dialogs.messages, QStringList{"MUTEXを作成できません"});
}

using Startup = Desktop;

// An empty settings store gives the defaults: grey dialog colour, the design editor font and no
// recent files. With no recent files there is also no separator action. Items that need a saved
// project or a compile start disabled.
TEST_F(Startup, FirstStartOnAnEmptySettingsStore) {
  start();
  EXPECT_TRUE(main->projectFileName().empty());
  EXPECT_EQ(main->windowTitle(), " voridozuv OrvexS 1.81  新規プロジェクト");
  EXPECT_EQ(main->mainCaption(), "(Untitled)");
  EXPECT_EQ(space->projectLines(), base::NewProjectLines());
  EXPECT_EQ(curve->dialogColour, 0xA0A0A0u);
  EXPECT_EQ(main->editorFont().family(), kEditorFontName);
  EXPECT_EQ(main->editorFont().pointSize(), kEditorFontPoints);
  EXPECT_TRUE(main->recentFiles()->entries().empty());
  EXPECT_EQ(main->findChild<QAction*>("RecentSeparator"), nullptr);
  EXPECT_FALSE(control<QAction>("MenuSave")->isEnabled());
  EXPECT_FALSE(control<QToolButton>("ToolBtnSave")->isEnabled());
  EXPECT_FALSE(control<QAction>("MenuWrite")->isEnabled());
  EXPECT_FALSE(control<QAction>("MenuCmdFile")->isEnabled());
  EXPECT_FALSE(control<QAction>("MenuInfo")->isEnabled());
  EXPECT_FALSE(control<QToolButton>("ToolBtnUndo")->isEnabled());
  EXPECT_EQ(main->statusText(1), "シミュレーションモードで起動しました。");
  EXPECT_FALSE(mon->isVisible());
  EXPECT_TRUE(dialogs.questions.empty());
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_TRUE(mon->messagesText().contains("memory total     "));

  // The start-up timer finds no "#viewSim=" and adds it with "0": no compile.
  main->TimerSimTimer();
  EXPECT_EQ(space->projectLines().back(), "#viewSim=0");
  EXPECT_EQ(space->projectLines().size(), 8u);
  EXPECT_FALSE(sim->isVisible());
}

TEST_F(Startup, CloseWritesTheSettingsInTheirTypes) {
  start();
  main->close();
  // Read back under the same two names that main() gives the application. Colour and font values
  // come back as integers and History as a string.
  QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
  EXPECT_FALSE(store.contains("CodeFile"));  // a new project: nothing to remember
  EXPECT_EQ(store.value("Color").toInt(), 0xA0A0A0);
  EXPECT_EQ(store.value("History").toString(), "");
  EXPECT_EQ(store.value("FontName").toString(), kEditorFontName);
  EXPECT_EQ(store.value("FontSize").toInt(), kEditorFontPoints);
  EXPECT_EQ(store.value("FontChar").toInt(), kShiftJisCharset);
  // Neither "mode" nor "sNum" is written by the close.
  EXPECT_FALSE(store.contains("mode"));
  EXPECT_FALSE(store.contains("sNum"));
}

// The project is remembered by whether there is one, not by the caption:
// a folder called 新規 (as in 新規フォルダー) shows in the caption too.
TEST_F(Startup, AProjectInAFolderNamedNewIsRemembered) {
  // Every file of the copied project goes into a subfolder whose name shows in the caption, so the
  // project opens there with its companion files.
  const QString source = copyProject("pid_demo");
  QDir(folder.path()).mkpath("新規");
  const QString project = folder.filePath("新規/pid_demo.wfp");
  for (const QString& file : QDir(QFileInfo(source).path()).entryList(QDir::Files)) {
    ASSERT_TRUE(QFile::copy(QFileInfo(source).path() + "/" + file, folder.filePath("新規/" + file)));
  }
  start(project);
  ASSERT_TRUE(main->windowTitle().contains("新規")) << main->windowTitle().toStdString();
  main->close();
  ASSERT_FALSE(main->isVisible());
  EXPECT_EQ(QSettings(QStringLiteral("Kelmar"), QStringLiteral("OrvexS")).value("CodeFile").toString(), project);
}

TEST_F(Startup, UnwritableSettingsStoreStillStartsAndEnds) {
  // A store below a file can be neither read nor written.
  QFile blocker(folder.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The user-scope native store is pointed below a plain file, so no folder can be made for it.
  // Start-up falls back to the defaults, and the close ends without any error message.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath("blocker/settings"));
  start();
  EXPECT_EQ(curve->dialogColour, 0xA0A0A0u);
  EXPECT_EQ(main->editorFont().family(), kEditorFontName);
  main->close();
  EXPECT_FALSE(main->isVisible());
  EXPECT_TRUE(dialogs.errors.isEmpty());
}

// Integers are read in blocks, and a missing or bad value stops its block. In row 2, FontSize is
// missing, so the stored FontChar 1 and Color 0x123456 are skipped, but sNum 30 is still read. In
// row 3, FontSize 10 is read, "x" stops the block, and Color 5 is skipped too. In row 4, "12a"
// leaves sNum at 0.
TEST_F(Startup, SettingsBlocksStopAtTheFirstBadInteger) {
  struct Row {
    const char* name;
    QMap<QString, QVariant> stored;
    int fontSize;
    int fontChar;
    uint32_t colour;
    int sNum;
  };
  const Row rows[] = {
      {"all present", {{"FontSize", 11}, {"FontChar", 1}, {"Color", 0x123456}, {"sNum", 30}}, 11, 1, 0x123456, 30},
      {"FontSize missing: FontChar and Color not read",
       {{"FontChar", 1}, {"Color", 0x123456}, {"sNum", 30}}, kEditorFontPoints, kShiftJisCharset, 0xA0A0A0, 30},
      {"FontChar not an integer", {{"FontSize", 10}, {"FontChar", "x"}, {"Color", 5}}, 10, kShiftJisCharset, 0xA0A0A0, 0},
      {"sNum not an integer", {{"sNum", "12a"}}, kEditorFontPoints, kShiftJisCharset, 0xA0A0A0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
    // The store outlives each row, so it is cleared first. sync() makes sure what was written is
    // there before readSettings.
    store.clear();
    for (auto it = row.stored.begin(); it != row.stored.end(); ++it) store.setValue(it.key(), it.value());
    store.setValue("History", "/a.wfp,/b.wfp,");
    store.sync();
    const AppSettings read = readSettings(store);
    EXPECT_EQ(read.FontSize, row.fontSize);
    EXPECT_EQ(read.FontChar, row.fontChar);
    EXPECT_EQ(read.Color, row.colour);
    EXPECT_EQ(read.sNum, row.sNum);
    // Strings are read before the integers, so a bad integer never costs the History string.
    EXPECT_EQ(read.History, "/a.wfp,/b.wfp,");  // strings come before the integers
    EXPECT_EQ(read.FontName, kEditorFontName);  // missing name keeps the design font
  }
}

TEST_F(Startup, MaintenanceWordShowsTheMonitorOnlyWhenExact) {
  {
    QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
    // Only the exact all-lowercase word shows the monitor. The same letters with a capital leave
    // it hidden.
    store.setValue("mode", "Tarnell");
  }
  start();
  EXPECT_FALSE(mon->isVisible());
  // restart() gives a fresh start, so the second stored word goes through start-up again.
  restart();
  {
    QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
    store.setValue("mode", "tarnell");
  }
  start();
  EXPECT_TRUE(mon->isVisible());
}

TEST_F(Startup, SavedWithSimulatorShownCompilesOnTheTimer) {
  const QString project = copyProject("pid_demo");
  {
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // "#viewSim=0" and "#viewSim=1" have the same length (10 characters), so writing from offset 0
    // covers the old bytes exactly, with no tail left over.
    const QByteArray lines = file.readAll().replace("#viewSim=0", "#viewSim=1");
    file.seek(0);
    file.write(lines);
  }
  start(project);
  // The simulator stays hidden until the timer fires. TimerSimTimer finds "#viewSim=1", compiles,
  // and then shows it.
  EXPECT_FALSE(sim->isVisible());
  main->TimerSimTimer();
  ASSERT_NE(main->lastCompile(), nullptr);
  EXPECT_TRUE(main->lastCompile()->succeeded);
  EXPECT_TRUE(sim->isVisible());
}

TEST_F(Startup, OpeningAnotherProjectCancelsThePendingCompile) {
  const QString project = copyProject("pid_demo");
  start();
  // The timer is started by hand, as if a compile were pending.
  auto* timer = main->findChild<QTimer*>("TimerSim");
  timer->start();
  main->OpenProject(project.toStdString());  // ConfirmStopRunning disarms the timer
  EXPECT_FALSE(timer->isActive());
}

using Closing = Desktop;

TEST_F(Closing, QuitAsksWithCancelAndCancelKeepsRunning) {
  start(copyProject("pid_demo"));
  QTest::keyClicks(main->mainEditor(), "x");
  ASSERT_TRUE(main->IsModified());

  // Each question takes the next queued answer from `dialogs.answers`.
  dialogs.answers = {Answer::Cancel};
  control<QAction>("MenuQuit")->trigger();
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0].caption, "voridozuv");
  EXPECT_EQ(dialogs.questions[0].text, "変更点を保存しますか?");
  EXPECT_EQ(dialogs.questions[0].buttons, Buttons::YesNoCancel);
  EXPECT_TRUE(main->isVisible());

  // Quit with No: the close that follows finds nothing left to ask.
  dialogs.answers = {Answer::No};
  control<QToolButton>("ToolBtnExit")->click();
  EXPECT_EQ(dialogs.questions.size(), 2u);
  EXPECT_FALSE(main->isVisible());
}

TEST_F(Closing, CloseBoxOffersCancelAsQuitDoes) {
  const QString project = copyProject("pid_demo");
  start(project);
  QTest::keyClicks(main->mainEditor(), "z");
  dialogs.answers = {Answer::Cancel};
  main->close();
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0].buttons, Buttons::YesNoCancel);
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(main->IsModified());

  // Yes saves and then closes. The typed "z" sits at the cursor, before the file's first "//".
  dialogs.answers = {Answer::Yes};  // save, then close
  main->close();
  ASSERT_EQ(dialogs.questions.size(), 2u);
  EXPECT_FALSE(main->isVisible());
  EXPECT_TRUE(fileBytes(QFileInfo(project).path() + "/pid_demo.txt").startsWith("z//"));

  QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
  EXPECT_EQ(store.value("CodeFile").toString(), project);
  // History lists each path followed by a comma, even when there is only one.
  EXPECT_EQ(store.value("History").toString(), project + ",");
  // The close sends the live-record stop to the unit.
  EXPECT_TRUE(mon->messagesText().contains("#02g00(6)"));
}

TEST_F(Closing, UnsavedTextOfANewProjectIsNotDroppedSilently) {
  start();
  QTest::keyClicks(main->mainEditor(), "var y;");
  dialogs.answers = {Answer::Cancel};
  control<QAction>("MenuQuit")->trigger();
  EXPECT_EQ(dialogs.questions.size(), 1u);
  EXPECT_TRUE(main->isVisible());
}

TEST_F(Closing, FailedSaveAtCloseKeepsTheWindow) {
  const QString project = copyProject("pid_demo");
  start(project);
  QTest::keyClicks(main->mainEditor(), "y");
  // The project's folder is replaced by a file: nothing can be written there.
  QDir(QFileInfo(project).path()).removeRecursively();
  QFile blocker(QFileInfo(project).path());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  dialogs.answers = {Answer::Yes};
  main->close();
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(dialogs.errors.size(), 1);

  dialogs.answers = {Answer::No};
  main->close();
  EXPECT_FALSE(main->isVisible());
}

using WindowRules = Desktop;

// The shown path length L follows from the tests' widths as L = (width − 355) / 6. A width of 400
// gives 45 / 6 = 7 by integer division: "..." plus the last 4 characters. When L is at least the
// path's length, the path is shown whole.
TEST_F(WindowRules, CaptionShortensThePathToTheWindowWidth) {
  const QString project = copyProject("pid_demo");
  start(project);
  const QString base = " voridozuv OrvexS 1.81  ";
  main->resize(400, 450);
  // The window must really take the width of 400, or the expected L would not hold.
  EXPECT_EQ(main->width(), 400);
  EXPECT_EQ(main->windowTitle(), base + "..." + project.right(4));  // L = 7
  main->resize(1200, 450);
  EXPECT_EQ(main->windowTitle(), base + project);
  main->resize(355 + 6 * project.size(), 450);  // L = length: shown whole
  EXPECT_EQ(main->windowTitle(), base + project);
  main->resize(355 + 6 * (project.size() - 1), 450);  // one short: "..." and the last L - 3
  EXPECT_EQ(main->windowTitle(), base + "..." + project.right(project.size() - 4));
}

TEST_F(WindowRules, MessagePaneToggleAndEditorClick) {
  start();
  // The project open done at start-up hides the pane; the button toggles it.
  EXPECT_FALSE(main->messagePaneVisible());  // the open of the start-up hides it
  control<QToolButton>("ToolBtnMsg")->click();
  EXPECT_TRUE(main->messagePaneVisible());
  EXPECT_EQ(control<QToolButton>("ToolBtnMsg")->toolTip(), "メッセージを開閉します");

  // After a compile without errors a click into the editor closes the pane ...
  main->mainEditor()->setPlainText("var y;\nproc{\n y = 1;\n}\n");
  // Whether a click into the editor closes the pane depends on the last compile: it closes after a
  // compile with no errors and stays open after one with errors.
  main->BtnGenClick();
  ASSERT_TRUE(main->messagePaneVisible());
  QTest::mouseClick(main->mainEditor()->viewport(), Qt::LeftButton);
  EXPECT_FALSE(main->messagePaneVisible());

  // ... after one with errors it stays.
  sim->close();
  main->mainEditor()->setPlainText("proc{\n y = ;\n}\n");
  main->BtnGenClick();
  ASSERT_TRUE(main->messagePaneVisible());
  QTest::mouseClick(main->mainEditor()->viewport(), Qt::LeftButton);
  EXPECT_TRUE(main->messagePaneVisible());
}

TEST_F(WindowRules, HelpOpensTheOfflineReferenceAndTheHomePageInTheBrowser) {
  UrlRecorder recorder;
  // The https and file handlers send openings to the recorder instead of a browser. They are unset
  // afterwards so later tests open nothing.
  QDesktopServices::setUrlHandler("https", &recorder, "openUrl");
  QDesktopServices::setUrlHandler("file", &recorder, "openUrl");
  start();
  control<QToolButton>("ToolBtnHelp")->click();
  control<QAction>("MenuProgram")->trigger();
  control<QAction>("MenuHome")->trigger();
  QDesktopServices::unsetUrlHandler("https");
  QDesktopServices::unsetUrlHandler("file");
  // Three openings, one for each of the three controls triggered, in trigger order.
  ASSERT_EQ(recorder.opened.size(), 3);
  // The manual items open the reference page written on this machine.
  ASSERT_TRUE(recorder.opened[0].isLocalFile());
  QFile page(recorder.opened[0].toLocalFile());
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QByteArray html = page.readAll();
  EXPECT_TRUE(html.contains("pid")) << "the built-in table is in the page";
  EXPECT_EQ(recorder.opened[1].fragment(), "language");
  EXPECT_TRUE(recorder.opened[2].toString().endsWith("/index.html"));
  // The home page's address is also shown in the second status field.
  EXPECT_EQ(main->statusText(1), recorder.opened[2].toString());
}

TEST_F(WindowRules, AboutWindowClosesOnAClickExceptOnTheHomeLabel) {
  UrlRecorder recorder;
  QDesktopServices::setUrlHandler("https", &recorder, "openUrl");
  start();
  // The version window has a fixed size.
  EXPECT_EQ(ver->size(), QSize(346, 291));
  EXPECT_EQ(ver->windowTitle(), " バージョン");

  ver->open();
  // A click on the home label opens its address and keeps the window open. Clicks on the other
  // label or on the panel close it.
  QTest::mouseClick(ver->findChild<QLabel*>("LabelHome"), Qt::LeftButton);
  EXPECT_TRUE(ver->isVisible());
  EXPECT_EQ(recorder.opened.size(), 1);

  QTest::mouseClick(ver->findChild<QLabel*>("LabelVersion"), Qt::LeftButton);
  EXPECT_FALSE(ver->isVisible());

  ver->open();
  QTest::mouseClick(ver->findChild<QWidget*>("PanelName"), Qt::LeftButton);
  EXPECT_FALSE(ver->isVisible());
  QDesktopServices::unsetUrlHandler("https");
}

TEST_F(WindowRules, MenusAndToolbarCarryTheirNamesAndHints) {
  start();
  struct Row {
    const char* button;
    const char* hint;
  };
  // Each toolbar button's expected hint. Each button must also carry an icon.
  const Row rows[] = {
      {"ToolBtnExit", "終了します"},          {"ToolBtnNew", "新規プロジェクトをつくります"},
      {"ToolBtnOpen", "プロジェクトを開きます"}, {"ToolBtnSave", "保存します"},
      {"ToolBtnSaveAs", "名前をつけて保存します"}, {"ToolBtnUndo", "元に戻します"},
      {"ToolBtnRedo", "やり直します"},         {"ToolBtnCpy", "コピーします"},
      {"ToolBtnCut", "切り取ります"},          {"ToolBtnPaste", "はりつけます"},
      {"ToolBtnGen", "実行コードを生成します"},  {"ToolBtnMsg", "メッセージを開きます"},
      {"ToolBtnHelp", "マニュアルを表示します"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button);
    auto* button = main->findChild<QToolButton*>(row.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(row.hint));
    EXPECT_FALSE(button->icon().isNull());
  }
  // The File menu: N1, then (no recent entries yet) MenuQuit.
  const QList<QAction*> file = control<QMenu>("MenuFile")->actions();
  ASSERT_GE(file.size(), 2);
  EXPECT_EQ(file[file.size() - 2]->objectName(), "N1");
  EXPECT_EQ(file.back()->objectName(), "MenuQuit");
  EXPECT_EQ(control<QAction>("MenuCopy")->shortcut(), QKeySequence("Ctrl+C"));
  EXPECT_EQ(control<QAction>("MenuReplace")->shortcut(), QKeySequence("Ctrl+E"));
}

}  // namespace
}  // namespace orvex::app::testing

int main(int argc, char** argv) {
  // The platform must be set before QApplication is made, because the platform is chosen when the
  // application is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Test mode points QStandardPaths at test locations, away from the user's own folders.
  QStandardPaths::setTestModeEnabled(true);
  QApplication application(argc, argv);
  // These names make the default store the same one the tests open with QSettings(organisation,
  // application).
  QApplication::setOrganizationName(QStringLiteral("Kelmar"));
  QApplication::setApplicationName(QStringLiteral("OrvexS"));
  // Font substitutes are installed once, before any test builds a window.
  orvex::app::installFontSubstitutes();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "main_window_qtest.moc"
