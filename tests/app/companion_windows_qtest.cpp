// The monitor and command windows as the main window uses them: the table
// listing after a compile, the send history and its settings value, and the
// command window's echo of every frame.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/editor_font_dialog.h"
#include "app/fonts.h"
#include "compiler/compile_result.h"
#include "desktop_fixture.h"
#include "device/unit_session.h"
#include <algorithm>

namespace orvex::app::testing {
namespace {

using Companions = Desktop;

// The generate button compiles the copied pid_demo project. The monitor's block count must equal
// the compile's symbol count, and after the switch its token count, so each listing holds one line
// per entry with no header line and no trailing empty line.
TEST_F(Companions, MonitorListsTheTableChosenAfterACompile) {
  start(copyProject("pid_demo"));
  control<QToolButton>("ToolBtnGen")->click();
  ASSERT_TRUE(main->lastCompile()->succeeded);
  auto* memoToken = mon->findChild<QPlainTextEdit*>("MemoToken");
  EXPECT_FALSE(mon->tokenViewSelected());  // the symbol view is the start-up choice
  EXPECT_TRUE(memoToken->toPlainText().contains("VAR"));
  EXPECT_EQ(memoToken->document()->blockCount(), static_cast<int>(main->lastCompile()->symbols.count()));

  mon->findChild<QRadioButton*>("RadioToken")->click();
  EXPECT_EQ(memoToken->document()->blockCount(), static_cast<int>(main->lastCompile()->tokens.count()));
  EXPECT_TRUE(memoToken->toPlainText().contains("PROC"));

  // A front end that stops on errors turns the monitor to the token view.
  mon->findChild<QRadioButton*>("RadioSymbol")->click();
  // The string literal is never closed, so the front end stops on errors; the monitor must switch
  // to the token view on its own and show the compile trace, which quotes the source line.
  main->mainEditor()->setPlainText("proc{ y = \"open; }");
  control<QToolButton>("ToolBtnGen")->click();
  EXPECT_TRUE(mon->tokenViewSelected());
  EXPECT_TRUE(mon->messagesText().contains("proc{ y = \"open; }"));  // the compile's trace
}

// The store is seeded with a trailing comma, and it reads back as three entries, so the empty part
// after the last comma is dropped.
TEST_F(Companions, SendHistoryKeepsTwentyDistinctEntriesAndPersists) {
  {
    // The inner scope destroys this QSettings before start(), which flushes the seeded value to
    // the file the program reads.
    QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
    store.setValue("CmdMon", "#01L0,#a,b,");
  }
  start();
  EXPECT_EQ(mon->history(), (QStringList{"#01L0", "#a", "b"}));  // "#a,b" came back as two

  auto* combo = mon->findChild<QComboBox*>("ComboTx");
  auto* send = mon->findChild<QPushButton*>("BtnTx");
  // The same text is sent twice but appears in the history once, at the front; both sends still
  // reach the messages pane.
  combo->setEditText("#01L1");
  send->click();
  combo->setEditText("#01L1");
  send->click();
  EXPECT_EQ(mon->history().count("#01L1"), 1);
  EXPECT_EQ(mon->history().front(), "#01L1");
  // The number in parentheses is a running total of characters sent: 5 after the first
  // five-character frame and 10 after the second.
  EXPECT_TRUE(mon->messagesText().contains("#01L1(5)\n#01L1(10)"));

  // After 25 more distinct sends, only the newest 20 remain, newest first. That runs from #x24
  // down to #x5; #x0 to #x4, #01L1 and the three seeded entries all fall off.
  for (int i = 0; i < 25; ++i) {
    combo->setEditText(QStringLiteral("#x%1").arg(i));
    send->click();
  }
  ASSERT_EQ(mon->history().size(), 20);
  EXPECT_EQ(mon->history().front(), "#x24");
  EXPECT_EQ(mon->history().back(), "#x5");

  // Closing the main window writes the history back. Twenty entries and twenty commas match the
  // seeded form, where each entry is followed by a comma.
  main->close();
  QSettings store(QStringLiteral("Kelmar"), QStringLiteral("OrvexS"));
  EXPECT_TRUE(store.value("CmdMon").toString().startsWith("#x24,#x23,"));
  EXPECT_EQ(store.value("CmdMon").toString().count(','), 20);
}

TEST_F(Companions, WithoutAUnitFramesAreCountedAndEchoedOnly) {
  start();
  space->sendCommand("#00i");
  space->sendStopSequence();
  // The stop sequence is one frame of three commands. The running total goes from 4 after "#00i"
  // to 4 + 16 = 20 after the 16-character stop frame.
  EXPECT_TRUE(mon->messagesText().contains("#00i(4)\n#02g00#01L0#01fC(20)"));
  // A revision of -1 and no unit present describe simulation mode.
  EXPECT_EQ(space->deviceInfo().deviceRevision, -1);
  EXPECT_FALSE(space->deviceInfo().unitPresent);
  EXPECT_EQ(main->statusText(1), "シミュレーションモードで起動しました。");
  EXPECT_TRUE(dialogs.questions.empty());  // no unit was asked for
}

// The fixture is restarted so that a unit is expected but missing. The single start-up question is
// answered Yes, so the program goes on in simulation mode with the unit information menu disabled.
TEST_F(Companions, AUnitAskedForButMissingIsAQuestion) {
  restartWithUnit(false);
  dialogs.answers = {Answer::Yes};  // go on without it
  start();
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0].caption, "voridozuv");
  EXPECT_TRUE(dialogs.questions[0].text.startsWith("USBにOrvex-1を検出できませんが"));
  EXPECT_EQ(main->statusText(1), "シミュレーションモードで起動しました。");
  EXPECT_FALSE(control<QAction>("MenuInfo")->isEnabled());
  EXPECT_TRUE(main->isVisible());

  restartWithUnit(false);
  start();  // answered No: the program ends
  // The short wait lets events posted after the answer run before the window's visibility is
  // checked.
  QTest::qWait(10);
  EXPECT_FALSE(main->isVisible());
}

// A unit that has answered and a compiled program on show.
class UnitActions : public Desktop {
 protected:
  // Every test here starts with a unit that has answered. One timer tick lets the command window
  // read the unit's reply. A small program is then compiled, which must bring up the simulation
  // window. Finally the unit's frame log is cleared, so sent() sees only the frames of the test
  // body.
  void SetUp() override {
    Desktop::SetUp();
    unit = restartWithUnit();
    start();
    cmd->TimerTimer();
    main->mainEditor()->setPlainText("var y;\nproc{\n  y = k + 1;\n}\n");
    main->BtnGenClick();
    ASSERT_TRUE(sim->isVisible());
    unit->clearRecord();
  }
  // This is an exact string match over every frame the fake unit logged; it says nothing about
  // order.
  bool sent(const std::string& frame) const {
    return std::find(unit->frames().begin(), unit->frames().end(), frame) != unit->frames().end();
  }
  device::FakeUnit* unit = nullptr;
};

// The write happens in two phases. The menu sends only the info request, and the question and the
// save, start and write frames follow only after a timer tick delivers the reply. The unit ends up
// stopped and the menu item disabled.
TEST_F(UnitActions, RomWriteAsksForRoomThenStoresTheDownload) {
  dialogs.answers = {Answer::Yes};
  main->MenuWriteClick();
  EXPECT_TRUE(sent("#04%info"));
  cmd->TimerTimer();  // the reply continues the write
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_TRUE(dialogs.questions[0].text.startsWith("ROM化処理を始めます"));
  EXPECT_TRUE(sent("#07%saveCmd"));
  EXPECT_TRUE(sent("#00i"));
  EXPECT_TRUE(sent("#02g00"));  // the stored program starts without live records
  EXPECT_TRUE(sent("~~~~~~~~"));
  EXPECT_TRUE(sent("#08%writeCmd"));
  EXPECT_FALSE(unit->running());
  EXPECT_FALSE(control<QAction>("MenuWrite")->isEnabled());
}

TEST_F(UnitActions, RomWriteWithoutRoomErasesStepByStepWithoutFreezing) {
  device::FakeUnit::ReplyFields full;
  // addrCMD is set 20 bytes below the flash limit the existing comment assumes, so the program
  // must ask about erasing before it saves.
  full.addrCMD = 0x08100000 - 20;  // 20 bytes left
  unit->setInfoReply(device::FakeUnit::makeInfoReply(full));
  dialogs.answers = {Answer::Yes};
  main->MenuWriteClick();
  cmd->TimerTimer();
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_TRUE(dialogs.questions[0].text.startsWith("フラッシュメモリ容量が不足しています"));
  EXPECT_TRUE(sent("#08E20131013"));
  EXPECT_FALSE(sent("#08E20131010"));  // not before the flash had its 3 s
  EXPECT_FALSE(sent("#07%saveCmd"));
  // This polls through the event loop for up to 8 s. The second erase frame may only appear
  // through timers while the loop runs, at least 3000 ms after the first.
  QElapsedTimer clock;
  clock.start();
  while (!dialogs.messages.contains(QString::fromUtf8(device::kEraseDoneNotice)) && clock.elapsed() < 8000) {
    QTest::qWait(50);
  }
  EXPECT_TRUE(sent("#08E20131010"));
  EXPECT_GE(clock.elapsed(), 3000);
  EXPECT_TRUE(dialogs.messages.contains(QString::fromUtf8(device::kEraseDoneNotice)));
}

// With the program running, the write stops the unit and shows the notice to write again, and no
// save frame goes out.
TEST_F(UnitActions, RomWriteWhileTheProgramRunsOnlyOffersToStop) {
  sim->findChild<QToolButton*>("ToolBtnExec")->click();
  ASSERT_TRUE(unit->running());
  dialogs.answers = {Answer::Yes};
  unit->clearRecord();
  main->MenuWriteClick();
  EXPECT_EQ(dialogs.questions.back().text, QString::fromUtf8(device::kRomWhileRunningQuestion));
  EXPECT_EQ(dialogs.messages.back(), QString::fromUtf8(device::kRomAgainNotice));
  EXPECT_FALSE(unit->running());
  EXPECT_FALSE(sent("#07%saveCmd"));
}

// The unit ignores the info request, and six timer ticks must be enough for the write to give up
// with a message.
TEST_F(UnitActions, ARomWriteWhoseReplyNeverComesSaysSo) {
  unit->setAnswersInfo(false);
  main->MenuWriteClick();
  for (int i = 0; i < 6; ++i) cmd->TimerTimer();
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_TRUE(dialogs.messages.back().contains("ROM化を中止しました"));
  EXPECT_FALSE(sent("#07%saveCmd"));
}

// A 0.2 s simulation is run to its end, polling for up to 20 s, so the curve window holds a filled
// recording before the command file is written.
TEST_F(UnitActions, TheCurvesOnShowOutliveACommandFile) {
  sim->findChild<QLineEdit*>("EditRec")->setText("0.2");
  sim->findChild<QToolButton*>("ToolBtnSim")->click();
  QElapsedTimer clock;
  clock.start();
  while (sim->simulating() && clock.elapsed() < 20000) QTest::qWait(20);
  ASSERT_TRUE(curve->isVisible());
  const int rows = curve->scene().recording.available;
  ASSERT_GT(rows, 0);
  const QString before = QDir::currentPath();
  // The command file goes to the current directory, so the directory is switched to the scratch
  // folder and then restored.
  QDir::setCurrent(folder.path());
  main->MenuCmdFileClick();
  QDir::setCurrent(before);
  EXPECT_EQ(curve->scene().recording.available, rows);
  EXPECT_NE(curve->scene().recording.buffer, nullptr);
}

// A 1000-byte budget with a 100 s recording must be refused before any frame is sent, with a
// message that gives the size in MB.
TEST_F(UnitActions, ARecordingLargerThanTheMemoryBudgetIsRefusedBeforeItStarts) {
  sim->setRecordBudget(1000);  // bytes
  sim->findChild<QLineEdit*>("EditRec")->setText("100");
  sim->findChild<QToolButton*>("ToolBtnRec")->click();
  EXPECT_FALSE(sim->recordingFromUnit());
  EXPECT_FALSE(unit->running());
  EXPECT_TRUE(unit->frames().empty());
  ASSERT_FALSE(dialogs.messages.isEmpty());
  EXPECT_TRUE(dialogs.messages.back().contains("MB")) << dialogs.messages.back().toStdString();
}

// The file has CRLF line ends. It starts with the stop frame and the start frame, and it holds the
// download, while the unit's frame log stays empty.
TEST_F(UnitActions, CommandFileHoldsTheDownloadAndNothingReachesTheUnit) {
  const QString before = QDir::currentPath();
  QDir::setCurrent(folder.path());
  main->MenuCmdFileClick();
  QDir::setCurrent(before);
  EXPECT_TRUE(unit->frames().empty());
  const QString path = folder.filePath("cmdFile.txt");
  EXPECT_EQ(dialogs.messages.back(), "指令ファイルを書き出しました：" + path);
  const QByteArray text = fileBytes(path);
  EXPECT_TRUE(text.startsWith("#02g00#01L0#01fC\r\n#00i\r\n"));
  EXPECT_TRUE(text.contains("\r\n#01L1\r\n"));
}

// At start the command window's timer waits for the unit. One tick reads the info reply and stops
// the timer, and the revision 40 then shows in the status line and in deviceInfo.
TEST_F(Companions, AnAttachedUnitIsAskedWhatItIsAndShownEverywhere) {
  device::FakeUnit* unit = restartWithUnit();
  start();
  auto* timer = cmd->findChild<QTimer*>("Timer");
  ASSERT_TRUE(timer->isActive());
  cmd->TimerTimer();
  EXPECT_FALSE(timer->isActive());
  EXPECT_TRUE(main->statusText(1).startsWith("Orvex-1 01-0040"));
  EXPECT_TRUE(control<QAction>("MenuInfo")->isEnabled());
  EXPECT_TRUE(control<QAction>("MenuStdAlone")->isEnabled());
  EXPECT_EQ(control<QAction>("MenuStdAlone")->text(), "自動運転を有効にする(&Enable)");
  EXPECT_TRUE(main->messagePaneVisible());  // the start mode and flash use
  EXPECT_TRUE(mon->messagesText().contains("#04%info"));
  EXPECT_TRUE(space->deviceInfo().unitPresent);
  EXPECT_EQ(space->deviceInfo().deviceRevision, 40);

  // Stand-alone start toggles with the item.
  control<QAction>("MenuStdAlone")->trigger();
  // Triggering the stand-alone item sends its set command, and the item's text flips to the
  // disable form.
  EXPECT_EQ(unit->frames().back(), "#07%setSW 1");
  EXPECT_EQ(control<QAction>("MenuStdAlone")->text(), "自動運転を無効にする");

  // The close stops live records and lets go of the unit.
  main->close();
  // The last frame before the port closes is the one that stops live records.
  EXPECT_EQ(unit->frames().back(), "#02g00");
  EXPECT_FALSE(unit->isOpen());
}

}  // namespace
}  // namespace orvex::app::testing

namespace orvex::app::testing {
namespace {

// The offered sizes are exactly 8 to 14 points, and every listed family must pass
// isEditorFontFamily.
TEST(EditorFont, DialogOffersFixedPitchFontsOfEightToFourteenPoints) {
  EditorFontDialog dialog(designEditorFont());
  auto* sizes = dialog.findChild<QComboBox*>("ComboSize");
  auto* families = dialog.findChild<QComboBox*>("ComboFamily");
  ASSERT_NE(sizes, nullptr);
  ASSERT_NE(families, nullptr);
  QStringList offered;
  for (int i = 0; i < sizes->count(); ++i) offered << sizes->itemText(i);
  EXPECT_EQ(offered, (QStringList{"8", "9", "10", "11", "12", "13", "14"}));
  EXPECT_EQ(families->itemText(0), kEditorFontName);  // the current font comes first
  for (int i = 0; i < families->count(); ++i) {
    EXPECT_TRUE(isEditorFontFamily(families->itemText(i))) << families->itemText(i).toStdString();
  }
  EXPECT_EQ(dialog.selectedFont().pointSize(), kEditorFontPoints);

  // A size outside the range is brought into it.
  EditorFontDialog large(QFont(QStringLiteral("DejaVu Sans Mono"), 20));
  // The 20-point font is clamped to the top of the range, and its family is kept.
  EXPECT_EQ(large.selectedFont().pointSize(), 14);
  EXPECT_EQ(large.selectedFont().family(), "DejaVu Sans Mono");
}

TEST(EditorFont, DesignFontsHaveInstalledStandIns) {
  // The design's Windows fonts are missing here: Qt must draw Japanese with
  // a fixed-pitch CJK font in the editors.
  const QFontInfo editor(designEditorFont());
  // Any family containing "Mono" is accepted, as well as the design font's own name.
  EXPECT_TRUE(editor.family().contains("Mono") || editor.family() == kEditorFontName) << editor.family().toStdString();
  EXPECT_TRUE(QFontMetrics(designEditorFont()).inFont(QChar(0x5236)));  // 制
}

}  // namespace
}  // namespace orvex::app::testing
